'use strict';
// The volume listing on a server of many cluster-shared volumes:
// FetchVolumesOnServer of N volumes spread over 100 shared pools, without and
// with serverIP (which keeps one pool's volumes), for N = 1,000, 10,000 and
// 50,000. Each time is a median, shown as a ratio to JSON.parse of the same
// answer's text measured in the same process. The stand-ins' share (the
// library calls one listing makes, timed apart in a process of their own) is
// subtracted to give the add-on's own share; its time per 1,000 volumes
// listed shows how the add-on's work, the address step among it, grows with
// N. Peak RSS is the listing process's. Every trial runs in a fresh process
// on its own sandbox.
//
//   node bench/volumes.js [N ...]        (npm run bench runs it too)
const path = require('node:path');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const POOLS = 100;
const SIZES = [1000, 10000, 50000];
const ADMIN = { guid: '5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f', dn: 'cn=admin,o=tarvik' };
const address = (p) => `192.0.2.${100 + p}`;
const repeatsFor = (n) => (n >= 50000 ? 3 : n >= 10000 ? 5 : 11);

// The sandbox: the sample server with n shared volumes, listed pool by pool
// as the volume manager lists them, and the pools' cluster addresses. The
// stand-ins' journals are off, so that the figures are not the journal's.
function fixture(n) {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const hrpt = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/state/hrpt.json'), 'utf8'));
  const perPool = Math.ceil(n / POOLS);
  hrpt.volumes = Array.from({ length: n }, (_, k) => ({
    name: `V${k}`, pool: `P${Math.floor(k / perPool)}`, mountPoint: `/media/pvf/V${k}`, state: 6, flags: 6,
    serverAddress: '10.0.0.1', attributes: 9, nameSpaces: 23, nameSpace: 4, blockSize: 4096, quota: 1073741824,
    freeSize: 536870912, usedSize: 536870912, totalSize: 1073741824, files: k,
    volumeId: `a1b2c3d4-0000-4000-8000-${k.toString(16).padStart(12, '0')}`,
  }));
  const pools = Object.fromEntries(Array.from({ length: POOLS }, (_, p) => [`P${p}`, { address: address(p) }]));
  return makeFixture({ 'state/hrpt.json': JSON.stringify(hrpt), 'state/qlmsdk.json': JSON.stringify({ pools }), 'journal/OFF': '' });
}

const { median, now, timed } = require('./timing');

// In the sandbox. addon: the listing, then JSON.parse of its answer's text;
// standin: the stand-ins' calls alone, for `answered` volumes answered.
async function trial(mode, n, withServer, answered) {
  const repeats = repeatsFor(n);
  const out = {};
  if (mode === 'addon') {
    const { pvf_volume_sphere: sphere } = require(path.join(BUILD, 'Release', 'pvf_volumes.node'));
    const request = { operation: 201, ...ADMIN, ...(withServer && { serverIP: address(7) }) };
    const answer = await sphere(request);  // warm-up, and the answer whose text is parsed
    if (answer.status !== 'success') throw new Error(JSON.stringify(answer));
    out.ms = await timed(repeats, () => sphere(request));
    out.maxRssKiB = process.resourceUsage().maxRSS;
    const text = JSON.stringify(answer);
    out.volumes = answer.volumes.length;
    out.bytes = Buffer.byteLength(text);
    out.parseMs = await timed(Math.max(repeats, 21), () => JSON.parse(text));
  } else {
    const { listVolumes } = require(path.join(BUILD, 'bench', 'standin_volumes.node'));
    if (listVolumes(answered) < 0) throw new Error('the stand-ins could not be loaded');
    out.standinMs = await timed(repeats, () => listVolumes(answered));
  }
  return out;
}

function run(dir, args) {
  const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial', ...args.map(String)], {
    encoding: 'utf8', timeout: 900000,
  });
  if (r.status !== 0) throw new Error(`volume trial ${args.join(' ')} failed: ${r.stderr}`);
  return JSON.parse(r.stdout.trim().split('\n').pop());
}

function main(sizes) {
  const rows = [];
  for (const n of sizes) {
    const dir = fixture(n);
    try {
      for (const withServer of [false, true]) {
        const addon = run(dir, ['addon', n, withServer, 0]);
        const standin = run(dir, ['standin', n, withServer, addon.volumes]);
        rows.push({ n, withServer, ...addon, ...standin });
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  const col = (v, w, d = 0) => (typeof v === 'number' ? v.toFixed(d) : v).padStart(w);
  console.log(`\nFetchVolumesOnServer over ${POOLS} shared pools, medians; ratio = time against JSON.parse of the answer's text\n`);
  console.log(['volumes', 'serverIP', 'answered', 'answer MiB', 'parse ms', 'whole ms', 'ratio', 'stand-ins ms', 'own ms', 'own ratio', 'own ms/1000 vol', 'peak RSS MiB']
    .map((h, i) => h.padStart([8, 9, 9, 11, 9, 10, 8, 13, 9, 10, 16, 13][i])).join(' '));
  for (const r of rows) {
    const own = r.ms - r.standinMs;
    console.log([
      col(r.n, 8), col(r.withServer ? 'yes' : 'no', 9), col(r.volumes, 9), col(r.bytes / 1048576, 11, 2), col(r.parseMs, 9, 2),
      col(r.ms, 10, 1), col(r.ms / r.parseMs, 8, 1), col(r.standinMs, 13, 1), col(own, 9, 1), col(own / r.parseMs, 10, 2),
      col((own / r.n) * 1000, 16, 2), col(r.maxRssKiB / 1024, 13, 1),
    ].join(' '));
  }
}

if (require.main !== module) {
  main(SIZES);
} else if (process.argv[2] === '--trial') {
  const [, , , mode, n, withServer, answered] = process.argv;
  trial(mode, Number(n), withServer === 'true', Number(answered)).then((r) => process.stdout.write(`${JSON.stringify(r)}\n`));
} else {
  const sizes = process.argv.slice(2).map(Number);
  main(sizes.length ? sizes : SIZES);
}
