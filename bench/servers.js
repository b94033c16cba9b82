'use strict';
// The server's own figures, which start a process or read /proc rather than
// call a stand-in, each against the floor (a bare Node-API async work round
// trip) and against the same work done the plain-JS way, at concurrency 1
// and 8 (a request's time = the elapsed time over the requests, with that
// many in flight):
//   - GetRealTimeData ["cpu"]: one run of /usr/bin/lscpu per request, against
//     child_process.execFile of the same program and its output split into
//     lines;
//   - GetRealTimeData ["tasks"] with 300 sleeping processes in the sandbox's
//     PID namespace: the process table by state, against readdir of /proc and
//     each process's stat read (all at once) for the letter after the last ')';
//   - GetConfigurationDetails: the host's name looked up and three files read,
//     against dns.lookup of os.hostname() and the same files read whole and
//     split into lines, all at once (the add-on reads each file only up to
//     the line it wants).
// "cpu-utilization" is left out: it waits one second by design.
// CPU µs/req is this process's own time (every thread), not the programs it
// starts. Each figure in a fresh process on its own sandbox, journals off.
//
//   node bench/servers.js [REQUESTS]   (lscpu runs and process-table reads per
//                                       trial; npm run bench runs it too)
const fs = require('node:fs');
const fsp = require('node:fs/promises');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync, execFile } = require('node:child_process');
const { once } = require('node:events');
const { promisify } = require('node:util');
const dns = require('node:dns').promises;
const { now } = require('./timing');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const REQUESTS = Number(process.argv[2] === '--trial' ? process.argv[4] : (require.main === module && process.argv[2]) || 100);
const CONCURRENCY = [1, 8];
const SLEEPERS = 300;
const DN = 'cn=admin,o=tarvik';

// Keeps `concurrency` calls in flight until `total` have completed.
async function drive(call, total, concurrency) {
  let started = 0;
  const lane = async () => {
    while (started < total) {
      started++;
      await call();
    }
  };
  await Promise.all(Array.from({ length: Math.min(concurrency, total) }, lane));
}

// One request's share of the elapsed time and of this process's CPU time.
async function measure(call, total, concurrency) {
  await drive(call, Math.min(10, total), concurrency);
  const cpu0 = process.cpuUsage();
  const t0 = now();
  await drive(call, total, concurrency);
  const ms = (now() - t0) / total;
  const cpu = process.cpuUsage(cpu0);
  return { ms, cpuUs: (cpu.user + cpu.system) / total };
}

const STATES = { R: 'running', T: 'stopped', t: 'stopped', Z: 'zombie' };

// Each figure: its request and check, the plain-JS way and its request
// count, and what runs around the timed requests.
const FIGURES = {
  cpu: {
    name: 'GetRealTimeData cpu (lscpu)',
    baseline: 'execFile of lscpu',
    request: { operation: 102, dn: DN, requiredData: ['cpu'] },
    check: (a) => a.realTimeData.cpu.totalProcessors > 0,
    js: async () => (await promisify(execFile)('/usr/bin/lscpu')).stdout.split('\n'),
    count: REQUESTS,
  },
  tasks: {
    name: `GetRealTimeData tasks (${SLEEPERS} sleeping)`,
    baseline: '/proc/*/stat read',
    request: { operation: 102, dn: DN, requiredData: ['tasks'] },
    check: (a, js) => a.realTimeData.tasks.total > SLEEPERS && a.realTimeData.tasks.total === js.total,
    js: async () => {
      const counts = { total: 0, running: 0, sleeping: 0, stopped: 0, zombie: 0 };
      const stats = await Promise.all((await fsp.readdir('/proc')).filter((name) => /^\d+$/.test(name))
        .map((pid) => fsp.readFile(`/proc/${pid}/stat`, 'latin1').catch(() => null)));
      for (const stat of stats) {
        if (stat === null) continue;  // ended meanwhile
        counts.total++;
        counts[STATES[stat[stat.lastIndexOf(')') + 2]] || 'sleeping']++;
      }
      return counts;
    },
    count: REQUESTS,
    async around(run) {
      const sleepers = Array.from({ length: SLEEPERS }, () => spawn('sleep', ['1000'], { stdio: 'ignore' }));
      try {
        await Promise.all(sleepers.map((child) => once(child, 'spawn')));
        return await run();
      } finally {
        for (const child of sleepers) child.kill('SIGKILL');
      }
    },
  },
  configuration: {
    name: 'GetConfigurationDetails',
    baseline: 'dns.lookup and 3 files read',
    request: { operation: 101, dn: DN },
    check: (a) => a.configurationDetails.hostName === os.hostname(),
    js: async () => {
      const [address, ...files] = await Promise.all([dns.lookup(os.hostname(), { family: 4 }),
        ...['/etc/os-release', '/etc/tarvik-release', '/proc/cpuinfo'].map((file) => fsp.readFile(file, 'utf8'))]);
      return [address, files.map((text) => text.split('\n'))];
    },
    count: REQUESTS * 5,
  },
};

async function trial(key) {
  const figure = FIGURES[key];
  const { servers_sphere: sphere } = require(path.join(BUILD, 'Release', 'servers.node'));
  const { floor_call: floor } = require(path.join(BUILD, 'bench', 'floor.node'));
  const run = async () => {
    const [answer, js] = await Promise.all([sphere(figure.request), figure.js()]);
    if (answer.status !== 'success' || !figure.check(answer, js)) throw new Error(JSON.stringify({ answer, js }).slice(0, 400));
    const rows = [];
    for (const c of CONCURRENCY) {
      rows.push({
        c, n: figure.count,
        floor: await measure(() => floor(), 5000, c),
        native: await measure(() => sphere(figure.request), figure.count, c),
        js: await measure(figure.js, figure.count, c),
      });
    }
    return rows;
  };
  const rows = await (figure.around ? figure.around(run) : run());
  return { rows, maxRssKiB: process.resourceUsage().maxRSS };
}

function main() {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const dir = makeFixture({ 'journal/OFF': '' });
  const col = (v, w, d = 0) => (typeof v === 'number' ? v.toFixed(d) : v).padStart(w);
  try {
    console.log('\nThe server\'s figures; ms = a request\'s share of the elapsed time with conc in flight; × floor = against the bare');
    console.log('async round trip at the same concurrency; JS = the same work the plain-JS way; CPU µs = this process\'s, not its children\'s\n');
    console.log(`${'request'.padEnd(36)} ${'JS way'.padEnd(28)} ${['conc', 'requests', 'ms', '× floor', 'CPU µs', 'JS ms', 'JS CPU µs', '× JS', 'peak RSS MiB']
      .map((h, i) => h.padStart([5, 9, 8, 9, 9, 8, 10, 7, 13][i])).join(' ')}`);
    for (const key of Object.keys(FIGURES)) {
      const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial', key, String(REQUESTS)], {
        encoding: 'utf8', timeout: 600000,
      });
      if (r.status !== 0) throw new Error(`server trial ${key} failed: ${r.stderr}`);
      const t = JSON.parse(r.stdout.trim().split('\n').pop());
      const { name, baseline } = FIGURES[key];
      for (const { c, n, floor, native, js } of t.rows) {
        console.log(`${name.padEnd(36)} ${baseline.padEnd(28)} ${[col(c, 5), col(n, 9), col(native.ms, 8, 3), col(native.ms / floor.ms, 9, 0),
          col(native.cpuUs, 9, 1), col(js.ms, 8, 3), col(js.cpuUs, 10, 1), col(native.ms / js.ms, 7, 2), col(t.maxRssKiB / 1024, 13, 1)].join(' ')}`);
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[2] === '--trial') {
  trial(process.argv[3]).then((out) => process.stdout.write(`${JSON.stringify(out)}\n`));
} else {
  main();
}
