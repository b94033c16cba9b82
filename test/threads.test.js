'use strict';
// The add-ons in a host that serves requests from worker threads: each
// add-on is loaded by the main thread and by every worker, in one process.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { run } = require('./lib/testbed');
const { stateFile } = require('./lib/harness');
const { deliverables } = require('./lib/rows');
const { ADMIN } = require('./lib/users');

// Every built add-on is loaded by each thread.
const ADDONS = deliverables();
const JOIN = {
  operation: 2001, ...ADMIN,
  ADSupervisorGroup: 'cn=vra-admins,cn=users,dc=example,dc=com', container: 'cn=Computers,dc=example,dc=com',
  dnsIP: '192.0.2.53', domain: 'example.com', generateADUID: true, startUID: 50000, endUID: 60000,
  password: 'S3cret-Pa55', userName: 'Administrator', usePreCreatedObject: true,
};

// Code run by each worker: load every add-on (while the others load too),
// then send `rounds` of a request to every sphere, all at once; post back the
// statuses of the answers that were not a success.
const WORKER = `
const { parentPort, workerData } = require('node:worker_threads');
const { addon } = require(workerData.helpers);
const loaded = Object.fromEntries(workerData.addons.map((name) => [name, addon(name)]));
const v = loaded.versions, u = loaded.uidmap, a = loaded.adbind, p = loaded.pvf_volumes, c = loaded.cluster, d = loaded.dwvlink, j = loaded.jrh, s = loaded.servers;
const calls = [];
for (let i = 0; i < workerData.rounds; i++) {
  calls.push(v.version_sphere({ operation: 1001 }));
  calls.push(u.uidmap_sphere({ operation: 101, dn: workerData.admin.dn }));
  calls.push(a.adutil_sphere(workerData.join));
  calls.push(p.pvf_device_sphere({ operation: 401, ...workerData.admin, bootDevice: true }));
  calls.push(p.pvf_device_sphere({ operation: 405, ...workerData.admin, deviceName: 'sdb' }));
  calls.push(p.pvf_device_sphere({ operation: 404, ...workerData.admin, deviceName: 'sdb', shared: true }));
  calls.push(c.qlm_sphere({ operation: 2, dn: workerData.admin.dn }));
  calls.push(d.dwvlink_sphere({ operation: 5, dn: workerData.admin.dn }));
  calls.push(j.jrh_junction_sphere({ operation: 106, dn: workerData.admin.dn, volumeNames: ['VOL1'], pageNumber: 1, pageSize: 10, numberOfPages: 1 }));
  calls.push(s.servers_sphere({ operation: 103, dn: workerData.admin.dn, requiredData: ['vtx-connections-count'] }));
  calls.push(s.vtx_server_setting_sphere({ operation: 401, dn: workerData.admin.dn, sectionNames: ['Caching'] }));
  calls.push(u.native_config_sphere({ logLevel: 'error' }));
}
parentPort.postMessage('loaded');
Promise.all(calls.filter((c) => c !== undefined)).then((answers) => {
  parentPort.postMessage(answers.filter((r) => r.status !== 'success'));
});`;

// Replays the volume manager's journal: the lock never has two holders, and
// every device call is made inside it.
function lockHolders(journal) {
  let holder = null;
  const faults = [];
  for (const j of journal) {
    if (j.call === 'HRPT_Lock' && j.result === 0) {
      if (holder !== null) faults.push(`lock taken by ${j.thread} while ${holder} holds it`);
      holder = j.thread;
    } else if (j.call === 'HRPT_Close') {
      if (holder !== j.thread) faults.push(`close by ${j.thread} while ${holder} holds the lock`);
      holder = null;
    } else if (/^HRPT_(GetDevice|SetDisk|GetSectorSize)/.test(j.call) && !j.locked) {
      faults.push(`${j.call} outside the lock`);
    }
  }
  return faults;
}

test('four workers load every add-on while requests run: one start-up, no spurious failure, one lock holder', () => {
  const r = run(async ({ addon, journal, syslog }, { code, admin, join, addons }) => {
    const { Worker } = require('node:worker_threads');
    const p = addon('pvf_volumes');
    const a = addon('adbind');
    for (const name of addons) addon(name);
    // From here on the start-up lines would show: the level is process-wide.
    p.native_config_sphere({ logLevel: 'info' });
    a.native_config_sphere({ logLevel: 'info' });
    const main = [];
    const workers = Array.from({ length: 4 }, () => new Worker(code, {
      eval: true, workerData: { helpers: process.env.VRA_HELPERS, rounds: 8, admin, join, addons },
    }));
    // the main thread's own requests run while the workers load
    for (let i = 0; i < 8; i++) main.push(p.pvf_device_sphere({ operation: 405, ...admin, deviceName: 'sdc' }));
    const failures = await Promise.all(workers.map((w) => new Promise((resolve, reject) => {
      w.on('message', (m) => { if (m !== 'loaded') resolve(m); });
      w.on('error', reject);
    })));
    await Promise.all(workers.map((w) => w.terminate()));
    const mainFailures = (await Promise.all(main)).filter((x) => x.status !== 'success');
    const lines = syslog();
    return {
      failures: failures.flat().concat(mainFailures),
      hrpt: journal('hrpt'),
      metadataSwitch: journal('pvf').length,
      startUpLines: lines.filter((l) => /HRPT Mutex initialized|Successfully loaded|ADUtil queue has been initialized/.test(l)),
      lockAcquired: lines.filter((l) => l.includes('HRPT lock acquired')).length,
    };
  }, { args: { code: WORKER, admin: ADMIN, join: JOIN, addons: ADDONS }, env: { VRA_HELPERS: require.resolve('./lib/helpers') } });
  assert.deepEqual(r.failures, []);
  assert.deepEqual(lockHolders(r.hrpt), []);
  assert.equal(r.hrpt.filter((j) => j.call === 'HRPT_Lock').length, 4 * 8 * 3 + 8);
  // the start-up ran once, at the first load: the workers' loads add nothing
  assert.equal(r.metadataSwitch, 1);
  assert.deepEqual(r.startUpLines, []);
  assert.ok(r.lockAcquired > 0, 'the info level set in the main thread holds in the workers');
});

// The terminated worker's completions run after its environment stopped
// running JS: they cannot settle their promises (see the suppression file),
// but still release their instance data, which the sanitizer run checks.
test('a worker that ends with requests in flight: the others go on, the lock is free, nothing leaks', () => {
  const r = run(async ({ addon, journal }, { admin }) => {
    const { Worker } = require('node:worker_threads');
    // Sends six sector-size requests; posts 'sent' at once, or the failures
    // once all are answered when asked to wait.
    const code = `
      const { parentPort, workerData } = require('node:worker_threads');
      const p = require(workerData.helpers).addon('pvf_volumes');
      const calls = [];
      for (let i = 0; i < 6; i++) calls.push(p.pvf_device_sphere({ operation: 405, ...workerData.admin, deviceName: 'sdb' }));
      if (!workerData.wait) parentPort.postMessage('sent');
      else Promise.all(calls).then((a) => parentPort.postMessage(a.filter((x) => x.status !== 'success')));`;
    const p = addon('pvf_volumes');
    const start = (wait) => new Worker(code, { eval: true, workerData: { helpers: process.env.VRA_HELPERS, admin, wait } });
    const doomed = start(false);
    const survivor = start(true);
    const survived = new Promise((resolve) => survivor.on('message', resolve));
    await new Promise((resolve) => doomed.on('message', resolve));
    await new Promise((resolve) => setTimeout(resolve, 30));  // its requests are in the lock now
    await doomed.terminate();
    const failures = await survived;
    const after = await p.pvf_device_sphere({ operation: 405, ...admin, deviceName: 'sdc' });
    await survivor.terminate();
    return { failures, after, hrpt: journal('hrpt') };
  }, {
    args: { admin: ADMIN },
    env: {
      VRA_HELPERS: require.resolve('./lib/helpers'),
      LSAN_OPTIONS: `suppressions=${path.join(__dirname, 'fixtures/worker-teardown.supp')}:print_suppressions=0`,
    },
    files: stateFile('hrpt', { faults: { HRPT_GetSectorSize: { delayMs: 20 } } }),
  });
  assert.deepEqual(r.failures, []);
  assert.equal(r.after.status, 'success');
  assert.deepEqual(lockHolders(r.hrpt), []);
  // every lock taken was given back, the terminated worker's included
  assert.equal(r.hrpt.filter((j) => j.call === 'HRPT_Lock').length, r.hrpt.filter((j) => j.call === 'HRPT_Close').length);
});
