// The lab: a row for every parameter of the scene on show, rebuilt when another scene opens, in the
// session's groups, each of which folds; and the stability lines of the steps in effect. Two tabs
// hold the rows: the scene's cloth,
// and the second cloth with the switch of the comparison (compare=1) over rows that set its own
// values (compare.NAME), greyed while there is no second cloth. Names, tooltips, values, slider
// positions and texts, and the lines are the session's; every change goes through the session's
// set (or its restore), so the recording holds it.
import { element } from './dom.js';

// What the rows of each cloth set and read: the names they set, where their controls' ids start,
// and the cloth's index in the session.
const cloths = [
  { prefix: '', ids: 'lab-', rows: 'lab-rows', index: 0 },
  { prefix: 'compare.', ids: 'lab-second-', rows: 'lab-second-rows', index: 1 },
];

export class Lab {
  // changed: called after every change the lab made.
  constructor(clothsim, changed) {
    this.clothsim = clothsim;
    this.session = clothsim.session;
    this.module = clothsim.module;
    this.changed = changed;
    this.parameters = this.module.parameters();
    this.groups = this.module.parameterGroups();
    this.folds = [];  // every group's <details>, of both cloths
    this.foldedFor = null;  // the step whose look the groups were folded for, see fold
    this.methods = this.module.methods();
    this.rows = cloths.map(() => []);
    this.fault = element('lab-fault');
    this.stability = element('stability');
    this.compare = element('compare');
    this.compare.addEventListener('change', () => this.change(
      () => this.clothsim.set('compare', this.compare.checked ? '1' : '0')));
    this.tabs = [element('lab-tab-first'), element('lab-tab-second')];
    this.tabs.forEach((tab, k) => tab.addEventListener('click', () => this.show(k)));
  }

  // The tab of cloth k (0 the scene's, 1 the second) comes to the front.
  show(k) {
    this.tabs.forEach((tab, shown) => tab.setAttribute('aria-selected', String(shown === k)));
    element('lab-first').hidden = k !== 0;
    element('lab-second').hidden = k !== 1;
  }

  // A change from the lab: the reason shown when the session refuses it.
  change(act) {
    try {
      act();
      this.fault.textContent = '';
    } catch (error) {
      this.fault.textContent = error.message;
    }
    this.changed();
  }

  row(index, cloth) {
    const parameter = this.parameters[index];
    const set = (value) => this.change(() => this.clothsim.set(cloth.prefix + parameter.name, value));
    const row = document.createElement('div');
    row.className = 'lab-row';
    row.dataset.parameter = parameter.name;
    const name = document.createElement('label');
    name.textContent = parameter.name;
    name.title = parameter.about;
    row.append(name);
    const controls = { index, row, cloth };
    if (parameter.isMethod) {
      controls.choice = document.createElement('select');
      controls.choice.id = `${cloth.ids}${parameter.name}`;
      this.methods.forEach((method) => controls.choice.add(new Option(method, method)));
      controls.choice.addEventListener('change', () => set(controls.choice.value));
      name.htmlFor = controls.choice.id;
      row.append(controls.choice);
    } else {
      const slider = document.createElement('input');
      Object.assign(slider, { type: 'range', min: 0, max: 1, step: 'any' });
      slider.setAttribute('aria-label', parameter.name);
      const at = () => this.module.sliderAt(index, Number(slider.value));
      if (parameter.restarts) {
        // It starts the scene over: set where the slider is let go, not on the way there.
        slider.addEventListener('input', () => { slider.title = at().text; });
        slider.addEventListener('change', () => set(at().value));
      } else {
        slider.addEventListener('input', () => set(at().value));
      }
      const field = document.createElement('input');
      Object.assign(field, { type: 'text', id: `${cloth.ids}${parameter.name}`, size: 9, spellcheck: false });
      // Enter, or leaving a changed field, sets the value typed.
      field.addEventListener('change', () => set(field.value.trim()));
      name.htmlFor = field.id;
      row.append(slider, field);
      Object.assign(controls, { slider, field });
    }
    controls.scene = document.createElement('button');
    controls.scene.textContent = 'scene';
    controls.scene.className = 'lab-scene';
    controls.scene.addEventListener('click', () => this.change(() => this.session.restore(cloth.index, index)));
    row.append(controls.scene);
    return controls;
  }

  // The rows of the scene on show, for each cloth, in their groups.
  build() {
    const inScene = this.parameters.map((parameter, k) => k).filter((k) => this.session.labValue(0, k).inScene);
    this.folds = [];
    cloths.forEach((cloth, c) => {
      this.rows[c] = inScene.map((k) => this.row(k, cloth));
      element(cloth.rows).replaceChildren(...this.grouped(this.rows[c]));
    });
    this.foldedFor = null;
    this.fault.textContent = '';
  }

  // A <details> for every group that has rows, its title the summary, its rows a grid. Every grid
  // gives the names the width of the longest, so that the sliders and fields line up from group
  // to group.
  grouped(rows) {
    const longest = Math.max(...this.parameters.map(({ name }) => name.length));
    return this.groups.flatMap((title) => {
      const inGroup = rows.filter(({ index }) => this.parameters[index].group === title);
      if (inGroup.length === 0) return [];
      const fold = document.createElement('details');
      fold.className = 'lab-group';
      fold.dataset.group = title;
      fold.open = true;
      const summary = document.createElement('summary');
      summary.textContent = title;
      const grid = document.createElement('div');
      grid.className = 'lab-grid';
      grid.style.setProperty('--name-width', `${longest}ch`);
      grid.append(...inGroup.map((controls) => controls.row));
      fold.append(summary, grid);
      this.folds.push(fold);
      return [fold];
    });
  }

  // The groups open for `view`, the lessons' step on show (null while the lessons' panel is
  // hidden): the group of the row the step looks at, else the first, the others folded, so that
  // what the step looks at has the room; with no step on show, every group. Done once a step (and
  // again for a new scene's rows), so that a group the hand opens or folds stays so until the next.
  fold(view) {
    const step = view && view.lesson !== '' ? view : null;
    const key = step ? `${step.lesson} ${step.step}` : '';
    if (key === this.foldedFor) return;
    this.foldedFor = key;
    let open = null;  // every group
    if (step) {
      const looked = this.parameters.find(({ name }) => step.lookTarget === 'lab' && name === step.lookParameter);
      open = looked ? looked.group : this.groups[0];
    }
    for (const fold of this.folds) fold.open = open === null || fold.dataset.group === open;
  }

  // The rows show the values in effect; a field being typed into keeps what is typed. The second
  // cloth's rows are greyed while there is none.
  update() {
    const comparing = this.session.comparing();
    this.compare.checked = comparing;
    for (const controls of this.rows.flat()) {
      const { value, sceneValue, position, sliderText } = this.session.labValue(controls.cloth.index, controls.index);
      const off = controls.cloth.prefix !== '' && !comparing;
      if (controls.choice) {
        controls.choice.value = value;
        controls.choice.disabled = off;
      }
      if (controls.slider) {
        controls.slider.value = position;
        controls.slider.title = sliderText;
        controls.slider.setAttribute('aria-valuetext', sliderText);
        controls.slider.disabled = off;
      }
      if (controls.field) {
        if (document.activeElement !== controls.field) controls.field.value = value;
        controls.field.disabled = off;
      }
      controls.scene.disabled = off || value === sceneValue;
      controls.scene.title = `back to the scene's value, ${sceneValue}`;
    }
    this.stability.replaceChildren(...this.session.stabilityLines().map(({ text, overLimit }) => {
      const line = document.createElement('div');
      line.textContent = text;
      if (overLimit) line.className = 'warning';
      return line;
    }));
  }
}
