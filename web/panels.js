// What the page shows beside the picture, in the session's words: its numbers, a halt, the last
// save's notice, the help (the studio's, with what Escape does here), the strain colours' legend,
// and the state of the controls that mirror its keys.
import { cssColour, element } from './dom.js';

// What Escape does in the page: the canvas gives up the keys.
export const escapeMeaning = 'leave the picture';

export class Panels {
  constructor(clothsim) {
    this.session = clothsim.session;
    const module = clothsim.module;
    element('help').textContent = module.helpLines(escapeMeaning).join('\n');
    // The legend: the strain colours from none to full strain, in ten steps.
    const stops = [];
    for (let k = 0; k <= 10; ++k) {
      const { red, green, blue } = module.strainColour(module.fullStrain * k / 10);
      const colour = { red: Math.round(red * 255), green: Math.round(green * 255), blue: Math.round(blue * 255) };
      stops.push(`${cssColour(colour)} ${k * 10}%`);
    }
    element('legend-bar').style.background = `linear-gradient(to right, ${stops.join(', ')})`;
    element('legend-top').textContent = `${Math.round(module.fullStrain * 100)} %+`;
    // Room for every line the status may hold, so that the lab under it keeps its place when a
    // line comes or goes (a second cloth's, a setting's, the hand's).
    element('status').style.minHeight = `${module.statusLineCapacity}lh`;
  }

  update() {
    const session = this.session;
    element('status').textContent = session.status().join('\n');
    const halt = session.halt().join('\n');
    element('halt').textContent = halt;
    element('halt').hidden = halt === '';
    element('help').hidden = !session.helpShown();
    element('legend').hidden = !session.strainColours();
    element('notice').textContent = session.notice().join('\n');
    element('play').textContent = session.playing() ? 'Pause' : 'Play';
    element('strain').checked = session.strainColours();
    element('planes-shown').checked = session.planesShown();
    element('outlines').checked = session.outlines();
  }
}
