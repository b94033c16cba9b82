'use strict';
// npm run bench: each figure as a ratio to the floor measured in the same
// run (a bare Node-API async work round trip at the same concurrency), with
// absolute rates, times, processes started per request and peak RSS as
// context. Every trial runs in a fresh process on the sample server, with
// the stand-ins' journals off (journal/OFF); then the cost of one stand-in
// call on its own, so that the testbed's share of a figure can be told from
// the add-on's.
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { makeFixture, BUILD } = require('../test/lib/testbed');

const ROOT = path.resolve(__dirname, '..');
const REQUESTS = Number(process.env.VRA_BENCH_REQUESTS || 20000);
const CONCURRENCY = [1, 16, 256];

function inTestbed(fixture, command, env = {}) {
  const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', fixture, '--', ...command], {
    encoding: 'utf8',
    env: { ...process.env, ...env },
    timeout: 300000,
  });
  if (r.status !== 0) throw new Error(`${command.join(' ')} failed: ${r.stderr}`);
  return JSON.parse(r.stdout.trim().split('\n').pop());
}

// The sample server, and a paired resource with 64 scripts of 8 parameters.
const pairing = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/state/dwv.json'), 'utf8'));
const script = (kind, i) => ({
  name: `${kind}-${i}`, description: `${kind} script ${i}`, key: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`,
  synchronous: true, verboseLogging: false, cim: false, secure: false, cimomPort: 0, script: `run ${kind} ${i}\n`,
  parameters: Array.from({ length: 8 }, (_, k) => ({ name: `P${k}`, value: `${kind}.${i}.${k}` })),
});
pairing.resources.push({ name: 'BIG_SERVER', pairing: true, preferredClusters: [{ name: 'PEER-EAST', position: 0 }],
  loadScripts: Array.from({ length: 32 }, (_, i) => script('load', i)), unloadScripts: Array.from({ length: 32 }, (_, i) => script('unload', i)) });
const quiet = makeFixture({ 'journal/OFF': '', 'state/dwv.json': JSON.stringify(pairing) });
const journaled = makeFixture({});
const trial = (target, concurrency, requests, env) =>
  inTestbed(quiet, [process.execPath, path.join(__dirname, 'trial.js'), target, String(concurrency), String(requests)], env);

const rows = [];
// [target, name, divisor of REQUESTS, service-probe window]. A storage
// request authorises its caller, which asks whether the file-system service
// runs: with a window, one probe per window serves every request; with 0,
// every request starts systemctl. GetUIDFromDN never asks (its add-on does
// not bind the volume manager): both windows show the same. GetStatus reads
// the pairing service's configuration file on the JS thread and sends one
// message to the service, a process of its own.
const TARGETS = [
  ['version', 'version_sphere GetVersionDetails', 1, null],
  ['uidmap', 'uidmap_sphere GetUIDFromDN', 2, '1000'],
  ['uidmap', 'uidmap_sphere GetUIDFromDN', 2, '0'],
  ['devices', 'pvf_device_sphere FetchDevicesOnServer', 4, '1000'],
  ['devices', 'pvf_device_sphere FetchDevicesOnServer', 100, '0'],
  ['pairing', 'dwvlink_sphere GetStatus', 4, null],
  ['pairing-resource', 'dwvlink_sphere GetResourceData (64x8)', 40, null],
];
try {
  for (const c of CONCURRENCY) {
    const floor = trial('floor', c, REQUESTS);
    rows.push({ name: 'floor (empty async work)', c, n: REQUESTS, ...floor, ratio: 1 });
    for (const [target, name, divisor, window] of TARGETS) {
      const n = Math.max(200, Math.floor(REQUESTS / divisor));
      const t = trial(target, c, n, window === null ? {} : { VRA_SERVICE_PROBE_MS: window });
      rows.push({ name, window, c, n, ...t, ratio: t.rps / floor.rps });
    }
  }

  const fmt = (n, d = 0) => n.toFixed(d).padStart(10);
  console.log('each trial in a fresh process; ratio = req/s against the floor at the same concurrency;');
  console.log('window = VRA_SERVICE_PROBE_MS; forks/req = systemctl runs per timed request;');
  console.log("CPU µs/req = the process's user and system time per timed request, all threads (less sensitive to other load than req/s);");
  console.log('loop p99 ms = the event loop\'s delay meanwhile, 99th percentile\n');
  console.log(`${'trial'.padEnd(40)} ${'window'.padStart(6)} ${'conc'.padStart(5)} ${'requests'.padStart(9)} ${'req/s'.padStart(10)} ${'ratio'.padStart(10)} ${'forks/req'.padStart(10)} ${'ms'.padStart(10)} ${'CPU µs/req'.padStart(11)} ${'peak RSS MiB'.padStart(13)} ${'loop p99 ms'.padStart(12)}`);
  for (const r of rows) {
    console.log(`${r.name.padEnd(40)} ${String(r.window ?? '').padStart(6)} ${String(r.c).padStart(5)} ${String(r.n).padStart(9)} ${fmt(r.rps)} ${fmt(r.ratio, 3)} ${fmt(r.forks / r.n, 4)} ${fmt(r.ms, 1)} ${fmt(r.cpuUs, 1).padStart(11)} ${fmt(r.maxRssKiB / 1024, 1).padStart(13)} ${fmt(r.loopP99Ms, 2).padStart(12)}`);
  }

  // One stand-in call at a time, state unchanged and no fault.
  const calls = Math.max(10000, REQUESTS * 5);
  const program = path.join(BUILD, 'bench', 'standin_call');
  const off = inTestbed(quiet, [program, String(calls)]);
  const on = inTestbed(journaled, [program, String(calls)]);
  console.log(`\none stand-in call (state unchanged, no fault), ${calls} calls each: µs per call`);
  console.log(`${'entry point'.padEnd(40)} ${'journal off'.padStart(12)} ${'journal on'.padStart(12)}`);
  for (const entry of Object.keys(off)) {
    console.log(`${entry.padEnd(40)} ${(off[entry] / 1000).toFixed(2).padStart(12)} ${(on[entry] / 1000).toFixed(2).padStart(12)}`);
  }
} finally {
  for (const dir of [quiet, journaled]) fs.rmSync(dir, { recursive: true, force: true });
}

require('./pools');  // the pool listing at scale, against JSON.parse of its answer
require('./volumes');  // the volume listing at 1,000 to 50,000 volumes, against JSON.parse of its answer
require('./resources');  // the cluster's resource listing at 10,000 resources, against JSON.parse of its answer
require('./events');  // the cluster's event log: pages of 1,000 and 100,000 events, and a walk of the store
require('./userquotas');  // a full quota attribute listed, against JSON.parse of its answer
require('./rights');  // GetRights of a folder with 10,000 trustees, against the floor and JSON.parse of its answer
require('./browse');  // BrowseDirectory of a folder of 100,000 files: pages against the plain-JS way, the whole folder against JSON.parse
require('./salvage');  // ListSalvaged of 10,000 deleted entries, first and last page of 100, against BrowseDirectory of 10,000 live files
require('./transfer');  // DownloadFile and UploadFile of 64 MiB in 64 KiB requests against fs.promises with base64
require('./junctions');  // ListJRHJunctions windows over 100,000 junctions against the floor and JSON.parse, and a DeleteJRHJunction round trip
require('./volmnjobs');  // ListJRHVolmnJobs over 50,000 jobs with filters and ListSkippedFiles of 100,000 names, against the floor and JSON.parse
require('./servers');  // GetRealTimeData (lscpu, the process table of 300 sleepers) and GetConfigurationDetails against the floor and the same work in JS
