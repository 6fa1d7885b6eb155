// The page's address: #SCENE names the scene on show, ?keys=SCRIPT presses a clothsim script
// after it opens, ?size=WIDTHxHEIGHT sets the picture's size in pixels. "Link to this moment" is
// the address of what the page shows.
import { element, fail } from './dom.js';

const parameter = (name) => new URLSearchParams(location.search).get(name);
const sceneInAddress = () => decodeURIComponent(location.hash.slice(1));

// ?size=WIDTHxHEIGHT as [text, width, height], or null.
export function pictureSize() {
  const size = /^(\d+)x(\d+)$/.exec(parameter('size') || '');
  return size && [size[0], Number(size[1]), Number(size[2])];
}

export class Links {
  // changed: called when the address changed the session.
  constructor(clothsim, changed) {
    this.clothsim = clothsim;
    this.changed = changed;
    this.size = pictureSize();
  }

  // Opens the scene the address names (or keeps the one on show), then presses its keys.
  follow() {
    this.openNamed();
    const script = parameter('keys');
    if (script) {
      try {
        this.clothsim.keys(script);
      } catch (error) {
        fail(`The link's keys cannot be pressed: ${error.message}`);
      }
    }
    window.addEventListener('hashchange', () => {
      if (this.clothsim.sceneIndex(sceneInAddress()) !== this.clothsim.session.sceneIndex()) this.openNamed();
    });
  }

  openNamed() {
    const name = sceneInAddress();
    const index = this.clothsim.sceneIndex(name);
    if (name !== '' && index < 0) fail(`This link names no scene "${name}".`);
    this.clothsim.open(index >= 0 ? index : this.clothsim.session.sceneIndex());
    this.changed();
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
