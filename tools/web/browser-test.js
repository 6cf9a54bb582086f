#!/usr/bin/env node
// The browser test: serves the web build (build/web/site) on localhost and
// drives Debian's chromium, headless, through the DevTools protocol, at a
// phone's size (390 x 844, touch):
//   1. the headless scenarios print in the page exactly what the desktop
//      program prints for them;
//   2. the title screen draws (its colours where they belong);
//   3. a touch on Play, then on level 1's map entry, starts the level;
//   4. the play-testing bot finishes level 1;
//   5. the page is hidden (it saves), reloaded, and the store still holds
//      "ValueMaxLevel" 2;
//   6. without IndexedDB the page shows its notice and the game plays;
//      its back button is the game's back key.
// It also measures the load to the first frame and the script time per
// frame, and keeps its screenshots in the folder given by --shots.
//
//   node tools/web/browser-test.js --site build/web/site --desktop build/default/tapway [--shots DIR]
//
// Exit status 0 when every check passed, 1 otherwise. Needs the npm package
// ws (tools/setup.sh installs it; NODE_PATH points at it, see tools/web/test.sh).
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
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- A static file server for the site. ---
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- Chromium and the DevTools protocol. ---
async function launchChromium(profile) {
  const proc = spawn(opt.chromium, [
    '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
    '--remote-debugging-port=0', `--user-data-dir=${profile}`, `--window-size=${WIDTH},${HEIGHT}`,
    '--autoplay-policy=document-user-activation-required', 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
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

class Page {
  static async open(port) {
    const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
    const target = list.find((t) => t.type === 'page');
    const page = new Page(new WebSocket(target.webSocketDebuggerUrl, { perMessageDeflate: false }));
    await new Promise((r, j) => { page.ws.once('open', r); page.ws.once('error', j); });
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride', { width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, mobile: true });
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    return page;
  }
  constructor(ws) {
    this.ws = ws;
    this.id = 0;
    this.pending = new Map();
    this.loads = 0;
    ws.on('message', (data) => {
      const msg = JSON.parse(data);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(msg.error.message));
        else resolve(msg.result);
      } else if (msg.method === 'Page.loadEventFired') {
        this.loads++;
      }
    });
  }
  send(method, params = {}) {
    const id = ++this.id;
    this.ws.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(expression + ': ' + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
    return r.result.value;
  }
  async waitFor(expression, seconds, what) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const v = await this.eval(expression).catch(() => undefined);
      if (v) return v;
      if (Date.now() > end) {
        const errors = await this.eval('typeof Module === "object" ? Module.tapwayErrors.join("\\n") : ""').catch(() => '');
        throw new Error(`timed out after ${seconds} s waiting for ${what}` + (errors ? '\npage errors:\n' + errors : ''));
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
  async touchObject(objectPath) {
    const at = await this.waitFor(`Module.ccall('tapway_touch_point', 'string', ['string'], [${JSON.stringify(objectPath)}])`, 20,
      objectPath + ' on screen');
    const [x, y] = at.split(' ').map(Number);
    await this.touch(x, y);
  }
  storeText(key) {
    return this.eval(`Module.ccall('tapway_store_text', 'string', ['string'], [${JSON.stringify(key)}])`);
  }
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

async function game(page, base) {
  const t0 = Date.now();
  await page.go(`${base}/`);
  await page.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 60, 'the first frame');
  const firstFrame = await page.eval('Module.tapwayFirstFrame');
  console.log(`measure load to first frame: ${firstFrame.toFixed(0)} ms (page clock; ${Date.now() - t0} ms by the test's clock)`);
  check(await page.eval('Module.tapwayStore') === 'ready', 'the browser storage is mounted');
  await sleep(1500);

  // The title: 720 x 1280 logical pixels in a 390 x 844 page: 390 x 693
  // with bars of 75 px above and below.
  const title = await page.screenshot('start-screen.png');
  const barH = Math.floor((HEIGHT - Math.floor(1280 * (WIDTH / 720))) / 2);
  check(title.share(0, 0, WIDTH, barH - 2, [0, 0, 0], 8) > 0.95 && title.share(0, HEIGHT - barH + 2, WIDTH, HEIGHT, [0, 0, 0], 8) > 0.95,
    'title: black bars above and below the 9:16 screen');
  const play = await page.eval(`Module.ccall('tapway_touch_point', 'string', ['string'], ['/Canvas/PlayButton'])`);
  check(play !== '', `title: the Play button is on screen (${play})`);
  const background = title.at(WIDTH / 2, barH + 12);
  const nonBlack = 1 - title.share(0, barH, WIDTH, HEIGHT - barH, [0, 0, 0], 8);
  check(nonBlack > 0.5, `title: the game's screen is drawn between the bars (${(nonBlack * 100).toFixed(0)}% not black, top ${background})`);
  const [px, py] = play.split(' ').map(Number);
  const around = title.share(px - 40, py - 15, px + 40, py + 15, background, 20);
  check(around < 0.9, `title: the Play button stands out from the background (${(around * 100).toFixed(0)}% background at it)`);

  // A touch on Play opens the level map (and lets the sound start: the
  // browser holds it back until the page is touched); one on level 1's
  // entry starts it.
  const audioBefore = await page.eval(`Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'`);
  await page.touchObject('/Canvas/PlayButton');
  await sleep(300);
  const audioAfter = await page.eval(`Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'`);
  check(audioAfter === 'running', `the sound starts with the first touch (${audioBefore} before it, ${audioAfter} after)`);
  await page.waitFor(`Module.ccall('tapway_touch_point', 'string', ['string'], [${JSON.stringify(ENTRY1)}]) !== ''`, 20, 'the level map');
  await sleep(500);
  const map = await page.screenshot('level-map.png');
  await page.touchObject(ENTRY1);
  await page.waitFor(`Module.ccall('tapway_touch_point', 'string', ['string'], [${JSON.stringify(ENTRY1)}]) === ''`, 20,
    'the level to start (the map to close)');
  await sleep(1500);
  const level = await page.screenshot('level-1.png');
  check(level.differs(map) > 0.2, 'a touch on the map entry starts level 1 (the screen changed)');
  check(await page.storeText('ValuePlayLevel') === '0', 'the level played is level 1 ("ValuePlayLevel" 0)');
  // A first level opens with the help panel: a player taps it away.
  const gotIt = '/HelpCanvas/HelpPanel/Card/GotIt';
  check(await page.eval(`Module.ccall('tapway_touch_point', 'string', ['string'], ['${gotIt}']) !== ''`), 'the help panel is shown');
  await page.touchObject(gotIt);
  await page.waitFor(`Module.ccall('tapway_store_text', 'string', ['string'], ['HelpPanel']) === '1'`, 20,
    'the help panel to be dismissed ("HelpPanel" 1)');

  // The bot plays; level 1 is done when the next is reached.
  await page.eval(`Module.ccall('tapway_autoplay', null, ['number'], [1])`);
  await sleep(4000);
  const playing = await page.screenshot('level-1-playing.png');
  check(playing.differs(level) > 0.05, 'level 1 plays on (the screen moves)');
  const before = (await page.eval(`Module.ccall('tapway_frame_stats', 'string', [], [])`)).split(' ').map(Number);
  const playStart = Date.now();
  await page.waitFor(`Module.ccall('tapway_store_text', 'string', ['string'], ['ValueMaxLevel']) === '2'`, 180, 'level 1 to be finished');
  const after = (await page.eval(`Module.ccall('tapway_frame_stats', 'string', [], [])`)).split(' ').map(Number);
  const frames = after[0] - before[0];
  console.log(`measure level 1 by the bot: ${((Date.now() - playStart) / 1000).toFixed(1)} s, ${frames} frames, ` +
    `script ${((after[1] - before[1]) / frames).toFixed(3)} ms a frame on average, worst ${after[2].toFixed(1)} ms`);
  check(true, 'the bot finishes level 1 ("ValueMaxLevel" 2)');

  // Hidden: the game saves and copies its progress into the browser's
  // storage. Then a reload must find it there.
  const syncs = await page.eval('Module.tapwaySyncs');
  await page.eval(`Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
                   document.dispatchEvent(new Event('visibilitychange')); true`);
  await page.waitFor(`Module.tapwaySyncs > ${syncs} && !Module.tapwaySyncing`, 20, 'the progress to be written to the browser storage');
  await page.send('Page.reload', { ignoreCache: true });
  await sleep(300);
  await page.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 60, 'the first frame after the reload');
  check(await page.storeText('ValueMaxLevel') === '2', 'after a reload the store still holds "ValueMaxLevel" 2');
  check(await page.storeText('ItemsLevel1') !== '-', `after a reload the store still holds "ItemsLevel1" (${await page.storeText('ItemsLevel1')})`);
}

// A browser that gives no lasting storage (private mode, storage turned
// off): the page says so and the game still plays.
async function withoutStorage(page, base) {
  const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument',
    { source: "Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });" });
  try {
    await page.go(`${base}/`);
    await page.waitFor('typeof Module === "object" && Module.tapwayFirstFrame !== null', 60, 'the first frame without storage');
    const notice = await page.eval(`(() => { const n = document.getElementById('notice');
      return getComputedStyle(n).display !== 'none' ? n.textContent : ''; })()`);
    check(/cannot be saved/.test(notice), `without storage the page says so ("${notice}")`);
    await sleep(1000);
    await page.touchObject('/Canvas/PlayButton');
    await page.waitFor(`Module.ccall('tapway_touch_point', 'string', ['string'], [${JSON.stringify(ENTRY1)}]) !== ''`, 20,
      'the level map without storage');
    check(true, 'without storage the game plays (Play opens the level map)');
    // The page's back button is the back key: from the level map to the title.
    await page.send('Runtime.evaluate', { expression: "document.getElementById('back').click()" });
    await page.waitFor(`Module.ccall('tapway_touch_point', 'string', ['string'], ['/Canvas/PlayButton']) !== ''`, 20,
      'the title after the back button');
    check(true, 'the back button takes the level map back to the title');
  } finally {
    await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  }
}

(async () => {
  if (!fs.existsSync(path.join(site, 'index.wasm'))) {
    console.error(`browser-test: no web build in ${site} (cmake --preset web && cmake --build --preset web)`);
    process.exit(1);
  }
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tapway-chromium-'));
  const { proc, port } = await launchChromium(profile);
  let page;
  try {
    page = await Page.open(port);
    await scenarios(page, base);
    await game(page, base);
    await withoutStorage(page, base);
  } catch (e) {
    check(false, e.message);
  } finally {
    if (page) page.ws.close();
    proc.kill('SIGTERM');
    server.close();
    await new Promise((r) => (proc.exitCode !== null ? r() : proc.once('exit', r)));
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`screenshots in ${shots}`);
  console.log(failures ? `browser-test: ${failures} check(s) failed` : 'browser-test: every check passed');
  process.exit(failures ? 1 : 0);
})();
