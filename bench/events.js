'use strict';
// The cluster's event log at scale: GetEventLogs over a generated store of
// 100,000 events.
//   - The JS thread's time (event-loop busy time) to set `eventLogs` for a
//     page of 1,000 and one of 100,000 entries, as a ratio to JSON.parse of
//     the same answer's text in the same process.
//   - A walk of the whole store in pages of 1,000 (each request sending the
//     cookie of the page before) as requests/s against the floor (a bare
//     Node-API async work round trip), with the stand-in's share (its calls
//     alone, timed apart in a process of their own) reported apart.
// Peak RSS of each process. Every trial runs in a fresh process on its own
// sandbox, with the journals off.
//
//   node bench/events.js [EVENTS]      (npm run bench runs it too)
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { timed, now } = require('./timing');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const EVENTS = Number((require.main === module && process.argv[2] !== '--trial' && process.argv[2]) || 100000);
const PAGE = 1000;
const REPEATS = 5;
const DN = 'cn=admin,o=tarvik';

function fixture(n) {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const qlm = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/state/qlmsdk.json'), 'utf8'));
  return makeFixture({ 'state/qlmsdk.json': JSON.stringify({ ...qlm, events: [], eventStore: { count: n, seed: 7 } }), 'journal/OFF': '' });
}

// The JS thread's busy time while fn's request is answered.
async function busy(fn) {
  const { performance } = require('node:perf_hooks');
  const before = performance.eventLoopUtilization();
  await fn();
  return performance.eventLoopUtilization(before).active;
}

async function trial(mode, n) {
  const out = {};
  if (mode === 'pages') {
    const { qlm_sphere: sphere } = require(path.join(BUILD, 'Release', 'cluster.node'));
    for (const size of [PAGE, n]) {
      const request = { operation: 31, dn: DN, returnCount: size };
      const answer = await sphere(request);  // warm-up, and the answer whose text is parsed
      if (answer.status !== 'success') throw new Error(JSON.stringify(answer));
      const times = [];
      const repeats = size === PAGE ? 51 : REPEATS;
      for (let i = 0; i < repeats; i++) times.push(await busy(() => sphere(request)));
      const text = JSON.stringify(answer);
      out[size] = { entries: answer.eventLogs.logs.length, bytes: Buffer.byteLength(text),
        jsMs: [...times].sort((a, b) => a - b)[times.length >> 1], parseMs: await timed(11, () => JSON.parse(text)) };
    }
  } else if (mode === 'walk') {
    const { qlm_sphere: sphere } = require(path.join(BUILD, 'Release', 'cluster.node'));
    const { floor_call: floor } = require(path.join(BUILD, 'bench', 'floor.node'));
    let cookie = '';
    let requests = 0;
    const t0 = now();
    for (;;) {
      const a = await sphere({ operation: 31, dn: DN, returnCount: PAGE, cookie });
      ++requests;
      if (a.status !== 'success') throw new Error(JSON.stringify(a));
      if (a.eventLogs.numberOfLogs === 0) break;
      cookie = a.eventLogs.cookie;
    }
    out.requests = requests;
    out.rps = requests / ((now() - t0) / 1000);
    const f0 = now();
    for (let i = 0; i < requests; i++) await floor();
    out.floorRps = requests / ((now() - f0) / 1000);
  } else {
    const { pageEvents } = require(path.join(BUILD, 'bench', 'standin_cluster.node'));
    let cookie = '';
    let ms = 0;
    let requests = 0;
    for (;;) {
      const [spent, next, answered] = pageEvents(PAGE, cookie);
      if (spent < 0) throw new Error('the cluster SDK stand-in could not be loaded');
      ms += spent;
      ++requests;
      if (answered === 0) break;
      cookie = next;
    }
    out.standinMs = ms;
    out.requests = requests;
  }
  out.maxRssKiB = process.resourceUsage().maxRSS;
  return out;
}

function run(dir, mode, n) {
  const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial', mode, String(n)], {
    encoding: 'utf8', timeout: 900000, env: { ...process.env, TZ: 'UTC' },
  });
  if (r.status !== 0) throw new Error(`event trial ${mode} failed: ${r.stderr}`);
  return JSON.parse(r.stdout.trim().split('\n').pop());
}

function main(n) {
  const dir = fixture(n);
  try {
    const pages = run(dir, 'pages', n);
    const walk = run(dir, 'walk', n);
    const standin = run(dir, 'standin', n);
    const col = (v, w, d = 0) => (typeof v === 'number' ? v.toFixed(d) : v).padStart(w);
    console.log(`\nGetEventLogs over a generated store of ${n} events; JS ms = the event loop's busy time for one request (median of 51 small pages, of ${REPEATS} whole ones); ratio = against JSON.parse of the answer's text\n`);
    console.log(['page', 'entries', 'answer MiB', 'parse ms', 'JS ms', 'ratio', 'peak RSS MiB'].map((h, i) => h.padStart([8, 8, 11, 9, 9, 8, 13][i])).join(' '));
    for (const size of [PAGE, n]) {
      const p = pages[size];
      console.log([col(size, 8), col(p.entries, 8), col(p.bytes / 1048576, 11, 2), col(p.parseMs, 9, 2), col(p.jsMs, 9, 2),
        col(p.jsMs / p.parseMs, 8, 2), col(pages.maxRssKiB / 1024, 13, 1)].join(' '));
    }
    const walkMs = (walk.requests / walk.rps) * 1000;
    console.log(`\nwalk in pages of ${PAGE} with the cookie: ${walk.requests} requests, ${walk.rps.toFixed(0)} req/s = ${(walk.rps / walk.floorRps).toFixed(4)} × the floor (${walk.floorRps.toFixed(0)} req/s); ` +
      `the stand-in's share ${standin.standinMs.toFixed(0)} of ${walkMs.toFixed(0)} ms (${((standin.standinMs / walkMs) * 100).toFixed(0)} %); peak RSS ${(walk.maxRssKiB / 1024).toFixed(1)} MiB`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (require.main !== module) {
  main(EVENTS);
} else if (process.argv[2] === '--trial') {
  trial(process.argv[3], Number(process.argv[4])).then((r) => process.stdout.write(`${JSON.stringify(r)}\n`));
} else {
  main(EVENTS);
}
