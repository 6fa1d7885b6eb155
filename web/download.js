// Files the page hands to the browser's downloads.
import { element } from './dom.js';

export function download(name, text) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The recordings the key "k" saves into the session's folder: every file it wrote, once.
export class Recordings {
  constructor(module) {
    this.files = module.FS;
    this.folder = module.recordingsFolder();
    this.downloaded = new Set();
  }

  downloadNew() {
    for (const name of this.files.readdir(this.folder).sort()) {
      if (name.startsWith('.') || this.downloaded.has(name)) continue;
      this.downloaded.add(name);
      download(name, this.files.readFile(`${this.folder}/${name}`, { encoding: 'utf8' }));
    }
  }
}

// "Export the state": the cloth as clothsim --state writes it.
export function offerState(clothsim) {
  element('export').addEventListener('click', () => {
    download(`${clothsim.sceneOnShow().name}-state.csv`, clothsim.session.stateCsv());
  });
}
