'use strict';
// The junction listing at scale: ListJRHJunctions over a generated volume of
// 100,000 junctions (the library hands them out 100 per call), a window of
// 1,000 at the start, the middle and the end: requests/s against the floor
// (a bare Node-API async work round trip) and the JS thread's time against
// JSON.parse of the same answer's text. Then a DeleteJRHJunction round trip
// (its checks read the file-system service's configuration file on the JS
// thread) against the floor. Peak RSS of each process; every trial in a
// fresh process on its own sandbox, with the journals off.
//
//   node bench/junctions.js [JUNCTIONS]      (npm run bench runs it too)
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { timed, now } = require('./timing');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const COUNT = Number((require.main === module && process.argv[2] !== '--trial' && process.argv[2]) || 100000);
const WINDOW = 1000;
const DN = 'cn=admin,o=tarvik';

function fixture(n) {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const jrh = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/state/jrhapi.json'), 'utf8'));
  const state = { ...jrh, perCall: 100, volumes: [...jrh.volumes, { name: 'BIG', scan: 0, generate: { count: n, seed: 1 } }] };
  return makeFixture({ 'state/jrhapi.json': JSON.stringify(state), 'journal/OFF': '' });
}

async function busy(fn) {
  const { performance } = require('node:perf_hooks');
  const before = performance.eventLoopUtilization();
  await fn();
  return performance.eventLoopUtilization(before).active;
}

async function trial(n) {
  const { jrh_junction_sphere: sphere } = require(path.join(BUILD, 'Release', 'jrh.node'));
  const { floor_call: floor } = require(path.join(BUILD, 'bench', 'floor.node'));
  const out = { windows: {} };
  const pages = { start: 1, middle: Math.floor(n / WINDOW / 2) + 1, end: Math.floor(n / WINDOW) };
  for (const [where, pageNumber] of Object.entries(pages)) {
    const request = { operation: 106, dn: DN, volumeNames: ['BIG'], pageNumber, pageSize: WINDOW, numberOfPages: 0 };
    const answer = await sphere(request);
    if (answer.status !== 'success' || answer.junctions.length !== WINDOW) throw new Error(JSON.stringify(answer).slice(0, 300));
    const repeats = where === 'start' ? 21 : 5;
    const t0 = now();
    const js = [];
    for (let i = 0; i < repeats; i++) js.push(await busy(() => sphere(request)));
    const ms = (now() - t0) / repeats;
    const text = JSON.stringify(answer);
    out.windows[where] = { pageNumber, ms, jsMs: [...js].sort((a, b) => a - b)[js.length >> 1], parseMs: await timed(11, () => JSON.parse(text)) };
  }
  const f0 = now();
  for (let i = 0; i < 2000; i++) await floor();
  out.floorMs = (now() - f0) / 2000;
  // a delete of a junction the library does not have: the checks, the
  // caller's authorisation and one library call
  const del = { operation: 102, dn: DN, source: 'VOL1:/docs', name: 'none-such' };
  await sphere(del);
  const d0 = now();
  for (let i = 0; i < 2000; i++) await sphere(del);
  out.deleteMs = (now() - d0) / 2000;
  out.maxRssKiB = process.resourceUsage().maxRSS;
  return out;
}

function main(n) {
  const dir = fixture(n);
  try {
    const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial', String(n)], {
      encoding: 'utf8', timeout: 900000, env: { ...process.env, TZ: 'UTC' },
    });
    if (r.status !== 0) throw new Error(`junction trial failed: ${r.stderr}`);
    const t = JSON.parse(r.stdout.trim().split('\n').pop());
    const col = (v, w, d = 0) => (typeof v === 'number' ? v.toFixed(d) : v).padStart(w);
    console.log(`\nListJRHJunctions of a window of ${WINDOW} over a volume of ${n} junctions; ms = one request; ratio = against the floor's round trip; JS ms = the event loop's busy time, against JSON.parse of the answer\n`);
    console.log(['window', 'page', 'ms', '× floor', 'JS ms', 'parse ms', 'JS/parse'].map((h, i) => h.padStart([8, 6, 9, 10, 8, 9, 9][i])).join(' '));
    for (const [where, w] of Object.entries(t.windows)) {
      console.log([col(where, 8), col(w.pageNumber, 6), col(w.ms, 9, 2), col(w.ms / t.floorMs, 10, 0), col(w.jsMs, 8, 2), col(w.parseMs, 9, 2),
        col(w.jsMs / w.parseMs, 9, 2)].join(' '));
    }
    console.log(`\nDeleteJRHJunction round trip ${(t.deleteMs * 1000).toFixed(1)} µs = ${(t.deleteMs / t.floorMs).toFixed(1)} × the floor (${(t.floorMs * 1000).toFixed(1)} µs); peak RSS ${(t.maxRssKiB / 1024).toFixed(1)} MiB`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[2] === '--trial') {
  trial(Number(process.argv[3])).then((out) => process.stdout.write(`${JSON.stringify(out)}\n`));
} else {
  main(COUNT);
}
