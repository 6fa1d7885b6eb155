// The page around the studio's session (app.wasm, see web/bindings.hpp): it hands the session the
// canvas's keys, mouse and animation frames, draws what the session shows, and mirrors its numbers,
// help, lab, graph, halt and recordings in HTML. Each concern is a module of its own:
//
//   session.js   the module and the session, in the page's terms
//   presses.js   scripts pressed in slices between frames, with their progress and Stop
//   gl.js        the picture, in WebGL 2
//   panels.js    numbers, halt, notice, help, legend and the controls' state
//   lab.js       the lab's rows and the stability lines
//   planes.js    the planes of stability
//   graph.js     the energy graph and its legend
//   input.js     keys, mouse, controls and the scene chooser
//   lessons.js   the lessons' panel and the glow on what a step points at
//   links.js     the address: #SCENE, ?keys=, ?size=, ?lesson= and ?step=, the link to a moment
//   download.js  recordings and the exported state
//
// For scripts and tests, window.clothsim: open(scene), keys(script) (a promise), set(name, value),
// state(), script(), linkPressed() (a promise: the address's ?keys= pressed, or its lesson's step reached),
// lessonDone() (a promise: the lessons' last move done).
import { Presses, sliceMilliseconds } from './presses.js';
import { Recordings, offerState } from './download.js';
import { element, fail } from './dom.js';
import { offerScenes, takeKeys, takeMouse } from './input.js';
import { ClothGl } from './gl.js';
import { EnergyGraph } from './graph.js';
import { Lab } from './lab.js';
import { Lessons } from './lessons.js';
import { Links } from './links.js';
import { Panels } from './panels.js';
import { Planes } from './planes.js';
import { startSession } from './session.js';

// Pixels between the picture and the window's edges when it has the page to itself.
const roomMargin = 16;
// Milliseconds between two looks whether the graphics card is ready for more of a large picture.
const cardPoll = 4;
// While the figures on show are another cloth's, the panels say how far the analysis of this one
// has come: drawn again as that advances, at most once in this many milliseconds.
const progressMilliseconds = 250;

async function main() {
  let clothsim;
  try {
    clothsim = await startSession();
  } catch (error) {
    fail(`The studio could not start: ${error}`);
    return;
  }
  const { module, session } = clothsim;
  // The stability analyses run in slices between frames (see animate), never in a handler.
  session.analyseInBackground(true);

  let dirty = true;  // the picture is out of date
  const changed = () => { dirty = true; };
  const canvas = element('canvas');
  const links = new Links(clothsim, changed);
  // The picture's size with the panels beside it: the address's, or the page's own.
  const chosenSize = links.size ? [links.size[1], links.size[2]] : [canvas.width, canvas.height];
  canvas.classList.toggle('fills', !links.size);
  let painter;
  try {
    painter = new ClothGl(canvas, module.backgroundColour());
  } catch (error) {
    fail(`The picture cannot be drawn: ${error.message}`);
    return;
  }

  const presses = new Presses(clothsim, changed);
  const panels = new Panels(clothsim);
  const lab = new Lab(clothsim, changed);
  const graph = new EnergyGraph(clothsim);
  const planes = new Planes(clothsim);
  const lessons = new Lessons(clothsim, changed, canvas, presses);
  const recordings = new Recordings(module);

  // The scene on show, once it changed: its rows of the lab, its title and its address.
  let shownScene = -1;
  function showScene() {
    const index = session.sceneIndex();
    if (index === shownScene) return;
    shownScene = index;
    const scene = clothsim.scenes[index];
    element('scene').value = scene.name;
    lab.build();
    document.title = `cloth studio · ${scene.title}`;
    links.showScene(scene.name);
  }

  // "p" hides the panels, as in the studio: the picture then has the page's width and the window's
  // height below what stays above it, in as many pixels; shown again, the panels give it back its
  // size.
  let panelsShown = true;
  let room = null;  // [width, height] while the panels are hidden, measured once for each window size
  function fitPicture() {
    const shown = session.panelsShown();
    if (shown !== panelsShown) {
      panelsShown = shown;
      document.body.classList.toggle('panels-hidden', !shown);
      room = null;
    }
    if (!shown && room === null) {
      const top = canvas.getBoundingClientRect().top + window.scrollY;
      room = [Math.max(1, Math.floor(element('view').clientWidth)),
              Math.max(1, Math.floor(window.innerHeight - top - roomMargin))];
    }
    const [width, height] = shown ? chosenSize : room;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
  }
  window.addEventListener('resize', () => {
    room = null;
    dirty = true;
  });

  // The picture handed to the graphics card, and the panels laid out.
  function draw() {
    fitPicture();
    painter.draw(session.picture(canvas.width, canvas.height));
    showScene();
    drawPanels();
    dirty = false;
  }

  // The panels alone, as after an analysis, which leaves the picture as it is.
  let progressShown = null;  // how far the pending analysis had come when they were drawn, in %
  let progressDrawn = 0;  // and when, in milliseconds
  function drawPanels() {
    progressShown = Math.round(100 * session.analysisProgress());
    progressDrawn = performance.now();
    panels.update();
    if (panelsShown) {
      lab.update();
      planes.draw();
      graph.draw();
    }
    // After the lab's rows, one of which may glow; the lab's groups open as the step asks.
    lessons.update();
    if (panelsShown) lab.fold(lessons.looked);
    if (panelsShown) links.update(lessons.view);
  }

  // A frame: first what changed goes to the graphics card, once the card is done with the picture
  // before (a large picture takes it several frames, see gl.js), and the card draws while the page
  // works on; then the work of this frame, done in slices between frames: a script being pressed
  // (presses.js) in what time the frame gives it, else play; then steps of a pending stability
  // analysis in what time is left of the slice, shown once it is done. Play's step waits until the
  // step before it is on screen (the session's pace).
  function animate(now) {
    if (dirty && !painter.drawing) draw();
    drawOn();
    const deadline = performance.now() + sliceMilliseconds;
    if (presses.running) {
      presses.work(deadline);
    } else if (session.frame(now / 1000)) {
      dirty = true;
    }
    analyse(deadline);
    showBusy();
    requestAnimationFrame(animate);
  }

  // At least one step of the analysis a frame, so that it ends however slow the frames are.
  function analyse(deadline) {
    if (!session.analysing()) return;
    while (!session.advanceAnalysis(1) && performance.now() < deadline) {
      // another step while the slice lasts
    }
    if (session.collectAnalysis() || progressDue()) drawPanels();
  }

  // Whether the panels are due only to show how far the analysis of a cloth whose figures they
  // hide has come.
  function progressDue() {
    if (!session.stabilityStale(0) && !session.stabilityStale(1)) return false;
    return performance.now() - progressDrawn >= progressMilliseconds &&
           Math.round(100 * session.analysisProgress()) !== progressShown;
  }

  // Whether the picture on show is behind the session: something changed since, or the card is
  // still drawing a large picture (meanwhile the one before it is on show).
  function showBusy() {
    const busy = String(dirty || painter.drawing);
    if (canvas.ariaBusy !== busy) canvas.ariaBusy = busy;
  }

  // The picture handed over, as far as the card takes it now; the rest as soon as the card is ready
  // for it, between frames too.
  let polling = false;
  function drawOn() {
    const done = painter.work();
    showBusy();
    if (done) {
      session.shown(performance.now() / 1000);
    } else if (painter.drawing && !polling) {
      polling = true;
      setTimeout(() => {
        polling = false;
        drawOn();
      }, cardPoll);
    }
  }

  // The hand waits while a script is pressed: its keys and the mouse on the cloth are let go (the
  // controls are out of reach, see presses.js), and Stop ends the script.
  const idle = () => !presses.running;
  function press(key) {
    if (!idle()) return;
    session.key(key.charCodeAt(0));
    dirty = true;
    if (key === 'k') recordings.downloadNew();
  }

  takeKeys(canvas, press);
  offerScenes(clothsim, press, canvas);
  takeMouse(canvas, session, changed, idle);
  offerState(clothsim);

  links.follow(presses, lessons);
  draw();
  drawOn();
  canvas.focus();
  requestAnimationFrame(animate);

  window.clothsim = {
    // Settles once the keys the address gave are pressed, or the cloth brought to the step of the
    // lesson it names (at once when it gave neither).
    linkPressed() {
      return links.pressing;
    },
    // Opens a scene; a script being pressed stops first.
    open(scene) {
      const index = clothsim.indexOf(scene);
      presses.stop();
      session.open(index);
      dirty = true;
    },
    // Presses a script between frames, after those pressed before it: a promise of
    // { pressed, total, stopped }, rejected with the reason for a script that is refused.
    keys(script) {
      const done = presses.press(script);
      const downloads = () => { if (String(script).includes('k')) recordings.downloadNew(); };
      done.then(downloads, downloads);
      return done;
    },
    // Sets a parameter now; a script being pressed stops first.
    set(name, value) {
      presses.stop();
      try {
        clothsim.set(name, value);
      } finally {
        dirty = true;
      }
    },
    // Settles once the lessons' last move (a step opened, "Do it") has brought the cloth where it goes.
    lessonDone: () => lessons.replayed,
    state: () => session.stateCsv(),
    script: () => session.script(),
    // Whether a stability analysis is under way: the stability lines and the planes are then the
    // last one's.
    analysing: () => session.analysing(),
  };
}

main();
