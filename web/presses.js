// Scripts pressed into the session in slices between the page's frames, so that a long one never
// freezes the page: each frame gives the running script about sliceMilliseconds of presses through
// the session's Replay (which leaves the stability analysis to its end, or to Stop), the page draws
// what they did, and the progress bar shows the presses done of the whole. Stop leaves the presses
// so far. Scripts asked for while one runs wait their turn.
import { element } from './dom.js';

// Presses a frame may take: a display shows sixty frames a second, and the page needs a few
// milliseconds of each to draw.
export const sliceMilliseconds = 12;

class Run {
  constructor(script, source, settle) {
    Object.assign(this, { script, source, settle, replay: null });
  }
}

// The session's lesson replay, as a run's replay.
const lessonReplay = (session) => ({
  advance: (milliseconds) => session.advanceLesson(milliseconds),
  stop: () => session.stopLesson(),
  pressed: () => session.lessonPressed(),
  total: () => session.lessonTotal(),
  fault: () => '',
  delete: () => {},
});

export class Presses {
  // changed: called when presses changed the session.
  constructor(clothsim, changed) {
    Object.assign(this, { clothsim, changed });
    this.waiting = [];  // runs not started yet, in order
    this.current = null;
    this.holding = false;  // whether the controls are out of reach
    this.stopped = null;  // { pressed, total } of the script Stop ended last
    this.bar = element('replay');
    element('replay-stop').addEventListener('click', () => this.stop());
  }

  get running() {
    return this.current !== null || this.waiting.length > 0;
  }

  // Presses `script` once the scripts before it are done. Resolves to { pressed, total, stopped }
  // after its last press (or at Stop); rejects with the fault of a malformed script or a setting the
  // scene cannot take (nothing is pressed) or that the session refused on the way (the presses before
  // it stay).
  press(script, source = 'keys') {
    return new Promise((resolve, reject) => {
      this.waiting.push(new Run(String(script), source, { resolve, reject }));
      this.show();
    });
  }

  // The session's lesson replay that a learner's move started (bringing the cloth to a step, or
  // "Do it"), pressed as a script is, once the scripts before it are done. Resolves as press does;
  // a setting refused on the way is the lessons' panel's to say.
  lesson() {
    return new Promise((resolve, reject) => {
      this.waiting.push(new Run(null, 'lesson', { resolve, reject }));
      this.show();
    });
  }

  // The running script, then those waiting, end where they are: what was pressed stays.
  stop() {
    for (const run of [this.current, ...this.waiting.splice(0)]) {
      if (run) this.finish(run, true);
    }
    this.show();
  }

  // The work of a frame, until `deadline` (of performance.now()): presses of the running script, at
  // least one, then as many as the time left holds (the session looks at the clock after each).
  // Whether it pressed anything.
  work(deadline) {
    let pressed = false;
    while (this.running && !(pressed && performance.now() >= deadline)) {
      if (!this.current && !this.begin(this.waiting.shift())) continue;
      if (!this.current.replay.advance(deadline - performance.now())) this.finish(this.current, false);
      pressed = true;
    }
    if (pressed) this.changed();
    this.show();
    return pressed;
  }

  // The session's replay for a run; false (the run settled) when the script is refused whole.
  begin(run) {
    const replay = run.script === null ? lessonReplay(this.clothsim.session)
      : new this.clothsim.module.Replay(this.clothsim.session, run.script, run.source);
    run.replay = replay;
    this.current = run;
    this.stopped = null;
    if (replay.fault() === '') return true;
    this.finish(run, false);
    return false;
  }

  // The run ends: its replay stopped (which analyses the cloth once) and deleted, its promise settled.
  finish(run, stopped) {
    if (this.current === run) this.current = null;
    const replay = run.replay;
    if (!replay) {
      // A lesson's replay starts in the session with the learner's move; one stopped before its
      // turn ends there.
      if (run.script === null) this.clothsim.session.stopLesson();
      run.settle.resolve({ pressed: 0, total: 0, stopped });
      return;
    }
    replay.stop();
    const outcome = { pressed: replay.pressed(), total: replay.total(), stopped };
    if (stopped) this.stopped = outcome;
    const fault = replay.fault();
    replay.delete();
    this.changed();
    if (fault === '') {
      run.settle.resolve(outcome);
    } else {
      run.settle.reject(new Error(fault));
    }
  }

  // The progress bar: the presses done of the running script's, with Stop; after Stop, where the
  // script stopped, until the next one starts. While a script runs, the controls and the panels are
  // out of reach (the canvas lets its keys go), so that no hand presses between its presses.
  show() {
    if (this.holding !== this.running) {
      this.holding = this.running;
      for (const held of document.querySelectorAll('.held-while-pressing')) held.inert = this.running;
    }
    const replay = this.current && this.current.replay;
    const shown = replay ? { pressed: replay.pressed(), total: replay.total() } : this.stopped;
    this.bar.hidden = !shown;
    if (!shown) return;
    const { pressed, total } = shown;
    element('replay-progress').max = total;
    element('replay-progress').value = pressed;
    element('replay-count').textContent = replay ? `${pressed} of ${total} presses` : `stopped after ${pressed} of ${total} presses`;
    element('replay-stop').hidden = !replay;
  }
}
