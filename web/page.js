'use strict';
// The page around the studio's session (app.wasm, see web/bindings.hpp): it hands the session the
// canvas's keys, mouse and animation frames, draws what the session shows, and mirrors its numbers,
// help, halt and recordings in HTML.
//
// Links: index.html#SCENE opens that scene; ?keys=SCRIPT then presses that clothsim script;
// ?size=WIDTHxHEIGHT sets the picture's size in pixels.
//
// For scripts and tests, window.clothsim: open(scene), keys(script), set(name, value), state(),
// script().

(async function () {
  const escape = 'Escape';

  const element = (id) => document.getElementById(id);
  const canvas = element('canvas');

  function fail(message) {
    element('failure').textContent = message;
    element('failure').hidden = false;
  }

  let module;
  try {
    module = await createClothsimModule();
  } catch (error) {
    fail('The studio could not start: ' + error);
    return;
  }
  const call = (name, returns, args) => module.cwrap('clothsim_' + name, returns, args);
  const session = {
    sceneCount: call('scene_count', 'number', []),
    sceneName: call('scene_name', 'string', ['number']),
    sceneTitle: call('scene_title', 'string', ['number']),
    sceneIndex: call('scene_index', 'number', []),
    open: call('open', null, ['number']),
    key: call('key', 'number', ['number']),
    keys: call('keys', 'string', ['string']),
    set: call('set', 'string', ['string', 'string']),
    frame: call('frame', 'number', ['number']),
    shown: call('shown', null, ['number']),
    playing: call('playing', 'number', []),
    helpShown: call('help_shown', 'number', []),
    strainColours: call('strain_colours', 'number', []),
    outlines: call('outlines', 'number', []),
    status: call('status', 'string', []),
    halt: call('halt', 'string', []),
    notice: call('notice', 'string', []),
    help: call('help', 'string', []),
    script: call('script', 'string', []),
    handMoved: call('hand_moved', 'number', []),
    stateCsv: call('state_csv', 'string', []),
    recordingsFolder: call('recordings_folder', 'string', []),
    mousePress: call('mouse_press', null, ['number', 'number', 'number', 'number', 'number']),
    mouseRelease: call('mouse_release', null, ['number']),
    mouseMove: call('mouse_move', null, ['number', 'number', 'number', 'number']),
    wheel: call('wheel', null, ['number']),
    buildPicture: call('build_picture', 'number', ['number', 'number']),
    vertexData: call('vertex_data', 'number', []),
    clipMatrix: call('clip_matrix', 'number', []),
    backgroundColour: call('background_colour', 'number', []),
    fullStrain: call('full_strain', 'number', []),
    strainColour: call('strain_colour', 'number', ['number']),
    parameterCount: call('parameter_count', 'number', []),
    parameterName: call('parameter_name', 'string', ['number']),
    parameterUnit: call('parameter_unit', 'string', ['number']),
    parameterDescription: call('parameter_description', 'string', ['number']),
    parameterRange: call('parameter_range', 'string', ['number']),
    parameterIsMethod: call('parameter_is_method', 'number', ['number']),
    parameterRestarts: call('parameter_restarts', 'number', ['number']),
    parameterInScene: call('parameter_in_scene', 'number', ['number']),
    parameterValue: call('parameter_value', 'string', ['number']),
    parameterSceneValue: call('parameter_scene_value', 'string', ['number']),
    parameterPosition: call('parameter_position', 'number', ['number']),
    parameterValueAt: call('parameter_value_at', 'string', ['number', 'number']),
    restore: call('restore', null, ['number']),
    methodCount: call('method_count', 'number', []),
    methodName: call('method_name', 'string', ['number']),
    stabilityLines: call('stability_lines', 'number', []),
    stabilityLine: call('stability_line', 'string', ['number']),
    stabilityOverLimit: call('stability_over_limit', 'number', ['number']),
    energyGraph: call('energy_graph', 'number', []),
    energyData: call('energy_data', 'number', []),
    energyCapacity: call('energy_capacity', 'number', []),
    energyZero: call('energy_zero', 'number', []),
    energyTop: call('energy_top', 'string', []),
    energyBottom: call('energy_bottom', 'string', []),
    energyScale: call('energy_scale', 'string', []),
  };
  // Floats the session holds: a copy, or a view into its memory that is good only until the session
  // next grows it.
  const floats = (pointer, count) => module.HEAPF32.slice(pointer / 4, pointer / 4 + count);
  const floatView = (pointer, count) => module.HEAPF32.subarray(pointer / 4, pointer / 4 + count);

  const scenes = [];
  for (let k = 0; k < session.sceneCount(); ++k) {
    scenes.push({ name: session.sceneName(k), title: session.sceneTitle(k) });
  }
  const sceneIndex = (name) => scenes.findIndex((scene) => scene.name === name);

  // The picture's size: ?size=WIDTHxHEIGHT, or the studio window's.
  const size = /^(\d+)x(\d+)$/.exec(new URLSearchParams(location.search).get('size') || '');
  if (size) {
    canvas.width = Number(size[1]);
    canvas.height = Number(size[2]);
  }

  let painter;
  try {
    painter = new ClothGl(canvas);
  } catch (error) {
    fail('The picture cannot be drawn: ' + error.message);
    return;
  }
  const background = floats(session.backgroundColour(), 3);

  // What the page shows besides the picture.
  const chooser = element('scene');
  scenes.forEach((scene, k) => chooser.add(new Option(`${k + 1}  ${scene.name} · ${scene.title}`, scene.name)));
  element('help').textContent = session.help();
  const stops = [];
  for (let k = 0; k <= 10; ++k) {
    const c = floats(session.strainColour(session.fullStrain() * k / 10), 3).map((v) => Math.round(v * 255));
    stops.push(`rgb(${c.join(',')}) ${k * 10}%`);
  }
  element('legend-bar').style.background = `linear-gradient(to right, ${stops.join(', ')})`;
  element('legend-top').textContent = `${Math.round(session.fullStrain() * 100)} %+`;

  // The lab: a row for every parameter of the scene on show, rebuilt when another scene opens.
  // Every change goes through set (or the session's restore), so the recording holds it.
  const parameters = [];
  for (let k = 0; k < session.parameterCount(); ++k) {
    const unit = session.parameterUnit(k);
    parameters.push({
      name: session.parameterName(k),
      about: `${session.parameterDescription(k)}\n${session.parameterRange(k)}${unit ? ' ' + unit : ''}`,
      isMethod: session.parameterIsMethod(k) !== 0,
      restarts: session.parameterRestarts(k) !== 0,
    });
  }
  const methods = [];
  for (let k = 0; k < session.methodCount(); ++k) methods.push(session.methodName(k));
  let labRows = [];

  function labChange(change) {
    try {
      change();
      element('lab-fault').textContent = '';
    } catch (error) {
      element('lab-fault').textContent = error.message;
    }
    dirty = true;
  }

  function labRow(index) {
    const parameter = parameters[index];
    const row = document.createElement('div');
    row.className = 'lab-row';
    const name = document.createElement('label');
    name.textContent = parameter.name;
    name.title = parameter.about;
    row.append(name);
    const controls = { index, row };
    if (parameter.isMethod) {
      controls.choice = document.createElement('select');
      controls.choice.id = 'lab-' + parameter.name;
      methods.forEach((method) => controls.choice.add(new Option(method, method)));
      controls.choice.addEventListener('change', () => labChange(() => set(parameter.name, controls.choice.value)));
      name.htmlFor = controls.choice.id;
      row.append(controls.choice);
    } else {
      controls.slider = document.createElement('input');
      Object.assign(controls.slider, { type: 'range', min: 0, max: 1, step: 'any', title: parameter.about });
      controls.slider.setAttribute('aria-label', parameter.name);
      // A parameter that starts the scene over is set where the slider is let go, others as it moves.
      controls.slider.addEventListener(parameter.restarts ? 'change' : 'input', () => labChange(
        () => set(parameter.name, session.parameterValueAt(index, Number(controls.slider.value)))));
      controls.field = document.createElement('input');
      Object.assign(controls.field, { type: 'text', id: 'lab-' + parameter.name, size: 9, spellcheck: false });
      // Enter, or leaving a changed field, sets the value typed.
      controls.field.addEventListener('change', () => labChange(() => set(parameter.name, controls.field.value.trim())));
      name.htmlFor = controls.field.id;
      row.append(controls.slider, controls.field);
    }
    controls.scene = document.createElement('button');
    controls.scene.textContent = 'scene';
    controls.scene.className = 'lab-scene';
    controls.scene.addEventListener('click', () => labChange(() => session.restore(index)));
    row.append(controls.scene);
    return controls;
  }

  function buildLab() {
    labRows = parameters.map((parameter, k) => k).filter((k) => session.parameterInScene(k) !== 0).map(labRow);
    element('lab-rows').replaceChildren(...labRows.map((controls) => controls.row));
    element('lab-fault').textContent = '';
  }

  // The rows show the values in effect; a field being typed into keeps what is typed.
  function updateLab() {
    for (const controls of labRows) {
      const value = session.parameterValue(controls.index);
      const sceneValue = session.parameterSceneValue(controls.index);
      if (controls.choice) controls.choice.value = value;
      if (controls.slider) controls.slider.value = session.parameterPosition(controls.index);
      if (controls.field && document.activeElement !== controls.field) controls.field.value = value;
      controls.scene.disabled = value === sceneValue;
      controls.scene.title = 'back to the scene\'s value, ' + sceneValue;
    }
    const lines = [];
    for (let k = 0; k < session.stabilityLines(); ++k) {
      const line = document.createElement('div');
      line.textContent = session.stabilityLine(k);
      if (session.stabilityOverLimit(k)) line.className = 'warning';
      lines.push(line);
    }
    element('stability').replaceChildren(...lines);
  }

  // The energy graph: the session places every sample; the page draws the lines.
  const curves = [['kinetic', '#f56040'], ['gravitational', '#4d9eff'], ['elastic', '#5cd65c'], ['total', '#fad633']];
  element('energy-legend').replaceChildren(...curves.map(([name, colour]) => {
    const entry = document.createElement('span');
    entry.textContent = name;
    entry.style.color = colour;
    return entry;
  }));
  const graph = element('energy');
  graph.width = session.energyCapacity();

  function drawEnergy() {
    const count = session.energyGraph();
    const heights = floats(session.energyData(), count * curves.length);
    const context = graph.getContext('2d');
    const y = (height) => (1 - height) * (graph.height - 1) + 0.5;
    context.fillStyle = '#0d0d12';
    context.fillRect(0, 0, graph.width, graph.height);
    const zero = session.energyZero();
    if (!Number.isNaN(zero)) {
      context.fillStyle = '#6e6e7d';
      context.fillRect(0, Math.floor(y(zero)), graph.width, 1);
    }
    curves.forEach(([, colour], c) => {
      context.strokeStyle = colour;
      context.beginPath();
      let drawing = false;
      for (let k = 0; k < count; ++k) {
        const height = heights[k * curves.length + c];
        if (Number.isNaN(height)) {
          drawing = false;
        } else if (drawing) {
          context.lineTo(k + 0.5, y(height));
        } else {
          context.moveTo(k + 0.5, y(height));
          drawing = true;
        }
      }
      context.stroke();
    });
    context.fillStyle = '#bebecc';
    context.font = '11px monospace';
    context.textBaseline = 'top';
    context.fillText(session.energyTop(), 3, 2);
    context.textBaseline = 'bottom';
    context.fillText(session.energyBottom(), 3, graph.height - 2);
    element('energy-scale').textContent = session.energyScale();
  }

  let dirty = true;          // the picture is out of date
  let shownScene = -1;
  const downloaded = new Set();

  function download(name, text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The key "k" saves the recording into the session's folder; every file it wrote is downloaded.
  function downloadNewRecordings() {
    const folder = session.recordingsFolder();
    for (const name of module.FS.readdir(folder).sort()) {
      if (name.startsWith('.') || downloaded.has(name)) continue;
      downloaded.add(name);
      download(name, module.FS.readFile(folder + '/' + name, { encoding: 'utf8' }));
    }
  }

  function momentLink() {
    const scene = scenes[session.sceneIndex()].name;
    const script = session.script();
    const query = script ? '?keys=' + encodeURIComponent(script) : '';
    return location.href.split(/[?#]/)[0] + query + '#' + scene;
  }

  function showScene() {
    const index = session.sceneIndex();
    if (index === shownScene) return;
    shownScene = index;
    chooser.value = scenes[index].name;
    buildLab();
    document.title = 'cloth studio · ' + scenes[index].title;
    // The address names the scene on show; keys given with another scene are dropped from it.
    if (decodeURIComponent(location.hash.slice(1)) !== scenes[index].name) {
      history.replaceState(null, '', location.pathname + (size ? '?size=' + size[0] : '') + '#' + scenes[index].name);
    }
  }

  function updatePanels() {
    showScene();
    element('status').textContent = session.status();
    const halt = session.halt();
    element('halt').textContent = halt;
    element('halt').hidden = halt === '';
    element('help').hidden = !session.helpShown();
    element('legend').hidden = !session.strainColours();
    element('notice').textContent = session.notice();
    element('play').textContent = session.playing() ? 'Pause' : 'Play';
    element('strain').checked = session.strainColours() !== 0;
    element('outlines').checked = session.outlines() !== 0;
    element('link').href = momentLink();
    element('link-note').textContent =
      session.handMoved() ? '(without what the mouse did to the cloth)' : '';
    updateLab();
    drawEnergy();
  }

  function draw() {
    const count = session.buildPicture(canvas.width, canvas.height);
    const clip = floats(session.clipMatrix(), 16);
    const outlines = session.outlines() !== 0;
    painter.draw(floatView(session.vertexData(), count * 6), count, outlines, clip, background);
    updatePanels();
    dirty = false;
  }

  // Play: the session takes a step when its pace says one is due, and counts it once drawn.
  function animate(now) {
    if (session.frame(now / 1000) !== 0) dirty = true;
    if (dirty) {
      draw();
      session.shown(now / 1000);
    }
    requestAnimationFrame(animate);
  }

  function press(key) {
    session.key(key.charCodeAt(0));
    dirty = true;
    if (key === 'k') downloadNewRecordings();
  }

  // The keys, while the canvas has the focus: every character as the programs take it; Escape
  // leaves the canvas.
  canvas.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === escape) {
      canvas.blur();
      return;
    }
    if (event.key.length !== 1 || event.key.charCodeAt(0) > 255) return;
    event.preventDefault();
    press(event.key);
  });

  // The mouse (and touch), at the centre of the pixel under it, in the picture's pixels.
  function cursor(event) {
    const box = canvas.getBoundingClientRect();
    return [Math.floor((event.clientX - box.left) * canvas.width / box.width) + 0.5,
            Math.floor((event.clientY - box.top) * canvas.height / box.height) + 0.5];
  }
  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 && event.button !== 2) return;
    canvas.focus();
    canvas.setPointerCapture(event.pointerId);
    session.mousePress(event.button, ...cursor(event), canvas.width, canvas.height);
    dirty = true;
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.buttons === 0) return;
    session.mouseMove(...cursor(event), canvas.width, canvas.height);
    dirty = true;
  });
  canvas.addEventListener('pointerup', (event) => {
    if (event.button !== 0 && event.button !== 2) return;
    session.mouseRelease(event.button);
    dirty = true;
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    if (event.deltaY === 0) return;
    session.wheel(event.deltaY < 0 ? 1 : 0);
    dirty = true;
  }, { passive: false });

  // The controls are the studio's keys; the canvas keeps the focus for the next ones.
  const button = (id, key) => element(id).addEventListener('click', () => {
    press(key);
    canvas.focus();
  });
  button('play', ' ');
  button('step', 's');
  button('reset', 'r');
  button('strain', 'c');
  button('help-button', '?');
  button('record', 'k');
  element('outlines').addEventListener('change', (event) => {
    press(event.target.checked ? 'w' : 'W');
    canvas.focus();
  });
  chooser.addEventListener('change', () => {
    press(String(sceneIndex(chooser.value) + 1));
    canvas.focus();
  });
  element('export').addEventListener('click', () => {
    download(scenes[session.sceneIndex()].name + '-state.csv', session.stateCsv());
  });

  function open(scene) {
    const index = typeof scene === 'number' ? scene : sceneIndex(scene);
    if (!(index >= 0 && index < scenes.length)) {
      throw new Error(`no scene ${scene}; the scenes are ${scenes.map((s) => s.name).join(' ')}`);
    }
    session.open(index);
    dirty = true;
  }

  function keys(script) {
    const fault = session.keys(String(script));
    dirty = true;
    if (fault !== '') throw new Error(fault);
    if (String(script).includes('k')) downloadNewRecordings();
  }

  // NAME=VALUE in the running scene, recorded as [NAME=VALUE]; throws with the reason when refused.
  function set(name, value) {
    const fault = session.set(String(name), String(value));
    dirty = true;
    if (fault !== '') throw new Error(fault);
  }

  // A link: #SCENE opens it, ?keys=SCRIPT then presses the script.
  function follow() {
    const name = decodeURIComponent(location.hash.slice(1));
    if (name !== '' && sceneIndex(name) < 0) fail(`This link names no scene "${name}".`);
    open(sceneIndex(name) >= 0 ? name : session.sceneIndex());
  }
  follow();
  const script = new URLSearchParams(location.search).get('keys');
  if (script) {
    try {
      keys(script);
    } catch (error) {
      fail('The link\'s keys cannot be pressed: ' + error.message);
    }
  }
  window.addEventListener('hashchange', () => {
    if (sceneIndex(decodeURIComponent(location.hash.slice(1))) !== session.sceneIndex()) follow();
  });

  draw();
  canvas.focus();
  requestAnimationFrame(animate);

  window.clothsim = {
    open,
    keys,
    set,
    state: () => session.stateCsv(),
    script: () => session.script(),
  };
})();
