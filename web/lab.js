// The lab: a row for every parameter of the scene on show, rebuilt when another scene opens, and
// the stability lines of the steps in effect under it. Names, tooltips, values, slider positions
// and texts, and the lines are the session's; every change goes through the session's set (or its
// restore), so the recording holds it.
import { element } from './dom.js';

export class Lab {
  // changed: called after every change the lab made.
  constructor(clothsim, changed) {
    this.clothsim = clothsim;
    this.session = clothsim.session;
    this.module = clothsim.module;
    this.changed = changed;
    this.parameters = this.module.parameters();
    this.methods = this.module.methods();
    this.rows = [];
    this.fault = element('lab-fault');
    this.stability = element('stability');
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

  row(index) {
    const parameter = this.parameters[index];
    const set = (value) => this.change(() => this.clothsim.set(parameter.name, value));
    const row = document.createElement('div');
    row.className = 'lab-row';
    row.dataset.parameter = parameter.name;
    const name = document.createElement('label');
    name.textContent = parameter.name;
    name.title = parameter.about;
    row.append(name);
    const controls = { index, row };
    if (parameter.isMethod) {
      controls.choice = document.createElement('select');
      controls.choice.id = `lab-${parameter.name}`;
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
      Object.assign(field, { type: 'text', id: `lab-${parameter.name}`, size: 9, spellcheck: false });
      // Enter, or leaving a changed field, sets the value typed.
      field.addEventListener('change', () => set(field.value.trim()));
      name.htmlFor = field.id;
      row.append(slider, field);
      Object.assign(controls, { slider, field });
    }
    controls.scene = document.createElement('button');
    controls.scene.textContent = 'scene';
    controls.scene.className = 'lab-scene';
    controls.scene.addEventListener('click', () => this.change(() => this.session.restore(index)));
    row.append(controls.scene);
    return controls;
  }

  // The rows of the scene on show.
  build() {
    this.rows = this.parameters.map((parameter, k) => k)
      .filter((k) => this.session.labValue(k).inScene)
      .map((k) => this.row(k));
    element('lab-rows').replaceChildren(...this.rows.map((controls) => controls.row));
    this.fault.textContent = '';
  }

  // The rows show the values in effect; a field being typed into keeps what is typed.
  update() {
    for (const controls of this.rows) {
      const { value, sceneValue, position, sliderText } = this.session.labValue(controls.index);
      if (controls.choice) controls.choice.value = value;
      if (controls.slider) {
        controls.slider.value = position;
        controls.slider.title = sliderText;
        controls.slider.setAttribute('aria-valuetext', sliderText);
      }
      if (controls.field && document.activeElement !== controls.field) controls.field.value = value;
      controls.scene.disabled = value === sceneValue;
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
