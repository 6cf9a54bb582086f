#!/usr/bin/env node
// The browser test: serves the web build (build/web/site) with README's
// server (tools/web/serve.py, pre-compressed files) and drives Debian's
// chromium, headless, through the DevTools protocol, as a phone (touch):
//   1. the headless scenarios print in the page exactly what the desktop
//      program prints for them;
//   2. the title screen draws (its colours where they belong), and at
//      390 x 844 and 375 x 667, upright and turned, no page control lies
//      over a game button (each button's centre hit-tests to the canvas) on
//      the title, the level map and in play;
//   3. a touch on Play, then on level 1's map entry, starts the level;
//   4. the play-testing bot finishes level 1 with the CPU slowed 4 times;
//   5. hidden, the sound's context is suspended (and resumes when shown);
//      the page saves, is reloaded without a new history entry, and the
//      store still holds "ValueMaxLevel" 2;
//   6. the title's back leaves for the page before, or with none stays on
//      the title, never ending the game;
//   7. without IndexedDB the page shows its notice and the game plays;
//      its back button is the game's back key;
//   8. the statistics screen's Export CSV hands statistics.csv to the
//      player (a download of the bytes the game wrote);
//   9. serve.py --lan prints the machine's network address and serves the
//      same files with the same headers there, and the page plays from it.
// It measures the load to the first frame and the script time of the
// frames after it (p50, p95, p99, worst, and what the worst frame did) for
// loading, the menus and play, at 1x and 4x CPU slow-down, and keeps its
// screenshots in the folder given by --shots.
// Every wait gives up with what it saw last (the screen's buttons, the
// frame rate, the game's clock) and a screenshot; one that can see it will
// never end (the game over, the page's frames stopped) gives up at once.
//
//   node tools/web/browser-test.js --site build/web/site --desktop build/default/tapway [--shots DIR]
//
// Exit status 0 when every check passed, 1 otherwise. Needs Node.js's
// ws package (Debian's node-ws: tools/setup.sh --web installs it; NODE_PATH
// points at it, see tools/web/test.sh).
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const WebSocket = require('ws');

const repo = path.resolve(__dirname, '..', '..');
const opt = { site: 'build/web/site', desktop: 'build/default/tapway', shots: null, chromium: 'chromium' };
for (let i = 2; i < process.argv.length; i += 2) opt[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const site = path.resolve(repo, opt.site);
const shots = opt.shots ? path.resolve(opt.shots) : fs.mkdtempSync(path.join(os.tmpdir(), 'tapway-shots-'));
fs.mkdirSync(shots, { recursive: true });

const SCENARIOS = ['scenarios/demo.txt', 'scenarios/autoplay.txt'];
const WIDTH = 390;
const HEIGHT = 844;
const ENTRY1 = '/MapCanvas/MenuLevel/levelPanel/Content/Page0/Entries/Entry1/ButtonLevel';

let failures = 0;
let checks = 0;
function check(ok, what) {
  checks++;
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- README's server for the site, on a free port of this machine. ---
// `flags`: more of its command line (--lan); `printed()` is what it has
// printed so far.
async function serve(dir = site, flags = []) {
  const proc = spawn('python3', [path.join(__dirname, 'serve.py'), '--dir', dir, '--port', '0', ...flags],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  let text = '';
  proc.stdout.on('data', (d) => { text += d; });
  const base = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('tools/web/serve.py did not start: ' + text)), 30000);
    proc.stdout.on('data', () => {
      const m = /on http:\/\/[^:]+:(\d+)\//.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve(`http://127.0.0.1:${m[1]}`);
      }
    });
    proc.on('exit', (code) => reject(new Error(`tools/web/serve.py ended (${code}): ${text}`)));
  });
  const ended = new Promise((r) => proc.once('exit', r));
  return { base, printed: () => text, stop: () => { proc.kill('SIGTERM'); return ended; } };
}

// One answer as the server sent it: status, headers, the bytes undecoded.
function rawGet(url, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.get(url, { headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', reject);
    req.setTimeout(30000, () => req.destroy(new Error(`no answer from ${url} in 30 s`)));
  });
}

// --- Chromium and the DevTools protocol. ---
async function launchChromium(profile) {
  const flags = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--remote-debugging-port=0', `--user-data-dir=${profile}`, `--window-size=${WIDTH},${HEIGHT}`,
    '--autoplay-policy=document-user-activation-required', 'about:blank',
  ];
  if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');
  const proc = spawn(opt.chromium, flags, { stdio: ['ignore', 'ignore', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start:\n' + text)), 30000);
    proc.stderr.on('data', (d) => {
      text += d;
      const m = /DevTools listening on ws:\/\/[^:]+:(\d+)\//.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    proc.on('exit', () => reject(new Error('chromium ended:\n' + text)));
  });
  return { proc, port };
}

// Phone screens, upright and turned; a touch screen unless `mouse`.
const PORTRAIT = [{ width: 390, height: 844 }, { width: 375, height: 667 }];
const SIZES = [
  ...PORTRAIT,
  ...PORTRAIT.map((s) => ({ width: s.height, height: s.width })),
];

let shotCount = 0;
class Page {
  // The first tab, or a new one (its own history) with `url`.
  static async open(port, url) {
    let target;
    if (url) {
      target = await (await fetch(`http://127.0.0.1:${port}/json/new?${encodeURIComponent(url)}`, { method: 'PUT' })).json();
    } else {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      target = list.find((t) => t.type === 'page');
    }
    const page = new Page(new WebSocket(target.webSocketDebuggerUrl, { perMessageDeflate: false }), port, target.id);
    await new Promise((r, j) => { page.ws.once('open', r); page.ws.once('error', j); });
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Network.enable');
    await page.send('Performance.enable');
    await page.resize({ width: WIDTH, height: HEIGHT });
    return page;
  }
  constructor(ws, port, id) {
    this.ws = ws;
    this.port = port;
    this.targetId = id;
    this.id = 0;
    this.pending = new Map();
    this.loads = 0;
    this.bytes = 0;  // bytes received over the network since the last count
    ws.on('message', (data) => {
      const msg = JSON.parse(data);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(msg.error.message));
        else resolve(msg.result);
      } else if (msg.method === 'Page.loadEventFired') {
        this.loads++;
      } else if (msg.method === 'Network.loadingFinished') {
        this.bytes += msg.params.encodedDataLength;
      }
    });
  }
  async close() {
    this.ws.close();
    if (this.targetId) await fetch(`http://127.0.0.1:${this.port}/json/close/${this.targetId}`).catch(() => {});
  }
  // One DevTools call; one that has no answer in 120 s says which it was.
  send(method, params = {}) {
    const id = ++this.id;
    this.ws.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`chromium gave no answer to ${method} in 120 s`));
      }, 120000);
      this.pending.set(id, {
        resolve: (v) => { clearTimeout(timer); resolve(v); },
        reject: (e) => { clearTimeout(timer); reject(e); },
      });
    });
  }
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(expression + ': ' + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
    return r.result.value;
  }
  // A phone's screen of `size` (CSS px), touch unless `mouse`; turned when
  // wider than high.
  async resize({ width, height, mouse = false, scale = 1 }) {
    const landscape = width > height;
    await this.send('Emulation.setDeviceMetricsOverride', {
      width, height, deviceScaleFactor: scale, mobile: !mouse,
      screenOrientation: { type: landscape ? 'landscapePrimary' : 'portraitPrimary', angle: landscape ? 90 : 0 },
    });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: !mouse, maxTouchPoints: 1 });
    this.size = { width, height };
  }
  async slowDown(rate) {
    await this.send('Emulation.setCPUThrottlingRate', { rate });
  }
  // What the page shows now, for a wait that gives up: the game's frames,
  // its clock, the buttons on screen, the status line.
  async state() {
    return this.eval(`(() => {
      if (typeof Module !== 'object') return { loaded: false };
      const s = Module.calledRun && Module._tapway_frame_stats ? Module.ccall('tapway_frame_stats', 'string', [], []).split(' ').map(Number) : [];
      const buttons = Module.calledRun && Module._tapway_buttons ? JSON.parse(Module.ccall('tapway_buttons', 'string', [], [])) : [];
      return { loaded: true, frames: s[0] || 0, game: s[6] || 0, buttons: buttons.map((b) => b.path),
               status: document.getElementById('status').textContent, errors: Module.tapwayErrors.slice(-5),
               at: performance.now() };
    })()`).catch((e) => ({ loaded: false, error: e.message }));
  }
  describe(st, fps) {
    if (!st.loaded) return 'the page is not loaded' + (st.error ? ` (${st.error})` : '');
    const screen = st.buttons.length ? st.buttons.map((b) => b.replace(/^.*\//, '')).join(', ') : 'none';
    return `${st.frames} frames${fps !== undefined ? `, ${fps.toFixed(1)} frames/s lately` : ''}, ` +
      `game clock ${st.game.toFixed(1)} s, buttons on screen: ${screen}` +
      (st.status ? `, status "${st.status}"` : '') + (st.errors.length ? `\npage errors:\n${st.errors.join('\n')}` : '');
  }
  // Waits until `expression` is true in the page. Gives up after `seconds`
  // (of the test's clock) and at once when `stop(state)` names a reason
  // (the game over, the frames stopped), saying what it saw last.
  async waitFor(expression, seconds, what, stop) {
    const end = Date.now() + seconds * 1000;
    const seen = this.seen = (this.seen || []);  // the last states, for the frame rate (kept across waits)
    for (let polls = 0; ; polls++) {
      const v = await this.eval(expression).catch(() => undefined);
      if (v) return v;
      const tooLong = Date.now() > end;
      if (stop || tooLong || polls % 10 === 0) {
        const st = await this.state();
        if (st.loaded) seen.push(st);
        // A new page's clock starts again from 0.
        while (seen.length > 1 && (seen.length > 30 || seen[0].at > st.at || st.at - seen[1].at > 3000)) seen.shift();
        const old = seen[0];
        const fps = old && st.loaded && st.at > old.at + 500 ? (st.frames - old.frames) * 1000 / (st.at - old.at) : undefined;
        const reason = tooLong ? `timed out after ${seconds} s` : stop ? stop(st, fps) : null;
        if (reason) {
          const shot = `gave-up-${++shotCount}.png`;
          await this.screenshot(shot).catch(() => {});
          throw new Error(`${reason} waiting for ${what}: ${this.describe(st, fps)} (screen in ${shot})`);
        }
      }
      await sleep(100);
    }
  }
  async go(url) {
    await this.send('Page.navigate', { url });
  }
  async screenshot(name) {
    const r = await this.send('Page.captureScreenshot', { format: 'png' });
    const bytes = Buffer.from(r.data, 'base64');
    fs.writeFileSync(path.join(shots, name), bytes);
    return decodePng(bytes);
  }
  async touch(x, y) {
    const point = [{ x, y, radiusX: 4, radiusY: 4, force: 1, id: 1 }];
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
    await sleep(80);
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
  touchPoint(objectPath) {
    return this.eval(`Module.ccall('tapway_touch_point', 'string', ['string'], [${JSON.stringify(objectPath)}])`);
  }
  async touchObject(objectPath) {
    const at = await this.waitFor(`Module.ccall('tapway_touch_point', 'string', ['string'], [${JSON.stringify(objectPath)}])`, 60,
      objectPath + ' on screen', stalled());
    const [x, y] = at.split(' ').map(Number);
    await this.touch(x, y);
  }
  storeText(key) {
    return this.eval(`Module.ccall('tapway_store_text', 'string', ['string'], [${JSON.stringify(key)}])`);
  }
  // Frame times since the last span began: { p50, p95, p99, worst, frames } (ms).
  // `what`: what the worst frame did (the scene, the game frames it ran,
  // saves, a finish, a line the game logged).
  async span(begin) {
    const s = (await this.eval(`Module.ccall('tapway_frame_stats', 'string', [], [])`)).split(' ').map(Number);
    const what = await this.eval(`Module.ccall('tapway_worst_frame', 'string', [], [])`);
    if (begin) await this.eval(`Module.ccall('tapway_frame_span', null, [], [])`);
    return { frames: s[0], p50: s[2], p95: s[3], p99: s[4], worst: s[5], game: s[6], what };
  }
  // Waits for `n` more frames of the game.
  async frames(n, what) {
    const at = (await this.span(false)).frames;
    await this.waitFor(`Number(Module.ccall('tapway_frame_stats', 'string', [], []).split(' ')[0]) >= ${at + n}`, 60,
      `${n} frames (${what})`, stalled());
  }
  // The loading span: from the first frame until nothing is read or
  // readied behind the title any more (the game scene built, its sounds
  // decoded, the level map's first frame made ahead), and 30 frames on;
  // at least 60 frames.
  async titleSettled(how) {
    await this.frames(60, `the title settling${how}`);
    await this.waitFor(`Module.ccall('tapway_building', 'string', [], []) === ''`, 120,
      `the game scene built behind the title${how}`, stalled());
    await this.frames(30, `the title settled${how}`);
  }
  // Scripts' CPU time in the page so far (seconds).
  async scriptSeconds() {
    const { metrics } = await this.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'ScriptDuration').value;
  }
}

// Reasons to give up a wait at once.
function stalled(seconds = 20) {
  let since = null, frames = -1;
  return (st) => {
    if (!st.loaded) return null;
    if (st.status && /stopped|ended/.test(st.status)) return `the game ended ("${st.status}")`;
    if (st.frames !== frames) {
      frames = st.frames;
      since = Date.now();
    } else if (Date.now() - since > seconds * 1000) {
      return `no frame for ${seconds} s`;
    }
    return null;
  };
}
function gameOver() {
  const s = stalled();
  return (st) => s(st) || (st.loaded && st.buttons.some((b) => b.startsWith('/GameOverCanvas/GameOverPanel')) ? 'game over seen' : null);
}
function fmt(span) {
  return `p50 ${span.p50.toFixed(1)} ms, p95 ${span.p95.toFixed(1)} ms, p99 ${span.p99.toFixed(1)} ms, worst ${span.worst.toFixed(1)} ms` +
    (span.what ? ` (${span.what})` : '');
}

// --- PNG decoding (8-bit RGB or RGBA, not interlaced: what chromium writes). ---
function decodePng(buf) {
  let pos = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('unexpected PNG form');
      channels = { 2: 3, 6: 4 }[data[9]];
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) out[(y * width + x) * 4 + k] = line[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev = line;
  }
  return {
    width, height,
    at(x, y) {
      const i = (Math.round(y) * width + Math.round(x)) * 4;
      return [out[i], out[i + 1], out[i + 2]];
    },
    // How many of the pixels of a box are close to `rgb` (each channel
    // within `tol`), as a fraction.
    share(x0, y0, x1, y1, rgb, tol = 24) {
      let n = 0, hit = 0;
      for (let y = Math.round(y0); y < Math.round(y1); y++)
        for (let x = Math.round(x0); x < Math.round(x1); x++) {
          const p = this.at(x, y);
          n++;
          if (Math.abs(p[0] - rgb[0]) <= tol && Math.abs(p[1] - rgb[1]) <= tol && Math.abs(p[2] - rgb[2]) <= tol) hit++;
        }
      return n ? hit / n : 0;
    },
    differs(other) {
      let d = 0;
      for (let i = 0; i < out.length; i += 4 * 7) if (Math.abs(out[i] - other.raw[i]) > 16) d++;
      return d / (out.length / 28);
    },
    raw: out,
  };
}

// --- The checks. ---
// --- The checks. ---
async function scenarios(page, base) {
  for (const script of SCENARIOS) {
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tapway-desktop-'));
    // The desktop's run, whatever its status: the page must give the same.
    const run = spawnSync(path.resolve(repo, opt.desktop), ['--headless', '--data-dir', tmp, '--script', script],
      { cwd: repo, encoding: 'utf8', maxBuffer: 64 << 20 });
    fs.rmSync(tmp, { recursive: true, force: true });
    if (run.error) throw run.error;
    const desktop = run.stdout;
    const args = `--headless --data-dir /tmp/run --script /${script}`;
    await page.go(`${base}/?args=${encodeURIComponent(args)}`);
    await page.waitFor('typeof Module === "object" && Module.tapwayExit !== null', 300, `${script} in the page`);
    const status = await page.eval('Module.tapwayExit');
    const browser = (await page.eval('Module.tapwayOutput.join("\\n")')) + '\n';
    check(status === run.status, `${script}: the page's run ends with the desktop's status ${run.status} (got ${status})`);
    const a = desktop.trimEnd().split('\n'), b = browser.trimEnd().split('\n').map((l) => l.replace(`/${script}`, script));
    const first = a.findIndex((line, i) => line !== b[i]);
    check(first < 0 && a.length === b.length,
      `${script}: the page prints the desktop's ${a.length} lines` +
      (first >= 0 || a.length !== b.length ? ` (line ${first + 1}: desktop "${a[first]}", page "${b[first]}")` : ''));
    const storeLines = a.filter((l) => /^(store|expect|ValueMaxLevel|ValuePlayLevel)/.test(l)).length;
    if (script.includes('autoplay')) check(storeLines > 0 || a.some((l) => l.includes('ValueMaxLevel')), `${script}: the output holds store values`);
  }
}

const onScreen = (objectPath) => `Module.ccall('tapway_touch_point', 'string', ['string'], [${JSON.stringify(objectPath)}]) !== ''`;
const audioState = `(Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none')`;

// At every phone size upright, and in a desktop-shaped window: the page's
// controls lie over no game button (each button's centre hit-tests to the
// canvas); a phone turned sideways shows the card asking to turn it back,
// and the game waits under it (play pauses: Resume is touched after). A
// screenshot of each; `where` names the screen for the shots.
const DESKTOP = { width: 1280, height: 720, mouse: true };
async function controlsClear(page, where) {
  for (const size of [...PORTRAIT, DESKTOP, ...SIZES.filter((s) => s.width > s.height)]) {
    await page.resize(size);
    const sideways = size.width > size.height && !size.mouse;
    const name = `${where}-${size.width}x${size.height}.png`;
    if (sideways) {
      await page.waitFor(`getComputedStyle(document.getElementById('turn')).display !== 'none'`, 30,
        `the card to turn the phone upright at ${size.width} x ${size.height}`);
      const frames = (await page.span(false)).frames;
      await sleep(500);
      const still = (await page.span(false)).frames === frames;
      await page.screenshot(name);
      check(still, `${where} at ${size.width} x ${size.height}: a phone held sideways shows the card to turn it upright, ` +
        `the game waiting under it (${name})`);
      continue;
    }
    await page.frames(3, `the game drawn at ${size.width} x ${size.height}`);
    await page.screenshot(name);
    const result = await page.eval(`(() => {
      const buttons = JSON.parse(Module.ccall('tapway_buttons', 'string', [], []));
      const covered = buttons.filter((b) => document.elementFromPoint(b.x, b.y) !== Module.canvas)
        .map((b) => b.path.replace(/^.*\\//, '') + ' under ' + (document.elementFromPoint(b.x, b.y) || { id: 'nothing' }).id);
      return { n: buttons.length, covered, ratio: Module.canvas.width / Module.canvas.getBoundingClientRect().width };
    })()`);
    check(result.n > 0 && result.covered.length === 0,
      `${where} at ${size.width} x ${size.height}: no page control over the game's ${result.n} buttons` +
      (result.covered.length ? ` (covered: ${result.covered.join(', ')})` : '') + ` (${name})`);
  }
  await page.resize({ width: WIDTH, height: HEIGHT });
  await page.frames(3, 'the game drawn at the phone size again');
  const resume = '/PauseCanvas/PausePanel/Card/Resume';
  if (await page.eval(onScreen(resume))) {
    await page.touchObject(resume);
    await page.waitFor(`!(${onScreen(resume)}) && !(${onScreen('/PauseCanvas/Countdown/Count')})`, 60, 'play to resume', stalled());
  }
}

// At a device pixel ratio of 3 the game draws at the device's pixels: the
// canvas holds 3 pixels to a page pixel.
async function sharp(page) {
  await page.resize({ width: WIDTH, height: HEIGHT, scale: 3 });
  await page.frames(3, 'the game drawn at a pixel ratio of 3');
  const r = await page.eval(`[Module.canvas.width, Module.canvas.height, Module.canvas.getBoundingClientRect().width]`);
  await page.screenshot('title-ratio-3.png');
  check(Math.abs(r[0] / r[2] - 3) < 0.01, `at a pixel ratio of 3 the canvas is ${r[0]} x ${r[1]} for ${r[2]} page pixels (title-ratio-3.png)`);
  await page.resize({ width: WIDTH, height: HEIGHT });
  await page.frames(3, 'the game drawn at a pixel ratio of 1');
}

// A phone with a notch and a home bar (the safe-area insets the browser
// reports, viewport-fit=cover): the game's screen, each of its buttons and
// the page's back button lie inside the safe area.
const NOTCHED = [
  { width: 390, height: 844, insets: { top: 47, bottom: 34, left: 0, right: 0 } },
  { width: 375, height: 667, insets: { top: 20, bottom: 20, left: 0, right: 0 } },
];
async function safeAreas(page, where) {
  try {
    for (const { width, height, insets } of NOTCHED) {
      await page.resize({ width, height });
      await page.send('Emulation.setSafeAreaInsetsOverride', { insets });
      await page.frames(3, `the game drawn at ${width} x ${height} with a notch`);
      const name = `${where}-notch-${width}x${height}.png`;
      await page.screenshot(name);
      const r = await page.eval(`(() => {
        const box = (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
        return { canvas: box(Module.canvas), back: box(document.getElementById('back')),
                 buttons: JSON.parse(Module.ccall('tapway_buttons', 'string', [], [])) };
      })()`);
      const safe = [insets.left, insets.top, width - insets.right, height - insets.bottom];
      const inside = ([l, t, rt, b]) => l >= safe[0] - 0.5 && t >= safe[1] - 0.5 && rt <= safe[2] + 0.5 && b <= safe[3] + 0.5;
      const out = r.buttons.filter((b) => !inside([b.x, b.y, b.x, b.y])).map((b) => `${b.path.replace(/^.*\//, '')} at ${b.x.toFixed(0)},${b.y.toFixed(0)}`);
      if (!inside(r.canvas)) out.push(`the game's screen ${r.canvas.map((v) => v.toFixed(0)).join(',')}`);
      if (!inside(r.back)) out.push(`the back button ${r.back.map((v) => v.toFixed(0)).join(',')}`);
      check(r.buttons.length > 0 && out.length === 0, `${where} at ${width} x ${height} with insets ${insets.top} above and ${insets.bottom} ` +
        `below: the game, its ${r.buttons.length} buttons and the back button lie inside the safe area` +
        (out.length ? ` (outside: ${out.join('; ')})` : '') + ` (${name})`);
    }
  } finally {
    await page.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 0, bottom: 0, left: 0, right: 0 } });
    await page.resize({ width: WIDTH, height: HEIGHT });
    await page.frames(3, 'the game drawn without a notch again');
  }
}

// The browser's own gestures stay out of the game: a pull down from the
// top of the game does not reload the page, and neither a double tap nor a
// pinch zooms it (visualViewport.scale stays 1). Headless chromium has no
// pull-to-refresh and does not zoom on a double tap, so what stops them on
// a phone is read from the page (overscroll-behavior, touch-action); a
// pinch it does zoom with, which a page without the game's settings shows.
async function gestures(page, port) {
  const scale = 'visualViewport.scale';
  // A point of the game's screen away from its buttons (a tap there does nothing).
  const spot = await page.eval(`(() => {
    const r = Module.canvas.getBoundingClientRect();
    const buttons = JSON.parse(Module.ccall('tapway_buttons', 'string', [], []));
    for (let f = 0.15; f < 0.9; f += 0.05) {
      const p = { x: r.left + r.width / 2, y: r.top + r.height * f };
      if (buttons.every((b) => Math.hypot(b.x - p.x, b.y - p.y) > 90)) return p;
    }
    return null;
  })()`);
  if (!check(spot !== null, 'gestures: the title has a spot away from its buttons')) return;
  const top = await page.eval(`(() => { const r = Module.canvas.getBoundingClientRect(); return r.top + r.height * 0.06; })()`);
  await page.eval('window.tapwayStill = true; true');
  const loads = page.loads;
  await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: spot.x, y: top, id: 1 }] });
  for (let i = 1; i <= 12; i++) {
    await page.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: spot.x, y: top + i * 30, id: 1 }] });
    await sleep(16);
  }
  await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.frames(10, 'the pull down handled');
  const pulled = await page.eval(`[window.tapwayStill === true, scrollY, getComputedStyle(document.documentElement).overscrollBehaviorY,
    getComputedStyle(document.body).overscrollBehaviorY, getComputedStyle(document.body).touchAction]`);
  check(pulled[0] && page.loads === loads && pulled[1] === 0 && pulled[2] === 'none' && pulled[3] === 'none' && pulled[4] === 'none',
    `a pull down from the top of the game leaves the page as it was (not reloaded: ${pulled[0] && page.loads === loads}, ` +
    `scrolled ${pulled[1]} px; overscroll-behavior ${pulled[2]}/${pulled[3]}, touch-action ${pulled[4]})`);
  for (let i = 0; i < 2; i++) await page.touch(spot.x, spot.y);
  await page.send('Input.synthesizeTapGesture', { x: spot.x, y: spot.y, tapCount: 2, gestureSourceType: 'touch' });
  const tapped = await page.eval(scale);
  await page.send('Input.synthesizePinchGesture', { x: spot.x, y: spot.y, scaleFactor: 2, gestureSourceType: 'mouse' });
  await sleep(300);
  const pinched = await page.eval(scale);
  await page.frames(10, 'the taps handled');
  const bare = await Page.open(port, 'data:text/html,' + encodeURIComponent(
    '<!doctype html><meta name="viewport" content="width=device-width, initial-scale=1"><p>A page that zooms.</p>'));
  let zoomed;
  try {
    await sleep(300);
    await bare.send('Input.synthesizePinchGesture', { x: 100, y: 100, scaleFactor: 2, gestureSourceType: 'mouse' });
    await sleep(300);
    zoomed = await bare.eval(scale);
  } finally {
    await bare.close();
  }
  check(tapped === 1 && pinched === 1 && zoomed > 1.5, `neither a double tap nor a pinch zooms the game (scale ${tapped} after ` +
    `the double tap, ${pinched} after the pinch; the same pinch zooms a page without the game's settings to ${zoomed.toFixed(2)})`);
}

// From the level map through the main menu to one of its screens: the
// main menu's `button`, then `shown` on the screen, each settled.
async function mainMenuScreen(page, button, shown, what) {
  await page.touchObject('/MapCanvas/MenuLevel/MenuButton');
  await page.waitFor(onScreen(`/MapCanvas/MenuMain/${button}`), 60, 'the main menu', stalled());
  await page.frames(30, 'the main menu settling');
  await page.touchObject(`/MapCanvas/MenuMain/${button}`);
  await page.waitFor(onScreen(shown), 60, what, stalled());
  await page.frames(30, `${what} settling`);
}

// From the level map to the options screen and back: a browser that can buzz
// shows the Vibration switch, which turns the buzz off and on again
// ("OptVibration"; play later counts the buzzes it gives).
async function options(page) {
  const OPTIONS = '/MapCanvas/OpitionsMenu';
  const vibration = (value) => `Module.ccall('tapway_store_text', 'string', ['string'], ['OptVibration']) === '${value}'`;
  await mainMenuScreen(page, 'OptionsButton', `${OPTIONS}/BackButton`, 'the options screen');
  await page.screenshot('options.png');
  check(await page.eval(onScreen(`${OPTIONS}/Vibration`)), 'options: a browser that can buzz shows the Vibration switch (options.png)');
  await page.touchObject(`${OPTIONS}/Vibration`);
  await page.waitFor(vibration(0), 30, 'the Vibration switch to turn the buzz off ("OptVibration" 0)', stalled());
  await page.frames(3, 'the switch drawn');
  await page.screenshot('options-vibration-off.png');
  await page.touchObject(`${OPTIONS}/Vibration`);
  await page.waitFor(vibration(1), 30, 'the Vibration switch to turn the buzz on ("OptVibration" 1)', stalled());
  check(true, 'options: the Vibration switch turns the buzz off and on ("OptVibration" 0, then 1)');
  await page.touchObject(`${OPTIONS}/BackButton`);
  await page.waitFor(onScreen('/MapCanvas/MenuMain/LevelsButton'), 60, 'the main menu again', stalled());
  await page.frames(30, 'the main menu settling');
  await page.touchObject('/MapCanvas/MenuMain/LevelsButton');
  await page.waitFor(onScreen(ENTRY1), 60, 'the level map again', stalled());
  await page.frames(30, 'the level map settling');
}

// The statistics screen's Export CSV in a phone's browser, whose data
// folder is the page's storage: the file the game writes there is handed
// to the player as well, here a download of statistics.csv (headless
// chromium has no share sheet) with the same bytes, one line per level
// played. From the title; the screen shot at both phone sizes.
async function statisticsExport(page) {
  const SCREEN = '/MapCanvas/StatisticsMenu';
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tapway-downloads-'));
  const began = [];
  const seen = (data) => {
    const msg = JSON.parse(data);
    if (msg.method === 'Page.downloadWillBegin') began.push(msg.params.suggestedFilename);
  };
  page.ws.on('message', seen);
  try {
    await page.send('Page.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    await page.touchObject('/Canvas/PlayButton');
    await page.waitFor(onScreen(ENTRY1), 60, 'the level map', stalled());
    await page.frames(30, 'the level map settling');
    await mainMenuScreen(page, 'StatisticsButton', `${SCREEN}/ExportButton`, 'the statistics screen');
    await page.touchObject(`${SCREEN}/ExportButton`);
    const handed = await page.waitFor(`Module.tapwayHandedOver.length > 0 && Module.tapwayHandedOver`, 30,
      'the statistics file to be handed over', stalled());
    const file = path.join(folder, 'statistics.csv');
    const until = Date.now() + 30000;
    while (!fs.existsSync(file) && Date.now() < until) await sleep(100);
    const got = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
    const written = await page.eval(`FS.readFile(Module.tapwayStoreDir + '/statistics.csv', { encoding: 'utf8' })`);
    const said = await page.eval(`Module.ccall('tapway_touch_point', 'string', ['string'], ['${SCREEN}/ExportStatus']) !== ''`);
    const shots = [];
    for (const size of PORTRAIT) {
      await page.resize(size);
      await page.frames(3, `the statistics screen at ${size.width} x ${size.height}`);
      shots.push(`statistics-export-${size.width}x${size.height}.png`);
      await page.screenshot(shots[shots.length - 1]);
    }
    await page.resize({ width: WIDTH, height: HEIGHT });
    const lines = got ? got.trimEnd().split('\n') : [];
    check(handed[0].how === 'download' && began.includes('statistics.csv') && got === written &&
      lines[0] === 'level,attempts,deaths,finishes,best_diamonds,best_time_s,time_played_s' && /^1,\d+,\d+,1,/.test(lines[1] || '') && said,
      `Export CSV hands statistics.csv to the player: ${handed.map((h) => `${h.how} of ${h.name}, ${h.size} bytes`).join('; ')}; ` +
      `the browser saved ${began.join(', ') || 'nothing'}` + (got === null ? '' : `, ${got === written ? 'the' : 'NOT the'} bytes ` +
      `the game wrote (${lines.length - 1} level(s): "${lines[1] || ''}")`) + ` (${shots.join(', ')})`);
  } finally {
    page.ws.off('message', seen);
    await page.send('Page.setDownloadBehavior', { behavior: 'deny' }).catch(() => {});
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

async function game(page, base) {
  const t0 = Date.now();
  await page.go(`${base}/`);
  await page.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame', stalled(60));
  const firstFrame = await page.eval('Module.tapwayFirstFrame');
  console.log(`measure load to first frame: ${firstFrame.toFixed(0)} ms (page clock; ${Date.now() - t0} ms by the test's clock)`);
  check(await page.eval('Module.tapwayStore') === 'ready', 'the browser storage is mounted');
  await page.titleSettled('');
  console.log(`measure loading, the first frame until the title has settled at 1x: ${fmt(await page.span(true))}`);

  // The title: 720 x 1280 logical pixels in a 390 x 844 page: 390 x 693
  // with bars of 75 px above and below.
  const title = await page.screenshot('start-screen.png');
  const barH = Math.floor((HEIGHT - Math.floor(1280 * (WIDTH / 720))) / 2);
  // (The page's back button sits in the top bar's left corner.)
  check(title.share(64, 0, WIDTH, barH - 2, [0, 0, 0], 8) > 0.95 && title.share(0, HEIGHT - barH + 2, WIDTH, HEIGHT, [0, 0, 0], 8) > 0.95,
    'title: black bars above and below the 9:16 screen');
  const play = await page.touchPoint('/Canvas/PlayButton');
  check(play !== '', `title: the Play button is on screen (${play})`);
  const background = title.at(WIDTH / 2, barH + 12);
  const nonBlack = 1 - title.share(0, barH, WIDTH, HEIGHT - barH, [0, 0, 0], 8);
  check(nonBlack > 0.5, `title: the game's screen is drawn between the bars (${(nonBlack * 100).toFixed(0)}% not black, top ${background})`);
  const [px, py] = play.split(' ').map(Number);
  const around = title.share(px - 40, py - 15, px + 40, py + 15, background, 20);
  check(around < 0.9, `title: the Play button stands out from the background (${(around * 100).toFixed(0)}% background at it)`);
  await controlsClear(page, 'title');
  await safeAreas(page, 'title');
  await sharp(page);

  // A touch on Play opens the level map (and lets the sound start: the
  // browser holds it back until the page is touched); one on level 1's
  // entry starts it. The menus' frames are measured from the touch on.
  const audioBefore = await page.eval(audioState);
  await page.span(true);
  await page.touchObject('/Canvas/PlayButton');
  await page.waitFor(onScreen(ENTRY1), 60, 'the level map', stalled());
  const audioAfter = await page.waitFor(`${audioState} === 'running' && ${audioState}`, 10, 'the sound to start', stalled());
  check(audioAfter === 'running', `the sound starts with the first touch (${audioBefore} before it, ${audioAfter} after)`);
  await page.frames(30, 'the level map settling');
  console.log(`measure menus, title to level map at 1x: ${fmt(await page.span(true))}`);
  const map = await page.screenshot('level-map.png');
  await controlsClear(page, 'level-map');
  check(await page.eval('Module.tapwayAwake') === false, 'the screen may sleep on the level map');
  await options(page);
  await page.touchObject(ENTRY1);
  await page.waitFor(`!(${onScreen(ENTRY1)})`, 60, 'the level to start (the map to close)', stalled());
  await page.frames(60, 'level 1 drawn');
  const level = await page.screenshot('level-1.png');
  check(level.differs(map) > 0.2, 'a touch on the map entry starts level 1 (the screen changed)');
  check(await page.storeText('ValuePlayLevel') === '0', 'the level played is level 1 ("ValuePlayLevel" 0)');
  // A first level opens with the help panel: a player taps it away.
  const gotIt = '/HelpCanvas/HelpPanel/Card/GotIt';
  check(await page.eval(onScreen(gotIt)), 'the help panel is shown');
  await page.touchObject(gotIt);
  await page.waitFor(`Module.ccall('tapway_store_text', 'string', ['string'], ['HelpPanel']) === '1'`, 60,
    'the help panel to be dismissed ("HelpPanel" 1)', stalled());

  // The bot plays; level 1 is done when the next is reached. Its first
  // seconds are measured at full speed (the page's controls checked on the
  // way), the rest with the CPU slowed 4 times.
  // A buzz on each tap that turns or jumps: counted in place of the phone's.
  await page.eval(`window.tapwayBuzzes = 0; navigator.vibrate = () => { window.tapwayBuzzes++; return true; }; true`);
  await page.eval(`Module.ccall('tapway_autoplay', null, ['number'], [1])`);
  await page.span(true);
  await controlsClear(page, 'play');
  await safeAreas(page, 'play');
  await page.frames(120, 'level 1 playing');
  console.log(`measure play, level 1 at 1x: ${fmt(await page.span(true))}`);
  const playing = await page.screenshot('level-1-playing.png');
  check(playing.differs(level) > 0.05, 'level 1 plays on (the screen moves)');
  await page.slowDown(4);
  const startClock = (await page.span(true)).game;
  const playStart = Date.now();
  // Level 1 takes about 45 s of game time: 120 s of it without the finish
  // is a bot that lost its way.
  await page.waitFor(`Module.ccall('tapway_store_text', 'string', ['string'], ['ValueMaxLevel']) === '2'`, 900,
    'level 1 to be finished by the bot at 4x slow-down', (st) => gameOver()(st) ||
      (st.loaded && st.game - startClock > 120 ? `${(st.game - startClock).toFixed(0)} s of game time passed` : null));
  const played = await page.span(true);
  await page.slowDown(1);
  const wall = (Date.now() - playStart) / 1000;
  console.log(`measure play, level 1 by the bot at 4x: ${fmt(played)}; ${(played.game - startClock).toFixed(1)} s of game ` +
    `time in ${wall.toFixed(1)} s`);
  check(true, 'the bot finishes level 1 at 4x slow-down ("ValueMaxLevel" 2)');
  const buzzes = await page.eval('window.tapwayBuzzes');
  const awake = await page.eval('Module.tapwayAwake');
  check(buzzes > 3, `the phone buzzes on the taps that turn or jump (${buzzes} buzzes in level 1)`);
  check(awake === true, `the screen is kept awake while a level is played (${awake})`);

  // Hidden: the sound's context is suspended, and the page's scripts all
  // but stop; shown again, it runs on.
  const hide = (hidden) => page.eval(`Object.defineProperty(document, 'visibilityState', { value: '${hidden ? 'hidden' : 'visible'}', configurable: true });
                   document.dispatchEvent(new Event('visibilitychange')); true`);
  await hide(true);
  const suspended = await page.waitFor(`${audioState} === 'suspended' && ${audioState}`, 10, 'the sound to be suspended while hidden', stalled());
  const script0 = await page.scriptSeconds();
  await sleep(2000);
  const scriptHidden = (await page.scriptSeconds() - script0) / 2 * 1000;
  check(suspended === 'suspended', `hidden, the sound's context is suspended (${suspended})`);
  console.log(`measure script time while hidden: ${scriptHidden.toFixed(1)} ms a second`);
  await hide(false);
  const resumed = await page.waitFor(`${audioState} === 'running' && ${audioState}`, 10, 'the sound to resume when shown', stalled());
  check(resumed === 'running', `shown again, the sound runs on (${resumed})`);

  // Hidden again: the game saves and copies its progress into the
  // browser's storage. Then a reload must find it there, and add no
  // history entry.
  const syncs = await page.eval('Module.tapwaySyncs');
  await hide(true);
  await page.waitFor(`Module.tapwaySyncs > ${syncs} && !Module.tapwaySyncing`, 30, 'the progress to be written to the browser storage');
  const entries = await page.eval('history.length');
  await page.send('Page.reload', { ignoreCache: true });
  await sleep(300);
  await page.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame after the reload', stalled(60));
  check(await page.storeText('ValueMaxLevel') === '2', 'after a reload the store still holds "ValueMaxLevel" 2');
  check(await page.storeText('ItemsLevel1') !== '-', `after a reload the store still holds "ItemsLevel1" (${await page.storeText('ItemsLevel1')})`);
  await page.send('Page.reload', { ignoreCache: true });
  await sleep(300);
  await page.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame after a second reload', stalled(60));
  const after = await page.eval('history.length');
  check(after === entries, `two reloads add no history entry (${entries} before, ${after} after)`);

  await page.waitFor(onScreen('/Canvas/PlayButton'), 60, 'the title after the reload', stalled());
  await page.frames(30, 'the title settling');
  await gestures(page, page.port);
  await statisticsExport(page);

  // Loading and the menus again with the CPU slowed 4 times.
  await page.slowDown(4);
  await page.send('Page.reload', { ignoreCache: true });
  await sleep(300);
  await page.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame at 4x slow-down', stalled(60));
  await page.titleSettled(' at 4x slow-down');
  console.log(`measure loading, the first frame until the title has settled at 4x: ${fmt(await page.span(true))}`);
  await page.span(true);
  await page.touchObject('/Canvas/PlayButton');
  await page.waitFor(onScreen(ENTRY1), 120, 'the level map at 4x slow-down', stalled());
  await page.frames(30, 'the level map settling at 4x slow-down');
  console.log(`measure menus, title to level map at 4x: ${fmt(await page.span(true))}`);
  await page.slowDown(1);
}

// The title's back (the back gesture, the page's button, Quit): in a tab
// with a page before the game it goes back there; in a tab the game opened
// in, it stays on the title. The game never ends.
async function titleBack(page, base, port) {
  const errors = '(Module.tapwayErrors.filter((e) => /InvalidStateError|AudioContext/.test(e)).join("; "))';
  const alone = await Page.open(port, `${base}/`);
  try {
    await alone.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame in a new tab', stalled(60));
    await alone.waitFor(onScreen('/Canvas/PlayButton'), 60, 'the title in a new tab', stalled());
    await alone.touch(10, alone.size.height - 10);  // the sound starts (a touch on the bar below)
    for (let i = 0; i < 2; i++) {
      await alone.eval("document.getElementById('back').click()");
      await alone.frames(30, 'the back key to be handled');
    }
    await alone.touchObject('/Canvas/QuitButton');
    await alone.frames(30, 'Quit to be handled');
    const still = await alone.eval(`location.pathname + ' ' + document.getElementById('status').textContent`);
    check(await alone.eval(onScreen('/Canvas/PlayButton')) && !/ended|stopped/.test(still),
      `the title's back and Quit in a tab of its own stay on the title, playable (${still.trim() || 'no status'})`);
    check(await alone.eval(errors) === '', `no sound errors on the title's back (${await alone.eval(errors)})`);
  } finally {
    await alone.close();
  }
  // After another page: back leaves for it.
  await page.go(`${base}/manifest.webmanifest`);
  await page.waitFor(`location.pathname === '/manifest.webmanifest'`, 30, 'the page before the game');
  await page.go(`${base}/?from=before`);
  await page.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame after another page', stalled(60));
  await page.waitFor(onScreen('/Canvas/PlayButton'), 60, 'the title after another page', stalled());
  await page.eval("document.getElementById('back').click()");
  await page.waitFor(`location.pathname === '/manifest.webmanifest'`, 30, 'the back key on the title to leave for the page before');
  check(true, "the title's back leaves for the page before the game");
}

// A browser that gives no lasting storage (private mode, storage turned
// off): the page says so and the game still plays.
async function withoutStorage(page, base) {
  const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument',
    { source: "Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });" });
  try {
    await page.go(`${base}/`);
    await page.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame without storage', stalled(60));
    const notice = await page.eval(`(() => { const n = document.getElementById('notice');
      return getComputedStyle(n).display !== 'none' ? n.textContent : ''; })()`);
    check(/cannot be saved/.test(notice), `without storage the page says so ("${notice}")`);
    await page.frames(60, 'the title settling');
    await controlsClear(page, 'title-with-notice');
    await page.touchObject('/Canvas/PlayButton');
    await page.waitFor(onScreen(ENTRY1), 60, 'the level map without storage', stalled());
    check(true, 'without storage the game plays (Play opens the level map)');
    // The page's back button is the back key: from the level map to the title.
    await page.eval("document.getElementById('back').click()");
    await page.waitFor(onScreen('/Canvas/PlayButton'), 60, 'the title after the back button', stalled());
    check(true, 'the back button takes the level map back to the title');
  } finally {
    await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  }
}

// The page from a host that keeps it under a path of its own
// (/games/tapway/), over an emulated phone link (9 Mbit/s, 60 ms), in a
// fresh tab each time (no cache, no service worker):
// - timed: the first frame by the page's clock (from the navigation) and by
//   the test's, split into the wait for the title's files and the work
//   after them, with the machine's load, printed; checked: the link's time
//   for the bytes the first frame waits for, that the game's other data is
//   fetched only after the first frame, the bytes transferred, compressed;
// - with that other data held back: the loading bar while the title's
//   files come, a title that plays without the rest, and Play waiting under
//   the bar until the data is let through, then the level map.
const LINK = { latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 };
const FIRST_FILES = /\/(index\.js|index\.wasm|title\.data)\?/;
async function linkTab(port) {
  const tab = await Page.open(port, 'about:blank');
  await tab.send('Network.emulateNetworkConditions', { offline: false, ...LINK });
  await tab.send('Network.setCacheDisabled', { cacheDisabled: true });
  await tab.send('Network.setBypassServiceWorker', { bypass: true });
  return tab;
}
async function timedLoad(port, url) {
  const tab = await linkTab(port);
  try {
    const encodings = {};
    tab.ws.on('message', (data) => {
      const msg = JSON.parse(data);
      if (msg.method === 'Network.responseReceived') {
        const name = new URL(msg.params.response.url).pathname.replace(/^.*\//, '');
        const headers = Object.fromEntries(Object.entries(msg.params.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
        encodings[name] = headers['content-encoding'] || 'none';
      }
    });
    const load = os.loadavg()[0];
    tab.bytes = 0;
    const t0 = Date.now();
    await tab.go(url);
    // Nothing is asked of the page while it loads but this, which waits
    // in the page itself (a second at a time) for the first frame.
    const end = Date.now() + 120000;
    let firstFrame = null;
    while (!firstFrame) {
      firstFrame = await tab.eval(`new Promise((done) => {
        const until = performance.now() + 1000;
        (function look() {
          if (typeof Module === 'object' && Module.tapwayFirstFrame) done(Module.tapwayFirstFrame);
          else if (performance.now() > until) done(null);
          else setTimeout(look, 10);
        })();
      })`).catch(() => null);  // (asked of the blank page the tab left)
      if (!firstFrame && Date.now() > end) throw new Error(`no first frame over the link in 120 s: ${tab.describe(await tab.state())}`);
    }
    const testClock = Date.now() - t0;
    const firstBytes = tab.bytes;
    const files = await tab.eval(`performance.getEntriesByType('resource').map((e) => [e.name, e.startTime, e.responseEnd])`);
    const titleIn = Math.max(...files.filter(([name]) => FIRST_FILES.test(name)).map((f) => f[2]));
    await tab.waitFor(`Module.tapwayRest === 'ready'`, 120, 'the rest of the game\'s data over the link', stalled(60));
    await sleep(500);  // the last responses' counts
    const rest = (await tab.eval(`performance.getEntriesByType('resource').map((e) => [e.name, e.startTime])`))
      .find(([name]) => /\/rest\.data\?/.test(name));
    const plays = await tab.eval(onScreen('/Canvas/PlayButton')) ||
      await tab.waitFor(onScreen('/Canvas/PlayButton'), 60, 'the title under a path', stalled());
    return { load, firstFrame, testClock, titleIn, restStart: rest ? rest[1] : null, firstBytes, bytes: tab.bytes, encodings, plays };
  } finally {
    await tab.close();
  }
}

async function overTheLink(page, base, port) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tapway-host-'));
  fs.mkdirSync(path.join(root, 'games'));
  fs.symlinkSync(site, path.join(root, 'games', 'tapway'));
  const host = await serve(root);
  const url = `${host.base}/games/tapway/`;
  try {
    const r = await timedLoad(port, url);
    const s = (ms) => (ms / 1000).toFixed(2) + ' s';
    console.log(`measure over a 9 Mbit/s, 60 ms link from /games/tapway/ (load average ${r.load.toFixed(1)}): ` +
      `first frame at ${s(r.firstFrame)} by the page's clock (the title's files in at ${s(r.titleIn)}, then ` +
      `${s(r.firstFrame - r.titleIn)} of the processor's work), ${s(r.testClock)} by the test's clock; ` +
      `${(r.firstBytes / 1e6).toFixed(2)} MB before it, ${(r.bytes / 1e6).toFixed(2)} MB in all; encodings: ` +
      Object.entries(r.encodings).filter(([n]) => /^(index|title|rest)\./.test(n)).map(([n, e]) => `${n} ${e}`).join(', '));
    // What the link alone takes for the bytes the first frame waits for:
    // a connection and a request for the page, then for its files (four
    // round trips), and the bytes at 9 Mbit/s. The rest of the 3 s is the
    // processor's, which a loaded machine stretches (and the emulated link
    // with it): measured and printed above, not checked.
    const linkSeconds = 4 * LINK.latency / 1000 + r.firstBytes / LINK.downloadThroughput;
    check(linkSeconds < 2, `the first frame waits for ${(r.firstBytes / 1e6).toFixed(2)} MB, ${linkSeconds.toFixed(2)} s of the ` +
      `link's time (under 2 s, leaving a second of the 3 to the phone's processor)`);
    check(r.restStart !== null && r.restStart >= r.firstFrame, `the game's other data is fetched only after the first frame ` +
      `(asked for at ${r.restStart === null ? 'never' : (r.restStart / 1000).toFixed(2) + ' s'}, the first frame at ` +
      `${(r.firstFrame / 1000).toFixed(2)} s)`);
    check(r.bytes < 3e6, `the page transfers under 3 MB (${(r.bytes / 1e6).toFixed(2)} MB)`);
    const packed = ['index.wasm', 'title.data', 'rest.data'];
    check(packed.every((n) => r.encodings[n] && r.encodings[n] !== 'none'),
      `the server sends the game's files pre-compressed (${packed.map((n) => `${n} ${r.encodings[n]}`).join(', ')})`);
    check(r.plays, 'the page plays from a host that keeps it under a path of its own (/games/tapway/)');
    await restHeldBack(port, url);
    await restRefused(port, url);
  } finally {
    await host.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

async function restHeldBack(port, url) {
  const tab = await linkTab(port);
  const bar = `(() => { const s = document.getElementById('status'), l = document.getElementById('loading');
    return getComputedStyle(l).display !== 'none' && getComputedStyle(s).display !== 'none' && s.textContent; })()`;
  try {
    await tab.send('Network.setBlockedURLs', { urls: ['*/rest.data?*'] });
    await tab.go(url);
    // On the way: a bar with the share of the bytes in.
    const share = await tab.waitFor(`(/^Loading ([1-9]\\d?)%$/.exec(document.getElementById('status').textContent) || [])[1]`, 60,
      'the loading bar to move', stalled(60));
    await tab.screenshot('loading.png');
    check(Number(share) > 0 && Number(share) < 100, `while loading, the page shows a bar and the share loaded (${share}%, loading.png)`);
    await tab.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame with the rest held back', stalled(60));
    await tab.waitFor(onScreen('/Canvas/PlayButton'), 60, 'the title with the rest held back', stalled());
    await tab.frames(30, 'the title settling');
    const held = await tab.eval(`[Module.tapwayRest, Module.tapwayErrors.join('; ')]`);
    await tab.screenshot('title-without-rest.png');
    check(held[0] !== 'ready' && held[1] === '', `the title plays on its own data alone (the rest ${held[0]}` +
      (held[1] ? `; page errors: ${held[1]}` : '') + ', title-without-rest.png)');
    await tab.touchObject('/Canvas/PlayButton');
    const waiting = await tab.waitFor(bar, 30, 'the loading bar after Play with the data held back', stalled());
    await tab.frames(30, 'Play waiting for the data');
    const still = await tab.eval(onScreen('/Canvas/PlayButton'));
    await tab.screenshot('play-waiting-for-data.png');
    check(still && /^(Loading \d+%|Waiting for the network)/.test(waiting),
      `Play before the data is in waits on the title under the bar ("${waiting}", play-waiting-for-data.png)`);
    await tab.send('Network.setBlockedURLs', { urls: [] });
    await tab.waitFor(onScreen(ENTRY1), 60, 'the level map once the data is let through', stalled());
    const gone = !(await tab.eval(bar));
    check(gone, 'once the data is in, the level map opens and the bar is gone');
  } finally {
    await tab.close();
  }
}

// A server that refuses the game's other data (a build half deployed) is
// said on the page, not waited on for ever behind "Waiting for the network".
async function restRefused(port, url) {
  const tab = await linkTab(port);
  try {
    tab.ws.on('message', (data) => {
      const msg = JSON.parse(data);
      if (msg.method === 'Fetch.requestPaused')
        tab.send('Fetch.fulfillRequest', { requestId: msg.params.requestId, responseCode: 404, body: '' }).catch(() => {});
    });
    await tab.send('Fetch.enable', { patterns: [{ urlPattern: '*rest.data*' }] });
    await tab.go(url);
    await tab.waitFor(onScreen('/Canvas/PlayButton'), 120, 'the title with the rest refused', stalled(60));
    await tab.touchObject('/Canvas/PlayButton');
    const said = await tab.waitFor(`Module.tapwayRest === 'failed' && document.getElementById('status').textContent`, 60,
      'the page to give up on the refused data', stalled());
    await tab.frames(30, 'Play with the data refused');
    const still = await tab.eval(onScreen('/Canvas/PlayButton'));
    const errors = await tab.eval(`Module.tapwayErrors.join('; ')`);
    await tab.screenshot('rest-refused.png');
    check(still && /could not be loaded/.test(said) && /404/.test(errors),
      `a refused data file is said on the title ("${said}"; page errors: ${errors}; rest-refused.png)`);
  } finally {
    await tab.close();
  }
}

// README's `--lan`: the server listens on the machine's network address as
// well and prints the address a phone opens; there it serves the same
// files with the same headers as on this machine, while the server
// without the flag cannot be reached there; and the page plays from that
// address (not a secure context: no service worker, the game does without).
async function lan(page, base, port) {
  const host = await serve(site, ['--lan']);
  try {
    const said = /open on a phone on this network: (http:\/\/([\d.]+):(\d+)\/)|no network address found/;
    const until = Date.now() + 10000;
    while (!said.test(host.printed()) && Date.now() < until) await sleep(50);
    const printed = host.printed().trim();
    const m = said.exec(printed);
    if (m && !m[1]) {
      console.log(`note: --lan not checked on a machine without a network (it printed "${printed}")`);
      return;
    }
    if (!check(m && !m[2].startsWith('127.'), `serve.py --lan prints the address to open on a phone ("${printed}")`)) return;
    const [, url, address] = m;
    // The server without --lan (this test's own) listens on this machine only.
    const plainPort = new URL(base).port;
    const plain = await rawGet(`http://${address}:${plainPort}/`).then((r) => `answered ${r.status}`, (e) => e.code || e.message);
    check(plain === 'ECONNREFUSED', `without --lan the server cannot be reached at ${address} (${plain})`);
    const files = [...new Set(['', 'index.html', 'manifest.webmanifest', 'sw.js',
      ...(fs.readFileSync(path.join(site, 'index.html'), 'utf8').match(/(index\.wasm|title\.data)\?v=\w+/g) || [])])];
    const HEADERS = ['content-type', 'content-encoding', 'content-length', 'last-modified', 'cache-control', 'vary'];
    const differ = [];
    for (const file of files) {
      for (const encoding of ['br, gzip', 'identity']) {
        const [a, b] = await Promise.all([rawGet(url + file, { 'Accept-Encoding': encoding }),
          rawGet(`${base}/${file}`, { 'Accept-Encoding': encoding })]);
        const heads = (r) => HEADERS.map((h) => `${h}: ${r.headers[h] || '-'}`).join('; ');
        if (a.status !== 200 || a.status !== b.status || heads(a) !== heads(b) || !a.body.equals(b.body))
          differ.push(`/${file} (${encoding}): ${a.status} ${heads(a)} there, ${b.status} ${heads(b)} here`);
      }
    }
    check(differ.length === 0, `at ${url} the server sends the same ${files.length} files with the same headers as on ` +
      `this machine, compressed or not` + (differ.length ? `: ${differ.join('\n  ')}` : ''));
    const tab = await Page.open(port, url);
    try {
      await tab.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, `the first frame from ${url}`, stalled(60));
      await tab.waitFor(onScreen('/Canvas/PlayButton'), 60, `the title from ${url}`, stalled());
      await tab.touchObject('/Canvas/PlayButton');
      await tab.waitFor(onScreen(ENTRY1), 60, `the level map from ${url}`, stalled());
      await tab.screenshot('lan-level-map.png');
      const secure = await tab.eval('window.isSecureContext');
      check(true, `the page plays from ${url} (the title, then the level map; a secure context: ${secure}; lan-level-map.png)`);
    } finally {
      await tab.close();
    }
  } finally {
    await host.stop();
  }
}

// Installed and offline: the service worker keeps the build's files on the
// first visit; a new build served is taken at the next start, its files
// kept in place of the old; with the server gone, a start still reaches the
// title and plays. (On a copy of the site, which the new build changes.)
async function offline(page, base, port) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tapway-site-'));
  fs.cpSync(site, root, { recursive: true });
  const host = await serve(root);
  const tab = await Page.open(port, 'about:blank');
  const keptFiles = (what) => tab.waitFor(`(async () => {
      const worker = (await navigator.serviceWorker.ready).active;
      const names = (await caches.keys()).filter((n) => n.startsWith('tapway-'));
      if (!worker || worker.state !== 'activated' || names.length !== 1) return null;
      const kept = (await (await caches.open(names[0])).keys()).map((q) => new URL(q.url).pathname + new URL(q.url).search);
      const page = [...document.scripts].map((s) => s.textContent).join('');
      const wanted = /index\\.js\\?v=\\w+/.exec(page)[0];
      return kept.includes('/' + wanted) ? kept : null;
    })()`, 60, what, stalled());
  try {
    await tab.go(`${host.base}/`);
    await tab.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame online', stalled(60));
    const manifest = await tab.eval(`fetch(document.querySelector('link[rel=manifest]').href).then((r) => r.json())`);
    check(manifest.name === 'Tapway' && manifest.orientation === 'portrait' && manifest.icons.some((i) => i.sizes === '512x512') &&
      manifest.icons.some((i) => i.sizes === '192x192'), `the page has a manifest (${manifest.name}, ${manifest.orientation}, ` +
      `icons ${manifest.icons.map((i) => i.sizes + ' ' + i.purpose).join(', ')})`);
    const kept = await keptFiles('the service worker to keep the game\'s files');
    check(['/', '/manifest.webmanifest'].every((f) => kept.includes(f)) &&
      kept.filter((f) => /^\/(index\.(js|wasm)|title\.data|rest\.data)\?v=/.test(f)).length === 4,
      `the service worker keeps the versioned game files (${kept.join(', ')})`);

    // A new build: its code differs by a line.
    fs.appendFileSync(path.join(root, 'index.js'), '\n// the next build\n');
    const finish = spawnSync('python3', [path.join(__dirname, 'finish_site.py'), '--site', root, '--icons',
      path.join(repo, 'dist', 'web'), '--worker', path.join(__dirname, 'sw.js')], { encoding: 'utf8' });
    if (finish.status !== 0) throw new Error('finish_site.py on the new build: ' + finish.stderr);
    await tab.send('Page.reload', { ignoreCache: false });
    await sleep(300);
    await tab.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame of the new build', stalled(60));
    const next = await keptFiles('the new build\'s files to be kept in place of the old');
    const js = (files) => files.find((f) => f.startsWith('/index.js?'));
    check(js(next) !== js(kept), `a new build served is taken at the next start, its files kept in place of the old (${js(kept)} then ${js(next)})`);

    await host.stop();
    await tab.send('Page.reload', { ignoreCache: false });
    await sleep(300);
    await tab.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 120, 'the first frame offline', stalled(60));
    await tab.waitFor(onScreen('/Canvas/PlayButton'), 60, 'the title offline', stalled());
    await tab.screenshot('offline-title.png');
    await tab.touchObject('/Canvas/PlayButton');
    await tab.waitFor(onScreen(ENTRY1), 60, 'the level map offline', stalled());
    check(true, 'with the server gone, a second start plays (the title, then the level map) (offline-title.png)');
  } finally {
    await tab.close();
    await host.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

(async () => {
  if (!fs.existsSync(path.join(site, 'index.wasm'))) {
    console.error(`browser-test: no web build in ${site} (cmake --preset web && cmake --build --preset web)`);
    process.exit(1);
  }
  const server = await serve();
  const base = server.base;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tapway-chromium-'));
  const { proc, port } = await launchChromium(profile);
  let page;
  try {
    page = await Page.open(port);
    const only = process.env.TAPWAY_WEB_ONLY;  // a comma-separated list of parts, while working on one
    const parts = { scenarios, game, titleBack, withoutStorage, overTheLink, lan, offline };
    // A part named that does not exist is a mistake, not a part passed.
    for (const name of only ? only.split(',') : []) check(name in parts, `TAPWAY_WEB_ONLY names a part: ${name}`);
    for (const [name, part] of Object.entries(parts)) {
      if (only && !only.split(',').includes(name)) continue;
      try {
        await part(page, base, port);
      } catch (e) {
        check(false, `${name}: ${e.message}`);
        await page.slowDown(1).catch(() => {});
      }
    }
  } finally {
    if (page) page.ws.close();
    proc.kill('SIGTERM');
    await server.stop();
    await new Promise((r) => (proc.exitCode !== null || proc.signalCode !== null ? r() : proc.once('exit', r)));
    // Chromium's helpers may still be writing into its profile as it ends:
    // tried a few times, and never a failure of the test.
    try {
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (e) {
      console.log(`note: chromium's profile ${profile} is left behind (${e.code})`);
    }
  }
  console.log(`screenshots in ${shots}`);
  // A run that checked nothing passed nothing.
  if (checks === 0) check(false, 'no check ran');
  console.log(failures ? `browser-test: ${failures} check(s) failed` : `browser-test: every check passed (${checks})`);
  process.exit(failures ? 1 : 0);
})();
