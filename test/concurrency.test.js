'use strict';
// Ten thousand requests of every add-on in flight at once, with the
// stand-ins slowed down: each answer belongs to its request, the
// volume-manager lock has one holder at a time, and when all is done every
// thread of the process works with root's file-system user and group again.
const test = require('node:test');
const assert = require('node:assert/strict');
const { run } = require('./lib/testbed');
const { sampleState } = require('./lib/harness');
const { deliverables } = require('./lib/rows');

const REQUESTS = 10000;

// Every call of these entry points waits a little, so that requests overlap
// inside and outside the volume-manager lock.
const DELAYS = {
  hrpt: { HRPT_GetVolumeInfo: { delayMs: 1 }, HRPT_GetPoolInfo: { delayMs: 1 }, HRPT_GetDeviceInfo: { delayMs: 1 } },
  vru: { vrulib_get_userinfo_from_name: { delayMs: 1 } },
  zapi: { zGetInfoByName: { delayMs: 1 }, zEnumerate: { delayMs: 1 } },
};

const storm = async ({ addon, sandbox, journal, users }, { count, deliverables }) => {
  const fs = require('node:fs');
  const path = require('node:path');
  const { ADMIN } = users;
  const JDOE = users.jdoe.dn;
  const SHARED = '/media/pvf/VOL1/shared';
  const pick = (list, i) => list[Math.floor(i / 20) % list.length];
  // every built add-on, loaded before the first request
  const loaded = Object.fromEntries(deliverables.map((d) => [d, addon(d)]));
  const storage = loaded.pvf_volumes;
  const files = loaded.fsobjects;
  const sizes = { 'VOL1:/docs/notes.md': 0, 'VOL1:/docs/report-q1.txt': 0, 'VOL1:/docs/report-q2.txt': 0, 'DATA:/projects/plan.txt': 0 };
  for (const p of Object.keys(sizes)) sizes[p] = String(fs.statSync(`/media/pvf/${p.replace(':/', '/')}`).size);
  const uids = { [users.admin.dn]: 0, [JDOE]: 1001, [users.alice.dn]: 3000000000 };
  // [add-on, sphere call, check of its answer], by request number
  const kinds = [
    ['pvf_volumes', (i) => { const name = pick(['VOL1', 'DATA', 'BACKUP', 'OLDMAIL', 'PROJECTS'], i); return [storage.pvf_volume_sphere({ operation: 202, ...ADMIN, volumeName: name }), (a) => a.status === 'success' && a.volume.volumeName === name]; }],
    ['pvf_volumes', (i) => { const name = pick(['POOL1', 'LOCAL', 'ARCHIVE', 'MOVING', 'MIRROR'], i); return [storage.pvf_pool_sphere({ operation: 102, ...ADMIN, poolName: name }), (a) => a.status === 'success' && a.pool.poolName === name]; }],
    ['pvf_volumes', (i) => { const name = pick(['sda', 'sdb', 'sdc', 'sdd', 'md0', 'sde', 'sdf', 'md2', 'sdg'], i); return [storage.pvf_device_sphere({ operation: 402, ...ADMIN, deviceName: name }), (a) => a.status === 'success' && a.device.deviceName === name]; }],
    ['pvf_volumes', (i) => [storage.pvf_volume_sphere({ operation: 202, ...ADMIN, volumeName: `NOPE${i}` }), (a) => a.status === 'failure' && a.error.errorCode === 20801 && a.volumeName === `NOPE${i}`]],
    ['uidmap', (i) => { const dn = pick(Object.keys(uids), i); return [loaded.uidmap.uidmap_sphere({ operation: 101, dn }), (a) => a.status === 'success' && a.uid === uids[dn]]; }],
    ['fsobjects', (i) => [files.ff_operations_sphere({ operation: 203, dn: JDOE, path: `${SHARED}/c${i}`, requestFlags: ['file'] }), (a) => a.status === 'success' && a.operation === 'Create']],
    ['fsobjects', (i) => { const p = pick(Object.keys(sizes), i); return [files.ff_properties_sphere({ operation: 101, dn: ADMIN.dn, path: p }), (a) => a.status === 'success' && a.size === sizes[p]]; }],
    ['fsobjects', (i) => { const text = `request ${i}\n`; return [files.ff_operations_sphere({ operation: 205, dn: JDOE, path: `${SHARED}/u${i}`, requestFlags: ['replace'], offset: 0n, length: BigInt(text.length), data: Buffer.from(text).toString('base64') }), (a) => a.status === 'success' && a.operation === 'UploadFile']; }],
    ['versions', (i) => { const storageVersion = i % 3 === 0; return [loaded.versions.version_sphere({ operation: 1001, storageVersion }), (a) => a.status === 'success' && ('storageVersion' in a.vraRest) === storageVersion]; }],
    ['adbind', (i) => { const supervisor = i % 7 !== 0; return [loaded.adbind.adutil_sphere({ operation: 2001, ...(supervisor ? ADMIN : users.JDOE), userName: 'Administrator', password: 'example-password', domain: 'example.com', dnsIP: '192.0.2.53', container: 'cn=Computers,dc=example,dc=com', ADSupervisorGroup: 'cn=vra-admins,cn=users,dc=example,dc=com', generateADUID: false, usePreCreatedObject: false }), (a) => (supervisor ? a.status === 'success' : a.error?.errorCode === 40031)]; }],
    ['cluster', (i) => { const code = 1 + (i % 5); return [loaded.cluster.qlm_sphere({ operation: code, dn: ADMIN.dn }), (a) => a.status === 'success' && a.operation === ['GetClusterBasicConfiguration', 'GetClusterPoliciesConfiguration', 'GetClusterPrioritiesConfiguration', 'GetClusterProtocolConfiguration', 'GetClusterRMEGroupsConfiguration'][code - 1]]; }],
    ['dwvlink', (i) => { const code = i % 2 ? 5 : 1; return [loaded.dwvlink.dwvlink_sphere({ operation: code, dn: ADMIN.dn }), (a) => a.status === 'success' && (code === 5 ? a.Status.clusterName === 'VRA-CLUSTER' : a.ClusterInfo.clusterName === 'VRA-CLUSTER')]; }],
    ['servers', (i) => { const word = ['ram', 'uptime', 'load-averages', 'storage'][i % 4]; return [loaded.servers.servers_sphere({ operation: 102, dn: ADMIN.dn, requiredData: [word] }), (a) => a.status === 'success' && Object.keys(a.realTimeData).length === 1]; }],
    ['jrh', (i) => { const pageNumber = 1 + (i % 3); return [loaded.jrh.jrh_junction_sphere({ operation: 106, dn: ADMIN.dn, volumeNames: ['VOL1'], pageNumber, pageSize: 2, numberOfPages: 0 }), (a) => a.status === 'success' && a.junctions.length === 2 && a.junctions[0].name === ['reports', 'local-data', 'remote-broken'][pageNumber - 1]]; }],
  ].map(([deliverable, kind]) => Object.assign(kind, { deliverable }));
  // a built add-on with no request in the storm is not covered by it
  const idle = deliverables.filter((d) => !kinds.some((k) => k.deliverable === d));
  const made = Array.from({ length: count }, (_, i) => kinds[i % kinds.length](i));
  const answers = await Promise.all(made.map(([p]) => p));
  const wrong = [];
  answers.forEach((a, i) => { if (!made[i][1](a)) wrong.push(`${i}: ${JSON.stringify(a).slice(0, 300)}`); });
  // what the file requests left: each file its own, made as jdoe
  for (let i = 0; i < count; ++i) {
    if (i % kinds.length === 5 && fs.statSync(`${SHARED}/c${i}`).uid !== 1001) wrong.push(`c${i} not jdoe's`);
    if (i % kinds.length === 7 && fs.readFileSync(`${SHARED}/u${i}`, 'utf8') !== `request ${i}\n`) wrong.push(`u${i} holds another request's bytes`);
  }
  // every thread's file-system user and group (the fourth field of Uid and Gid)
  const ids = [];
  for (const task of fs.readdirSync('/proc/self/task')) {
    const status = fs.readFileSync(`/proc/self/task/${task}/status`, 'utf8');
    const field = (name) => status.match(new RegExp(`^${name}:\\s+(.*)$`, 'm'))[1].split(/\s+/).map(Number);
    ids.push({ task: Number(task), name: status.match(/^Name:\s+(.*)$/m)[1], fsuid: field('Uid')[3], fsgid: field('Gid')[3] });
  }
  // the requests of the storage add-on, each of which takes the volume-manager lock when it gets that far
  const storageRequests = Array.from({ length: count }, (_, i) => kinds[i % kinds.length].deliverable).filter((d) => d === 'pvf_volumes').length;
  return { wrong, idle, storageRequests, hrpt: journal('hrpt').map(({ call, result, thread, locked }) => ({ call, result, thread, locked })), ids, threads: ids.length };
};

test('10,000 requests of every add-on at once: each answer its own, one lock holder at a time, root again on every thread', () => {
  const files = Object.fromEntries(Object.entries(DELAYS).map(([library, faults]) => [`state/${library}.json`, JSON.stringify({ ...sampleState(library), faults })]));
  const { wrong, idle, storageRequests, hrpt, ids } = run(storm, { args: { count: REQUESTS, deliverables: deliverables() }, files, env: { UV_THREADPOOL_SIZE: '16' } });
  assert.deepEqual(idle, [], 'built add-ons without requests in the storm');
  assert.deepEqual(wrong, [], wrong.slice(0, 20).join('\n'));
  // the journal in the lock's order: Lock (taken) ... Close by one thread,
  // and every call made inside by that thread alone
  let holder = null;
  let held = 0;
  for (const j of hrpt) {
    assert.notEqual(j.result === -16 && j.call === 'HRPT_Lock', true, `thread ${j.thread} found the lock taken`);
    if (j.call === 'HRPT_Lock' && j.result === 0) {
      assert.equal(holder, null, `thread ${j.thread} took the lock while thread ${holder} held it`);
      holder = j.thread;
      ++held;
    } else if (j.locked) {
      assert.equal(j.thread, holder, `${j.call} by thread ${j.thread} inside the lock of thread ${holder}`);
      if (j.call === 'HRPT_Close') holder = null;
    }
  }
  assert.equal(holder, null, 'the lock is still held');
  assert.ok(held >= storageRequests * 0.9, `${held} lock holds of ${storageRequests} storage requests`);
  const notRoot = ids.filter((t) => t.fsuid !== 0 || t.fsgid !== 0);
  assert.deepEqual(notRoot, [], 'threads left with another file-system user or group');
  assert.ok(ids.length > 16, `${ids.length} threads seen`);
});
