// Drives the browser build in headless Chromium over the DevTools protocol (Node's built-in
// WebSocket with node --experimental-websocket, or a small client of its own on older Node). Modes:
//   shot URL OUT.png WxH [DPR] [WAIT_MS]   open the page at that size, save a screenshot
//   touch URL OUTDIR WxH SCRIPT.json        play a touch script, keyed to the game's frames
//                                           (OUTDIR/web_trace.jsonl, OUTDIR/web.png, OUTDIR/web_stats.json)
// The touch script is the game's own input-script format: {"events": [{"frame": N, "touch":
// {"id", "x", "y", "phase"}}]} with x, y in 0..1 from the bottom left, as the native run reads it.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [mode, url, out, size, arg5, arg6] = process.argv.slice(2);
const [W, H] = (size || '1000x500').split('x').map(Number);
const profile = mkdtempSync(join(tmpdir(), 'rimfire-chromium-'));
const flags = (process.env.CHROME_FLAGS ?? '--use-angle=swiftshader --enable-unsafe-swiftshader').split(' ').filter(Boolean);
const chrome = spawn(process.env.CHROMIUM || 'chromium', ['--headless=new', '--no-sandbox', '--remote-debugging-address=127.0.0.1',
  '--remote-debugging-port=0', '--user-data-dir=' + profile, `--window-size=${W},${H}`, '--no-first-run',
  '--autoplay-policy=no-user-gesture-required', ...flags, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'] });
const t0 = Date.now();

// Node 20's WebSocket where there is one (node --experimental-websocket); otherwise (Debian 12's
// Node 18) a minimal client of the protocol's text frames, which is all DevTools needs.
async function openSocket(url) {
  if (globalThis.WebSocket) {
    const w = new WebSocket(url);
    await new Promise((res, rej) => { w.addEventListener('open', res); w.addEventListener('error', rej); });
    return { send: t => w.send(t), onMessage: f => w.addEventListener('message', e => f(e.data)) };
  }
  const http = await import('node:http');
  const crypto = await import('node:crypto');
  const u = new URL(url);
  const req = http.request({ host: u.hostname, port: u.port, path: u.pathname, headers: {
    Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
    'Sec-WebSocket-Key': crypto.randomBytes(16).toString('base64') } });
  const sock = await new Promise((res, rej) => { req.on('upgrade', (_, socket) => res(socket)); req.on('error', rej); req.end(); });
  const frame = (op, data) => {
    const mask = crypto.randomBytes(4), body = Buffer.from(data), n = body.length;
    const head = Buffer.alloc(n < 126 ? 2 : n < 65536 ? 4 : 10);
    head[0] = 0x80 | op;
    if (n < 126) head[1] = 0x80 | n;
    else if (n < 65536) { head[1] = 0x80 | 126; head.writeUInt16BE(n, 2); }
    else { head[1] = 0x80 | 127; head.writeBigUInt64BE(BigInt(n), 2); }
    for (let i = 0; i < n; i++) body[i] ^= mask[i & 3];
    return Buffer.concat([head, mask, body]);
  };
  const handlers = [];
  let buf = Buffer.alloc(0), parts = [];
  sock.on('data', d => {
    buf = Buffer.concat([buf, d]);
    for (;;) {
      if (buf.length < 2) return;
      const op = buf[0] & 15, fin = buf[0] & 0x80;
      let n = buf[1] & 127, at = 2;
      if (n === 126) { if (buf.length < 4) return; n = buf.readUInt16BE(2); at = 4; }
      else if (n === 127) { if (buf.length < 10) return; n = Number(buf.readBigUInt64BE(2)); at = 10; }
      if (buf.length < at + n) return;
      const payload = buf.subarray(at, at + n);
      buf = buf.subarray(at + n);
      if (op === 9) sock.write(frame(10, payload));
      else if (op === 0 || op === 1) {
        parts.push(payload);
        if (fin) { const text = Buffer.concat(parts).toString('utf8'); parts = []; handlers.forEach(h => h(text)); }
      }
    }
  });
  return { send: t => sock.write(frame(1, t)), onMessage: f => handlers.push(f) };
}
const log = (...a) => console.log(`[${((Date.now() - t0) / 1000).toFixed(2)}s]`, ...a);
let finished = false;
function finish(code) {
  if (finished) return;
  finished = true;
  try { chrome.kill(); } catch {}
  setTimeout(() => { rmSync(profile, { recursive: true, force: true }); process.exit(code); }, 300);
}
setTimeout(() => { log('timed out'); finish(1); }, Number(process.env.WEB_TIMEOUT_MS || 120000));

const wsUrl = await new Promise((res, rej) => {
  let buf = '';
  chrome.stderr.on('data', d => { buf += d; const m = buf.match(/DevTools listening on (ws:\/\/\S+)/); if (m) res(m[1]); });
  setTimeout(() => rej(new Error('Chromium did not start: ' + buf.slice(0, 2000))), 20000);
});
const ws = await openSocket(wsUrl);
let id = 0;
const pending = new Map();
const consoleLines = [];
const errors = [];
ws.onMessage(data => {
  const m = JSON.parse(data);
  if (m.id && pending.has(m.id)) {
    const { res, rej } = pending.get(m.id);
    pending.delete(m.id);
    m.error ? rej(new Error(JSON.stringify(m.error))) : res(m.result);
    return;
  }
  if (m.method === 'Runtime.consoleAPICalled') {
    const text = m.params.args.map(a => a.value ?? a.description).join(' ');
    consoleLines.push(text);
    if (!text.startsWith('{') && process.env.WEB_VERBOSE !== '0') log('console:', text.slice(0, 300));
  }
  if (m.method === 'Runtime.exceptionThrown') {
    const d = m.params.exceptionDetails;
    errors.push((d.exception && d.exception.description) || d.text);
    log('EXCEPTION:', errors.at(-1).slice(0, 600));
  }
});
const send = (method, params = {}, sessionId) => new Promise((res, rej) => {
  const msg = { id: ++id, method, params };
  if (sessionId) msg.sessionId = sessionId;
  pending.set(msg.id, { res, rej });
  ws.send(JSON.stringify(msg));
});
const sleep = ms => new Promise(r => setTimeout(r, ms));

const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
const { sessionId: s } = await send('Target.attachToTarget', { targetId, flatten: true });
const ev = async expr => (await send('Runtime.evaluate', { expression: expr, awaitPromise: true, returnByValue: true }, s)).result.value;
await send('Runtime.enable', {}, s);
await send('Page.enable', {}, s);
await send('Network.enable', {}, s);
await send('Network.setCacheDisabled', { cacheDisabled: true }, s);
const dpr = mode === 'shot' ? Number(arg5 || 1) : 1;
await send('Emulation.setDeviceMetricsOverride', { width: Math.round(W / dpr), height: Math.round(H / dpr), deviceScaleFactor: dpr, mobile: dpr > 1 }, s);
await send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 }, s);

async function waitFor(expr, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await ev(expr);
    if (v) return v;
    if (errors.length) throw new Error(what + ': page error: ' + errors[0]);
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(20);
  }
}
const shot = async file => {
  const { data } = await send('Page.captureScreenshot', { format: 'png' }, s);
  writeFileSync(file, Buffer.from(data, 'base64'));
  log('screenshot ->', file);
};

try {
  await send('Page.navigate', { url }, s);
  if (mode === 'shot') {
    await waitFor('window.rimfirePage && window.rimfirePage.menuMs > 0', 60000, 'the game to start');
    await sleep(Number(arg6 || 3000));
    await shot(out);
    finish(0);
  } else if (mode === 'touch') {
    const script = JSON.parse(readFileSync(arg5, 'utf8')).events;
    const menuMs = await waitFor('window.rimfirePage && window.rimfirePage.menuMs', 60000, 'the game to start');
    log('page to game start:', Math.round(menuMs), 'ms');
    const frame = () => ev('Module.gameFrame || 0');
    // The touch points down at any moment, in CSS pixels (the page's size is the game's).
    const down = new Map();
    const points = () => [...down.entries()].map(([i, p]) => ({ id: i + 1, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 }));
    for (const e of script) {
      const t = e.touch;
      while ((await frame()) < e.frame - 1) {
        if (errors.length) throw new Error('page error: ' + errors[0]);
        await sleep(2);
      }
      const p = { x: t.x * W, y: (1 - t.y) * H };
      let type;
      if (t.phase === 'down') { down.set(t.id, p); type = 'touchStart'; }
      else if (t.phase === 'move') { down.set(t.id, p); type = 'touchMove'; }
      else { type = 'touchEnd'; }
      if (type === 'touchEnd') {
        // The protocol lifts every finger at once: the others go straight back down where
        // they are (the game sees them lift and press again in the same frame).
        down.delete(t.id);
        await send('Input.dispatchTouchEvent', { type, touchPoints: [] }, s);
        if (down.size) await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points() }, s);
      } else {
        await send('Input.dispatchTouchEvent', { type, touchPoints: points() }, s);
      }
    }
    const endFrame = (script.at(-1)?.frame || 0) + 90;
    while ((await frame()) < endFrame) await sleep(10);
    // Frame time in the browser: 120 free-running game frames after the script.
    const stats = await ev(`new Promise(r => { const f0 = Module.gameFrame, t = performance.now();
      const tick = () => Module.gameFrame - f0 >= 120 ? r({ frames: Module.gameFrame - f0, ms: performance.now() - t }) : setTimeout(tick, 5);
      tick(); })`);
    stats.frameMs = stats.ms / stats.frames;
    stats.menuMs = menuMs;
    stats.loadedMs = await ev('window.rimfirePage.loadedMs');
    log('frame time', stats.frameMs.toFixed(2), 'ms over', stats.frames, 'frames');
    writeFileSync(join(out, 'web_stats.json'), JSON.stringify(stats) + '\n');
    writeFileSync(join(out, 'web_trace.jsonl'), consoleLines.filter(l => l.startsWith('{')).join('\n') + '\n');
    await shot(join(out, 'web.png'));
    finish(0);
  } else {
    throw new Error('unknown mode ' + mode);
  }
} catch (e) {
  log('FAILED:', e.message);
  finish(1);
}
