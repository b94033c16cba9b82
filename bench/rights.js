'use strict';
// GetRights of a folder with 10,000 trustees (GUID entries; the identity
// stand-in answers every lookup at once with an injected "no such user", so
// each is named "[Unknown user]" and the figure is the add-on's and the
// file-system stand-in's). Medians, in one process inside the testbed:
//   - the request's time as a ratio to the floor (a bare Node-API async
//     round trip, measured in the same process);
//   - the event-loop delay while the answer is built (the longest delay the
//     loop saw during the request: the work itself runs on a worker) against
//     the time JSON.parse takes over the same answer's text, which blocks the
//     loop as long;
//   - the process's peak RSS.
//
//   node bench/rights.js [TRUSTEES]   (npm run bench runs it too)
const path = require('node:path');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const TRUSTEES = Number(process.argv[2] && process.argv[2] !== '--trial' ? process.argv[2] : process.env.VRA_BENCH_TRUSTEES || 10000);
const REPEATS = 11;
const REQUEST = { operation: 103, dn: 'cn=admin,o=tarvik', path: 'VOL1:/crowded' };
const guidOf = (k) => `c0000000-0000-4000-8000-${k.toString(16).padStart(12, '0')}`;

function fixture() {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const volumes = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/volumes.json'), 'utf8'));
  volumes.VOL1.crowded = { trustees: Array.from({ length: TRUSTEES }, (_, k) => ({ guid: guidOf(k), rights: k % 2 ? 0x1FB : 0x41 })) };
  return makeFixture({
    'volumes.json': JSON.stringify(volumes),
    'volumes/VOL1/crowded/file.txt': 'content\n',
    'state/vru.json': JSON.stringify({ faults: { vrulib_get_userinfo_from_guid_v2: { result: -9001 } } }),
    'journal/OFF': '',
  });
}

const { median, now } = require('./timing');

async function trial() {
  const { monitorEventLoopDelay } = require('node:perf_hooks');
  const { ff_properties_sphere: sphere } = require(path.join(BUILD, 'Release', 'fsobjects.node'));
  const { floor_call: floor } = require(path.join(BUILD, 'bench', 'floor.node'));
  const answer = await sphere(REQUEST);
  if (answer.status !== 'success' || answer.trustees.length !== TRUSTEES) throw new Error(JSON.stringify(answer).slice(0, 400));
  const times = [];
  const delays = [];
  for (let i = 0; i < REPEATS; i++) {
    const h = monitorEventLoopDelay({ resolution: 1 });
    h.enable();
    const t0 = now();
    await sphere(REQUEST);
    times.push(now() - t0);
    h.disable();
    delays.push(h.max / 1e6);
  }
  const floorTimes = [];
  for (let i = 0; i < 2000; i++) {
    const t0 = now();
    await floor();
    floorTimes.push(now() - t0);
  }
  const text = JSON.stringify(answer);
  const parses = [];
  for (let i = 0; i < 21; i++) {
    const t0 = now();
    JSON.parse(text);
    parses.push(now() - t0);
  }
  return {
    ms: median(times), floorMs: median(floorTimes), delayMs: median(delays), parseMs: median(parses),
    bytes: Buffer.byteLength(text), maxRssKiB: process.resourceUsage().maxRSS,
  };
}

function main() {
  const dir = fixture();
  let r;
  try {
    const child = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial'], {
      encoding: 'utf8', timeout: 900000, env: { ...process.env, VRA_BENCH_TRUSTEES: String(TRUSTEES) },
    });
    if (child.status !== 0) throw new Error(`GetRights trial failed: ${child.stderr}`);
    r = JSON.parse(child.stdout.trim().split('\n').pop());
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const col = (v, w, d = 0) => v.toFixed(d).padStart(w);
  console.log(`\nGetRights of a folder with ${TRUSTEES} trustees, medians; time against the floor (bare async round trip),`);
  console.log('event-loop delay during the request against JSON.parse of the answer\'s text\n');
  console.log(['answer KiB', 'request ms', 'floor ms', 'ratio', 'loop delay ms', 'parse ms', 'delay/parse', 'peak RSS MiB']
    .map((h, i) => h.padStart([11, 11, 9, 9, 14, 9, 12, 13][i])).join(' '));
  console.log([col(r.bytes / 1024, 11, 1), col(r.ms, 11, 1), col(r.floorMs, 9, 4), col(r.ms / r.floorMs, 9, 0), col(r.delayMs, 14, 2),
    col(r.parseMs, 9, 2), col(r.delayMs / r.parseMs, 12, 2), col(r.maxRssKiB / 1024, 13, 1)].join(' '));
}

if (process.argv[2] === '--trial') {
  trial().then((r) => process.stdout.write(`${JSON.stringify(r)}\n`));
} else {
  main();
}
