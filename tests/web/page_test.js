'use strict';
// The web page (build/web, `make web`) in Debian's Chromium, driven by playwright-core, against the
// native clothsim: the same pictures, the same state for the same keys, byte for byte, and
// recordings that clothsim replays. Each run serves the page with python3's http.server on
// 127.0.0.1 and keeps every file in a temporary folder of its own.
//
//   node page_test.js picture SCENE [SCRIPT]   the picture after SCRIPT typed into the canvas
//                                              (none: the first picture; with settings: pressed
//                                              by window.clothsim.keys) against clothsim --png
//   node page_test.js keys SCENE SCRIPT        the state after SCRIPT typed into the canvas against
//                                              clothsim --state
//   node page_test.js recording SCENE          keys, play and the buttons; the downloaded recording
//                                              replayed by clothsim
//   node page_test.js mouse                    drag, orbit and zoom on a picture shown smaller
//   node page_test.js lab                      the lab's fields, list and button, its stability
//                                              lines and energy graph, recorded and replayed
//   node page_test.js links                    #SCENE, ?keys=, the link to a moment, window.clothsim
//   node page_test.js long                     ?keys= of a billion presses: progress, Stop, the
//                                              state after the presses so far against clothsim's
//   node page_test.js address                  a bad scene, size, script or option in the address:
//                                              named in clothsim's words, the page open all the same
//   node page_test.js panels                   "p" hides the panels and gives the picture the room
//   node page_test.js planes                   "P" shows the planes of stability in the session's
//                                              colours; their points warn at too long a step
//   node page_test.js texts                    the help, the lab's tooltips and sliders, the graph's
//                                              legend and ground, every scene's stability lines: the
//                                              session's own, as session_texts prints them
//   node page_test.js drawing                  what a frame hands the graphics card: shared vertices,
//                                              the triangles only when they change, the ground and
//                                              the sphere only when the lab changes them
//   node page_test.js obstacles                the lab's ground and sphere, on and then off, against
//                                              clothsim --png
//   node page_test.js lesson_link              ?lesson=NAME&step=N opens that step; Back and Next,
//                                              and the glow on what each step points at
//   node page_test.js lesson_steps NAME        a link to each step of a lesson, then "Do it": clothsim's
//                                              state before and after the step
//   node page_test.js lesson_do                "Do it" through the session: clothsim's state after the
//                                              same script, the recording, the link to the moment
//   node page_test.js lesson_answer            an answer reveals the right one and every why; "l" and
//                                              the Lessons button hide and show the panel; the list
//   node page_test.js compare                  ?keys=[compare=1]...: the second cloth's lines over the
//                                              first, its curve and its motions on the planes, its tab
//                                              and switch; the state the first cloth's, as
//                                              clothsim's
//   node page_test.js analysing                a resolution of 1000 in the lab: while it is analysed,
//                                              the lines and the planes show nothing of the 11 x 11
//                                              cloth's figures, how far the analysis has come instead;
//                                              then clothsim's figures of the finer cloth
//   node page_test.js fit NAME                 each step of a lesson that looks at the graph, the
//                                              planes, the stability lines or a lab row, at 1280 x 720
//                                              and 1920 x 1080: what it looks at in sight, the picture
//                                              at least half the window and under no panel
//   node page_test.js lessons_alike [all]      every built-in lesson's scripts, by "Do it" and typed a
//                                              key at a time: the limits of every method, clothsim's
//                                              both ways, at the end of one run of each lesson (all:
//                                              of every run)
//
// Environment: CLOTHSIM (the program), CLOTHSIM_TEXTS (session_texts), CLOTHSIM_WEB_DIR (the page),
// NODE_PATH (web/node_modules).
// Exit status 0 passed, 1 failed, 77 skipped (no page built).

const { execFile, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromiumPath, keepHomeIn, startServer, launchChromium } = require('./browser');
const { decodePng } = require('./png');

// Two rasterisers never agree on every pixel along an edge: at most this share of the pixels may
// differ, and by at most this much in a channel to count as the same.
const maxDifferentShare = 0.005;
const channelTolerance = 8;
const skipped = 77;
// Milliseconds for the whole run; every run of every lesson (lessons_alike all) takes minutes.
const timeLimit = process.argv[3] === 'all' ? 900000 : 240000;

const clothsim = process.env.CLOTHSIM;
const webDir = process.env.CLOTHSIM_WEB_DIR;

class Failure extends Error {}

function check(condition, message) {
  if (!condition) throw new Failure(message);
}

// "50s2h" as the 52 characters typed.
function typed(script) {
  let text = '';
  for (const [, count, key] of script.matchAll(/(\d*)(\D)/g)) text += key.repeat(count === '' ? 1 : Number(count));
  return text;
}

function runClothsim(args) {
  return execFileSync(clothsim, args, { maxBuffer: 1 << 28 });
}

// The first line that differs, to tell what went wrong.
function firstDifference(got, want) {
  const a = got.split('\n');
  const b = want.split('\n');
  for (let k = 0; k < Math.max(a.length, b.length); ++k) {
    if (a[k] !== b[k]) return `line ${k + 1}: page "${a[k]}", clothsim "${b[k]}"`;
  }
  return 'none';
}

// A text of the session's, marked by the module the texts case serves (markingModule), and a colour
// [red, green, blue] likewise.
const mark = (text) => `«${text}»`;
const markColour = (colour) => colour.map((channel) => 255 - channel);
// The lessons' panel with every text that is not empty marked (an empty one is a part the panel
// leaves out).
function markLessonView(view) {
  const marked = (text) => (text === '' ? text : `«${text}»`);
  const texts = ['heading', 'hint', 'place', 'text', 'action', 'doIt', 'fault', 'look', 'question', 'back', 'next', 'all'];
  const shown = { ...view };
  for (const name of texts) shown[name] = marked(view[name]);
  shown.lessons = view.lessons.map((lesson) => ({ ...lesson, label: marked(lesson.label), title: marked(lesson.title) }));
  shown.answers = view.answers.map((answer) => ({
    ...answer, label: marked(answer.label), text: marked(answer.text), why: marked(answer.why),
  }));
  return shown;
}

// The page's module, wrapped so that every text and colour the page shows of the session's (the
// help, what the lab says of a parameter and its slider, the graph's curves and ground, the
// stability lines) comes marked: a page that wrote any of them itself would show it unmarked.
const markingModule = `
import createClothsimModule from './app.js?unmarked';
const mark = ${mark};
const markLessonView = ${markLessonView};
const markColour = (c) => ({ red: 255 - c.red, green: 255 - c.green, blue: 255 - c.blue });
function wrap(owner, name, change) {
  const original = owner[name];
  owner[name] = function (...args) { return change(original.apply(this, args)); };
}
export default async function createMarkedModule(...args) {
  const module = await createClothsimModule(...args);
  wrap(module, 'helpLines', (lines) => lines.map(mark));
  wrap(module, 'parameters', (list) => list.map((p) => ({ ...p, about: mark(p.about) })));
  wrap(module, 'energyCurves', (list) => list.map((c) => ({ name: mark(c.name), colour: markColour(c.colour) })));
  wrap(module, 'plotPalette', (palette) => ({ ...palette, ground: markColour(palette.ground) }));
  const markHex = (hex) => '#' + [1, 3, 5].map((k) => (255 - parseInt(hex.slice(k, k + 2), 16)).toString(16).padStart(2, '0')).join('');
  wrap(module, 'planePalette', (palette) => Object.fromEntries(Object.entries(palette).map(([name, hex]) => [name, markHex(hex)])));
  wrap(module.Session.prototype, 'labValue', (value) => ({ ...value, sliderText: mark(value.sliderText) }));
  wrap(module.Session.prototype, 'stabilityLines', (lines) => lines.map((l) => ({ ...l, text: mark(l.text) })));
  wrap(module.Session.prototype, 'lessonView', markLessonView);
  const markShare = (c) => ({ red: 1 - c.red, green: 1 - c.green, blue: 1 - c.blue });
  wrap(module, 'lessonColours', (c) => ({ look: markShare(c.look), right: markShare(c.right) }));
  return module;
}`;

let runningServer = null;  // ended on a time-out too

// The server and the browser of one run, in its folder.
class Session {
  constructor(folder) {
    this.folder = folder;
    this.errors = [];
    this.downloads = [];
  }

  async start() {
    Object.assign(this, await startServer(webDir));
    runningServer = this.server;
    this.context = await launchChromium(this.folder, require('playwright-core'));
    this.page = this.context.pages()[0] || await this.context.newPage();
    this.page.on('pageerror', (error) => this.errors.push(error.message));
    this.page.on('download', (download) => this.downloads.push(download));
  }

  // The page at `address`, once its ?keys= are pressed (or, with waiting false, as soon as it runs).
  async open(address, waiting = true) {
    await this.page.goto(`${this.base}/${address}`);
    await this.page.waitForFunction(() => window.clothsim, null, { timeout: 30000 });
    if (waiting) await this.pressed();
  }

  // Until the page has pressed every script it was given: the address's by the page's own promise
  // (its progress bar may not have shown yet), then any other.
  async pressed() {
    await this.page.evaluate(() => Promise.race([window.clothsim.linkPressed(), new Promise((_, fail) => {
      setTimeout(() => fail(new Error('the address\'s keys were not pressed within 60 s')), 60000);
    })]));
    await this.page.waitForFunction(() => document.getElementById('replay').hidden, null, { timeout: 60000 });
  }

  // The page gets markingModule for its module.
  markModule() {
    return this.page.route((url) => url.pathname === '/app.js' && url.search === '',
                           (route) => route.fulfill({ contentType: 'text/javascript', body: markingModule }));
  }

  async type(script) {
    await this.page.focus('#canvas');
    await this.page.keyboard.type(typed(script));
  }

  // The lessons' panel as the page shows it, read back from the page once it drew it: whether it is
  // shown, and its texts in the shape of the session's view (a part the page leaves out is empty).
  async lessons() {
    await this.nextFrame();
    return this.page.evaluate(() => {
      const text = (id) => { const shown = document.getElementById(id); return shown ? shown.textContent : ''; };
      const enabled = (id) => { const button = document.getElementById(id); return button !== null && !button.disabled; };
      const within = (selector, read) => [...document.querySelectorAll(selector)].map(read);
      const inside = (row, selector) => { const shown = row.querySelector(selector); return shown ? shown.textContent : ''; };
      return {
        shown: document.getElementById('lessons').offsetParent !== null,
        heading: document.querySelector('#lessons-body > p').textContent,
        lessons: within('#lessons-body > .lesson-choice', (row) => ({ label: inside(row, 'button'), title: inside(row, 'span') })),
        hint: text('lesson-hint'),
        place: text('lesson-place'),
        text: within('#lesson-text p', (paragraph) => paragraph.textContent).join('\n\n'),
        action: text('lesson-action'),
        doIt: text('lesson-do'),
        fault: text('lesson-fault'),
        look: text('lesson-look'),
        question: text('lesson-question'),
        answers: within('#lesson-answers > div', (row) => ({
          label: inside(row, 'button'), text: inside(row, 'button + span, .lesson-answer-text'), why: inside(row, '.lesson-why'),
          right: row.classList.contains('right'), chosen: row.classList.contains('chosen'),
        })),
        back: text('lesson-back'),
        next: text('lesson-next'),
        all: text('lesson-all'),
        canGoBack: enabled('lesson-back'),
        canGoOn: enabled('lesson-next'),
        glowing: within('.lesson-glow', (shown) => shown.id || `lab-row ${shown.dataset.parameter}`),
      };
    });
  }

  state() { return this.page.evaluate(() => window.clothsim.state()); }
  script() { return this.page.evaluate(() => window.clothsim.script()); }

  // Until the page has drawn what the keys so far did, which it does in its next animation frame,
  // and shows the stability analysis they asked for, which it takes in slices between frames.
  async nextFrame() {
    await this.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await this.page.waitForFunction(() => !window.clothsim || !window.clothsim.analysing());
  }

  // The picture on show once the page has drawn it whole (a large one takes several frames).
  async picture() {
    await this.nextFrame();
    await this.page.waitForFunction(() => document.getElementById('canvas').getAttribute('aria-busy') !== 'true');
    const url = await this.page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
    return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
  }

  // The next `count` downloads, saved into the test's folder: { name: text }.
  async downloaded(count) {
    const deadline = Date.now() + 10000;
    while (this.downloads.length < count && Date.now() < deadline) await this.page.waitForTimeout(50);
    check(this.downloads.length >= count, `${count} downloads expected, ${this.downloads.length} came`);
    const files = {};
    for (const download of this.downloads.splice(0, count)) {
      const saved = path.join(this.folder, download.suggestedFilename());
      await download.saveAs(saved);
      files[download.suggestedFilename()] = fs.readFileSync(saved, 'utf8');
    }
    return files;
  }

  async stop() {
    if (this.server) this.server.kill();
    if (this.context) await this.context.close();
  }
}

// The titles of a built-in lesson's steps, in order, as its file has them.
function stepTitles(lesson) {
  const text = fs.readFileSync(path.join(__dirname, '..', '..', 'lessons', `${lesson}.md`), 'utf8');
  return text.split('\n').filter((line) => line.startsWith('## ')).map((line) => line.slice(3).trim());
}

// What the page shows of the session's view of the lessons' panel (session_texts prints it), in the
// shape Session.lessons reads it back, with its texts marked by `marked`. Once an answer is chosen
// the answers show marks instead of their buttons' labels.
function panelOf(view, marked = (text) => text) {
  const shown = (text) => (text === '' ? text : marked(text));
  const texts = {};
  for (const name of ['heading', 'hint', 'place', 'text', 'action', 'doIt', 'fault', 'look', 'question', 'back', 'next', 'all']) {
    texts[name] = shown(view[name]);
  }
  return {
    ...texts,
    lessons: view.lessons.map(({ label, title }) => ({ label: shown(label), title: shown(title) })),
    answers: view.answers.map(({ label, text, why, right, chosen }) => ({
      label: view.answered ? '' : shown(label), text: shown(text), why: shown(why), right, chosen,
    })),
    canGoBack: view.canGoBack,
    canGoOn: view.canGoOn,
  };
}

// The panel read back without what panelOf leaves out, its keys in panelOf's order.
function panelTexts(panel, like) {
  const texts = {};
  for (const name of Object.keys(like)) texts[name] = panel[name];
  return texts;
}

// Pixels of a picture in the colour of what a lesson points at, [red, green, blue].
function countColour(picture, [red, green, blue]) {
  let count = 0;
  for (let k = 0; k < picture.rgb.length; k += 3) {
    if (Math.abs(picture.rgb[k] - red) <= channelTolerance && Math.abs(picture.rgb[k + 1] - green) <= channelTolerance &&
        Math.abs(picture.rgb[k + 2] - blue) <= channelTolerance) {
      ++count;
    }
  }
  return count;
}

function compareImages(got, want) {
  check(got.width === want.width && got.height === want.height,
        `the page's picture is ${got.width} x ${got.height}, clothsim's ${want.width} x ${want.height}`);
  let different = 0;
  let cloth = 0;
  const [br, bg, bb] = want.rgb;  // the top-left corner shows the background
  for (let k = 0; k < want.rgb.length; k += 3) {
    if (want.rgb[k] !== br || want.rgb[k + 1] !== bg || want.rgb[k + 2] !== bb) ++cloth;
    for (let c = 0; c < 3; ++c) {
      if (Math.abs(got.rgb[k + c] - want.rgb[k + c]) > channelTolerance) {
        ++different;
        break;
      }
    }
  }
  const pixels = want.width * want.height;
  const share = different / pixels;
  console.log(`${different} of ${pixels} pixels differ (${(share * 100).toFixed(3)} %); ` +
              `the cloth covers ${cloth} pixels`);
  check(cloth > 0.01 * pixels, 'clothsim\'s picture shows hardly any cloth: nothing to compare');
  check(share <= maxDifferentShare, `more than ${maxDifferentShare * 100} % of the pixels differ`);
}

// The figures of the stability lines: every number with its unit, "0.0129 s", "0.776 × the limit",
// "2.43e+03 rad/s", as the lines print them.
function figuresIn(lines) {
  return lines.flatMap((line) => [...line.matchAll(/-?\d[\d.]*(?:e[+-]?\d+)? (?:s\b|× the limit|rad\/s|\/s)/g)].map(([figure]) => figure));
}

// Every method's critical step as the stability lines show it ("limits: symplectic-euler 0.0129 s
// explicit-euler ~0.0123 s", two to a line), in seconds: Infinity for "none", 0 for "no step"; null
// for a cloth that is no longer finite, which has no figures.
function limitsOf(lines) {
  if (lines.some((line) => line.includes('no longer finite'))) return null;
  const start = lines.findIndex((line) => line.startsWith('limits:'));
  check(start >= 0, `no limits among the stability lines: ${lines.join(' / ')}`);
  const limits = {};
  for (const line of lines.slice(start)) {
    if (line !== lines[start] && !line.startsWith(' ')) break;
    for (const [, method, figure] of line.matchAll(/([a-z0-9-]+) (?:<~|~)?(none|no step|[\d.e+-]+ s)/g)) {
      limits[method] = figure === 'none' ? Infinity : figure === 'no step' ? 0 : Number(figure.slice(0, -2));
    }
  }
  return limits;
}

// Every method's critical step as clothsim --stability - writes it, in seconds, or null for a
// cloth that is no longer finite.
function clothsimLimits(csv) {
  const limits = {};
  for (const line of csv.trim().split('\n').slice(1).filter((row) => !row.startsWith('#'))) {
    const fields = line.split(',');
    limits[fields[0]] = fields[3] === 'inf' ? Infinity : Number(fields[3]);
  }
  return Object.values(limits).some(Number.isNaN) ? null : limits;
}

// Two critical steps that are the same figure: within 0.5 % of each other, and within the rounding
// of the three significant digits the stability lines print of each that is `rounded`.
function sameLimit(a, b, [aRounded, bRounded]) {
  if (!Number.isFinite(a) || !Number.isFinite(b) || a === 0 || b === 0) return a === b;
  const halfDigit = (x, rounded) => (rounded ? 10 ** (Math.floor(Math.log10(Math.abs(x))) - 2) / 2 : 0);
  return Math.abs(a - b) <= 0.005 * Math.max(Math.abs(a), Math.abs(b)) + halfDigit(a, aRounded) + halfDigit(b, bRounded);
}

// Where two sets of limits differ, in words; '' where they agree.
function limitsDiffer(got, want, rounded) {
  if (got === null || want === null) return got === want ? '' : `${JSON.stringify(got)} against ${JSON.stringify(want)}`;
  const methods = Object.keys(want);
  if (methods.length === 0 || Object.keys(got).sort().join() !== [...methods].sort().join()) {
    return `the methods ${Object.keys(got)} against ${methods}`;
  }
  return methods.filter((m) => !sameLimit(got[m], want[m], rounded)).map((m) => `${m} ${got[m]} against ${want[m]}`).join(', ');
}

// A built-in lesson's steps, as its file has them: each with the clothsim arguments of its
// "Do:" line split into the scene it opens (null: the scene on show goes on), its settings as a
// script's [NAME=VALUE] and its keys; null for a step that does nothing.
function lessonActions(lesson) {
  const text = fs.readFileSync(path.join(__dirname, '..', '..', 'lessons', `${lesson}.md`), 'utf8');
  return text.split(/^## /m).slice(1).map((step) => {
    const done = /^Do: `([^`]*)`$/m.exec(step);
    if (!done) return null;
    const words = done[1].trim().split(/\s+/);
    const action = { text: done[1], scene: null, settings: '', keys: '' };
    if (!words[0].startsWith('--')) action.scene = words.shift();
    for (let k = 0; k < words.length; k += 2) {
      if (words[k] === '--set') action.settings += `[${words[k + 1]}]`;
      else if (words[k] === '--keys') action.keys += words[k + 1];
      else throw new Failure(`${lesson}.md: "Do: ${done[1]}" has ${words[k]}, which this test does not take`);
    }
    return action;
  });
}

// The steps of a built-in lesson that look at something of the page's but the picture, as its file
// has them: { step, target, parameter } (counted from 1; parameter: a lab row's).
function lessonLooks(lesson) {
  const text = fs.readFileSync(path.join(__dirname, '..', '..', 'lessons', `${lesson}.md`), 'utf8');
  return text.split(/^## /m).slice(1).flatMap((step, k) => {
    const look = /^Look: (\S+)(?: (\S+))?/m.exec(step);
    if (!look || look[1] === 'cloth') return [];
    return [{ step: k + 1, target: look[1], parameter: look[1] === 'lab' ? look[2] : '' }];
  });
}

// Two boxes { x, y, width, height } that share a pixel.
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

const cases = {
  async picture(session, scene, script = '') {
    const reference = path.join(session.folder, 'clothsim.png');
    runClothsim([scene, '--keys', script, '--png', reference]);
    const want = decodePng(fs.readFileSync(reference));
    await session.open(`index.html?size=${want.width}x${want.height}#${scene}`);
    // Keys are typed; a script with settings is handed to window.clothsim.
    if (script.includes('[')) {
      await session.page.evaluate((keys) => window.clothsim.keys(keys), script);
    } else if (script !== '') {
      await session.type(script);
    }
    compareImages(await session.picture(), want);
  },

  async keys(session, scene, script) {
    // A small picture: a cloth that blows up draws cells across the whole view, one frame a key.
    await session.open(`index.html?size=160x120#${scene}`);
    await session.type(script);
    const got = await session.state();
    const want = runClothsim([scene, '--keys', script, '--state', '-']).toString();
    check(got === want, `the states differ, first at ${firstDifference(got, want)}`);
    const recorded = await session.script();
    check(recorded === script, `the page recorded "${recorded}" for "${script}"`);
  },

  // Keys, play and pause, a step, the recording downloaded with the key "k" and with its button,
  // and the state exported: clothsim replays the recording to the very bytes saved with it.
  async recording(session, scene) {
    await session.open(`index.html#${scene}`);
    await session.type('20s3u');
    await session.page.keyboard.press('Space');
    await session.page.waitForFunction(() => /steps (\d+)/.exec(document.getElementById('status').textContent)[1] >= 40);
    await session.page.click('#play');
    await session.page.click('#step');
    await session.type('2Nk');
    const first = await session.downloaded(2);
    const keysName = `${scene}-001.keys`;
    const csvName = `${scene}-001.csv`;
    check(Object.keys(first).sort().join() === [csvName, keysName].join(),
          `downloads ${Object.keys(first)} instead of ${keysName} and ${csvName}`);
    const script = first[keysName].trim();
    check(/^20s3u\d+s2N$/.test(script), `the recording "${script}" is not the keys, the play and the step`);
    const replayed = runClothsim([scene, '--keys', script, '--state', '-']).toString();
    check(replayed === first[csvName], `clothsim replays the recording to another state, first at ${
      firstDifference(first[csvName], replayed)}`);
    check(await session.state() === replayed, 'the page\'s state is not the one it saved');

    await session.type('5s');
    await session.page.click('#record');
    const second = await session.downloaded(2);
    check(`${scene}-002.keys` in second && `${scene}-002.csv` in second, `the second recording is ${Object.keys(second)}`);
    check(second[`${scene}-002.keys`].trim() === script.replace(/2N$/, '2N5s'), 'the second recording');

    await session.page.click('#export');
    const exported = await session.downloaded(1);
    check(exported[`${scene}-state.csv`] === await session.state(), `the exported state ${Object.keys(exported)}`);
  },

  // The mouse on a picture the page shows smaller than it draws it: a left drag from the middle of
  // tablecloth grabs particle (5, 5), which sits where the camera looks, and lifts it; a right drag
  // and the wheel move the camera and leave the cloth alone.
  async mouse(session) {
    await session.page.setViewportSize({ width: 640, height: 800 });
    await session.open('index.html#tablecloth');
    const box = await session.page.locator('#canvas').boundingBox();
    check(box.width < 900, `the picture is shown ${box.width} pixels wide, not smaller than drawn`);
    const mouse = session.page.mouse;
    const status = async () => {
      await session.nextFrame();
      return session.page.textContent('#status');
    };
    const particle = async (i, j) => (await session.state()).split('\n').find((line) => line.startsWith(`${i},${j},`));

    await mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await mouse.down();
    check((await status()).includes('holding particle (5, 5)'), `a press in the middle: ${await status()}`);
    await mouse.move(box.x + box.width / 2, box.y + box.height / 4, { steps: 5 });
    await mouse.up();
    const lifted = (await particle(5, 5)).split(',').map(Number);
    check(lifted[3] > 2, `dragged up by a quarter of the picture, particle (5, 5) is at y = ${lifted[3]}`);
    check(!(await status()).includes('holding'), 'the hand still holds after the button went up');

    const cloth = await session.state();
    const picture = await session.picture();
    await mouse.move(box.x + 50, box.y + 50);
    await mouse.down({ button: 'right' });
    await mouse.move(box.x + 150, box.y + 60, { steps: 5 });
    await mouse.up({ button: 'right' });
    const orbited = await session.picture();
    check(!orbited.rgb.equals(picture.rgb), 'a right drag left the picture as it was');
    await mouse.wheel(0, -100);
    check(!(await session.picture()).rgb.equals(orbited.rgb), 'the wheel left the picture as it was');
    check(await session.state() === cloth, 'the camera moved the cloth');
  },

  // The lab's controls as a hand uses them: the key step typed into its field and entered, sent
  // back to the scene's value with its button, the method chosen from its list. The key step's
  // stability line warns as soon as the step is over the limit, before any step; the energy graph
  // draws its curves once the cloth has moved; the recording holds every setting, and clothsim
  // replays it to the very state saved with it. Another scene brings its own rows; its wind slider
  // goes to 0 at its left end, a typed value out of range is refused with the range, and its
  // resolution's slider starts it over where it is let go.
  async lab(session) {
    const page = session.page;
    await session.open('index.html?size=320x240#tablecloth');
    await session.nextFrame();
    const rows = () => page.$$eval('#lab-rows label', (labels) => labels.map((label) => label.textContent));
    // The key step's line in the warning colour (tablecloth's move step is over the limit anyway).
    const keyStepWarnings = async () => {
      await session.nextFrame();
      const lines = await page.$$eval('#stability .warning', (shown) => shown.map((line) => line.textContent));
      return lines.filter((line) => line.startsWith('key step'));
    };
    // Pixels in a curve's colour: the background, the zero line and the labels are grey.
    const curvePixels = () => page.evaluate(() => {
      const graph = document.getElementById('energy');
      const rgba = graph.getContext('2d').getImageData(0, 0, graph.width, graph.height).data;
      let coloured = 0;
      for (let k = 0; k < rgba.length; k += 4) {
        const channels = [rgba[k], rgba[k + 1], rgba[k + 2]];
        if (Math.max(...channels) - Math.min(...channels) > 60) ++coloured;
      }
      return coloured;
    });

    const names = await rows();
    check(names.includes('keyStep') && names.includes('method') && !names.includes('windStrength'),
          `tablecloth's lab shows ${names}`);
    check((await keyStepWarnings()).length === 0, `tablecloth warns at its own key step: ${await keyStepWarnings()}`);
    check(await curvePixels() === 0, 'the energy graph shows curves before any step');

    await page.fill('#lab-keyStep', '0.02');
    await page.press('#lab-keyStep', 'Enter');
    const warned = await keyStepWarnings();
    check(warned.length === 1 && warned[0].startsWith('key step 0.02 s'), `keyStep 0.02 warns with "${warned}"`);
    check(await session.script() === '[keyStep=0.02]', `the lab recorded "${await session.script()}"`);
    await page.click('.lab-row:has(#lab-keyStep) .lab-scene');
    check((await keyStepWarnings()).length === 0, 'the scene\'s own key step still warns');
    check(await page.isDisabled('.lab-row:has(#lab-keyStep) .lab-scene'), 'the scene value button is on at its value');
    await page.selectOption('#lab-method', 'rk4');
    await session.nextFrame();
    check((await page.textContent('#stability')).startsWith('rk4'), 'the stability lines are not rk4\'s');
    await page.fill('#lab-keyStep', '0.005');
    await page.press('#lab-keyStep', 'Enter');

    await page.click('#play');
    await page.waitForFunction(() => /steps (\d+)/.exec(document.getElementById('status').textContent)[1] >= 30);
    await page.click('#play');
    await session.nextFrame();
    check(await curvePixels() > 100, 'the energy graph shows no curves after play');
    await session.type('k');
    const files = await session.downloaded(2);
    const script = files['tablecloth-001.keys'].trim();
    check(script.includes('[method=rk4]') && /\[keyStep=0\.005\]\d+s$/.test(script), `the recording is "${script}"`);
    const replayed = runClothsim(['tablecloth', '--keys', script, '--state', '-']).toString();
    check(replayed === files['tablecloth-001.csv'], `clothsim replays the recording to another state, first at ${
      firstDifference(files['tablecloth-001.csv'], replayed)}`);
    // The status's small elastic energy with four significant digits, as the lessons quote it:
    // clothsim's figure after the same presses, rounded to them.
    const stats = runClothsim(['tablecloth', '--keys', script, '--stats', '-']).toString().trim().split('\n');
    const want = Number(stats.at(-1).split(',')[stats[0].split(',').indexOf('elastic')]);
    const elastic = /elastic (\S+)/.exec(await page.textContent('#status'))[1];
    const digits = elastic.replace(/^-?[0.]*/, '').replace('.', '');
    const lastDigit = 10 ** (Math.floor(Math.log10(Math.abs(want))) - 3);
    check(Math.abs(want) < 1 && digits.length === 4 && Math.abs(Number(elastic) - want) <= 0.5 * lastDigit,
          `the status shows elastic ${elastic} where clothsim computes ${want}`);

    await page.selectOption('#scene', 'flag');
    await session.nextFrame();
    check((await rows()).includes('windStrength'), `the flag's lab shows ${await rows()}`);
    const method = await page.inputValue('#lab-method');
    check(method === 'symplectic-euler', `the flag opens fresh, yet its method list shows ${method}`);
    // The slider's left end is no wind at all; a key step out of range is refused and said why.
    await page.fill('.lab-row:has(#lab-windStrength) input[type=range]', '0');
    await session.nextFrame();
    check(await page.inputValue('#lab-windStrength') === '0', 'the wind slider at its left end is not 0');
    await page.fill('#lab-keyStep', '2');
    await page.press('#lab-keyStep', 'Enter');
    await session.nextFrame();
    check(/1e-06 to 1/.test(await page.textContent('#lab-fault')), `a key step of 2: "${await page.textContent('#lab-fault')}"`);
    check(await session.script() === '[windStrength=0]', `the flag's lab recorded "${await session.script()}"`);
    // The resolution's slider sets where it is let go: moving it sets nothing; letting go at its
    // left end starts the flag over at 2 x 2 with the settings in effect, as clothsim replays it.
    const resolution = '.lab-row:has(#lab-resolution) input[type=range]';
    const slide = (event) => page.$eval(resolution, (slider, name) => {
      slider.value = '0';
      slider.dispatchEvent(new Event(name));
    }, event);
    await slide('input');
    await session.nextFrame();
    check(await session.script() === '[windStrength=0]', `moving the resolution's slider set "${await session.script()}"`);
    await slide('change');
    await session.nextFrame();
    check(await page.inputValue('#lab-resolution') === '2', 'the resolution slider let go at its left end is not 2');
    await session.type('sss');
    const restarted = await session.script();
    check(restarted === '[resolution=2][windStrength=0]3s', `the new resolution recorded "${restarted}"`);
    check(await session.state() === runClothsim(['flag', '--keys', restarted, '--state', '-']).toString(),
          'clothsim does not replay the flag at its new resolution');
    // The longest values a field holds show whole.
    await page.fill('#lab-massFactor', '6.0758762e-05');
    await page.press('#lab-massFactor', 'Enter');
    await page.fill('#lab-sphereX', '-1.2345679e-05');
    await page.press('#lab-sphereX', 'Enter');
    await session.nextFrame();
    const cut = await page.$$eval('#lab-rows input[type=text]', (fields) => fields
      .filter((field) => field.scrollWidth > field.clientWidth).map((field) => `${field.id} ${field.value}`));
    const long = [await page.inputValue('#lab-massFactor'), await page.inputValue('#lab-sphereX')];
    check(long[0].startsWith('6.07587') && long[1].startsWith('-1.23456'), `the lab holds ${long}, not the values set`);
    check(cut.length === 0, `lab fields cut their values short: ${cut}`);
  },

  async links(session) {
    // A link to a moment: the scene, and the keys pressed.
    await session.open('index.html?keys=300s#flag_hires');
    const want = runClothsim(['flag_hires', '--keys', '300s', '--state', '-']).toString();
    check(await session.state() === want, 'index.html?keys=300s#flag_hires is not flag_hires after 300s');
    check(await session.page.inputValue('#scene') === 'flag_hires', 'the chooser does not show flag_hires');
    await session.type('3h');
    await session.nextFrame();
    const moment = await session.page.getAttribute('#link', 'href');
    check(moment.endsWith('?keys=300s3h#flag_hires'), `the link to the moment is ${moment}`);
    const stateThen = await session.state();
    await session.page.goto('about:blank');
    await session.page.goto(moment);
    await session.page.waitForFunction(() => window.clothsim);
    await session.pressed();
    check(await session.state() === stateThen, 'the link to the moment shows another state');

    // Another scene chosen: the address names it and no longer carries the keys.
    await session.page.selectOption('#scene', 'tablecloth');
    await session.nextFrame();
    const address = await session.page.evaluate(() => location.search + location.hash);
    check(address === '#tablecloth', `after choosing tablecloth the address ends in "${address}"`);
    await session.page.evaluate(() => { location.hash = '#flag'; });
    await session.page.waitForFunction(() => document.getElementById('scene').value === 'flag');

    // The chooser offers every scene by its key, the lab's own two after the seven programs'; one
    // of them chosen opens with the sub-steps it starts with, its own value.
    const chooser = await session.page.$eval('#scene', (select) => ({
      title: select.title, offered: [...select.options].map((option) => option.textContent),
    }));
    check(chooser.title === 'keys 1 to 9', `the chooser's title is "${chooser.title}"`);
    check(chooser.offered.length === 9 && chooser.offered[7].startsWith('8  sphere_drape · ') &&
          chooser.offered[8].startsWith('9  ground_fold · '), `the chooser offers ${JSON.stringify(chooser.offered)}`);
    await session.page.selectOption('#scene', 'ground_fold');
    await session.page.waitForFunction(() => location.hash === '#ground_fold');
    await session.nextFrame();
    const substeps = await session.page.inputValue('#lab-substeps');
    check(substeps === '20', `ground_fold opened with ${substeps} sub-steps`);

    // window.clothsim for scripts: keys() presses between frames and settles when done; a second
    // script waits for the first; a malformed script or a setting the scene cannot take presses
    // nothing and rejects with the reason.
    const api = await session.page.evaluate(async () => {
      const c = window.clothsim;
      c.open('tablecloth_air');
      const [first, second] = await Promise.all([c.keys('25s'), c.keys('2u')]);
      const fault = async (f) => { try { await f(); return ''; } catch (e) { return e.message; } };
      return { first, second, state: c.state(), badScript: await fault(() => c.keys('12')),
               badSetting: await fault(() => c.keys('3s[keyStep=7]')), badScene: await fault(() => c.open('sail')),
               script: c.script() };
    });
    check(api.state === runClothsim(['tablecloth_air', '--keys', '25s2u', '--state', '-']).toString(),
          'open and keys do not give clothsim\'s state');
    check(api.first.pressed === 25 && api.second.pressed === 2 && !api.second.stopped,
          `keys() settled with ${JSON.stringify([api.first, api.second])}`);
    check(api.badScript.includes('the repeat count at position 1 is not followed by a key'),
          `a count without a key: "${api.badScript}"`);
    check(api.badSetting.includes('[keyStep=7]: keyStep takes a number from 1e-06 to 1'),
          `a key step out of range: "${api.badSetting}"`);
    check(api.script === '25s2u', `a refused script pressed keys: ${api.script}`);
    check(/tablecloth_air/.test(api.badScene), `an unknown scene is refused without naming the scenes: ${api.badScene}`);
  },

  // A script of a billion presses in the address: the page shows its progress at once and answers
  // all along; Stop leaves the state after the presses so far, clothsim's after as many, and the
  // page then takes keys and buttons again.
  async long(session) {
    const page = session.page;
    await session.open('index.html?size=160x120&keys=999999999s', false);
    await page.waitForFunction(() => !document.getElementById('replay').hidden &&
                                     Number(document.getElementById('replay-progress').value) > 0,
                               null, { timeout: 1000 });
    // The page answers while it presses: a frame comes, the hand's keys are let go.
    await session.nextFrame();
    await session.type('3u');
    await page.click('#replay-stop');
    const count = await page.textContent('#replay-count');
    const stopped = /^stopped after (\d+) of 999999999 presses$/.exec(count);
    check(stopped, `after Stop the page says "${count}"`);
    const presses = Number(stopped[1]);
    check(presses > 0, 'Stop came before the first press');
    console.log(`stopped after ${presses} presses`);
    check(await session.script() === `${presses}s`, `the page recorded "${await session.script()}" for ${presses}s`);
    const want = runClothsim(['tablecloth', '--keys', `${presses}s`, '--state', '-']).toString();
    const got = await session.state();
    check(got === want, `after ${presses} presses the states differ, first at ${firstDifference(got, want)}`);

    const steps = async () => {
      await session.nextFrame();
      return Number(/steps (\d+)/.exec(await page.textContent('#status'))[1]);
    };
    check(await steps() === presses, `the numbers show ${await steps()} steps after ${presses} presses`);
    await session.type('s');
    check(await steps() === presses + 1, 'a key after Stop is not taken');
    await page.click('#step');
    check(await steps() === presses + 2, 'the Step button after Stop is not taken');
  },

  // An address the page cannot follow in full: what is wrong is said above the picture in
  // clothsim's words for the same option, and the page opens all the same, on the scene on show,
  // at its own size, with nothing pressed: with no lesson open for a lesson there is not, at the
  // first step for a step the lesson lacks, the lessons or the steps there are named.
  async address(session) {
    const page = session.page;
    // clothsim's complaint for the same mistake, without "clothsim: ".
    const clothsimSays = (args) => {
      try {
        execFileSync(path.resolve(clothsim), args, { cwd: session.folder, stdio: 'pipe' });
      } catch (error) {
        return error.stderr.toString().trim().replace(/^clothsim: /, '');
      }
      throw new Failure(`clothsim takes ${args.join(' ')}`);
    };
    const mistakes = [
      { address: '?keys=20s#sail', scene: 'tablecloth', says: clothsimSays(['sail']) },
      { address: '?size=100000x100000#flag', scene: 'flag',
        says: clothsimSays(['flag', '--png', 'x.png', '--size', '100000x100000']).replace('--size', '?size=') },
      { address: '?size=640#flag', scene: 'flag',
        says: clothsimSays(['flag', '--png', 'x.png', '--size', '640']).replace('--size', '?size=') },
      { address: '?keys=12#flag_hires', scene: 'flag_hires',
        says: clothsimSays(['flag_hires', '--keys', '12']).replace('--keys', '?keys=') },
      { address: '?keys=5s%5BwindStrength=1%5D#tablecloth', scene: 'tablecloth',
        says: clothsimSays(['tablecloth', '--keys', '5s[windStrength=1]']).replace('--keys', '?keys=') },
      { address: '?frames=3#flag', scene: 'flag',
        says: 'unknown ?frames=; the address takes ?keys=, ?size=, ?lesson= and ?step=' },
      // A lesson there is not opens none; a step the lesson lacks opens its first one.
      { address: '?lesson=sail#flag', scene: 'flag', says: clothsimSays(['--lesson', 'sail']), lesson: null },
      { address: '?lesson=corner-move&step=12#flag', scene: 'flag', says: 'bad ?step= \'12\': corner-move has steps 1 to 9',
        lesson: 'step 1 of 9' },
      { address: '?lesson=corner-move&step=#flag', scene: 'flag', says: 'bad ?step= \'\': corner-move has steps 1 to 9',
        lesson: 'step 1 of 9' },
      { address: '?step=2#flag', scene: 'flag', says: '?step= counts the steps of the lesson that ?lesson= names',
        lesson: null },
    ];
    for (const { address, scene, says, lesson } of mistakes) {
      await session.open(`index.html${address}`);
      await session.nextFrame();
      const shown = await page.evaluate(() => {
        const faults = document.getElementById('address-faults');
        const canvas = document.getElementById('canvas');
        const place = document.getElementById('lesson-place');
        return { faults: faults.hidden ? '' : faults.textContent, scene: document.getElementById('scene').value,
                 size: [canvas.width, canvas.height], script: window.clothsim.script(),
                 lesson: document.getElementById('lessons').hidden || !place ? null : place.textContent };
      });
      check(shown.faults.includes(says), `${address}: the page says "${shown.faults}", not "${says}"`);
      check(shown.scene === scene, `${address}: the page shows ${shown.scene}, not ${scene}`);
      check(shown.size.join('x') === '900x700', `${address}: the picture is ${shown.size.join(' x ')}`);
      check(shown.script === '', `${address}: the page pressed "${shown.script}"`);
      if (lesson !== undefined) {
        check(lesson === null ? shown.lesson === null : (shown.lesson || '').startsWith(lesson),
              `${address}: the lessons' panel shows ${shown.lesson}`);
      }
    }
  },

  // "p" hides every panel and gives the picture the room, and shows them again: the picture goes
  // back to its size.
  async panels(session) {
    const page = session.page;
    await page.setViewportSize({ width: 1280, height: 900 });
    await session.open('index.html?size=320x240#flag');
    const layout = async () => {
      await session.nextFrame();
      return page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const box = canvas.getBoundingClientRect();
        return { panels: document.querySelector('aside').offsetParent !== null,
                 size: [canvas.width, canvas.height], shown: [box.width, box.bottom] };
      });
    };
    const before = await layout();
    check(before.panels && before.size.join('x') === '320x240', `at first: ${JSON.stringify(before)}`);
    await session.type('p');
    const hidden = await layout();
    check(!hidden.panels, 'the panels are still shown after "p"');
    check(hidden.size[0] > 1000 && hidden.size[1] > 600 && hidden.shown[0] === hidden.size[0] && hidden.shown[1] <= 900,
          `without the panels the picture is ${JSON.stringify(hidden)}`);
    await session.type('p');
    const again = await layout();
    check(JSON.stringify(again) === JSON.stringify(before), `after "p" twice: ${JSON.stringify(again)}`);
  },

  // The planes of stability: hidden at first; "P" shows them under the stability lines, and their
  // checkbox says so: the plane of the method in use, symplectic Euler's, its plot at least 300
  // pixels a side, and a click on it shows both, one above the other, and another the one again.
  // They are drawn in the session's colours (here the marking module's): the region of the method
  // in use filled, and on tablecloth at its key step of 0.01 s no point in the warning colour; a
  // key step of 0.02 s turns points to it before any step, two sub-steps of 0.01 s turn them back.
  // With the ground on, the line under them says what the stability lines' last line says.
  async planes(session) {
    const page = session.page;
    // PlanePalette's region, growing and ground, eight bits a channel, as the marking module turns
    // them.
    const region = markColour([41, 107, 71]);
    const growing = markColour([255, 102, 102]);
    const ground = markColour([13, 13, 18]);
    await session.markModule();
    await session.open('index.html?size=320x240#tablecloth');
    await session.nextFrame();
    const planes = async () => {
      await session.nextFrame();
      return page.evaluate(({ regionColour, growingColour, groundColour, tolerance }) => {
        const canvas = document.getElementById('planes-canvas');
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const near = (k, colour) => colour.every((channel, c) => Math.abs(rgba[k + c] - channel) <= tolerance);
        let inRegion = 0;
        let warning = 0;
        // The plots' ground: the columns it reaches, and the rows of each plot apart.
        const across = [Infinity, -Infinity];
        const rows = new Set();
        for (let k = 0; k < rgba.length; k += 4) {
          if (near(k, regionColour)) ++inRegion;
          if (near(k, growingColour)) ++warning;
          if (near(k, groundColour)) {
            const x = (k / 4) % canvas.width;
            const y = Math.floor(k / 4 / canvas.width);
            across[0] = Math.min(across[0], x);
            across[1] = Math.max(across[1], x + 1);
            rows.add(y);
          }
        }
        // Runs of rows, bridging a plot's grid lines; a plot's labels part one plot from the next.
        const plots = [];
        for (const y of [...rows].sort((a, b) => a - b)) {
          const last = plots[plots.length - 1];
          if (last && y - last[1] <= 3) last[1] = y + 1;
          else plots.push([y, y + 1]);
        }
        const lines = [...document.querySelectorAll('#stability div')].map((line) => line.textContent);
        return { shown: document.getElementById('planes').offsetParent !== null,
                 checked: document.getElementById('planes-shown').checked, region: inRegion, warning,
                 plots: [across[1] - across[0], ...plots.map(([top, bottom]) => bottom - top)],
                 legend: [...document.querySelectorAll('#planes-legend ul')].map((list) => list.textContent),
                 note: document.getElementById('planes-note').textContent, lastLine: lines[lines.length - 1] };
      }, { regionColour: region, growingColour: growing, groundColour: ground, tolerance: channelTolerance });
    };
    const hidden = await planes();
    check(!hidden.shown && !hidden.checked, `before "P": ${JSON.stringify(hidden)}`);
    await session.type('P');
    const start = await planes();
    console.log(`at the start: ${JSON.stringify(start)}`);
    check(start.shown && start.checked, `"P" did not show the planes: ${JSON.stringify(start)}`);
    check(start.region > 1000, `the region of the method in use is not filled in the session's colour: ${start.region} pixels`);
    check(start.warning === 0, `${start.warning} pixels of points in the warning colour at the scene's own key step`);
    check(start.note === '', `the planes say "${start.note}" with no contact`);
    // Each plane's legend names every region its plot draws and the marks of the points.
    const names = [['explicit-euler', 'rk4', 'implicit-euler'], ['symplectic-euler', 'verlet']];
    const named = (legend, shown) => legend.length === shown.length &&
      shown.every((methods, k) => methods.every((m) => legend[k].includes(m))) &&
      legend.every((text) => text.includes('motion kept') && text.includes('motion grows'));
    // A region's outline may run along a plot's edge, over its ground's row or column on either side.
    const side = 300 - 2;
    check(named(start.legend, names.slice(1)) && start.plots.length === 2 && Math.min(...start.plots) >= side,
          `the plane of symplectic Euler alone, at least 300 pixels a side: ${JSON.stringify(start)}`);
    await page.click('#planes-canvas');
    const both = await planes();
    check(named(both.legend, names) && both.plots.length === 3 && Math.min(...both.plots) >= side,
          `a click did not show both planes one above the other: ${JSON.stringify(both)}`);
    await page.click('#planes-canvas');
    const again = await planes();
    check(JSON.stringify(again.plots) === JSON.stringify(start.plots) && named(again.legend, names.slice(1)),
          `another click did not show the one plane again: ${JSON.stringify(again)}`);

    await page.evaluate(() => window.clothsim.set('keyStep', '0.02'));
    const over = await planes();
    console.log(`at a key step of 0.02 s: ${JSON.stringify(over)}`);
    check(over.warning > 10, `no point in the warning colour at a key step of 0.02 s: ${over.warning} pixels`);
    await page.evaluate(() => window.clothsim.set('substeps', '2'));
    const within = await planes();
    check(within.warning === 0, `${within.warning} pixels in the warning colour at two sub-steps of 0.01 s`);

    await page.evaluate(() => window.clothsim.set('ground', '1'));
    const contact = await planes();
    check(contact.note !== '' && mark(contact.note) === contact.lastLine,
          `with the ground on the planes say "${contact.note}", the stability lines "${contact.lastLine}"`);
    await page.click('#planes-shown');
    const unchecked = await planes();
    check(!unchecked.shown && !unchecked.checked, `the checkbox did not hide the planes: ${JSON.stringify(unchecked)}`);
  },

  // The texts and colours of the session's that the page shows are the session's own: the page
  // shows them as the marking module marks them, and, the marks aside, as the native session
  // prints them (session_texts): the help, the tooltip of every row of every scene's lab and its
  // slider's text, the energy graph's curves in the legend and its ground, the stability lines and
  // which of them warn, and the lessons' panel: the list, a step, and which answer is right and
  // why once one is chosen.
  async texts(session) {
    const want = JSON.parse(execFileSync(process.env.CLOTHSIM_TEXTS, { encoding: 'utf8' }));
    const page = session.page;
    await session.markModule();
    await session.open('index.html?size=160x120');
    await session.nextFrame();
    const shows = (what, got, plain, marked) => {
      const text = (value) => JSON.stringify(value);
      if (text(got) === text(marked)) return;
      check(text(got) !== text(plain), `the page writes its own ${what} instead of taking the session's: ${text(got)}`);
      check(false, `the page's ${what} is ${text(got)}, the session's (marked) ${text(marked)}`);
    };

    shows('help', await page.textContent('#help'), want.help.join('\n'), want.help.map(mark).join('\n'));
    const rgb = ([red, green, blue]) => `rgb(${red}, ${green}, ${blue})`;
    const legend = await page.$$eval('#energy-legend span',
                                     (spans) => spans.map((span) => [span.textContent, getComputedStyle(span).color]));
    shows('legend of the energy graph', legend, want.curves.map(({ name, colour }) => [name, rgb(colour)]),
          want.curves.map(({ name, colour }) => [mark(name), rgb(markColour(colour))]));
    // The ground: the colour of most of the graph's pixels.
    const ground = await page.evaluate(() => {
      const graph = document.getElementById('energy');
      const rgba = graph.getContext('2d').getImageData(0, 0, graph.width, graph.height).data;
      const counts = new Map();
      for (let k = 0; k < rgba.length; k += 4) {
        const colour = `${rgba[k]},${rgba[k + 1]},${rgba[k + 2]}`;
        counts.set(colour, (counts.get(colour) || 0) + 1);
      }
      return [...counts].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
    });
    shows('ground of the energy graph', ground, want.ground, markColour(want.ground));

    const about = new Map(want.parameters.map((parameter) => [parameter.name, parameter.about]));
    for (const scene of want.scenes) {
      await page.evaluate((name) => window.clothsim.open(name), scene.name);
      await session.nextFrame();
      const shown = await page.evaluate(() => ({
        lab: [...document.querySelectorAll('#lab-rows .lab-row')].map((row) => {
          const slider = row.querySelector('input[type=range]');
          const name = row.querySelector('label');
          return { name: name.textContent, about: name.title, slider: slider ? slider.title : null };
        }),
        stability: [...document.querySelectorAll('#stability div')].map(
          (line) => ({ text: line.textContent, overLimit: line.classList.contains('warning') })),
      }));
      const lab = (marked) => scene.lab.map(({ name, slider }) => ({
        name, about: marked(about.get(name)), slider: slider === null ? null : marked(slider),
      }));
      shows(`lab of ${scene.name}`, shown.lab, lab((text) => text), lab(mark));
      shows(`stability lines of ${scene.name}`, shown.stability, scene.stability,
            scene.stability.map((line) => ({ ...line, text: mark(line.text) })));
    }

    // The lessons' panel at corner-move's first step, once its first answer is chosen, and the list.
    const panel = async (what, view) => {
      const marked = panelOf(view, mark);
      shows(what, panelTexts(await session.lessons(), marked), panelOf(view), marked);
    };
    const colourOf = (selector) => page.$eval(selector, (shown) => getComputedStyle(shown).color);
    await session.open('index.html?size=160x120&lesson=corner-move');
    await panel('lessons\' panel at a step', want.lessons.step);
    shows('colour of what the step points at', await colourOf('#lesson-look'), rgb(want.lessons.look),
          rgb(markColour(want.lessons.look)));
    await page.click('#lesson-answers button');
    await panel('lessons\' panel once an answer is chosen', want.lessons.answered);
    shows('colour of the right answer', await colourOf('.lesson-answer.right .lesson-answer-text'),
          rgb(want.lessons.right), rgb(markColour(want.lessons.right)));
    await page.click('#lesson-all');
    await panel('list of the lessons', want.lessons.list);
  },

  // The picture from shared vertices: a frame of filled cells hands the graphics card each
  // particle's position and colour, 24 bytes a particle, and the triangles' indices only when the
  // session made them again: at the start and for a new grid, not after a step nor after outlines,
  // which hand over each cell's four edges, two vertices of six floats each.
  async drawing(session) {
    const page = session.page;
    await page.addInitScript(() => {
      const uploads = [];
      window.uploads = uploads;
      const bufferData = WebGL2RenderingContext.prototype.bufferData;
      WebGL2RenderingContext.prototype.bufferData = function (target, data, ...rest) {
        uploads.push({ indices: target === this.ELEMENT_ARRAY_BUFFER,
                       bytes: typeof data === 'number' ? data : data.byteLength });
        return bufferData.call(this, target, data, ...rest);
      };
    });
    await session.open('index.html?size=160x120#flag_hires');
    const frame = async (act) => {
      await page.evaluate(act);
      await session.nextFrame();
      return page.evaluate(() => window.uploads.splice(0));
    };
    const uploads = (particles, triangles) => {
      const positionsAndColours = [{ indices: false, bytes: particles * 12 }, { indices: false, bytes: particles * 12 }];
      return triangles === 0 ? positionsAndColours : [...positionsAndColours, { indices: true, bytes: triangles * 12 }];
    };
    const expect = (what, got, want) => check(JSON.stringify(got) === JSON.stringify(want),
                                              `${what}: ${JSON.stringify(got)} instead of ${JSON.stringify(want)}`);

    expect('the first frame', await frame(() => {}), uploads(70 * 70, 69 * 69 * 2));
    expect('a step', await frame(() => window.clothsim.keys('s')), uploads(70 * 70, 0));
    expect('outlines', await frame(() => window.clothsim.keys('w')), [{ indices: false, bytes: 69 * 69 * 8 * 6 * 4 }]);
    expect('filled again', await frame(() => window.clothsim.keys('W')), uploads(70 * 70, 0));
    expect('a new grid', await frame(() => window.clothsim.set('resolution', 20)), uploads(20 * 20, 19 * 19 * 2));

    // The ground and the sphere (picture/obstacle_mesh.hpp): the square's 4 corners and 2 triangles
    // and 13 lines each way; the sphere's 17 rows of 25 vertices and 720 triangles. Their positions,
    // colours, triangles and lines go to the card when the lab changes what they show, and then only.
    const obstacles = (vertices, triangles, lines) => [
      { indices: false, bytes: vertices * 12 }, { indices: false, bytes: vertices * 12 },
      { indices: true, bytes: triangles * 12 }, { indices: false, bytes: lines * 2 * 24 },
    ];
    const cloth = uploads(20 * 20, 0);
    expect('the ground turned on', await frame(() => window.clothsim.set('ground', 1)), [...obstacles(4, 2, 26), ...cloth]);
    expect('a step over the ground', await frame(() => window.clothsim.keys('s')), cloth);
    expect('a sphere', await frame(() => window.clothsim.set('sphereRadius', 1)),
           [...obstacles(4 + 17 * 25, 2 + 720, 26), ...cloth]);
    expect('friction', await frame(() => window.clothsim.set('friction', 1)), cloth);
    expect('both off', await frame(() => {
      window.clothsim.set('ground', 0);
      window.clothsim.set('sphereRadius', 0);
    }), [...obstacles(0, 0, 0), ...cloth]);
    expect('a step without them', await frame(() => window.clothsim.keys('s')), cloth);
  },

  // The lab's ground and a sphere over the middle of tablecloth, drawn as clothsim --png draws them
  // after ten steps; then turned off in the lab, which leaves the picture clothsim draws without
  // them, far from the one with them.
  async obstacles(session) {
    const scene = 'tablecloth';
    const on = '[ground=1][sphereRadius=1.5][sphereY=5]10s';
    const off = '[ground=0][sphereRadius=0]';
    const reference = (script, name) => {
      const file = path.join(session.folder, name);
      runClothsim([scene, '--keys', script, '--png', file]);
      return decodePng(fs.readFileSync(file));
    };
    const shown = reference(on, 'on.png');
    const gone = reference(on + off, 'off.png');
    let apart = 0;
    for (let k = 0; k < shown.rgb.length; k += 3) {
      if ([0, 1, 2].some((c) => Math.abs(shown.rgb[k + c] - gone.rgb[k + c]) > channelTolerance)) ++apart;
    }
    check(apart > 0.2 * shown.width * shown.height, `the ground and the sphere cover only ${apart} pixels`);
    await session.open(`index.html?size=${shown.width}x${shown.height}#${scene}`);
    await session.page.evaluate((keys) => window.clothsim.keys(keys), on);
    compareImages(await session.picture(), shown);
    await session.page.evaluate((keys) => window.clothsim.keys(keys), off);
    compareImages(await session.picture(), gone);
  },

  // ?lesson=NAME&step=N opens that step, counted from 1, in the lessons' panel beside the picture,
  // the cloth brought to where the steps before it leave it; Back and Next walk the steps (Next
  // leads nowhere from the last, Back nowhere from the first), and what each step points at glows,
  // and nothing else: the lab's row of its parameter, the picture, the stability lines, the graph,
  // the planes (the stability lines while the planes are hidden).
  async lesson_link(session) {
    const page = session.page;
    const titles = stepTitles('corner-move');
    check(titles.length === 9, `corner-move has ${titles.length} steps; this test walks 9`);
    await session.open('index.html?size=320x240&lesson=corner-move&step=9#flag');
    const at = async (step, glowing, steps = titles) => {
      const panel = await session.lessons();
      check(panel.shown, `at step ${step} the lessons' panel is hidden`);
      const place = `step ${step} of ${steps.length}: ${steps[step - 1]}`;
      check(panel.place === place, `the panel shows "${panel.place}", not "${place}"`);
      check(JSON.stringify(panel.glowing) === JSON.stringify(glowing),
            `at step ${step} ${JSON.stringify(panel.glowing)} glow, not ${JSON.stringify(glowing)}`);
      return panel;
    };
    const move = async (button, times = 1) => {
      for (let k = 0; k < times; ++k) {
        await page.click(button);
        await page.evaluate(() => window.clothsim.lessonDone());
        await session.nextFrame();
      }
    };

    const last = await at(9, ['lab-row moveStep']);
    check(!last.canGoOn && last.canGoBack, `at the last step Next is ${last.canGoOn}, Back ${last.canGoBack}`);
    // The steps before the last: tablecloth, then 4h and 10h.
    check(await page.inputValue('#scene') === 'tablecloth', 'the link to the last step left another scene');
    check(await session.script() === '14h', `the link to the last step pressed "${await session.script()}"`);
    const look = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--look').trim());
    const glow = await page.$eval('.lab-row.lesson-glow label', (label) => getComputedStyle(label).boxShadow);
    check(look !== '' && glow.includes(look), `the row of moveStep glows "${glow}", not in "${look}"`);
    const [lessons, picture] = await Promise.all(['#lessons', '#canvas'].map((id) => page.locator(id).boundingBox()));
    check(lessons.x + lessons.width <= picture.x || picture.x + picture.width <= lessons.x ||
          lessons.y + lessons.height <= picture.y || picture.y + picture.height <= lessons.y,
          `the lessons' panel ${JSON.stringify(lessons)} lies over the picture ${JSON.stringify(picture)}`);

    await move('#lesson-back');
    await at(8, ['canvas']);
    await move('#lesson-back');
    await at(7, ['stability']);
    await move('#lesson-back', 3);
    await at(4, ['energy']);
    await move('#lesson-back', 3);
    const first = await at(1, ['stability']);
    check(first.canGoOn && !first.canGoBack, `at the first step Next is ${first.canGoOn}, Back ${first.canGoBack}`);
    await move('#lesson-next');
    await at(2, ['canvas']);
    check(await session.script() === '', `at the second step the steps before pressed "${await session.script()}"`);

    // A step that points at the planes has the stability lines glow while the planes are hidden,
    // and the planes once "P" shows them.
    const finer = stepTitles('finer-cloth');
    const planeStep = finer.indexOf('On the plane') + 1;
    check(planeStep > 0, 'finer-cloth has no step "On the plane"');
    await session.open(`index.html?size=320x240&lesson=finer-cloth&step=${planeStep}#tablecloth`);
    await at(planeStep, ['stability'], finer);
    await session.type('P');
    await session.nextFrame();
    await at(planeStep, ['planes'], finer);

    // A step's figure: the lesson's picture, decoded from the bytes the session carries, under its
    // caption.
    await session.open('index.html?size=320x240&lesson=corner-move&step=5');
    const png = fs.readFileSync(path.join(__dirname, '..', '..', 'docs', 'images', 'experiment-blowup.png'));
    const figure = await page.waitForFunction(() => {
      const shown = document.querySelector('#lessons-body figure img');
      return shown && shown.complete && shown.naturalWidth > 0 &&
        { width: shown.naturalWidth, height: shown.naturalHeight, caption: shown.parentNode.textContent };
    }).then((handle) => handle.jsonValue());
    check(figure.width === png.readUInt32BE(16) && figure.height === png.readUInt32BE(20),
          `the figure shows ${figure.width} × ${figure.height} pixels, not the file's`);
    check(figure.caption.startsWith('Kinetic energy of tablecloth per press of h'), `the figure's caption is "${figure.caption}"`);
  },

  // A lesson's step that looks at the energy graph, the planes (the stability lines while they are
  // hidden), the stability lines or a lab row, opened by its link in a window of 1280 x 720 and of
  // 1920 x 1080: what it looks at lies whole in the window, unscrolled; the lessons' panel is left
  // of the picture, which no panel covers and which keeps half the window's width and height.
  async fit(session, lesson) {
    const page = session.page;
    const looks = lessonLooks(lesson);
    check(looks.length > 0, `${lesson} looks at nothing but the picture`);
    for (const [width, height] of [[1280, 720], [1920, 1080]]) {
      await page.setViewportSize({ width, height });
      for (const { step, target, parameter } of looks) {
        await session.open(`index.html?lesson=${lesson}&step=${step}`);
        // The glow is on once the page laid the step out.
        await page.waitForFunction(() => document.querySelector('.lesson-glow') !== null);
        const layout = await page.evaluate((look) => {
          const box = (shown) => {
            const { x, y, width: across, height: down } = shown.getBoundingClientRect();
            return { x, y, width: across, height: down };
          };
          // A lab row lays its cells into the lab's grid and has no box of its own: theirs, together.
          const union = (boxes) => {
            const x = Math.min(...boxes.map((b) => b.x));
            const y = Math.min(...boxes.map((b) => b.y));
            return { x, y, width: Math.max(...boxes.map((b) => b.x + b.width)) - x,
                     height: Math.max(...boxes.map((b) => b.y + b.height)) - y };
          };
          const planes = document.getElementById('planes');
          const looked = {
            graph: () => document.getElementById('energy'),
            stability: () => document.getElementById('stability'),
            plane: () => (planes.hidden ? document.getElementById('stability') : planes),
            lab: () => document.querySelector(`#lab-rows .lab-row[data-parameter="${look.parameter}"]`),
          }[look.target]();
          const panels = ['header', '#lessons', 'aside', '.panel', '#hint', '#replay'].flatMap((selector) =>
            [...document.querySelectorAll(selector)].filter((shown) => shown.getClientRects().length > 0)
              .map((shown) => ({ name: shown.id || shown.tagName.toLowerCase(), box: box(shown) })));
          return {
            looked: looked && (look.target === 'lab' ? union([...looked.children].map(box)) : box(looked)),
            glowing: looked !== null && looked.classList.contains('lesson-glow'),
            canvas: box(document.getElementById('canvas')),
            lessons: box(document.getElementById('lessons')),
            panels,
            scrolled: [window.scrollX, window.scrollY],
          };
        }, { target, parameter });
        const where = `${lesson} step ${step} (${target} ${parameter}) at ${width} x ${height}`;
        const shown = (b) => `${Math.round(b.x)},${Math.round(b.y)} ${Math.round(b.width)} x ${Math.round(b.height)}`;
        console.log(`${where}: looked at ${layout.looked && shown(layout.looked)}, picture ${shown(layout.canvas)}, ` +
                    `lessons ${shown(layout.lessons)}`);
        check(layout.looked && layout.glowing, `${where}: what the step looks at is not on the page, or does not glow`);
        check(layout.scrolled.every((by) => by === 0), `${where}: the page is scrolled by ${layout.scrolled}`);
        const { x, y, width: w, height: h } = layout.looked;
        // A row in a folded group has no box: nothing of it is in sight.
        check(w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= width && y + h <= height,
              `${where}: what the step looks at, ${shown(layout.looked)}, is not whole in the window`);
        const { canvas } = layout;
        check(canvas.width >= width / 2 && canvas.height >= height / 2,
              `${where}: the picture is shown at ${shown(canvas)}, less than half the window`);
        check(layout.lessons.x + layout.lessons.width <= canvas.x,
              `${where}: the lessons' panel ${shown(layout.lessons)} is not left of the picture ${shown(canvas)}`);
        const over = layout.panels.filter(({ box }) => overlap(box, canvas));
        check(over.length === 0, `${where}: ${over.map(({ name, box }) => `${name} ${shown(box)}`).join(', ')} over the picture`);
      }
    }
  },

  // A link to any step of a lesson, opened on another scene, brings the cloth to where clothsim is after
  // the steps before it, and "Do it" to where it is after the step, byte for byte: each step is its
  // whole story, from the last step before it that opens a scene.
  async lesson_steps(session, lesson) {
    const page = session.page;
    const steps = lessonActions(lesson);
    const clothsimAfter = (count) => {
      let from = count - 1;
      while (from > 0 && !(steps[from] && steps[from].scene)) --from;
      const story = steps.slice(from, count).filter((action) => action !== null);
      const scene = story.length > 0 && story[0].scene ? story[0].scene : 'tablecloth';
      const script = story.map((action) => action.settings + action.keys).join('');
      return runClothsim([scene, '--keys', script, '--state', '-']).toString();
    };
    const sameState = async (want, what) => {
      const got = await session.state();
      check(got === want, `${lesson} ${what}: the states differ, first at ${firstDifference(got, want)}`);
    };
    for (let n = 1; n <= steps.length; ++n) {
      await session.open(`index.html?size=160x120&lesson=${lesson}&step=${n}#falling_cloth`);
      if (n > 1) await sameState(clothsimAfter(n - 1), `at step ${n}`);
      if (steps[n - 1] === null) continue;
      await page.click('#lesson-do');
      await page.evaluate(() => window.clothsim.lessonDone());
      await sameState(clothsimAfter(n), `after step ${n}'s "Do it"`);
    }
  },

  // "Do it" does the step's action through the session: a scene opened afresh, settings and keys,
  // the same state as clothsim after the same script, byte for byte, and recorded, so that the
  // recording replays it and the link to the moment, which keeps the lesson and the step, shows it.
  async lesson_do(session) {
    const page = session.page;
    await session.open('index.html?size=160x120&lesson=corner-move#flag');
    const click = async (button) => {
      await page.click(button);
      await page.evaluate(() => window.clothsim.lessonDone());
      await session.nextFrame();
    };
    const clothsimState = (...args) => runClothsim(['tablecloth', ...args, '--state', '-']).toString();
    const sameState = async (want, what) => {
      const got = await session.state();
      check(got === want, `${what}: the states differ, first at ${firstDifference(got, want)}`);
    };

    await click('#lesson-do');  // "tablecloth"
    check(await page.inputValue('#scene') === 'tablecloth', 'Do it did not open tablecloth');
    await click('#lesson-next');
    await click('#lesson-do');  // "--keys h"
    await click('#lesson-next');
    await click('#lesson-do');  // "--keys h"
    check(await session.script() === '2h', `two steps' "Do it" recorded "${await session.script()}"`);
    await sameState(clothsimState('--keys', '2h'), 'after two moves');

    await click('#lesson-next');
    await click('#lesson-next');
    await click('#lesson-next');
    await click('#lesson-next');
    const eigenvalue = await session.lessons();
    check(eigenvalue.action === '' && eigenvalue.doIt === '', `a step without an action shows "${eigenvalue.doIt}"`);
    await click('#lesson-next');
    await click('#lesson-next');
    const last = await session.lessons();
    check(last.action === 'Do: tablecloth --set moveStep=0.0125 --keys 20h', `the last step's action is "${last.action}"`);
    await click('#lesson-do');
    const script = await session.script();
    check(script === '[moveStep=0.0125]20h', `"Do it" recorded "${script}"`);
    const want = clothsimState('--set', 'moveStep=0.0125', '--keys', '20h');
    await sameState(want, 'after the last step\'s action');
    check(clothsimState('--keys', script) === want, 'clothsim replays the recording to another state');
    check((await session.lessons()).fault === '', 'a fault is shown for an action that was done');
    await session.type('k');
    const files = await session.downloaded(2);
    check(files['tablecloth-001.keys'].trim() === script && files['tablecloth-001.csv'] === want,
          `the downloaded recording is "${files['tablecloth-001.keys']}"`);

    const moment = await page.getAttribute('#link', 'href');
    const address = `?lesson=corner-move&step=9&keys=${encodeURIComponent(script)}#tablecloth`;
    check(moment.endsWith(address), `the link to the moment is ${moment}, not ...${address}`);
    await page.goto('about:blank');
    await page.goto(moment);
    await page.waitForFunction(() => window.clothsim);
    await session.pressed();
    await sameState(want, 'the link to the moment');
    const again = await session.lessons();
    check(again.shown && again.place.startsWith('step 9 of 9'), `the link to the moment shows the panel at "${again.place}"`);
  },

  // Before an answer is chosen no answer is marked nor its why shown; once a wrong one is chosen it
  // is named as the learner's, the right one is marked and every answer's why shows. "l" hides the
  // panel and the glow (no pixel around the stability lines has the lessons' colour any more), the
  // Lessons button shows both again where the learner was; All lessons lists the lessons in the
  // order clothsim --lessons gives, and one picked opens at its first step.
  async lesson_answer(session) {
    const page = session.page;
    const colours = JSON.parse(execFileSync(process.env.CLOTHSIM_TEXTS, { encoding: 'utf8' })).lessons;
    await session.open('index.html?size=320x240&lesson=corner-move#tablecloth');
    const before = await session.lessons();
    check(before.answers.length === 3, `corner-move's first question shows ${before.answers.length} answers`);
    check(before.answers.every(({ label, why, right, chosen }) => label !== '' && why === '' && !right && !chosen),
          `an answer is revealed before one is chosen: ${JSON.stringify(before.answers)}`);
    // The glow around the stability lines, in a picture of the page scrolled to them.
    const glowPixels = async () => {
      await session.nextFrame();
      const lines = page.locator('#stability');
      await lines.scrollIntoViewIfNeeded();
      const box = await lines.boundingBox();
      const clip = { x: box.x - 8, y: box.y - 8, width: box.width + 16, height: box.height + 16 };
      return countColour(decodePng(await page.screenshot({ clip })), colours.look);
    };
    const glowing = await glowPixels();
    check(glowing > 200, `${glowing} pixels around the stability lines have the lessons' colour`);

    await page.click('#lesson-answers .lesson-choice:nth-child(1) button');
    const after = await session.lessons();
    const wrong = after.answers[0];
    const right = after.answers.filter((answer) => answer.right);
    check(right.length === 1 && right[0] === after.answers[1], `the right answers are ${JSON.stringify(right)}`);
    check(wrong.chosen && !wrong.right && wrong.text.endsWith(' (your answer)'), `the chosen answer shows ${JSON.stringify(wrong)}`);
    check(after.answers.every(({ label, why }) => label === '' && why !== ''), `after the answer: ${JSON.stringify(after.answers)}`);
    check(!after.answers[1].text.includes('(your answer)'), 'the right answer is named the learner\'s');

    await session.type('l');
    const hidden = await session.lessons();
    check(!hidden.shown && hidden.glowing.length === 0, `after "l" the panel shows ${hidden.shown}, ${hidden.glowing} glow`);
    check(await glowPixels() === 0, 'the glow stays after "l"');
    await page.click('#lessons-button');
    const shown = await session.lessons();
    check(shown.shown && JSON.stringify(shown.answers) === JSON.stringify(after.answers),
          'the Lessons button does not show the panel where the learner was');
    check(await glowPixels() > 200, 'the Lessons button does not bring the glow back');

    await page.click('#lesson-all');
    const list = await session.lessons();
    const names = runClothsim(['--lessons']).toString().trim().split('\n').map((line) => line.replace(/^\S+\s+/, ''));
    check(JSON.stringify(list.lessons.map(({ title }) => title)) === JSON.stringify(names),
          `the list shows ${JSON.stringify(list.lessons)}, clothsim --lessons ${JSON.stringify(names)}`);
    check(list.glowing.length === 0, `with no lesson open ${list.glowing} glow`);
    await page.click('#lessons-body .lesson-choice:nth-child(3) button');
    const picked = await session.lessons();
    check(picked.heading === names[1] && picked.place.startsWith('step 1 of '),
          `the second lesson picked shows "${picked.heading}", "${picked.place}"`);
    check(await session.script() === '', `reading the lessons pressed "${await session.script()}"`);
  },

  // A second cloth through the address, ?keys=[compare=1][compare.method=rk4]5s: its lines in its
  // colour (the session's, as session_texts prints it) over the first cloth, its curve in the graph
  // and named under the legend, its stability lines under the first's; the state is the first
  // cloth's, clothsim's after the same script. The second tab shows the switch on and the second
  // cloth's method, and its rows set the second cloth; the switch takes the second cloth away, lines
  // and curve, leaves the first as it is, and the recording keeps it all.
  async compare(session) {
    const texts = JSON.parse(execFileSync(process.env.CLOTHSIM_TEXTS, { encoding: 'utf8' }));
    const page = session.page;
    const script = '[compare=1][compare.method=rk4]5s';
    await session.open(`index.html?size=480x360&keys=${encodeURIComponent(script)}#flag`);
    const want = runClothsim(['flag', '--keys', script, '--state', '-']).toString();
    check(want === runClothsim(['flag', '--keys', '5s', '--state', '-']).toString(),
          'clothsim does not leave the comparison out');
    check(await session.state() === want, `the page's first cloth is not clothsim's after ${script}`);
    const lines = countColour(await session.picture(), texts.second.colour);
    console.log(`${lines} pixels of the second cloth's lines`);
    check(lines > 300, 'the second cloth\'s lines are missing');

    // Pixels near the second cloth's colour in a canvas (its lines are smoothed into the ground).
    const pixelsNear = (id) => page.evaluate(({ canvas, colour: [red, green, blue] }) => {
      const plot = document.getElementById(canvas);
      const rgba = plot.getContext('2d').getImageData(0, 0, plot.width, plot.height).data;
      let near = 0;
      for (let k = 0; k < rgba.length; k += 4) {
        if (Math.abs(rgba[k] - red) + Math.abs(rgba[k + 1] - green) + Math.abs(rgba[k + 2] - blue) < 120) ++near;
      }
      return near;
    }, { canvas: id, colour: texts.second.colour });
    const curvePixels = () => pixelsNear('energy');
    await page.evaluate(() => window.clothsim.keys('30s'));
    await session.nextFrame();
    const curve = await curvePixels();
    console.log(`${curve} pixels of the second cloth's curve`);
    check(curve >= 20, 'the graph does not show the second cloth\'s curve');
    check(await page.textContent('#energy-second') === texts.second.name && await page.isVisible('#energy-second'),
          'the second cloth\'s curve is not named under the legend');
    const stability = await page.$$eval('#stability div', (shown) => shown.map((line) => line.textContent));
    check(stability.some((line) => line.startsWith('second cloth: rk4 is stable')),
          `no stability line of the second cloth: ${stability.join(' / ')}`);
    await session.type('P');
    await session.nextFrame();
    const rings = await pixelsNear('planes-canvas');
    console.log(`${rings} pixels of the second cloth's motions on the planes`);
    check(rings >= 20, 'the planes do not show the second cloth\'s motions');
    await session.type('P');

    await page.click('#lab-tab-second');
    check(await page.isVisible('#compare') && await page.isChecked('#compare'), 'the switch is not on in the second tab');
    check(await page.inputValue('#lab-second-method') === 'rk4', 'the second tab does not show rk4');
    check(await page.isHidden('#lab-method'), 'the first cloth\'s rows are on show in the second tab');
    await page.fill('#lab-second-keyStep', '0.005');
    await page.press('#lab-second-keyStep', 'Enter');
    await page.uncheck('#compare');
    await session.nextFrame();
    const recorded = await session.script();
    check(recorded === '[compare=1][compare.method=rk4]35s[compare.keyStep=0.005][compare=0]', `the recording is "${recorded}"`);
    check(countColour(await session.picture(), texts.second.colour) === 0, 'the second cloth\'s lines stay');
    check(await curvePixels() === 0 && await page.isHidden('#energy-second'), 'the second cloth\'s curve stays');
    check(await page.isDisabled('#lab-second-keyStep'), 'the second cloth\'s rows are not greyed without it');
    const replayed = runClothsim(['flag', '--keys', recorded, '--state', '-']).toString();
    check(await session.state() === replayed, 'the first cloth is not clothsim\'s after the recording');
    // The switch on again leaves every row where it was, under the hand that clicked it.
    const rowTops = () => page.$$eval('#lab-second-rows .lab-row > label',
      (labels) => labels.map((label) => label.getBoundingClientRect().top));
    const before = await rowTops();
    await page.check('#compare');
    await session.nextFrame();
    const after = await rowTops();
    check(after.length > 0 && after.every((top, k) => top === before[k]),
          `switched on, the rows of the lab moved from ${before} to ${after}`);
  },

  // A resolution of 1000 typed into the lab: while the new cloth's first analysis runs in slices
  // between frames, every time the page draws the stability lines they show no figure of the
  // 11 x 11 cloth, only how far the analysis has come, the planes none of its points, and their
  // note the same; the percentage is drawn anew as it advances. Once the analysis is done the lines
  // show the finer cloth's own figures, clothsim's, and the planes its points.
  async analysing(session) {
    const page = session.page;
    const resolution = '1000';
    // PlanePalette's stable and growing points, eight bits a channel.
    const [stablePoint, growingPoint] = [[242, 242, 242], [255, 102, 102]];
    // clothsim works out the finer cloth's figures meanwhile.
    const finer = new Promise((resolve, reject) => execFile(
      clothsim, ['tablecloth', '--set', `resolution=${resolution}`, '--stability', '-'], { maxBuffer: 1 << 20 },
      (error, stdout) => (error ? reject(error) : resolve(stdout))));
    await session.open('index.html?size=160x120#tablecloth');
    await session.type('P');
    await session.nextFrame();
    const coarse = await page.$$eval('#stability div', (shown) => shown.map((line) => line.textContent));
    const coarseFigures = figuresIn(coarse);
    check(coarseFigures.length > 5 && coarse[0].includes('is stable up to'), `the 11 x 11 cloth's lines: ${coarse.join(' / ')}`);

    // Each time the page draws the lines: them, the planes' pixels in the points' colours and their
    // note, and whether the analysis was still under way.
    await page.evaluate(({ stable, growing, tolerance }) => {
      const lines = document.getElementById('stability');
      const canvas = document.getElementById('planes-canvas');
      const near = (rgba, k, colour) => colour.every((channel, c) => Math.abs(rgba[k + c] - channel) <= tolerance);
      window.drawn = [];
      window.drawnLines = new MutationObserver(() => {
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let points = 0;
        for (let k = 0; k < rgba.length; k += 4) if (near(rgba, k, stable) || near(rgba, k, growing)) ++points;
        window.drawn.push({ lines: [...lines.children].map((line) => line.textContent), points,
                            note: document.getElementById('planes-analysing').textContent,
                            analysing: window.clothsim.analysing() });
      });
      window.drawnLines.observe(lines, { childList: true });
    }, { stable: stablePoint, growing: growingPoint, tolerance: channelTolerance });
    const started = Date.now();
    await page.fill('#lab-resolution', resolution);
    await page.press('#lab-resolution', 'Enter');
    check(await page.evaluate(() => window.clothsim.analysing()), 'no analysis under way after the new resolution');
    await page.waitForFunction(() => !window.clothsim.analysing(), null, { timeout: 120000 });
    await session.nextFrame();
    const drawn = await page.evaluate(() => {
      window.drawnLines.disconnect();
      return window.drawn;
    });
    const during = drawn.filter(({ analysing }) => analysing);
    const after = drawn[drawn.length - 1];
    console.log(`the analysis took ${Date.now() - started} ms; the lines were drawn ${during.length} times meanwhile: ` +
                `${during.map(({ lines }) => lines.join(' / ')).join(' | ')}`);

    check(during.length >= 1 && !after.analysing, `the lines were drawn ${during.length} times while analysing`);
    const percentages = [];
    for (const { lines, points, note } of during) {
      const old = figuresIn(lines).filter((figure) => coarseFigures.includes(figure));
      check(old.length === 0 && !lines.some((line) => line.includes('× the limit')),
            `while analysing, the lines show the 11 x 11 cloth's ${old.join(', ')}: ${lines.join(' / ')}`);
      const analysingLine = /^analysing the cloth as it is now: (\d+) %$/.exec(lines.join('\n'));
      check(analysingLine, `while analysing, the lines are "${lines.join(' / ')}"`);
      check(points === 0, `while analysing, the planes show ${points} pixels of the cloth's points`);
      check(note === lines[0], `while analysing, the planes say "${note}"`);
      percentages.push(Number(analysingLine[1]));
    }
    check(percentages.every((percent, k) => k === 0 || percent >= percentages[k - 1]),
          `the percentages went back: ${percentages}`);
    check(new Set(percentages).size >= 2, `the analysis was not seen to advance: ${percentages}`);

    const want = clothsimLimits(await finer);
    const got = limitsOf(after.lines);
    const differ = limitsDiffer(got, want, [true, false]);
    check(differ === '', `once analysed the lines show other limits than clothsim's: ${differ}`);
    check(after.points > 0 && after.note === '', `once analysed the planes show ${after.points} pixels of points, "${after.note}"`);
  },

  // Each built-in lesson's scripts give the same figures whatever the way to the cloth: the steps'
  // "Do it" in the lessons' panel, which presses each script as one, and the same scripts typed a
  // key at a time into the picture, the analysis of each of the last keys shown before the next
  // (the keys before them pressed as one script), agree within the rounding of the lines and 0.5 %
  // with each other and with clothsim --stability after the same scene, settings and keys. A
  // lesson's actions make runs, each from a scene opened afresh to the next; an analysis takes
  // the page about a second, so each lesson is checked at the end of one run, the one of most
  // actions (the fewest presses among those), and with "all" at the end of every run that presses
  // keys.
  async lessons_alike(session, which = 'one a lesson') {
    const page = session.page;
    const singly = 2;  // the last keys of a run typed one at a time
    const lessons = fs.readFileSync(path.join(__dirname, '..', '..', 'lessons', 'order.txt'), 'utf8')
      .split('\n').filter((line) => line !== '' && !line.startsWith('#'));
    const limitsShown = async () => {
      await session.nextFrame();
      return limitsOf(await page.$$eval('#stability div', (shown) => shown.map((line) => line.textContent)));
    };
    let checked = 0;
    for (const lesson of lessons) {
      const steps = lessonActions(lesson);
      check(steps[0] !== null && steps[0].scene !== null, `${lesson}'s first step opens no scene`);
      // The runs, each its steps' places and clothsim's arguments at its end.
      const runs = [];
      for (const [k, action] of steps.entries()) {
        if (action === null) continue;
        if (action.scene !== null) runs.push({ steps: [], scene: action.scene, script: '', presses: 0 });
        const run = runs[runs.length - 1];
        run.steps.push(k);
        run.script += action.settings + action.keys;
        run.presses += typed(action.keys).length;
      }
      const clothsimAtEnd = (run) => {
        run.want = clothsimLimits(runClothsim([run.scene, '--keys', run.script, '--stability', '-']).toString());
        return run;
      };
      const pressing = runs.filter((run) => run.presses > 0);
      // Or the first, by most actions and then fewest presses, whose cloth has figures at its end (a
      // cloth no longer finite has none to compare).
      const chosen = which === 'all' ? pressing.map(clothsimAtEnd)
        : [[...pressing].sort((a, b) => b.steps.length - a.steps.length || a.presses - b.presses)
          .find((run) => clothsimAtEnd(run).want !== null)];
      check(chosen[0] !== undefined, `${lesson} has no run whose cloth stays finite`);

      // As one script a step: "Do it" on each of the chosen runs' steps, read at each run's end.
      const doneAsOne = [];
      if (lesson === lessons[0]) {
        await session.open(`index.html?size=160x120&lesson=${lesson}`);
      } else {
        // Picked from the list of the lessons, in their order.
        await page.click('#lesson-all');
        await page.locator('#lessons-body .lesson-choice button').nth(lessons.indexOf(lesson)).click();
        await page.waitForFunction((title) => document.getElementById('lessons-body').textContent.includes(title),
                                   stepTitles(lesson)[0]);
      }
      for (const [k, action] of steps.entries()) {
        const run = chosen.find((r) => r.steps.includes(k));
        if (run) {
          check(await page.textContent('#lesson-action') === `Do: ${action.text}`,
                `${lesson} step ${k + 1} shows "${await page.textContent('#lesson-action')}"`);
          await page.click('#lesson-do');
          await page.evaluate(() => window.clothsim.lessonDone());
          if (k === run.steps[run.steps.length - 1]) doneAsOne.push(await limitsShown());
        }
        if (k + 1 < steps.length && k < chosen[chosen.length - 1].steps.slice(-1)[0]) {
          await page.click('#lesson-next');
          // The next step on show, the cloth brought to it; the analysis of the step before may still run.
          await page.evaluate(() => window.clothsim.lessonDone());
          await page.waitForFunction((place) => document.getElementById('lesson-place').textContent.startsWith(place),
                                     `step ${k + 2} of `);
        }
      }

      // A key at a time: the scene opened, the settings and the keys but the last few pressed as
      // one script, then each of those typed once the analysis of the key before it is shown.
      const keyByKey = [];
      for (const run of chosen) {
        const actions = run.steps.map((k) => steps[k]);
        await page.evaluate((name) => window.clothsim.open(name), run.scene);
        const keys = actions.map((action) => action.settings + typed(action.keys)).join('');
        const last = [...keys.matchAll(/\[[^\]]*\]|./g)].map(([item]) => item);
        const split = Math.max(last.length - singly, 0);
        const atOnce = last.slice(0, split).join('');
        if (atOnce !== '') await page.evaluate((prefix) => window.clothsim.keys(prefix), atOnce);
        for (const item of last.slice(split)) {
          if (item.startsWith('[')) {
            await page.evaluate((setting) => window.clothsim.keys(setting), item);
          } else {
            await page.focus('#canvas');
            await page.keyboard.type(item);
          }
          await session.nextFrame();
        }
        keyByKey.push(await limitsShown());
      }

      for (const [k, run] of chosen.entries()) {
        const what = `${lesson}, ${run.scene} --keys ${run.script} (steps ${run.steps.map((step) => step + 1)})`;
        const asOne = limitsDiffer(doneAsOne[k], run.want, [true, false]);
        check(asOne === '', `${what} done as one script a step: ${asOne}`);
        const byKey = limitsDiffer(keyByKey[k], run.want, [true, false]);
        check(byKey === '', `${what} typed a key at a time: ${byKey}`);
        // The page's own two ways analyse the same cloth: the same lines, to the digit.
        const [byKeys, asScripts] = [keyByKey[k], doneAsOne[k]].map((limits) => JSON.stringify(limits));
        check(byKeys === asScripts, `${what}: a key at a time ${byKeys} against as one script a step ${asScripts}`);
        console.log(`${what}: ${JSON.stringify(doneAsOne[k])}`);
        ++checked;
      }
    }
    console.log(`${checked} runs of ${lessons.length} lessons alike all three ways`);
  },
};

// The test's own folder, removed at the end whatever happens.
let testFolder = null;

async function main() {
  const [name, ...args] = process.argv.slice(2);
  if (!(name in cases)) throw new Error(`usage: page_test.js ${Object.keys(cases).join('|')} ...`);
  if (!webDir || !fs.existsSync(path.join(webDir, 'app.wasm'))) {
    console.log(`SKIP: no page in ${webDir}; make web builds it`);
    return skipped;
  }
  check(clothsim && fs.existsSync(clothsim), `no clothsim at ${clothsim}`);
  check(fs.existsSync(chromiumPath), `no ${chromiumPath}; tools/install-deps installs Debian's chromium`);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'clothsim-web-'));
  testFolder = folder;
  keepHomeIn(folder);
  const session = new Session(folder);
  try {
    await session.start();
    await cases[name](session, ...args);
    check(session.errors.length === 0, `the page threw: ${session.errors.join('; ')}`);
  } finally {
    await session.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  console.log(`PASS ${name} ${args.join(' ')}`);
  return 0;
}

setTimeout(() => {
  console.error(`FAIL: no result within ${timeLimit / 1000} s`);
  if (runningServer) runningServer.kill();
  if (testFolder) fs.rmSync(testFolder, { recursive: true, force: true });
  process.exit(1);
}, timeLimit).unref();

main().then((status) => process.exit(status), (error) => {
  console.error(error instanceof Failure ? `FAIL: ${error.message}` : error);
  process.exit(1);
});
