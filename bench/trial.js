'use strict';
// One benchmark trial in a fresh process (run inside the testbed):
//   node bench/trial.js <target> <concurrency> <requests>
// Keeps <concurrency> requests in flight until <requests> have completed,
// after a warm-up, and prints {rps, ms, maxRssKiB, forks, cpuUs, loopP99Ms}
// as JSON (loopP99Ms: the 99th percentile of the event loop's delay while
// the timed requests ran):
// forks is the number of processes started during the timed requests,
// counted as runs of the sandbox's systemctl stub (which journals every run);
// cpuUs the process's CPU time (every thread) per timed request.
const fs = require('node:fs');
const path = require('node:path');

const [target, concurrencyText, countText] = process.argv.slice(2);
const concurrency = Number(concurrencyText);
const count = Number(countText);
const BUILD = path.resolve(__dirname, '..', process.env.VRA_BUILD_DIR || 'build');

const targets = {
  floor: () => {
    const { floor_call } = require(path.join(BUILD, 'bench', 'floor.node'));
    return () => floor_call();
  },
  version: () => {
    const { version_sphere } = require(path.join(BUILD, 'Release', 'versions.node'));
    return () => version_sphere({ operation: 1001 });
  },
  devices: () => {
    const { pvf_device_sphere } = require(path.join(BUILD, 'Release', 'pvf_volumes.node'));
    const request = { operation: 401, guid: '5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f', dn: 'cn=admin,o=tarvik', bootDevice: true };
    return () => pvf_device_sphere(request);
  },
  uidmap: () => {
    const { uidmap_sphere } = require(path.join(BUILD, 'Release', 'uidmap.node'));
    return () => uidmap_sphere({ operation: 101, dn: 'cn=admin,o=tarvik' });
  },
  // the pairing status: the service's configuration file read on the JS
  // thread, then one message to the pairing service and its two lists
  pairing: () => {
    const { dwvlink_sphere } = require(path.join(BUILD, 'Release', 'dwvlink.node'));
    return () => dwvlink_sphere({ operation: 5, dn: 'cn=admin,o=tarvik' });
  },
  // a resource's pairing data: the peers, the resource, then one message per
  // script for its parameters (the bench's fixture gives BIG_SERVER 64
  // scripts of 8 parameters)
  'pairing-resource': () => {
    const { dwvlink_sphere } = require(path.join(BUILD, 'Release', 'dwvlink.node'));
    return () => dwvlink_sphere({ operation: 12, dn: 'cn=admin,o=tarvik', resourceName: 'BIG_SERVER' });
  },
};

async function drive(call, total) {
  let started = 0;
  async function lane() {
    while (started < total) {
      started++;
      await call();
    }
  }
  await Promise.all(Array.from({ length: Math.min(concurrency, total) }, lane));
}

const STUB_RUNS = path.join(process.env.VRA_SANDBOX || '.', 'journal', 'systemctl.jsonl');
const stubRuns = () => (fs.existsSync(STUB_RUNS) ? fs.readFileSync(STUB_RUNS, 'utf8').split('\n').filter(Boolean).length : 0);

(async () => {
  const call = targets[target]();
  await drive(call, Math.min(2000, count));
  const before = stubRuns();
  const loop = require('node:perf_hooks').monitorEventLoopDelay({ resolution: 1 });
  loop.enable();
  const cpu0 = process.cpuUsage();
  const t0 = process.hrtime.bigint();
  await drive(call, count);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  const cpu = process.cpuUsage(cpu0);
  loop.disable();
  const forks = stubRuns() - before;
  process.stdout.write(`${JSON.stringify({ rps: (count / ms) * 1000, ms, maxRssKiB: process.resourceUsage().maxRSS, forks, cpuUs: (cpu.user + cpu.system) / count, loopP99Ms: loop.percentile(99) / 1e6 })}\n`);
})();
