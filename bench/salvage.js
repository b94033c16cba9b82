'use strict';
// ListSalvaged of a folder holding 10,000 deleted entries against
// BrowseDirectory of a folder of 10,000 live files, in the same process
// inside the testbed (each entry read through the file-system stand-in and
// its deletor or owner named, so the ratio is what listing deleted entries
// costs beyond listing live ones). Medians of pages of 100, the first and
// the last (ignoreCount: each page reads the folder from its beginning),
// and of the whole folder (returnCount 0); the process's peak RSS.
//
//   node bench/salvage.js [ENTRIES]   (npm run bench runs it too)
const path = require('node:path');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const ENTRIES = Number(process.argv[2] && process.argv[2] !== '--trial' ? process.argv[2] : process.env.VRA_BENCH_ENTRIES || 10000);
const PAGE = 100;
const REPEATS = 5;
const DELETOR = { guid: '7d9e8f10-2a3b-4c5d-8e9f-0a1b2c3d4e5f' };

const { median, now } = require('./timing');

async function timed(fn, check) {
  const times = [];
  for (let i = 0; i < REPEATS; i++) {
    const t0 = now();
    const answer = await fn();
    times.push(now() - t0);
    check(answer);
  }
  return median(times);
}

async function trial() {
  const live = '/media/pvf/VOL1/live';
  fs.mkdirSync(live);
  for (let i = 0; i < ENTRIES; i++) fs.writeFileSync(`${live}/file-${String(i).padStart(6, '0')}.dat`, '');
  const { ff_operations_sphere: sphere } = require(path.join(BUILD, 'Release', 'fsobjects.node'));
  const request = (operation, folder, ignoreCount, returnCount) => ({ operation, dn: 'cn=admin,o=tarvik', path: `VOL1:\\${folder}`, nextINode: 0n, ignoreCount, returnCount });
  const key = { 208: 'salvagedList', 201: 'list' };
  const expect = (operation, n) => (answer) => {
    if (answer.status !== 'success' || answer[key[operation]].length !== n) throw new Error(JSON.stringify(answer).slice(0, 400));
  };
  await sphere(request(208, 'trash', 0, 1));  // the file system seeds the deleted entries at its first request
  const rows = [];
  for (const [what, ignoreCount, returnCount, n] of [['first page', 0, PAGE, PAGE], ['last page', ENTRIES - PAGE, PAGE, PAGE], ['whole folder', 0, 0, ENTRIES]]) {
    const salvaged = await timed(() => sphere(request(208, 'trash', ignoreCount, returnCount)), expect(208, n));
    const browsed = await timed(() => sphere(request(201, 'live', ignoreCount, returnCount)), expect(201, n));
    rows.push({ what, salvaged, browsed });
  }
  return { rows, maxRssKiB: process.resourceUsage().maxRSS };
}

function main() {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const volumes = require(path.join(ROOT, 'testbed/sample/volumes.json'));
  const deleted = Array.from({ length: ENTRIES }, (_, i) => ({ name: `file-${String(i).padStart(6, '0')}.dat`, deletedTime: 1700000000 + i, deletor: DELETOR }));
  volumes.VOL1.trash = { deleted };
  const dir = makeFixture({ 'journal/OFF': '', 'volumes/VOL1/trash/.keep': '', 'volumes.json': JSON.stringify(volumes) });
  let r;
  try {
    const child = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial'], {
      encoding: 'utf8', timeout: 900000, env: { ...process.env, VRA_BENCH_ENTRIES: String(ENTRIES) },
    });
    if (child.status !== 0) throw new Error(`ListSalvaged trial failed: ${child.stderr}`);
    r = JSON.parse(child.stdout.trim().split('\n').pop());
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const col = (v, w, d = 0) => (typeof v === 'number' ? v.toFixed(d) : v).padStart(w);
  console.log(`\nListSalvaged of ${ENTRIES} deleted entries against BrowseDirectory of ${ENTRIES} live files, medians of ${REPEATS}`);
  console.log(['request', 'salvaged ms', 'browsed ms', 'ratio'].map((h, i) => h.padStart([13, 12, 11, 7][i])).join(' '));
  for (const row of r.rows) console.log([col(row.what, 13), col(row.salvaged, 12, 1), col(row.browsed, 11, 1), col(row.salvaged / row.browsed, 7, 2)].join(' '));
  console.log(`peak RSS ${(r.maxRssKiB / 1024).toFixed(1)} MiB`);
}

if (process.argv[2] === '--trial') {
  trial().then((r) => process.stdout.write(`${JSON.stringify(r)}\n`));
} else {
  main();
}
