// The studio's session (web/bindings.hpp), compiled with its embind bindings into app.js and
// app.wasm: the module's tables and texts, the session itself, and what the page asks of both in
// its own terms (a scene by name, a refusal as an exception).

class Clothsim {
  constructor(module) {
    this.module = module;
    this.session = new module.Session();
    this.scenes = module.scenes();
  }

  // The index of the scene of that name, -1 for none.
  sceneIndex(name) {
    return this.scenes.findIndex((scene) => scene.name === name);
  }

  sceneOnShow() {
    return this.scenes[this.session.sceneIndex()];
  }

  // A scene by its name or its index, fresh and paused; throws for a scene there is not.
  open(scene) {
    const index = typeof scene === 'number' ? scene : this.sceneIndex(scene);
    if (!(index >= 0 && index < this.scenes.length)) {
      throw new Error(`no scene ${scene}; the scenes are ${this.scenes.map((s) => s.name).join(' ')}`);
    }
    this.session.open(index);
  }

  // Every press and setting of a clothsim script, as keys of the canvas and changes in the lab,
  // all at once; throws with the reason when the script is malformed (nothing is pressed) or a
  // setting is refused (the script stops there).
  keys(script) {
    const replay = new this.module.Replay(this.session, String(script));
    try {
      replay.finish();
      if (replay.fault() !== '') throw new Error(replay.fault());
    } finally {
      replay.delete();
    }
  }

  // NAME=VALUE in the running scene, recorded as [NAME=VALUE]; throws with the reason when refused.
  set(name, value) {
    const fault = this.session.set(String(name), String(value));
    if (fault !== '') throw new Error(fault);
  }
}

export async function startSession() {
  // Imported here, so that a page without its module says so instead of showing nothing.
  const { default: createClothsimModule } = await import('./app.js');
  return new Clothsim(await createClothsimModule());
}
