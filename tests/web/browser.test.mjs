// The browser build in a real browser: Debian's Chromium, headless, loads the page from
// sunpetal-services on 127.0.0.1, draws with WebGL 2, steers the cook by touch, keeps the money
// over a reload, goes to the background and back, and starts anew on a damaged save.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { distinctColours, frameRate, launchBrowser, openGame, startServices, status, waitForStatus } from './harness.mjs';

const saveKey = 'sunpetal:sunpetal-diner/prefs';
let services;
let browser;

before(async () => {
  services = await startServices();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

test('the page gets a WebGL 2 context at the device pixel ratio, draws the restaurant and follows a resize', async () => {
  const page = await openGame(browser, services.origin, { width: 360, height: 740, scale: 2, args: '--seed 1' });
  const gl = await page.evaluate(() => {
    const g = document.getElementById('canvas').getContext('webgl2');
    return g ? { version: g.getParameter(g.VERSION), w: g.drawingBufferWidth, h: g.drawingBufferHeight } : null;
  });
  assert.ok(gl, 'no WebGL 2 context on the canvas');
  assert.match(gl.version, /WebGL 2/);
  // The drawing buffer follows the device pixel ratio.
  assert.deepEqual([gl.w, gl.h], [720, 1480]);
  const s = await status(page);
  assert.deepEqual([s.width, s.height], [720, 1480]);
  const png = await page.screenshot();
  // A drawn scene has many colours; a blank or failed canvas has one or two.
  assert.ok((await distinctColours(page, png)) > 50, 'the screenshot looks blank');
  assert.equal(page.gameLog.filter((l) => /page error|Aborted/.test(l)).length, 0, page.gameLog.join('\n'));
  // Turned to landscape: the drawing buffer follows.
  await page.setViewport({ width: 740, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await waitForStatus(page, (st) => st.width === 1480 && st.height === 720, 'the landscape size');
  await page.close();
});

test('a touch drag moves the cook, lifting the finger stops him, and the sound runs', async () => {
  const page = await openGame(browser, services.origin, { width: 360, height: 740, args: '--seed 1' });
  const start = (await status(page)).player;
  const audioState = () => page.evaluate(() => (Module.spAudio ? Module.spAudio.ctx.state : 'none'));
  // (Headless Chromium lets a page's sound start without a gesture, so the state before the touch
  // proves nothing here; on a phone it is 'suspended' until the first touch.)
  assert.notEqual(await audioState(), 'none', 'the page has no Web Audio device');
  const cdp = await page.createCDPSession();
  const touch = (type, x, y) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
  await touch('touchStart', 180, 500);
  for (let i = 1; i <= 10; ++i) {
    await touch('touchMove', 180, 500 - 8 * i);
    await new Promise((r) => setTimeout(r, 30));
  }
  // Held up the screen for a while: the cook walks.
  const moved = await waitForStatus(
    page,
    (s) => Math.hypot(s.player[0] - start[0], s.player[2] - start[2]) > 1.0,
    'the cook to walk 1 m',
  );
  await touch('touchEnd', 180, 420);
  await new Promise((r) => setTimeout(r, 500));
  const a = (await status(page)).player;
  await new Promise((r) => setTimeout(r, 700));
  const b = (await status(page)).player;
  assert.ok(Math.hypot(b[0] - a[0], b[2] - a[2]) < 0.05, `the cook walks on without a finger: ${a} -> ${b}`);
  assert.notDeepEqual(moved.player, start);
  assert.equal(await audioState(), 'running', 'the sound does not run after the first touch');
  await page.close();
});

// Reloads the page with change(arg) made to its storage in between: after the old page has gone
// (the running game writes its whole save every second of play and when the page is left, so a
// value written under it while it runs is overwritten) and before the new one's game reads it.
async function reloadWithStorage(page, change, arg) {
  const { identifier } = await page.evaluateOnNewDocument(change, arg);
  try {
    await page.reload({ waitUntil: 'load' });
  } finally {
    await page.removeScriptToEvaluateOnNewDocument(identifier);
  }
}

test('the money is kept over a reload, and a damaged save starts anew and is kept aside', async () => {
  const page = await openGame(browser, services.origin, { width: 360, height: 740, args: '--seed 1 --dev-keys' });
  await reloadWithStorage(page, (k) => localStorage.removeItem(k), saveKey);
  await waitForStatus(page, (s) => s.frames >= 10, 'the game after the reload');
  const before = (await status(page)).money;
  await page.keyboard.press('m');  // the developer key: 50 more
  await waitForStatus(page, (s) => s.money === before + 50, 'the money to grow by 50');
  // Written at the end of that frame: the page can go at any moment now.
  const stored = await page.evaluate((k) => localStorage.getItem(k), saveKey);
  assert.ok(stored && stored.includes('"ints"'), `nothing stored: ${stored}`);
  await page.reload({ waitUntil: 'load' });
  const again = await waitForStatus(page, (s) => s.frames >= 10, 'the game after the reload');
  assert.equal(again.money, before + 50);

  await reloadWithStorage(page, (k) => { localStorage.setItem(k, '{"format": 1, "ints": '); }, saveKey);
  const fresh = await waitForStatus(page, (s) => s.frames >= 10, 'the game on a damaged save');
  assert.equal(fresh.money, 0);
  assert.ok(fresh.saving);
  const aside = await page.evaluate((k) => localStorage.getItem(k + '.damaged'), saveKey);
  assert.equal(aside, '{"format": 1, "ints": ');
  assert.ok(page.gameLog.some((l) => /cannot be used .*moved it to/.test(l)), page.gameLog.join('\n'));
  await page.close();
});

test('in the background the game and its sound stand still with the save written; back, they play on', async () => {
  const page = await openGame(browser, services.origin, { width: 360, height: 740, args: '--seed 2 --autoplay' });
  await waitForStatus(page, (s) => s.frames >= 30, 'some frames');
  const other = await browser.newPage();
  await other.bringToFront();
  const hidden = await waitForStatus(page, (s) => s.paused, 'the page to go to the background', 30);
  const stored = await page.evaluate((k) => localStorage.getItem(k), saveKey);
  assert.ok(stored && stored.includes('"ints"'), `no save in the background: ${stored}`);
  // The sound stops in the background and runs again in front.
  await page.waitForFunction(() => Module.spAudio && Module.spAudio.ctx.state === 'suspended', { timeout: 30000 });
  await new Promise((r) => setTimeout(r, 500));
  const still = await status(page);
  assert.deepEqual(still.player, hidden.player, 'the cook moved in the background');
  await page.bringToFront();
  await waitForStatus(page, (s) => !s.paused && s.frames > still.frames + 30, 'the game to play on', 30);
  await page.waitForFunction(() => Module.spAudio.ctx.state === 'running', { timeout: 30000 });
  await other.close();
  await page.close();
});

test('frame rate at phone sizes (reported, not judged)', async () => {
  for (const [w, h, scale] of [[360, 740, 1], [360, 800, 3]]) {
    const page = await openGame(browser, services.origin, { width: w, height: h, scale, args: '--seed 1 --autoplay' });
    const fps = await frameRate(page, 4);
    console.log(`# frame rate ${w * scale}x${h * scale}: ${fps.toFixed(1)} frames per second`);
    assert.ok(fps > 0);
    await page.close();
  }
});
