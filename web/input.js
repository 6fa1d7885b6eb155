// The hand on the page: keys typed into the picture, the mouse (and touch) on it, and the controls
// over it, each of which is one of the studio's keys. Everything goes to the session as the
// studio's window hands it over.
import { element } from './dom.js';

// press(key): one character, as the programs take it.
export function takeKeys(canvas, press) {
  // While the canvas has the focus: every character; Escape leaves the canvas.
  canvas.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === 'Escape') {
      canvas.blur();
      return;
    }
    if (event.key.length !== 1 || event.key.charCodeAt(0) > 255) return;
    event.preventDefault();
    press(event.key);
  });

  // The controls; the canvas keeps the focus for the next keys.
  const pressing = (key) => () => {
    press(key);
    canvas.focus();
  };
  for (const [id, key] of [['play', ' '], ['step', 's'], ['reset', 'r'], ['strain', 'c'], ['planes-shown', 'P'],
                           ['help-button', '?'], ['lessons-button', 'l'], ['record', 'k']]) {
    element(id).addEventListener('click', pressing(key));
  }
  element('outlines').addEventListener('change', (event) => pressing(event.target.checked ? 'w' : 'W')());
}

// The scene chooser: a scene is its key, 1 to 9.
export function offerScenes(clothsim, press, canvas) {
  const chooser = element('scene');
  chooser.title = `keys 1 to ${clothsim.scenes.length}`;
  clothsim.scenes.forEach((scene, k) => chooser.add(new Option(`${k + 1}  ${scene.name} · ${scene.title}`, scene.name)));
  chooser.addEventListener('change', () => {
    press(String(clothsim.sceneIndex(chooser.value) + 1));
    canvas.focus();
  });
}

// The mouse at the centre of the pixel under it, in the picture's pixels, however large the page
// shows the picture; only while idle() (no script being pressed) does a button take hold.
export function takeMouse(canvas, session, changed, idle) {
  const cursor = (event) => {
    const box = canvas.getBoundingClientRect();
    return [Math.floor((event.clientX - box.left) * canvas.width / box.width) + 0.5,
            Math.floor((event.clientY - box.top) * canvas.height / box.height) + 0.5];
  };
  const studioButton = (event) => event.button === 0 || event.button === 2;
  canvas.addEventListener('pointerdown', (event) => {
    if (!studioButton(event) || !idle()) return;
    canvas.focus();
    canvas.setPointerCapture(event.pointerId);
    session.mousePress(event.button, ...cursor(event), canvas.width, canvas.height);
    changed();
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.buttons === 0 || !idle()) return;
    session.mouseMove(...cursor(event), canvas.width, canvas.height);
    changed();
  });
  canvas.addEventListener('pointerup', (event) => {
    if (!studioButton(event)) return;
    session.mouseRelease(event.button);
    changed();
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    if (event.deltaY === 0) return;
    session.wheel(event.deltaY < 0);
    changed();
  }, { passive: false });
}
