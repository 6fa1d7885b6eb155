// The page's address: #SCENE names the scene on show, ?keys=SCRIPT presses a clothsim script
// after it opens, ?size=WIDTHxHEIGHT sets the picture's size in pixels. Each is checked as clothsim
// checks its options, by the session's own checks: what is wrong is said above the picture in
// clothsim's words, with what would be right, and the page opens all the same, on the scene on
// show, at its own size, without the keys. "Link to this moment" is the address of what the page
// shows.
import { element } from './dom.js';

const sceneInAddress = () => decodeURIComponent(location.hash.slice(1));
// What the query may hold, once each.
const options = ['keys', 'size'];

export class Links {
  // changed: called when the address changed the session.
  constructor(clothsim, changed) {
    this.clothsim = clothsim;
    this.changed = changed;
    this.faults = new Map();  // what is wrong with the address, by the part it is wrong in
    const query = new URLSearchParams(location.search);
    const named = [...new Set(query.keys())];
    const unknown = named.filter((name) => !options.includes(name));
    const twice = named.filter((name) => options.includes(name) && query.getAll(name).length > 1);
    if (unknown.length > 0) {
      this.faults.set('query', `unknown ${unknown.map((name) => `?${name}=`).join(', ')}; the address takes ${
        options.map((name) => `?${name}=`).join(' and ')}`);
    } else if (twice.length > 0) {
      this.faults.set('query', `?${twice[0]}= is given twice`);
    }
    // ?size=WIDTHxHEIGHT as [text, width, height], or null.
    this.size = null;
    const size = query.get('size');
    if (size !== null) {
      const { width, height, fault } = clothsim.module.sizeChoice(size, '?size=');
      if (fault === '') {
        this.size = [size, width, height];
      } else {
        this.faults.set('size', `${fault} (the picture keeps its own size)`);
      }
    }
    this.script = query.get('keys');
  }

  // Opens the scene the address names (or keeps the one on show), then has `presses` press its keys:
  // not after a scene the address names wrongly.
  follow(presses) {
    this.presses = presses;
    if (this.openNamed()) {
      if (this.script) {
        presses.press(this.script, '?keys=').catch((error) => this.say('keys', `${error.message} (no key was pressed)`));
      }
    } else if (this.script) {
      this.say('keys', 'the keys of ?keys= are for the scene named, so none was pressed');
    }
    window.addEventListener('hashchange', () => {
      if (sceneInAddress() !== this.clothsim.sceneOnShow().name) this.openNamed();
    });
    this.show();
  }

  // Opens the scene the address names; false, and the scene on show stays, when there is none of
  // that name. An address that names no scene keeps the scene on show.
  openNamed() {
    const name = sceneInAddress();
    this.faults.delete('scene');
    let known = true;
    try {
      if (name !== '') {
        const index = this.clothsim.indexOf(name);
        this.presses.stop();
        this.clothsim.open(index);
      }
    } catch (error) {
      this.faults.set('scene', `${error.message} (the page shows ${this.clothsim.sceneOnShow().name})`);
      known = false;
    }
    this.changed();
    this.show();
    return known;
  }

  say(part, fault) {
    this.faults.set(part, fault);
    this.show();
  }

  // What is wrong with the address, a line each, above the picture.
  show() {
    const shown = element('address-faults');
    shown.replaceChildren(...[...this.faults.values()].map((fault) => {
      const line = document.createElement('div');
      line.textContent = fault;
      return line;
    }));
    shown.hidden = this.faults.size === 0;
  }

  // The address names the scene on show; keys given with another scene are dropped from it.
  showScene(name) {
    if (sceneInAddress() !== name) {
      history.replaceState(null, '', `${location.pathname}${this.size ? `?size=${this.size[0]}` : ''}#${name}`);
    }
  }

  update() {
    const session = this.clothsim.session;
    const script = session.script();
    const query = script ? `?keys=${encodeURIComponent(script)}` : '';
    element('link').href = `${location.href.split(/[?#]/)[0]}${query}#${this.clothsim.sceneOnShow().name}`;
    element('link-note').textContent = session.handMoved() ? '(without what the mouse did to the cloth)' : '';
  }
}
