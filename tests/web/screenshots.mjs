// Screenshots of the browser build for the documentation (not a test): the page in headless
// Chromium at a phone's 1080x2400 (360x800 CSS pixels at a device pixel ratio of 3) and at
// 720x1280, after some seconds of the bot playing seed 3. Usage (after scripts/build-web.sh and a
// build of sunpetal-services): node screenshots.mjs OUT_DIR [SECONDS]
import path from 'node:path';
import { frameRate, launchBrowser, openGame, startServices, waitForStatus } from './harness.mjs';

const out = process.argv[2] ?? '.';
const seconds = Number(process.argv[3] ?? 20);
const services = await startServices();
const browser = await launchBrowser();
try {
  for (const [name, w, h, scale] of [['web-1080x2400.png', 360, 800, 3], ['web-720x1280.png', 720, 1280, 1]]) {
    const page = await openGame(browser, services.origin, { width: w, height: h, scale, args: '--seed 3 --autoplay' });
    const start = Date.now();
    await waitForStatus(page, (s) => s.frames > 0 && Date.now() - start > seconds * 1000, `${seconds} s of play`, seconds + 60);
    console.log(`${name}: ${(await frameRate(page, 3)).toFixed(1)} frames per second`);
    await page.screenshot({ path: path.join(out, name) });
    await page.close();
  }
} finally {
  await browser.close();
  await services.stop();
}
