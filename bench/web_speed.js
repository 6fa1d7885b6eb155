#!/usr/bin/env node
'use strict';
// Steps per second of the 70 x 70 scenes in the web page under headless Chromium, beside native
// clothsim on the same machine in the same run, and their ratio. Each side presses "s" `steps`
// times after the scene's start; clothsim's start-up is taken out by timing two script lengths.
// The page's session measures the cloth's energies and strain after every step, for its numbers
// and its blow-up watch, so clothsim is timed both bare and with --stats, which measures the same.
// Then the same scenes played in the page: the frames per second of play, and the bytes each frame
// hands the graphics card (what the page passes to WebGL's bufferData).
//
//   node bench/web_speed.js [STEPS]     (CLOTHSIM, CLOTHSIM_WEB_DIR, NODE_PATH as for the tests)
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const { keepHomeIn, startServer, launchChromium } = require(path.join(__dirname, '..', 'tests', 'web', 'browser.js'));

const scenes = ['tablecloth_air_hires', 'flag_hires'];
const steps = Number(process.argv[2] || 2000);
const rounds = 3;  // the best of these counts: other work on the machine only ever slows a round
const playSeconds = 3;

function nativeSeconds(scene, presses, folder, output) {
  const start = process.hrtime.bigint();
  execFileSync(process.env.CLOTHSIM, [scene, '--keys', `${presses}s`, output, path.join(folder, 'out.csv')]);
  return Number(process.hrtime.bigint() - start) / 1e9;
}

function nativeRate(scene, folder, output) {
  return steps / (nativeSeconds(scene, 2 * steps, folder, output) - nativeSeconds(scene, steps, folder, output));
}

async function main() {
  const webDir = process.env.CLOTHSIM_WEB_DIR;
  if (!webDir || !fs.existsSync(path.join(webDir, 'app.wasm'))) {
    console.log(`SKIP: no page in ${webDir}; make web builds it`);
    return 77;
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'clothsim-speed-'));
  keepHomeIn(folder);
  const { server, base } = await startServer(webDir);
  const context = await launchChromium(folder, require('playwright-core'));
  try {
    const page = context.pages()[0] || await context.newPage();
    await page.addInitScript(() => {
      const uploaded = { bytes: 0 };
      window.uploaded = uploaded;
      for (const type of [WebGLRenderingContext, WebGL2RenderingContext]) {
        const bufferData = type.prototype.bufferData;
        type.prototype.bufferData = function (target, data, ...rest) {
          uploaded.bytes += typeof data === 'number' ? data : data.byteLength;
          return bufferData.call(this, target, data, ...rest);
        };
      }
    });
    await page.goto(`${base}/index.html?size=64x64`);
    await page.waitForFunction(() => window.clothsim);
    console.log(`steps per second, ${steps} steps, best of ${rounds}`);
    console.log('scene                   page  clothsim --stats   page/that  clothsim   page/that');
    for (const scene of scenes) {
      let pageRate = 0;
      let measuredRate = 0;
      let bareRate = 0;
      for (let round = 0; round < rounds; ++round) {
        pageRate = Math.max(pageRate, await page.evaluate(([name, count]) => {
          window.clothsim.open(name);
          const start = performance.now();
          window.clothsim.keys(`${count}s`);
          return count / ((performance.now() - start) / 1000);
        }, [scene, steps]));
        measuredRate = Math.max(measuredRate, nativeRate(scene, folder, '--stats'));
        bareRate = Math.max(bareRate, nativeRate(scene, folder, '--state'));
      }
      const column = (value, width, digits = 0) => value.toFixed(digits).padStart(width);
      console.log(`${scene.padEnd(20)} ${column(pageRate, 7)} ${column(measuredRate, 17)} ` +
                  `${column(pageRate / measuredRate, 11, 2)} ${column(bareRate, 9)} ${column(pageRate / bareRate, 11, 2)}`);
    }

    console.log(`\nplay in the page for ${playSeconds} s`);
    console.log('scene                frames per second   bytes a frame');
    const playing = () => page.evaluate(() => ({
      bytes: window.uploaded.bytes,
      steps: Number(/steps (\d+)/.exec(document.getElementById('status').textContent)[1]),
      framesPerSecond: Number((/(\d+) frames per second/.exec(document.getElementById('status').textContent) || [])[1]),
    }));
    for (const scene of scenes) {
      await page.evaluate((name) => window.clothsim.open(name), scene);
      await page.click('#play');
      await page.waitForTimeout(1500);  // the pace counts the frames over a second
      const start = await playing();
      await page.waitForTimeout(playSeconds * 1000);
      const end = await playing();
      await page.click('#play');
      // Each frame of play shows one step.
      const bytes = (end.bytes - start.bytes) / (end.steps - start.steps);
      console.log(`${scene.padEnd(20)} ${String(end.framesPerSecond).padStart(17)} ${bytes.toFixed(0).padStart(15)}`);
    }
  } finally {
    await context.close();
    server.kill();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  return 0;
}

main().then((status) => process.exit(status), (error) => {
  console.error(error);
  process.exit(1);
});
