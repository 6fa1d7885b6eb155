// The page's address: #SCENE names the scene on show, ?keys=SCRIPT presses a clothsim script
// after it opens, ?size=WIDTHxHEIGHT sets the picture's size in pixels, ?lesson=NAME&step=N opens a
// lesson at a step (counted from 1; the first without ?step=). Each is checked as clothsim checks
// its options, by the session's own checks: what is wrong is said above the picture in clothsim's
// words, with what would be right, and the page opens all the same, on the scene on show, at its
// own size, without the keys, with no lesson open (or at the lesson's first step). A link to a step
// brings the cloth to where the lesson's steps before it leave it. "Link to this moment" is the
// address of what the page shows, the lesson and step on show included, and its keys.
import { element } from './dom.js';

const sceneInAddress = () => decodeURIComponent(location.hash.slice(1));
// What the query may hold, once each.
const options = ['keys', 'size', 'lesson', 'step'];
// "?a=, ?b= and ?c=".
const listed = (names) => {
  const shown = names.map((name) => `?${name}=`);
  return shown.length < 2 ? shown.join('') : `${shown.slice(0, -1).join(', ')} and ${shown.at(-1)}`;
};

export class Links {
  // changed: called when the address changed the session.
  constructor(clothsim, changed) {
    this.clothsim = clothsim;
    this.changed = changed;
    this.faults = new Map();  // what is wrong with the address, by the part it is wrong in
    this.pressing = Promise.resolve();  // settled once the keys of ?keys= are pressed, or refused
    const query = new URLSearchParams(location.search);
    const named = [...new Set(query.keys())];
    const unknown = named.filter((name) => !options.includes(name));
    const twice = named.filter((name) => options.includes(name) && query.getAll(name).length > 1);
    if (unknown.length > 0) {
      this.faults.set('query', `unknown ${unknown.map((name) => `?${name}=`).join(', ')}; the address takes ${
        listed(options)}`);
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
    // ?lesson=NAME&step=N as [name, step from 0], or null.
    this.lesson = null;
    const lesson = query.get('lesson');
    const step = query.get('step');
    if (lesson !== null) {
      const choice = clothsim.module.lessonChoice(lesson, step === null ? '1' : step);
      if (choice.lessonFault !== '') {
        this.faults.set('lesson', `${choice.lessonFault} (no lesson is open)`);
      } else {
        this.lesson = [choice.name, choice.step];
        if (choice.stepFault !== '') this.faults.set('step', `${choice.stepFault} (the lesson opens at its first step)`);
      }
    } else if (step !== null) {
      this.faults.set('step', '?step= counts the steps of the lesson that ?lesson= names, and none is named');
    }
  }

  // Opens the scene the address names (or keeps the one on show), then has `presses` press its keys
  // (not after a scene the address names wrongly), and opens the lesson it names at its step, which
  // `lessons` brings the cloth to when the address gives no keys.
  follow(presses, lessons) {
    this.presses = presses;
    if (this.openNamed()) {
      if (this.script) {
        this.pressing = presses.press(this.script, '?keys=')
          .then(() => undefined, (error) => this.say('keys', `${error.message} (no key was pressed)`));
      }
    } else if (this.script) {
      this.say('keys', 'the keys of ?keys= are for the scene named, so none was pressed');
    }
    // A link to a step brings the cloth to it; a link to a moment (with ?keys=) shows the moment.
    if (this.lesson) {
      this.clothsim.session.openLesson(...this.lesson, !this.script);
      if (!this.script) this.pressing = lessons.follow();
      this.changed();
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

  // lesson: the lessons' panel as the session has it (its lesson and step, when one is open).
  update(lesson) {
    const session = this.clothsim.session;
    const script = session.script();
    const parts = [];
    if (lesson.lesson !== '') parts.push(`lesson=${encodeURIComponent(lesson.lesson)}`, `step=${lesson.step}`);
    if (script) parts.push(`keys=${encodeURIComponent(script)}`);
    const query = parts.length > 0 ? `?${parts.join('&')}` : '';
    element('link').href = `${location.href.split(/[?#]/)[0]}${query}#${this.clothsim.sceneOnShow().name}`;
    element('link-note').textContent = session.handMoved() ? '(without what the mouse did to the cloth)' : '';
  }
}
