#!/usr/bin/env node
'use strict';
// The web page's speed under headless Chromium beside native clothsim's on the same machine in the
// same run:
//
// 1. A press of "s" at 300 x 300 (the hires tablecloth at resolution 300, key step 1e-4) by
//    symplectic and implicit Euler: the page's session (its module driven directly, one thread,
//    WebAssembly SIMD) against clothsim_bench's press/METHOD/KERNELS/300, the same session work on
//    one thread by each instruction set's kernels (SSE2 is the nearest to WebAssembly's 128-bit
//    vectors). A press is the step and the numbers measured after it; times are the difference of
//    two script lengths, so that what a script costs once (its stability analysis) drops out.
// 2. Steps per second of the 70 x 70 scenes, the page's session against clothsim bare and with
//    --stats (the session measures the cloth after every step, as --stats does).
// 3. Play in the page at its own picture size: frames per second and the bytes each frame hands
//    the graphics card, for the 70 x 70 scenes and for 300 x 300 by implicit Euler.
// 4. The page at 1000 x 1000: how long a key waits before its handler runs (keydown's time stamp to
//    the handler), while the first stability analysis runs in slices between frames, during play
//    and while a script is pressed, and how long a setting holds the page up (the cloth measured,
//    the analysis's snapshot taken).
//
//   node bench/web_speed.js [STEPS]   (CLOTHSIM, CLOTHSIM_BENCH, CLOTHSIM_WEB_DIR, NODE_PATH as for
//                                     the tests; STEPS sets how long each part runs, 2000 by default)
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const { keepHomeIn, startServer, launchChromium } = require(path.join(__dirname, '..', 'tests', 'web', 'browser.js'));

const scenes = ['tablecloth_air_hires', 'flag_hires'];
const steps = Number(process.argv[2] || 2000);
const rounds = 3;  // the best of these counts: other work on the machine only ever slows a round
const playSeconds = Math.min(3, Math.max(1, steps / 500));
const methods = ['symplectic-euler', 'implicit-euler'];
// clothsim_bench's step/kernels/KERNELS/300: a symplectic Euler step without the numbers after it.
const stepAlone = 'step alone';
// Presses of a round at 300 x 300, by method: implicit Euler takes about five times as long.
const largePresses = { 'symplectic-euler': Math.max(5, Math.round(steps / 20)), 'implicit-euler': Math.max(2, Math.round(steps / 100)) };
const keysPressed = Math.max(4, Math.min(12, Math.round(steps / 150)));

const column = (value, width, digits = 0) => (typeof value === 'number' ? value.toFixed(digits) : value).padStart(width);

function nativeSeconds(scene, presses, folder, output) {
  const start = process.hrtime.bigint();
  execFileSync(process.env.CLOTHSIM, [scene, '--keys', `${presses}s`, output, path.join(folder, 'out.csv')]);
  return Number(process.hrtime.bigint() - start) / 1e9;
}

function nativeRate(scene, folder, output) {
  return steps / (nativeSeconds(scene, 2 * steps, folder, output) - nativeSeconds(scene, steps, folder, output));
}

// clothsim_bench's press/METHOD/KERNELS/300 in milliseconds, one run of each: { METHOD: { KERNELS:
// ms } }, or null without clothsim_bench.
function nativePresses() {
  const bench = process.env.CLOTHSIM_BENCH;
  if (!bench || !fs.existsSync(bench)) return null;
  const minTime = steps >= 1000 ? '0.2' : '0.01';
  const report = JSON.parse(execFileSync(bench, [
    '--benchmark_filter=^(press/|step/kernels/.*/300$)', '--benchmark_format=json', `--benchmark_min_time=${minTime}`,
  ], { maxBuffer: 1 << 24 }));
  const presses = {};
  for (const { name, real_time: time, time_unit: unit } of report.benchmarks) {
    // press/METHOD/KERNELS/300, and step/kernels/KERNELS/300: the step alone.
    const parts = name.split('/');
    const [method, kernels] = parts[0] === 'step' ? [stepAlone, parts[2]] : [parts[1], parts[2]];
    presses[method] ||= {};
    presses[method][kernels] = time * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[unit];
  }
  return presses;
}

// Milliseconds of the page's session for `presses` presses of "s", and for twice as many, in a
// session of its own: the page's module driven directly, without the page's frames.
function pageSessionTime(page, scene, settings, presses) {
  return page.evaluate(async ([name, values, count]) => {
    const { default: createClothsimModule } = await import('./app.js');
    window.benchModule ||= await createClothsimModule();
    const module = window.benchModule;
    const session = new module.Session();
    session.open(module.scenes().findIndex((s) => s.name === name));
    for (const [parameter, value] of values) session.set(parameter, value);
    const time = (n) => {
      const replay = new module.Replay(session, `${n}s`, 'bench');
      const start = performance.now();
      replay.advance(Infinity);
      const spent = performance.now() - start;
      replay.delete();
      return spent;
    };
    time(2);
    const result = { once: time(count), twice: time(2 * count) };
    session.delete();
    return result;
  }, [scene, settings, presses]);
}

// Milliseconds of a press at 300 x 300 by the page's session.
async function pagePress(page, method) {
  const presses = largePresses[method];
  const { once, twice } = await pageSessionTime(
    page, 'tablecloth_air_hires', [['resolution', '300'], ['keyStep', '0.0001'], ['method', method]], presses);
  return (twice - once) / presses;
}

// The best of `rounds` rounds for each side, a round of clothsim_bench and a round of the page one
// after the other, so that both meet what else the machine does alike.
async function pressesSideBySide(page) {
  const best = (a, b) => (a === undefined ? b : Math.min(a, b));
  const result = { page: {}, native: null };
  for (let round = 0; round < rounds; ++round) {
    const native = nativePresses();
    if (native) {
      result.native ||= {};
      for (const [method, byKernels] of Object.entries(native)) {
        result.native[method] ||= {};
        for (const [name, ms] of Object.entries(byKernels)) {
          result.native[method][name] = best(result.native[method][name], ms);
        }
      }
    }
    for (const method of methods) result.page[method] = best(result.page[method], await pagePress(page, method));
  }
  return result;
}

// Frames per second of play in the page, read from its numbers after `seconds` of play.
async function play(page, seconds) {
  const playing = () => page.evaluate(() => {
    const status = document.getElementById('status').textContent;
    return { bytes: window.uploaded.bytes, steps: Number(/steps (\d+)/.exec(status)[1]),
             framesPerSecond: Number((/(\d+) frames per second/.exec(status) || [])[1]) };
  });
  await page.click('#play');
  await page.waitForTimeout(1500);  // the pace counts the frames over a second
  const start = await playing();
  await page.waitForTimeout(seconds * 1000);
  const end = await playing();
  await page.click('#play');
  // Each frame of play shows one step.
  return { framesPerSecond: end.framesPerSecond, bytes: (end.bytes - start.bytes) / (end.steps - start.steps) };
}

// Milliseconds keys waited for their handlers, typed into the picture one after the other: the
// camera's keys x and X in turn, which leave the cloth as it is.
async function keyWaits(page, count) {
  await page.evaluate(() => { window.keyWaits.length = 0; });
  for (let k = 0; k < count; ++k) {
    await page.keyboard.press(k % 2 ? 'X' : 'x');
    await page.waitForTimeout(120 + 40 * (k % 3));
  }
  return page.evaluate(() => window.keyWaits.slice());
}

function spread(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return `median ${sorted[sorted.length >> 1].toFixed(0)} ms, most ${sorted[sorted.length - 1].toFixed(0)} ms of ${sorted.length}`;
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
      // How long each key waited for the page to take it.
      window.keyWaits = [];
      window.addEventListener('keydown', (event) => window.keyWaits.push(performance.now() - event.timeStamp), true);
    });
    await page.goto(`${base}/index.html?size=64x64`);
    await page.waitForFunction(() => window.clothsim);

    console.log(`a press of "s" at 300 x 300 on one thread, milliseconds (the step and the numbers after it), ` +
                `best of ${rounds}`);
    const { page: pageMs, native } = await pressesSideBySide(page);
    const kernels = native ? Object.keys(native[methods[0]]) : [];
    console.log(`${'method'.padEnd(17)} ${'page'.padStart(6)}${kernels.map((name) => name.padStart(8)).join('')}   page/sse2`);
    for (const method of methods) {
      const ms = pageMs[method];
      const sse2 = native && native[method].sse2;
      console.log(`${method.padEnd(17)} ${column(ms, 6, 2)}${kernels.map((name) => column(native[method][name], 8, 2)).join('')} ${
        column(sse2 ? (ms / sse2).toFixed(2) : '-', 11)}`);
    }
    if (native) {
      const step = native[stepAlone];
      const symplectic = pageMs[methods[0]];
      console.log(`${stepAlone.padEnd(17)} ${'-'.padStart(6)}${kernels.map((name) => column(step[name], 8, 2)).join('')} ${
        column((symplectic / step.sse2).toFixed(2), 11)}  (the page's symplectic-euler press over it)`);
    }
    if (!native) console.log('(no clothsim_bench in CLOTHSIM_BENCH: the native figures are left out)');

    console.log(`\nsteps per second of the 70 x 70 scenes, ${steps} steps, best of ${rounds}`);
    console.log('scene                   page  clothsim --stats   page/that  clothsim   page/that');
    for (const scene of scenes) {
      let pageRate = 0;
      let measuredRate = 0;
      let bareRate = 0;
      for (let round = 0; round < rounds; ++round) {
        const { once, twice } = await pageSessionTime(page, scene, [], steps);
        pageRate = Math.max(pageRate, steps / ((twice - once) / 1000));
        measuredRate = Math.max(measuredRate, nativeRate(scene, folder, '--stats'));
        bareRate = Math.max(bareRate, nativeRate(scene, folder, '--state'));
      }
      console.log(`${scene.padEnd(20)} ${column(pageRate, 7)} ${column(measuredRate, 17)} ` +
                  `${column(pageRate / measuredRate, 11, 2)} ${column(bareRate, 9)} ${column(pageRate / bareRate, 11, 2)}`);
    }

    console.log(`\nplay in the page for ${playSeconds} s`);
    console.log('what                                 frames per second   bytes a frame');
    for (const scene of scenes) {
      await page.evaluate((name) => window.clothsim.open(name), scene);
      const { framesPerSecond, bytes } = await play(page, playSeconds);
      console.log(`${`${scene}, 64 x 64 pixels`.padEnd(36)} ${column(framesPerSecond, 17)} ${column(bytes, 15)}`);
    }
    // 300 x 300 by implicit Euler in the picture the page opens with.
    await page.goto(`${base}/index.html#tablecloth_air_hires`);
    await page.waitForFunction(() => window.clothsim);
    await page.evaluate(() => {
      for (const [name, value] of [['resolution', 300], ['keyStep', 0.0001], ['method', 'implicit-euler']]) {
        window.clothsim.set(name, value);
      }
    });
    const large = await play(page, playSeconds);
    console.log(`${'300 x 300 implicit-euler, 900 x 700'.padEnd(36)} ${column(large.framesPerSecond, 17)} ${column(large.bytes, 15)}`);

    console.log('\nthe page at 1000 x 1000 (900 x 700 pixels): how long a key waits for the page to take it');
    const settingStart = performance.now();
    await page.evaluate(() => window.clothsim.set('resolution', 1000));
    const built = performance.now() - settingStart;
    // The new grid's first analysis runs in slices between frames: keys meanwhile, then the
    // time until it is shown.
    const whileAnalysing = await keyWaits(page, keysPressed);
    const stillAnalysing = await page.evaluate(() => window.clothsim.analysing());
    await page.waitForFunction(() => !window.clothsim.analysing(), null, { timeout: 600000 });
    const analysed = performance.now() - settingStart;
    const settingTime = await page.evaluate(() => {
      const start = performance.now();
      window.clothsim.set('keyStep', 0.0002);
      return performance.now() - start;
    });
    await page.focus('#canvas');
    await page.keyboard.press('Space');
    await page.waitForTimeout(1000);
    console.log(`during play:              ${spread(await keyWaits(page, keysPressed))}`);
    await page.keyboard.press('Space');
    const script = page.evaluate(() => window.clothsim.keys('1000000s'));
    await page.waitForTimeout(500);
    const pressing = await keyWaits(page, keysPressed);
    await page.click('#replay-stop');
    await script;
    console.log(`while a script is pressed: ${spread(pressing)}`);
    console.log(`while the first analysis runs: ${spread(whileAnalysing)}` +
                `${stillAnalysing ? ', and it still ran after them' : ', though it ended before the last'}`);
    console.log(`a setting (the cloth measured, the analysis's snapshot taken): ${settingTime.toFixed(0)} ms; ` +
                `the new resolution: ${built.toFixed(0)} ms, its first analysis shown after ${analysed.toFixed(0)} ms`);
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
