// The studio's session (web/bindings.hpp), compiled with its embind bindings into app.js and
// app.wasm: the module's tables and texts, the session itself, and what the page asks of both in
// its own terms (a scene by name, a refusal as an exception). Scripts are pressed by presses.js.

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
    this.session.open(this.indexOf(scene));
  }

  // The index of a scene given by its name or its index; throws for a scene there is not, as
  // clothsim refuses it, naming the scenes there are.
  indexOf(scene) {
    if (typeof scene === 'number' && scene >= 0 && scene < this.scenes.length) return scene;
    const { index, fault } = this.module.sceneChoice(String(scene));
    if (fault !== '') throw new Error(fault);
    return index;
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
