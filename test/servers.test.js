'use strict';
// servers_sphere: the machine the server runs on (configuration, real-time
// figures, the product's services' counts) and its restart or shutdown,
// which only the testbed's PID namespace ever takes.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { run, makeFixture, ROOT, BUILD } = require('./lib/testbed');
const { harness, stateFile } = require('./lib/harness');
const { ADMIN } = require('./lib/users');

const dn = ADMIN.dn;
const srv = harness('servers', 'servers_sphere', { syslog: true, logLevel: 'info' });
const NAMES = { 101: 'GetConfigurationDetails', 102: 'GetRealTimeData', 103: 'GetDataFromVRAServices', 104: 'ExecuteActions' };
const ok = (code, data = {}) => ({ status: 'success', operation: NAMES[code], ...data });
const fail = (code, errorCode, description, errorID, args) =>
  ({ status: 'failure', operation: NAMES[code], error: { errorCode, description, errorID, ...(args !== undefined && { args }) } });
const same = (actual, expected, message) => {
  assert.deepStrictEqual(actual, expected, message);
  assert.equal(JSON.stringify(actual), JSON.stringify(expected), `${message ?? ''} (key order)`);
};
const SAMPLE = path.join(ROOT, 'testbed/sample');
const sampleText = (rel) => fs.readFileSync(path.join(SAMPLE, rel), 'utf8');
const quoted = (text, key) => text.match(new RegExp(`^${key}="([^"]*)"`, 'm'))[1];

test('word lists: any case, each word its part; empty, unknown and malformed lists refused with their rows', () => {
  const missing = (code, key) => fail(code, 40016, `The data received doesn't contain '${key}'`, '@@data-received-does-not-contain', key);
  const cases = [
    [{ operation: 102, requiredData: ['RAM', 'Uptime'] }, (a) => {
      assert.deepEqual(Object.keys(a.realTimeData), ['ram', 'uptimeSinceEpochInSeconds']);
      assert.deepEqual(Object.keys(a.realTimeData.ram), ['memoryUsedInBytes', 'memoryFreeInBytes']);
    }],
    [{ operation: 102, requiredData: ['uptime', 'Load-Averages', 'storage', 'TASKS', 'cpu'] }, (a) =>
      assert.deepEqual(Object.keys(a.realTimeData), ['cpu', 'storage', 'tasks', 'loadAverages', 'uptimeSinceEpochInSeconds'])],
    [{ operation: 102, requiredData: [] }, fail(102, 41501, 'No real-time data is requested from the server', '@@no-rtdata-requested')],
    [{ operation: 102, requiredData: ['ram', 'disk'] },
      fail(102, 41502, 'Invalid required real-time data type specified', '@@invalid-required-rtdata-specified', 'disk')],
    [{ operation: 102 }, missing(102, 'requiredData')],
    [{ operation: 102, requiredData: 'ram' }, fail(102, 40022, 'Failed to get array length of requiredData list',
      '@@failed-to-get-array-length-of-requireddata', 'requiredData')],
    [{ operation: 102, requiredData: [7] }, fail(102, 40004, 'Failed to convert/extract requiredData values', '@@failed-to-extract-convert', 'requiredData')],
    // a word too long for its 64 bytes is refused, not cut to a known one
    [{ operation: 102, requiredData: [`ram${' '.repeat(61)}`] },
      fail(102, 40004, 'Failed to convert/extract requiredData values', '@@failed-to-extract-convert', 'requiredData')],
    [{ operation: 103, requiredData: ['VTX-Connections-Count'] }, ok(103, { vraData: { vtxConnectionsCount: 4 } })],
    [{ operation: 103, requiredData: [] }, fail(103, 41503, 'No VRA data is requested from the server', '@@no-vradata-requested')],
    [{ operation: 103, requiredData: ['ram'] },
      fail(103, 41504, 'Invalid type of VRA data required is specified', '@@invalid-required-vradata-specified', 'ram')],
    [{ operation: 104, actions: [] }, fail(104, 41505, 'No executable action on the server is requested', '@@no-action-requested')],
    [{ operation: 104, actions: ['reboot'] }, fail(104, 41506, 'Invalid type of action is specified', '@@invalid-action-specified', 'reboot')],
    [{ operation: 104 }, missing(104, 'actions')],
    [{ operation: 104, actions: {} }, fail(104, 40022, 'Failed to get array length of actions list',
      '@@failed-to-get-array-length-of-actions', 'actions')],
    [{ operation: 99999 }, undefined],
  ];
  const { answers } = srv(cases.map(([r]) => ({ dn, ...r })));
  cases.forEach(([request, expected], i) => {
    if (typeof expected === 'function') {
      assert.equal(answers[i].status, 'success', JSON.stringify(answers[i]));
      expected(answers[i]);
    } else same(answers[i], expected, JSON.stringify(request));
  });
});

test('the configuration: host and domain from the hosts file, the releases, the processor flags; each file missing, unreadable or lacking its data', () => {
  const osRelease = sampleText('etc/os-release');
  const details = (changes = {}) => ok(101, { configurationDetails: {
    hostName: 'vra-node1', domainName: 'example.com', osName: quoted(osRelease, 'NAME'), osVersion: quoted(osRelease, 'VERSION'),
    vraVersion: '2023', machineType: 'VM', ...changes } });
  const noFile = (file) => fail(101, 2, `Failed to open file: ${file}, error: No such file or directory`, '@@failed-to-open', file);
  const noData = (file) => fail(101, 41508, `Couldn't find required data in file: ${file}`, '@@no-required-data-in-file', file);
  const cases = [
    [{}, details()],
    [{ 'etc/tarvik-release': 'PATCHLEVEL = 0\nVERSION = 24.4\n' }, details({ vraVersion: '24-SP4' })],
    [{ 'etc/tarvik-release': `VERSION = ${'9'.repeat(256)}\nVERSION = 24\n` }, details({ vraVersion: '24' })],
    [{ 'etc/os-release': 'VERSION="7"\nPRETTY_NAME="x"\nNAME="Other OS"\n' }, details({ osName: 'Other OS', osVersion: '7' })],
    [{ 'proc/cpuinfo': 'processor\t: 0\nflags\t\t: fpu vme de pse lahf_lm\n' }, details({ machineType: 'Physical' })],
    [{ 'etc/hostname': 'ghost\n' }, fail(101, -2, 'Failed to read address information of the server', '@@failed-to-read-address-info')],
    [{ 'etc/os-release': { symlink: '/nonexistent/os-release' } }, noFile('/etc/os-release')],
    [{ 'etc/os-release': null, 'etc/os-release/x': '' }, fail(101, 21, 'Failed to read from file: /etc/os-release, error: Is a directory', '@@failed-to-read', '/etc/os-release')],
    [{ 'etc/os-release': 'NAME="Only a name"\n' }, noData('/etc/os-release')],
    [{ 'etc/os-release': `NAME="${'n'.repeat(256)}"\nVERSION="1"\n` }, noData('/etc/os-release')],
    [{ 'etc/tarvik-release': 'PATCHLEVEL = 1\n' }, noData('/etc/tarvik-release')],
    [{ 'etc/tarvik-release': { symlink: '/nonexistent/release' } }, noFile('/etc/tarvik-release')],
    [{ 'proc/cpuinfo': 'processor\t: 0\n' }, noData('/proc/cpuinfo')],
  ];
  for (const [files, expected] of cases) {
    const { answers } = srv([{ operation: 101, dn }], { files });
    same(answers[0], expected, JSON.stringify(files).slice(0, 120));
  }
});

test("lscpu's figures, with and without frequency lines; an lscpu that cannot be run fails the processor part", () => {
  const cpu = (a) => a.realTimeData?.cpu;
  const request = [{ operation: 102, dn, requiredData: ['cpu'] }];
  same(cpu(srv(request).answers[0]), { totalProcessors: 2, threadsPerCore: 1, coresPerSocket: 2, frequencyScalingPercentage: 0,
    minFrequencyInGHz: 800, maxFrequencyInGHz: 3400 });
  const noMhz = '#!/bin/sh\nprintf "Architecture:  x86_64\\nCPU(s):   64\\nThread(s) per core:  2\\nCore(s) per socket:  16\\nSocket(s):  2\\n"\n';
  same(cpu(srv(request, { files: { 'usr/bin/lscpu': { text: noMhz, mode: 0o755 } } }).answers[0]),
    { totalProcessors: 64, threadsPerCore: 2, coresPerSocket: 16, frequencyScalingPercentage: 0, minFrequencyInGHz: 0, maxFrequencyInGHz: 0 });
  const { answers, syslog } = srv(request, { files: { 'usr/bin/lscpu': { text: noMhz, mode: 0o644 } } });
  same(answers[0], fail(102, -1, 'Failed to get CPU read system information of the server', '@@failed-to-read-sys-info', '/usr/bin/lscpu'));
  assert.ok(syslog.some((l) => l.includes('Cannot access with executable permission: /usr/bin/lscpu, error: Permission denied')), syslog.join('\n'));
});

test('utilisation from two samples a second apart: exact, 0 for identical samples, a short line refused', () => {
  const line = (c) => `cpu  ${c.join(' ')}\ncpu0 ${c.join(' ')}\nintr 1\n`;
  const a = [1000, 10, 500, 8000, 20, 7, 30, 0, 0, 0];
  const b = [1300, 10, 650, 8400, 25, 900, 35, 0, 0, 0];
  const sum = (c) => c.reduce((s, v, i) => (i === 5 ? s : s + v), 0);
  const f = Math.fround;
  const total = f(sum(b) - sum(a));
  const expected = f(f(f(total - f(b[3] - a[3])) / total) * 100);
  const cases = [[line(a), line(b)], [line(a), line(a)], ['cpu  1 2 3 4 5 6 7\n', line(b)]];
  const { answers } = harness('servers', 'servers_sphere', {
    request: (ctx, r, i) => {
      const fs = require('node:fs');
      const file = require('node:path').join(ctx.sandbox, 'proc/stat');
      const [first, second] = ctx.args.cases[i];
      fs.writeFileSync(file, first);
      // the second sample, swapped in (same file, same inode) during the one-second wait
      setTimeout(() => fs.writeFileSync(file, second), 400);
      return r;
    },
  })(cases.map(() => ({ operation: 102, dn, requiredData: ['cpu-utilization'] })), { cases });
  same(answers[0], ok(102, { realTimeData: { cpuUtilizationInPercentage: expected } }));
  assert.ok(expected > 0 && expected < 100);
  same(answers[1], ok(102, { realTimeData: { cpuUtilizationInPercentage: 0 } }));
  same(answers[2], fail(102, -1, 'Failed to read all CPU usage time values from /proc/stat output, iteration: 1, count: 7',
    '@@failed-to-read-command-output', '/proc/stat'));
});

test('process states counted exactly: a busy loop, a sleeper, a stopped and a zombie process', () => {
  const r = run(async ({ addon }) => {
    const { spawn } = require('node:child_process');
    const fs = require('node:fs');
    const busy = spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' });
    const sleeper = spawn('sleep', ['1000'], { stdio: 'ignore' });
    const stopped = spawn('sleep', ['1000'], { stdio: 'ignore' });
    // its child exits, and exec'd sleep never reaps it
    const parent = spawn('sh', ['-c', 'sleep 0 & exec sleep 1000'], { stdio: 'ignore' });
    stopped.kill('SIGSTOP');
    const state = (pid) => { try { return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '')[0]; } catch { return '?'; } };
    // (this process runs while it reads the table; while the add-on read it, it waited)
    const table = () => fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).map((p) => (Number(p) === process.pid ? 'S' : state(p)));
    for (let i = 0; i < 100 && !(table().includes('Z') && state(stopped.pid) === 'T' && state(busy.pid) === 'R'); i++)
      await new Promise((res) => setTimeout(res, 20));
    const answer = await addon('servers').servers_sphere({ operation: 102, dn: 'cn=admin,o=tarvik', requiredData: ['tasks'] });
    const seen = table();
    for (const p of [busy, sleeper, stopped, parent]) p.kill('SIGKILL');
    return { answer, seen, pid: process.pid };
  });
  const count = (s) => r.seen.filter((x) => s.includes(x)).length;
  // This process's own main thread may have been running while the add-on
  // read the table (counted as sleeping in `seen`): running may be one more.
  const { tasks } = r.answer.realTimeData;
  const self = tasks.running - count('R');
  assert.ok(self === 0 || self === 1, JSON.stringify(tasks));
  same(tasks, { total: r.seen.length, running: count('R') + self, sleeping: r.seen.length - count('RTtZ') - self,
    stopped: count('Tt'), zombie: count('Z') });
  assert.deepEqual([count('R'), count('T'), count('Z')], [1, 1, 1], r.seen.join(''));
});

test("memory, disk, swap, loads and boot time agree with the system's own figures", () => {
  const r = run(async ({ addon }) => {
        const fs = require('node:fs');
    const answer = await addon('servers').servers_sphere({ operation: 102, dn: 'cn=admin,o=tarvik',
      requiredData: ['ram', 'storage', 'load-averages', 'uptime'] });
    const meminfo = Object.fromEntries(fs.readFileSync('/proc/meminfo', 'utf8').split('\n').filter(Boolean)
      .map((l) => l.split(/:\s+/)).map(([k, v]) => [k, parseInt(v, 10) * 1024]));
    return { answer, total: os.totalmem(), loads: os.loadavg(), boot: Date.now() / 1000 - os.uptime(), disk: fs.statfsSync('/'), meminfo };
  });
  const { ram, storage, loadAverages, uptimeSinceEpochInSeconds } = r.answer.realTimeData;
  assert.equal(ram.memoryUsedInBytes + ram.memoryFreeInBytes, r.total);
  const near = (a, b, within, what) => assert.ok(Math.abs(a - b) <= within, `${what}: ${a} against ${b}`);
  near(storage.diskSpaceFreeInBytes, r.disk.bavail * r.disk.bsize, 256 * 2 ** 20, 'disk free');
  near(storage.diskSpaceUsedInBytes + storage.diskSpaceFreeInBytes, (r.disk.blocks - r.disk.bavail + r.disk.bavail) * r.disk.bsize, 256 * 2 ** 20, 'disk');
  assert.equal(storage.swapSpaceUsedInBytes + storage.swapSpaceFreeInBytes, r.meminfo.SwapTotal);
  loadAverages.forEach((l, i) => near(l, r.loads[i], 0.5, `load ${i}`));
  near(uptimeSinceEpochInSeconds, r.boot, 2, 'boot time');
});

test("the services' counts: all three taken whatever is asked; a library the server lacks counts 0, a failing one fails the request", () => {
  const all = { operation: 103, dn, requiredData: ['qlm-resources-count', 'cifs-connections-count', 'vtx-connections-count'] };
  const counts = (q, c, v) => ok(103, { vraData: { qlmResourcesCount: q, cifsConnectionsCount: c, vtxConnectionsCount: v } });
  const fault = (library, entry, result) => stateFile(library, { faults: { [entry]: { result } } });
  const cases = [
    [{}, counts(1, 7, 4)],
    [{ 'lib/ABSENT': 'libqlmsdk.so\n' }, counts(0, 7, 4)],
    [{ 'lib/ABSENT': 'libcifsmgmtclient.so\n' }, counts(1, 0, 4)],
    [fault('qlmsdk', 'QLM_MyNodeResourcesCount', 5), fail(103, 40604, 'Failed to get resources count of the node', '@@failed-to-get-node-resources-count')],
    [fault('qlmsdk', 'QLM_MyNodeResourcesCount', 99), fail(103, 40602, 'Failed to get resources count of the node', '@@failed-to-get-node-resources-count')],
    [fault('cifsmgmtclient', 'CIFSLIB_GetConnectionsCount', 13), fail(103, 13, 'Failed to get the CIFS connections count', '@@failed-to-get-cifs-connections-count')],
    [fault('vtxclient', 'VtxlibGetConnectionsCount', -22), fail(103, -22, 'Failed to get the VTX connections count', '@@failed-to-get-the-vtx-connections-count')],
  ];
  const call = harness('servers', 'servers_sphere', { journals: { qlm: 'qlmsdk', cifs: 'cifsmgmtclient', vtx: 'vtxclient' } });
  for (const [files, expected] of cases) {
    const { answers } = call([all], { files });
    same(answers[0], expected, JSON.stringify(files));
  }
  // one count asked: all three are still taken
  const { answers, qlm, cifs, vtx } = call([{ ...all, requiredData: ['cifs-connections-count'] }]);
  same(answers[0], ok(103, { vraData: { cifsConnectionsCount: 7 } }));
  assert.deepEqual([qlm, cifs, vtx].map((j) => j.map((l) => l.call)),
    [['QLM_MyNodeResourcesCount'], ['CIFSLIB_GetConnectionsCount'], ['VtxlibGetConnectionsCount']]);
});

// ---- restart and shutdown, taken by the sandbox's PID namespace ---------------------------

// Runs the action inside testbed/run keeping CAP_SYS_BOOT: the request's
// answer (written before the action runs: the one worker thread is kept
// busy with a second request meanwhile), then the sandbox's exit status.
function act(actions) {
  const outer = fs.readlinkSync('/proc/self/ns/pid');
  const fixture = makeFixture({});
  const code = `
const path = require('node:path');
const fs = require('node:fs');
// never ask outside a PID namespace of its own
if (fs.readlinkSync('/proc/self/ns/pid') === ${JSON.stringify(outer)}) { console.log('NOT-SANDBOXED'); process.exit(3); }
const m = require(${JSON.stringify(path.join(BUILD, 'Release/servers.node'))});
m.servers_sphere({ operation: 104, dn: 'cn=admin,o=tarvik', actions: ${JSON.stringify(actions)} })
  .then((a) => process.stdout.write(JSON.stringify(a) + '\\n'));
m.servers_sphere({ operation: 102, dn: 'cn=admin,o=tarvik', requiredData: ['cpu-utilization'] });
setTimeout(() => {}, 10000);`;
  try {
    const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', fixture, '--', process.execPath, '-e', code], {
      encoding: 'utf8', env: { ...process.env, UV_THREADPOOL_SIZE: '1' }, timeout: 60000,
    });
    return { status: r.status, answer: r.stdout.includes('{') ? JSON.parse(r.stdout.trim().split('\n')[0]) : r.stdout, stderr: r.stderr };
  } finally {
    fs.rmSync(fixture, { recursive: true, force: true });
  }
}

test('restart and shutdown answer first, then end the sandbox as a restart (SIGHUP) or a power-off (SIGINT); a restart wins', () => {
  for (const [actions, status] of [[['restart'], 129], [['SHUTDOWN'], 130], [['shutdown', 'restart'], 129]]) {
    const r = act(actions);
    assert.notEqual(r.answer, 'NOT-SANDBOXED');
    same(r.answer, ok(104), `${actions}: ${r.stderr}`);
    assert.equal(r.status, status, `${actions}: ${r.stderr}`);
  }
});

test('without the capability to reboot, the action is accepted and its refusal logged', () => {
  const { answers, syslog } = harness('servers', 'servers_sphere', {
    syslog: true,
    logLevel: 'info',
    // the action runs after the answer: wait for its log line
    after: async (ctx, answer, i) => {
      const logged = () => ctx.syslog().filter((l) => l.includes('the machine, error')).length;
      for (let n = 0; n < 100 && logged() <= i; n++) await new Promise((r) => setTimeout(r, 20));
    },
  })([{ operation: 104, dn, actions: ['restart'] }, { operation: 104, dn, actions: ['shutdown'] }]);
  answers.forEach((a) => same(a, ok(104)));
  for (const what of ['restart', 'shutdown'])
    assert.ok(syslog.some((l) => l.includes(`Failed to ${what} the machine, error: Operation not permitted`)), syslog.join('\n'));
});
