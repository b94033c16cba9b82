'use strict';
// The volume listing on a server of many cluster-shared volumes:
// FetchVolumesOnServer of N volumes spread over 100 shared pools, without and
// with serverIP (which keeps one pool's volumes), for N = 1,000, 10,000 and
// 50,000. Each figure is the listing's time as a ratio to JSON.parse of the
// same answer's text, measured in the same process; the time per 1,000
// volumes listed shows how the listing (the address step among it) grows
// with N. Peak RSS is the process's after the listings, before the
// baseline runs. Every trial runs in a fresh process on its own sandbox.
//
//   node bench/volumes.js [N ...]        (after npm run build)
const path = require('node:path');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const POOLS = 100;
const ADMIN = { guid: '5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f', dn: 'cn=admin,o=tarvik' };
const address = (p) => `192.0.2.${100 + p}`;

// The sandbox: the sample server with n shared volumes, listed pool by pool
// as the volume manager lists them, and the pools' cluster addresses. The
// stand-ins' journals are off (where the testbed supports it), so that the
// figures are the add-on's rather than the journal's.
function fixture(n) {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const hrpt = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/state/hrpt.json'), 'utf8'));
  const perPool = Math.ceil(n / POOLS);
  hrpt.volumes = Array.from({ length: n }, (_, k) => {
    const id = k.toString(16).padStart(12, '0');
    return {
      name: `V${k}`, pool: `P${Math.floor(k / perPool)}`, mountPoint: `/media/pvf/V${k}`, state: 6, flags: 6,
      serverAddress: '10.0.0.1', attributes: 9, nameSpaces: 23, nameSpace: 4, blockSize: 4096, quota: 1073741824,
      freeSize: 536870912, usedSize: 536870912, totalSize: 1073741824, files: k, volumeId: `a1b2c3d4-0000-4000-8000-${id}`,
    };
  });
  const pools = Object.fromEntries(Array.from({ length: POOLS }, (_, p) => [`P${p}`, { address: address(p) }]));
  return makeFixture({
    'state/hrpt.json': JSON.stringify(hrpt),
    'state/qlmsdk.json': JSON.stringify({ pools }),
    'journal/OFF': '',
  });
}

// In the sandbox: the listing `runs` times, then JSON.parse of its answer's
// text for at least as long.
async function trial(n, withServer) {
  const { pvf_volume_sphere: sphere } = require(path.join(BUILD, 'Release', 'pvf_volumes.node'));
  const request = { operation: 201, ...ADMIN, ...(withServer && { serverIP: address(7) }) };
  const runs = n >= 50000 ? 1 : n >= 10000 ? 3 : 10;
  let answer = await sphere(request);  // warm-up
  if (answer.status !== 'success') throw new Error(JSON.stringify(answer));
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < runs; i++) answer = await sphere(request);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6 / runs;
  const maxRssKiB = process.resourceUsage().maxRSS;
  const text = JSON.stringify(answer);
  let parses = 0;
  const p0 = process.hrtime.bigint();
  let elapsed = 0;
  do {
    JSON.parse(text);
    parses++;
    elapsed = Number(process.hrtime.bigint() - p0) / 1e6;
  } while (elapsed < Math.max(200, ms * runs) && parses < 100000);
  return { ms, parseMs: elapsed / parses, volumes: answer.volumes.length, bytes: text.length, maxRssKiB };
}

function main(sizes) {
  const rows = [];
  for (const n of sizes) {
    const dir = fixture(n);
    try {
      for (const withServer of [false, true]) {
        const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial', String(n), String(withServer)], {
          encoding: 'utf8', timeout: 900000, maxBuffer: 16 * 1024 * 1024,
        });
        if (r.status !== 0) throw new Error(`trial n=${n} serverIP=${withServer} failed: ${r.stderr}`);
        rows.push({ n, withServer, ...JSON.parse(r.stdout.trim().split('\n').pop()) });
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  const col = (v, w, d = 0) => (typeof v === 'number' ? v.toFixed(d) : v).padStart(w);
  console.log(`FetchVolumesOnServer over ${POOLS} shared pools; ratio = listing time / JSON.parse of the same answer's text\n`);
  console.log(`${'volumes'.padStart(8)} ${'serverIP'.padStart(9)} ${'answered'.padStart(9)} ${'answer MiB'.padStart(11)} ${'ms'.padStart(10)} ${'parse ms'.padStart(9)} ${'ratio'.padStart(8)} ${'ms/1000 vol'.padStart(12)} ${'peak RSS MiB'.padStart(13)}`);
  for (const r of rows) {
    console.log(`${col(r.n, 8)} ${col(r.withServer ? 'yes' : 'no', 9)} ${col(r.volumes, 9)} ${col(r.bytes / 1048576, 11, 2)} ${col(r.ms, 10, 1)} ${col(r.parseMs, 9, 2)} ${col(r.ms / r.parseMs, 8, 1)} ${col((r.ms / r.n) * 1000, 12, 2)} ${col(r.maxRssKiB / 1024, 13, 1)}`);
  }
}

if (process.argv[2] === '--trial') {
  trial(Number(process.argv[3]), process.argv[4] === 'true').then((r) => process.stdout.write(`${JSON.stringify(r)}\n`));
} else {
  const sizes = process.argv.slice(2).map(Number);
  main(sizes.length ? sizes : [1000, 10000, 50000]);
}
