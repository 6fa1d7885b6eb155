'use strict';
// What the page's tests and tools/web-screenshot share: the page served by python3's http.server on
// 127.0.0.1 at a port the system picks, and Debian's Chromium, headless, with a profile in a folder
// of the caller's.
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

const chromiumPath = '/usr/bin/chromium';
const chromiumFlags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // WebGL without a graphics card: SwiftShader, Chromium's software renderer.
  '--use-gl=swiftshader', '--enable-unsafe-swiftshader',
];

// Resolves to { server, base }: the child process to end, and the address it serves at.
function startServer(webDir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', webDir, '0'],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const port = /port (\d+)/.exec(said);
      if (port) resolve({ server, base: `http://127.0.0.1:${port[1]}` });
    });
    server.on('exit', (status) => reject(new Error(`http.server ended with status ${status}: ${said}`)));
  });
}

// Points the home folder, the temporary folder and the places programs keep settings and caches
// (Chromium's crash reports, dconf, Mesa's shader cache, Playwright's artifacts) into `folder`, for
// this process and what it starts.
function keepHomeIn(folder) {
  process.env.HOME = folder;
  process.env.TMPDIR = path.join(folder, 'tmp');
  fs.mkdirSync(process.env.TMPDIR, { recursive: true });
  process.env.XDG_CONFIG_HOME = path.join(folder, 'config');
  process.env.XDG_CACHE_HOME = path.join(folder, 'cache');
}

// A browser context with its profile in folder/profile.
function launchChromium(folder, playwright) {
  return playwright.chromium.launchPersistentContext(path.join(folder, 'profile'), {
    executablePath: chromiumPath, headless: true, args: chromiumFlags, acceptDownloads: true,
    downloadsPath: path.join(folder, 'downloads'),
  });
}

module.exports = { chromiumPath, keepHomeIn, startServer, launchChromium };
