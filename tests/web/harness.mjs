// What the browser tests share: sunpetal-services serving the built page on a free loopback port
// (HTTPS with a certificate of its own, made in a temporary folder), and Debian's Chromium,
// headless, drawing WebGL 2 on SwiftShader, with a profile of its own per browser.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

// Two folders up: from tests/web, or from build-web/tests-npm where the test command runs them.
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const pageDir = process.env.SUNPETAL_WEB_PAGE ?? path.join(root, 'build-web', 'page');
const servicesBin = process.env.SUNPETAL_SERVICES ?? path.join(root, 'build', 'sunpetal-services');

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

/// Starts sunpetal-services with the page; resolves to { origin, stop() }.
export async function startServices() {
  const tls = tempDir('sunpetal-web-tls-');
  const child = spawn(servicesBin, ['--port', '0', '--tls-dir', tls, '--web', pageDir], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  const origin = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('sunpetal-services did not start: ' + out)), 20000);
    const look = (chunk) => {
      out += chunk;
      const m = out.match(/listening on (https:\/\/127\.0\.0\.1:\d+)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`sunpetal-services ended (${code}): ${out}`)); });
  });
  return {
    origin,
    stop: async () => {
      if (child.exitCode !== null) return;
      const ended = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await ended;
      fs.rmSync(tls, { recursive: true, force: true });
    },
  };
}

/// Chromium as found on PATH (or $CHROMIUM), or null.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim() || null;
    } catch { /* not this one */ }
  }
  return null;
}

/// A headless Chromium with a new profile folder (kept for the browser's life: the page's
/// localStorage lives there, so a reload or a new page sees the save).
export async function launchBrowser() {
  const profile = tempDir('sunpetal-web-profile-');
  const args = [
    '--headless=new', '--enable-unsafe-swiftshader', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps', `--user-data-dir=${profile}`,
    // The services' certificate is self-signed, for 127.0.0.1 only.
    '--ignore-certificate-errors',
    // A page in a background tab keeps its timers and frames going only as much as a real one.
    '--disable-renderer-backgrounding',
  ];
  // Chromium refuses to start as root with its sandbox on; other users keep it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, protocolTimeout: 120000 });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

/// Opens the page at the given size and waits until the game has drawn a few frames.
export async function openGame(browser, origin, { width, height, scale = 1, args = '', mobile = true } = {}) {
  const page = await browser.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  page.gameLog = log;
  await page.setViewport({ width, height, deviceScaleFactor: scale, isMobile: mobile, hasTouch: mobile });
  await page.goto(`${origin}/index.html${args ? '?args=' + encodeURIComponent(args) : ''}`, { waitUntil: 'load' });
  await waitForStatus(page, (s) => s.frames >= 10, 'the first frames');
  return page;
}

export async function status(page) {
  return page.evaluate(() => (typeof sunpetalStatus === 'function' ? sunpetalStatus() : null));
}

/// Polls the game's status until check passes (a generous limit: SwiftShader on a busy machine).
export async function waitForStatus(page, check, what, seconds = 90) {
  const until = Date.now() + seconds * 1000;
  let last = null;
  while (Date.now() < until) {
    last = await status(page);
    if (last && check(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`waiting for ${what}: last status ${JSON.stringify(last)}\n${page.gameLog.slice(-20).join('\n')}`);
}

/// Frames the game drew per second of wall time over about `seconds`.
export async function frameRate(page, seconds = 4) {
  const a = await status(page);
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const b = await status(page);
  return ((b.frames - a.frames) * 1000) / (Date.now() - t0);
}

/// How many distinct colours a PNG screenshot has (decoded by the page's own image decoder).
export async function distinctColours(page, png) {
  return page.evaluate(async (b64) => {
    const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
    const bitmap = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const d = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 7) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  }, Buffer.from(png).toString('base64'));
}
