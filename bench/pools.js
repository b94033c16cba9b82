'use strict';
// The pool listing at scale: FetchPoolsOnServer of 10,000 pools, each with
// a segment on a partition, its device and a snapshot, as a ratio to
// JSON.parse of the same answer's text in the same run, with peak RSS.
//
// The stand-in reads and writes its whole state file on every call, so its
// share (the calls one listing makes, timed apart in a process of its own) is
// subtracted to give the add-on's own share. The fixture's volume manager
// lacks the partition type-name entry point: each partition's type is then
// answered as its code, instead of costing one more stand-in call (a full
// state round trip) per partition.
//
//   node bench/pools.js [POOLS]      (npm run bench runs it too)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const POOLS = Number((require.main === module && process.argv[2]) || process.env.VRA_BENCH_POOLS || 10000);
const REPEATS = 5;
const PER_DEVICE = 100;

function state() {
  const sample = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/state/hrpt.json'), 'utf8'));
  const name = (i) => `P${String(i).padStart(5, '0')}`;
  const devices = [];
  for (let d = 0; d * PER_DEVICE < POOLS; d++) {
    const partitions = [];
    for (let i = d * PER_DEVICE; i < Math.min(POOLS, (d + 1) * PER_DEVICE); i++) {
      partitions.push({ name: `${name(i)}.1`, pool: name(i), type: 105, flags: 24, start: 2048 + (i % PER_DEVICE) * 2097152, size: 2097152,
        logicalSectorSize: 512, major: 65, minor: i % 256, guid: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}` });
    }
    devices.push({ name: `d${d}`, path: `/dev/d${d}`, size: 209715200, nativeSize: 209715200, freeSize: 0, usedSize: 209715200,
      flags: 49, major: 65, minor: d, guid: `00000000-0000-4000-9000-${String(d).padStart(12, '0')}`, logicalSectorSize: 512,
      physicalSectorSize: 4096, partitions });
  }
  const pools = [];
  const snapshots = [];
  for (let i = 0; i < POOLS; i++) {
    pools.push({ name: name(i), mountpoint: `/opt/pvf/pools/${name(i)}`, totalSpace: 1073741824, freeSpace: 805306368,
      usedSpace: 268435456, creationTime: 1700000000 + i, lastUpdated: 1717000000 + i, flags: 0x214, state: 6, blockSize: 4096,
      sectorSize: 512, guid: `00000000-0000-4000-a000-${String(i).padStart(12, '0')}`, major: 253, minor: i % 256,
      numberOfVolumes: 1, percentFull: 25, listCount: 1, discardSupported: 1, mediaType: 'PVF 5.2' });
    snapshots.push({ name: `${name(i)}_s`, pool: name(i), partition: `${name(i)}.1`, flags: 0x21c });
  }
  return { ...sample, devices, pools, snapshots };
}

function fixture() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vra-bench-pools-'));
  fs.cpSync(path.join(ROOT, 'testbed/sample'), dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'state/hrpt.json'), JSON.stringify(state()));
  fs.mkdirSync(path.join(dir, 'lib'), { recursive: true });
  fs.symlinkSync(path.join(BUILD, 'testbed/without-HRPT_PartTypeToString/libhrpt.so'), path.join(dir, 'lib/libhrpt.so'));
  return dir;
}

function trial(root, mode) {
  const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', root, '--', process.execPath, path.join(__dirname, 'pools_trial.js'), mode, String(REPEATS)], {
    encoding: 'utf8',
    timeout: 600000,
  });
  if (r.status !== 0) throw new Error(`pool trial ${mode} failed: ${r.stderr}`);
  return JSON.parse(r.stdout.trim().split('\n').pop());
}

const root = fixture();
try {
  const addon = trial(root, 'addon');
  const standin = trial(root, 'standin');
  const own = addon.addonMs - standin.standinMs;
  const fmt = (n, d = 1) => n.toFixed(d).padStart(10);
  console.log(`\nFetchPoolsOnServer of ${addon.pools} pools (answer ${addon.textMiB.toFixed(1)} MiB as JSON text), median of ${REPEATS}; ratio = time against JSON.parse of the answer's text\n`);
  console.log(`${'trial'.padEnd(44)} ${'ms'.padStart(10)} ${'ratio'.padStart(10)} ${'peak RSS MiB'.padStart(13)}`);
  console.log(`${'JSON.parse of the answer text'.padEnd(44)} ${fmt(addon.parseMs)} ${fmt(1, 3)} ${''.padStart(13)}`);
  console.log(`${'FetchPoolsOnServer, whole request'.padEnd(44)} ${fmt(addon.addonMs)} ${fmt(addon.addonMs / addon.parseMs, 3)} ${fmt(addon.maxRssMiB).padStart(13)}`);
  console.log(`${'  the stand-in\'s share (its calls alone)'.padEnd(44)} ${fmt(standin.standinMs)} ${fmt(standin.standinMs / addon.parseMs, 3)} ${fmt(standin.maxRssMiB).padStart(13)}`);
  console.log(`${'  the add-on\'s own share'.padEnd(44)} ${fmt(own)} ${fmt(own / addon.parseMs, 3)} ${''.padStart(13)}`);
} finally {
  fs.rmSync(root, { recursive: true, force: true });
}
