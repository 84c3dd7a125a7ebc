// The page around the web build: loads the program and its packed assets with a progress bar,
// keeps the saved values in the browser's IndexedDB, and hears what the game tells it.
//
// The page address may pass a few of the game's options:
//   ?scenario=FILE  a scenario file on this server, run as --scenario (tests drive the game so)
//   ?seed=N  ?lang=ko  ?outside=NAME=VALUE (repeatable)  ?fps=1
//   ?clock=real     a scenario's frames last as long as the page's clock says (not 1/60 s each)
(function () {
  'use strict';
  const DATA = '/data';
  const params = new URLSearchParams(location.search);
  const loading = document.getElementById('loading');
  const fill = document.getElementById('fill');
  const status = document.getElementById('status');
  const update = document.getElementById('update');
  // This build's files (their names carry their content's hash), written in by tools/web_dist.py.
  const build = JSON.parse(document.getElementById('build').textContent);

  // What tests and the curious can read: times, frames, syncs, the exit status.
  const page = (window.spindrelPage = {
    firstFrameMs: null,
    canvasSize: null,  // the canvas's pixels at the first frame
    frames: 0,  // game frames run
    frameWorkMs: [],
    frameAt: [],
    audioStates: [],  // every state the game's audio context has been in, in order
    syncs: 0,
    syncErrors: 0,
    exitStatus: null,
    done: false,
    build: build.version,
    offlineReady: false,  // a service worker keeps this build's files
    updateReady: false,   // a newer build is kept and waits for the restart
    readFile(path) {
      const bytes = Module.FS.readFile(path);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    },
  });

  function fail(message) {
    loading.classList.remove('gone');
    loading.classList.add('failed');
    status.textContent = message;
  }

  const args = [];
  for (const [key, value] of params) {
    if (key === 'seed' || key === 'lang' || key === 'outside') args.push('--' + key, value);
    else if (key === 'fps' && value !== '0') args.push('--fps');
    else if (key === 'clock' && value === 'real') args.push('--real-clock');
  }
  // A scenario drives the game and writes saved values: only one from this page's own host.
  let scenario = params.get('scenario');
  if (scenario) {
    const url = new URL(scenario, location.href);
    if (url.origin !== location.origin) {
      console.log('scenario: ' + scenario + ' is not on this host; not run');
      scenario = null;
    } else {
      args.push('--scenario', '/tmp/scenario.scn');
    }
  }

  // Reads a response's body, reporting its bytes as they come.
  async function count(response, onBytes) {
    if (!response.body) {
      const whole = new Uint8Array(await response.arrayBuffer());
      onBytes(whole.length);
      return whole;
    }
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
      onBytes(size);
    }
    const whole = new Uint8Array(size);
    let at = 0;
    for (const p of parts) { whole.set(p, at); at += p.length; }
    return whole;
  }
  async function download(url, onBytes) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    return count(response, onBytes);
  }

  // --- Saved values: the data folder on IndexedDB ---
  // IDBFS writes every changed file of the folder in one IndexedDB transaction, so the browser
  // keeps either the old or the new set, never a mix. One sync at a time; a change made while
  // one runs is caught by the next frame's check.
  let syncing = false;
  let synced = '';
  function dataStamp() {
    const FS = Module.FS;
    let stamp = '';
    (function walk(dir) {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name;
        const st = FS.stat(path);
        if (FS.isDir(st.mode)) walk(path);
        else stamp += path + ':' + st.size + ':' + st.mtime.getTime() + ';';
      }
    })(DATA);
    return stamp;
  }
  function syncData(then) {
    if (syncing) return;
    const stamp = dataStamp();
    if (stamp === synced) {
      if (then) then();
      return;
    }
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) {
        page.syncErrors++;
        console.log('saved values: the browser storage refused a write', err);
      } else {
        synced = stamp;
        page.syncs++;
      }
      if (then) then();
    });
  }
  function mountData() {
    const FS = Module.FS;
    FS.mkdir(DATA);
    FS.mount(FS.filesystems.IDBFS, {}, DATA);
    Module.addRunDependency('saved-values');
    FS.syncfs(true, (err) => {
      if (err) console.log('saved values: the browser storage cannot be read', err);
      synced = dataStamp();
      Module.removeRunDependency('saved-values');
    });
  }

  function firstFrame() {
    page.firstFrameMs = performance.now();
    const canvas = document.getElementById('canvas');
    page.canvasSize = [canvas.width, canvas.height];
    loading.classList.add('gone');
    keepForOffline();  // once the game shows: its downloads come first
  }
  // The audio context's states as they come (suspended until the first touch, then running),
  // kept so that a reader sees a state the context has already left.
  let heardAudio = null;
  function hearAudio() {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx || ctx === heardAudio) return;
    heardAudio = ctx;
    page.audioStates.push(ctx.state);
    ctx.addEventListener('statechange', () => page.audioStates.push(ctx.state));
  }
  function frameDone(workMs) {
    hearAudio();
    page.frames++;
    if (page.frameWorkMs.length >= 600) { page.frameWorkMs.shift(); page.frameAt.shift(); }
    page.frameWorkMs.push(workMs);
    page.frameAt.push(performance.now());
    syncData(null);
  }
  function exited(code) {
    page.exitStatus = code;
    if (!scenario) {
      // The player quit (the menu's exit control): a page cannot close itself, so it offers
      // the game again.
      fail(code === 0 ? 'Tap to play again' : 'The game could not start. Reload the page to try again.');
      if (code === 0) loading.addEventListener('click', () => location.reload(), { once: true });
    }
    // Wait for a sync already running, then write what the last frames changed.
    const finish = () => {
      if (syncing) { setTimeout(finish, 10); return; }
      syncData(() => { page.done = true; });
    };
    finish();
  }
  // Browsers start a page's audio only inside a gesture, and count a touch as one when it ends:
  // the first tap, click or key resumes the game's audio context (SDL's own try at the touch's
  // start can come too early).
  function unlockAudio() {
    const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  for (const kind of ['touchend', 'pointerup', 'mousedown', 'keydown']) {
    document.addEventListener(kind, unlockAudio, { capture: true, passive: true });
  }

  // A hidden page gets no more frames: write what is there now.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && window.Module && Module.FS) syncData(null);
  });

  // The canvas at the page's size, in the pixels the game draws: the screen's own up to the
  // budget of a 720x1280 picture (a larger screen gets its picture scaled up by the browser, so
  // a frame costs the same on any phone, portrait or landscape).
  function canvasSize() {
    const w = Math.max(1, window.innerWidth), h = Math.max(1, window.innerHeight);
    const scale = Math.min(window.devicePixelRatio || 1, Math.sqrt((720 * 1280) / (w * h)));
    return [Math.max(90, Math.round(w * scale)), Math.max(160, Math.round(h * scale))];
  }

  // --- Offline play and updates: the service worker (sw.js) keeps this build's files ---
  let takingOver = false;
  function offerUpdate(worker) {
    page.updateReady = true;
    update.classList.add('shown');
    update.onclick = () => {
      update.textContent = 'Restarting';
      takingOver = true;
      // What the game saved goes to the browser's storage before the page goes.
      const go = () => worker.postMessage('take-over');
      if (window.Module && Module.FS) syncData(go); else go();
    };
  }
  function keepForOffline() {
    if (!('serviceWorker' in navigator)) return;  // an address a browser will not give one (plain http off this machine)
    const sw = navigator.serviceWorker;
    sw.addEventListener('controllerchange', () => {
      if (takingOver) location.reload();
    });
    sw.register('sw.js', { updateViaCache: 'none' }).then((reg) => {
      const waiting = () => { if (reg.waiting && sw.controller) offerUpdate(reg.waiting); };
      waiting();
      reg.addEventListener('updatefound', () => {
        const worker = reg.installing;
        if (worker) worker.addEventListener('statechange', () => { if (worker.state === 'installed') waiting(); });
      });
      // A phone keeps a page for days: look for a new build whenever it comes back.
      document.addEventListener('visibilitychange', () => { if (!document.hidden) reg.update().catch(() => {}); });
      return sw.ready;
    }).then(() => { page.offlineReady = true; }).catch((e) => console.log('offline play: no service worker:', e.message || e));
  }

  async function start() {
    const got = { wasm: 0, data: 0 };
    const total = build.sizes.wasm + build.sizes.data;
    const show = () => {
      const share = Math.min(1, (got.wasm + got.data) / total);
      fill.style.width = (100 * share).toFixed(1) + '%';
      status.textContent = 'Loading ' + Math.round(100 * share) + '%';
    };
    // The program compiles while it downloads (and the browser keeps the compiled code for the
    // next visit); the assets come beside it.
    const wasm = fetch(build.wasm).then((r) => {
      if (!r.ok) throw new Error(build.wasm + ': ' + r.status);
      const compiled = WebAssembly.compileStreaming(r.clone());
      return count(r, (n) => { got.wasm = n; show(); }).then(() => compiled);
    });
    let module, data, scenarioText = null;
    try {
      [module, data, scenarioText] = await Promise.all([
        wasm,
        download(build.data, (n) => { got.data = n; show(); }),
        scenario ? fetch(scenario).then((r) => { if (!r.ok) throw new Error(scenario + ': ' + r.status); return r.text(); }) : null,
      ]);
    } catch (e) {
      console.log(e);
      fail('Could not load the game. Check the connection and reload the page.');
      return;
    }
    status.textContent = 'Starting';
    const canvas = document.getElementById('canvas');
    if (scenario) {
      // A scenario's screenshot reads the picture a frame after it was shown: keep it (play does
      // not pay for the copy this costs).
      const getContext = canvas.getContext.bind(canvas);
      canvas.getContext = (type, attributes) => getContext(type, Object.assign({}, attributes, { preserveDrawingBuffer: true }));
    }
    const [width, height] = canvasSize();
    canvas.style.setProperty('--aspect', String(width / height));
    args.push('--screen', width + 'x' + height);
    window.Module = {
      canvas,
      arguments: args,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module),
          (e) => { console.log(e); fail('The game could not start. Reload the page to try again.'); });
        return {};
      },
      getPreloadedPackage: () => data.buffer,
      print: (text) => console.log(text),
      printErr: (text) => console.log(text),
      preRun: [
        mountData,
        () => { if (scenarioText !== null) Module.FS.writeFile('/tmp/scenario.scn', scenarioText); },
      ],
      onAbort: () => fail('The game stopped. Reload the page to play again.'),
      spindrel: { firstFrame, frameDone, exited },
    };
    const script = document.createElement('script');
    script.src = build.js;
    script.onerror = () => fail('Could not load the game. Check the connection and reload the page.');
    document.body.appendChild(script);
  }
  start();
})();
