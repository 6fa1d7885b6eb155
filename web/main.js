// The page around the studio's session (app.wasm, see web/bindings.hpp): it hands the session the
// canvas's keys, mouse and animation frames, draws what the session shows, and mirrors its numbers,
// help, lab, graph, halt and recordings in HTML. Each concern is a module of its own:
//
//   session.js   the module and the session, in the page's terms
//   gl.js        the picture, in WebGL 2
//   panels.js    numbers, halt, notice, help, legend and the controls' state
//   lab.js       the lab's rows and the stability lines
//   graph.js     the energy graph and its legend
//   input.js     keys, mouse, controls and the scene chooser
//   links.js     the address: #SCENE, ?keys=, ?size=, the link to a moment
//   download.js  recordings and the exported state
//
// For scripts and tests, window.clothsim: open(scene), keys(script), set(name, value), state(),
// script().
import { Recordings, offerState } from './download.js';
import { element, fail } from './dom.js';
import { offerScenes, takeKeys, takeMouse } from './input.js';
import { ClothGl } from './gl.js';
import { EnergyGraph } from './graph.js';
import { Lab } from './lab.js';
import { Links } from './links.js';
import { Panels } from './panels.js';
import { startSession } from './session.js';

async function main() {
  let clothsim;
  try {
    clothsim = await startSession();
  } catch (error) {
    fail(`The studio could not start: ${error}`);
    return;
  }
  const { module, session } = clothsim;

  let dirty = true;  // the picture is out of date
  const changed = () => { dirty = true; };
  const canvas = element('canvas');
  const links = new Links(clothsim, changed);
  if (links.size) [, canvas.width, canvas.height] = links.size;
  let painter;
  try {
    painter = new ClothGl(canvas, module.backgroundColour());
  } catch (error) {
    fail(`The picture cannot be drawn: ${error.message}`);
    return;
  }

  const panels = new Panels(clothsim);
  const lab = new Lab(clothsim, changed);
  const graph = new EnergyGraph(clothsim);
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

  function draw() {
    painter.draw(session.picture(canvas.width, canvas.height));
    showScene();
    panels.update();
    lab.update();
    graph.draw();
    links.update();
    dirty = false;
  }

  // Play: the session takes a step when its pace says one is due, and counts it once drawn.
  function animate(now) {
    if (session.frame(now / 1000)) dirty = true;
    if (dirty) {
      draw();
      session.shown(now / 1000);
    }
    requestAnimationFrame(animate);
  }

  function press(key) {
    session.key(key.charCodeAt(0));
    dirty = true;
    if (key === 'k') recordings.downloadNew();
  }

  takeKeys(canvas, press);
  offerScenes(clothsim, press, canvas);
  takeMouse(canvas, session, changed);
  offerState(clothsim);

  links.follow();
  draw();
  canvas.focus();
  requestAnimationFrame(animate);

  window.clothsim = {
    open(scene) {
      clothsim.open(scene);
      dirty = true;
    },
    keys(script) {
      try {
        clothsim.keys(script);
      } finally {
        dirty = true;
      }
      if (String(script).includes('k')) recordings.downloadNew();
    },
    set(name, value) {
      try {
        clothsim.set(name, value);
      } finally {
        dirty = true;
      }
    },
    state: () => session.stateCsv(),
    script: () => session.script(),
  };
}

main();
