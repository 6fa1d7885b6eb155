// The lessons' panel, as the studio's window shows it; "l" and the header's Lessons button show and
// hide it. With no lesson open it lists the lessons to pick from; with one open, the step on show:
// where the learner is, its text, its action with "Do it", what it points at, its question with a
// button per answer (once one is chosen, the right one marked and every answer's why), and Back,
// Next and All lessons at its foot. The texts, which answer is right and where the learner is come
// from the session (studio/lesson_view.hpp), and every move goes to it: "Do it" is the session's,
// recorded as the keys and the lab record it. A step opened brings the cloth to it, and "Do it"
// tells the steps before it again where the cloth has moved on: replays that the page presses as it
// presses long scripts, with their progress and Stop (presses.js). What the step points at glows in the lessons' colour:
// the picture, the energy graph, the stability lines or the lab's row of its parameter.
import { element } from './dom.js';

// A colour of the session's, 0 to 1 a channel, as CSS takes it.
const css = ({ red, green, blue }) => `rgb(${[red, green, blue].map((c) => Math.round(c * 255)).join(', ')})`;

// An element of `tag` with `text`, its class `name` when there is one.
function made(tag, text = '', name = '') {
  const node = document.createElement(tag);
  node.textContent = text;
  if (name) node.className = name;
  return node;
}

export class Lessons {
  // changed: called after every move of the learner's; canvas: takes the keys back after a button;
  // presses: presses the replay that a move starts.
  constructor(clothsim, changed, canvas, presses) {
    Object.assign(this, { session: clothsim.session, changed, canvas, presses });
    this.replayed = Promise.resolve();  // settled once the last move's replay is done
    this.module = clothsim.module;
    this.figures = new Map();  // the figures' addresses, by image
    this.panel = element('lessons');
    this.body = element('lessons-body');
    this.foot = element('lessons-foot');
    this.view = this.session.lessonView();
    this.shown = '';  // the view laid out, as JSON
    this.glowing = [];  // the elements that glow for what the step points at
    this.looked = null;  // the view whose step points at something on the page, while it is shown
    this.side = element('side');
    const { look, right } = clothsim.module.lessonColours();
    document.documentElement.style.setProperty('--look', css(look));
    document.documentElement.style.setProperty('--right', css(right));
  }

  // The address of a lesson's figure, made once from the PNG bytes the session carries.
  figure(image) {
    if (!this.figures.has(image)) {
      const bytes = this.module.lessonImage(image).slice();
      this.figures.set(image, URL.createObjectURL(new Blob([bytes], { type: 'image/png' })));
    }
    return this.figures.get(image);
  }

  // A button that makes a move in the session, then gives the picture its keys back.
  button(text, move, id = '') {
    const button = made('button', text);
    if (id) button.id = id;
    button.addEventListener('click', () => {
      move();
      this.follow();
      this.changed();
      this.canvas.focus({ preventScroll: true });
    });
    return button;
  }

  // The replay that a move started, if any, pressed between frames with its progress and Stop.
  follow() {
    if (this.session.lessonReplaying()) this.replayed = this.presses.lesson();
    return this.replayed;
  }

  // A button beside its text, as the list's lessons and the question's answers are laid out.
  choice(label, text, move) {
    const row = made('div', '', 'lesson-choice');
    row.append(this.button(label, move), made('span', text));
    return row;
  }

  // The panel as the session has it: laid out again when it changed, shown while "l" shows it and
  // the panels are shown; what the step points at glows.
  update() {
    const session = this.session;
    const shown = session.lessonsShown();
    this.panel.hidden = !shown;
    element('lessons-button').setAttribute('aria-pressed', String(shown));
    const view = session.lessonView();
    this.view = view;
    const json = JSON.stringify(view);
    if (json !== this.shown) {
      const another = !this.shown || JSON.parse(this.shown).place !== view.place;
      this.shown = json;
      if (view.lesson === '') {
        this.list(view);
      } else {
        this.step(view);
      }
      if (another) this.body.scrollTop = 0;
    }
    this.looked = shown && session.panelsShown() ? view : null;
    this.glow(this.looked);
  }

  list(view) {
    const session = this.session;
    this.body.replaceChildren(made('p', view.heading, 'lesson-dim'),
                              ...view.lessons.map(({ label, name, title }) =>
                                this.choice(label, title, () => session.openLesson(name, 0, true))));
    const hint = made('p', view.hint, 'lesson-dim');
    hint.id = 'lesson-hint';
    this.foot.replaceChildren(hint);
  }

  step(view) {
    const session = this.session;
    const parts = [];
    const part = (tag, text, id, name = '') => {
      const shown = made(tag, text, name);
      shown.id = id;
      parts.push(shown);
      return shown;
    };
    part('p', view.heading, 'lesson-heading', 'lesson-dim');
    part('p', view.place, 'lesson-place');
    const text = part('div', '', 'lesson-text');
    text.append(...view.text.split('\n\n').map((paragraph) => made('p', paragraph)));
    for (const { caption, image } of view.figures) {
      const figure = made('figure', '', 'lesson-figure');
      parts.push(figure);
      const picture = made('img');
      picture.src = this.figure(image);
      picture.alt = caption;
      figure.append(picture, made('figcaption', caption));
    }
    if (view.action !== '') {
      part('p', view.action, 'lesson-action');
      parts.push(this.button(view.doIt, () => session.doIt(), 'lesson-do'));
      if (view.fault !== '') part('p', view.fault, 'lesson-fault');
    }
    if (view.look !== '') part('p', view.look, 'lesson-look');
    if (view.question !== '') {
      part('p', view.question, 'lesson-question');
      const answers = part('div', '', 'lesson-answers');
      answers.append(...view.answers.map((answer, k) => {
        if (!view.answered) return this.choice(answer.label, answer.text, () => session.answer(k));
        // The right answer marked, the one chosen named; every answer's why under it.
        const row = made('div', '', `lesson-answer${answer.right ? ' right' : ''}${answer.chosen ? ' chosen' : ''}`);
        const words = made('div');
        words.append(made('div', answer.text, 'lesson-answer-text'));
        if (answer.why !== '') words.append(made('div', answer.why, 'lesson-why'));
        row.append(made('span', '', 'lesson-mark'), words);
        return row;
      }));
    }
    this.body.replaceChildren(...parts);
    const back = this.button(view.back, () => session.backStep(), 'lesson-back');
    back.disabled = !view.canGoBack;
    const next = this.button(view.next, () => session.nextStep(), 'lesson-next');
    next.disabled = !view.canGoOn;
    this.foot.replaceChildren(back, next, this.button(view.all, () => session.closeLesson(), 'lesson-all'));
  }

  // What the step on show points at glows, and comes first in the side column (style.css orders it
  // by data-look); nothing while the panel is hidden (`view` null).
  glow(view) {
    this.side.dataset.look = view ? view.lookTarget : '';
    let glowing = [];
    if (view) {
      const target = {
        cloth: () => element('canvas'),
        graph: () => element('energy'),
        plane: () => element(this.session.planesShown() ? 'planes' : 'stability'),
        stability: () => element('stability'),
        lab: () => document.querySelector(`#lab-rows .lab-row[data-parameter="${CSS.escape(view.lookParameter)}"]`),
      }[view.lookTarget];
      const found = target && target();
      if (found) glowing = [found];
    }
    for (const shown of this.glowing) {
      if (!glowing.includes(shown)) shown.classList.remove('lesson-glow');
    }
    for (const shown of glowing) shown.classList.add('lesson-glow');
    this.glowing = glowing;
  }
}
