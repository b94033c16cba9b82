'use strict';
// The volume jobs at scale: ListJRHVolmnJobs over 50,000 jobs with filters
// (a source word and a start-time window) and ListSkippedFiles of a job
// with 100,000 skipped files: requests/s against the floor (a bare
// Node-API async work round trip) and the JS thread's time against
// JSON.parse of the same answer's text. Peak RSS; a fresh process on its
// own sandbox, with the journals off.
//
//   node bench/volmnjobs.js      (npm run bench runs it too)
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { timed, now } = require('./timing');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const JOBS = 50000;
const SKIPPED = 100000;
const DN = 'cn=admin,o=tarvik';

function fixture() {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const jrh = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/state/jrhapi.json'), 'utf8'));
  const state = {
    ...jrh,
    jobs: [{ id: 1, pct: 10, type: 'move', status: 'running', startTime: 1765000000, skipped: SKIPPED, files: 1, efl: 0, source: 'VOL1:/big', comment: '',
      skippedGenerate: { count: SKIPPED } }],
    jobsGenerate: { count: JOBS, seed: 1 },
    skippedPerCall: 1000,
  };
  return makeFixture({ 'state/jrhapi.json': JSON.stringify(state), 'journal/OFF': '' });
}

async function busy(fn) {
  const { performance } = require('node:perf_hooks');
  const before = performance.eventLoopUtilization();
  await fn();
  return performance.eventLoopUtilization(before).active;
}

async function measure(sphere, request, check) {
  const answer = await sphere(request);
  if (answer.status !== 'success' || !check(answer)) throw new Error(JSON.stringify(answer).slice(0, 300));
  const js = [];
  const t0 = now();
  for (let i = 0; i < 5; i++) js.push(await busy(() => sphere(request)));
  const ms = (now() - t0) / 5;
  const text = JSON.stringify(answer);
  return { ms, jsMs: [...js].sort((a, b) => a - b)[2], parseMs: await timed(11, () => JSON.parse(text)), bytes: text.length };
}

async function trial() {
  const { jrh_volumejobcontrol_sphere: sphere } = require(path.join(BUILD, 'Release', 'jrh.node'));
  const { floor_call: floor } = require(path.join(BUILD, 'bench', 'floor.node'));
  const out = {};
  out.jobs = await measure(sphere, {
    operation: 2, dn: DN, pageNumber: 1, pageSize: 1000, numberOfPages: 0,
    advancedFiltersInfo: { matchType: 'all', filters: [{ filterBy: 'source', patterns: ['vol'] }, { filterBy: 'startTime', patterns: ['0', '99999999999'] }] },
  }, (a) => a.Jobs.length > 0);
  out.skipped = await measure(sphere, { operation: 4, dn: DN, jobID: 1 }, (a) => a.SkippedFiles.length === SKIPPED);
  const f0 = now();
  for (let i = 0; i < 2000; i++) await floor();
  out.floorMs = (now() - f0) / 2000;
  out.maxRssKiB = process.resourceUsage().maxRSS;
  return out;
}

function main() {
  const dir = fixture();
  try {
    const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial'], { encoding: 'utf8', timeout: 900000 });
    if (r.status !== 0) throw new Error(`volume job trial failed: ${r.stderr}`);
    const t = JSON.parse(r.stdout.trim().split('\n').pop());
    console.log(`\nVolume jobs; ms = one request; × floor against the floor's round trip; JS ms = the event loop's busy time, against JSON.parse of the answer\n`);
    for (const [name, m] of [[`ListJRHVolmnJobs of ${JOBS} (page of 1,000, filtered)`, t.jobs], [`ListSkippedFiles of ${SKIPPED}`, t.skipped]]) {
      console.log(`${name.padEnd(44)} ${m.ms.toFixed(2).padStart(9)} ms ${(m.ms / t.floorMs).toFixed(0).padStart(7)} × floor  JS ${m.jsMs.toFixed(2)} ms  parse ${m.parseMs.toFixed(2)} ms  (${(m.jsMs / m.parseMs).toFixed(2)})  answer ${(m.bytes / 1048576).toFixed(2)} MiB`);
    }
    console.log(`peak RSS ${(t.maxRssKiB / 1024).toFixed(1)} MiB`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[2] === '--trial') trial().then((out) => process.stdout.write(`${JSON.stringify(out)}\n`));
else main();
