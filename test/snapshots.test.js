'use strict';
// pvf_snapshot_sphere: listing, creating, deleting and switching the
// snapshots of pools.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sampleState, stateFile } = require('./lib/harness');
const { ADMIN, JDOE } = require('./lib/users');

const SNAPSHOT_CALLS = /Snapshot|DeviceMapper/;

// Calls pvf_snapshot_sphere with each request ('<no argument>' for a call
// without one); returns the answers, the volume manager's journal and the
// captured syslog.
const snapshot = harness('pvf_volumes', 'pvf_snapshot_sphere', { journals: { journal: 'hrpt' }, syslog: true });

const sample = sampleState('hrpt');
const withState = (extra) => stateFile('hrpt', extra);
const faults = (entry, result) => withState({ faults: { [entry]: { result } } });
const calls = (journal) => journal.filter((j) => SNAPSHOT_CALLS.test(j.call));
const success = (operation, keys) => ({ status: 'success', operation, ...keys });
const failure = (operation, error, keys) => ({ status: 'failure', operation, error, ...keys });

const DAILY = {
  snapshotName: 'POOL1_daily', poolName: 'POOL1', partition: 'sdb2', mountpoint: '/media/pvf/POOL1_daily',
  poolSize: String(41938944 * 512), partitionSize: String(20973568 * 512), chunkSize: 8, percentFull: 12, major: 253, minor: 3,
  snapshotStatus: 'Online', snapshotState: 'Active', flags: ['MOUNTED', 'SNAPSHOT', 'VALID', '64BIT'],
};

test('listing: on the server and on a pool, objects whole and in key order', () => {
  const full = { name: 'DATA_full', pool: 'DATA', partition: 'sdc', major: 253, minor: 4, flags: 0x8 };
  const stale = { name: 'DATA_old', pool: 'DATA', partition: 'sdc', major: 7, minor: 1, flags: 0x10 | 0x4 | 0x8000 };
  const { answers } = snapshot([
    { operation: 302, ...ADMIN, poolName: 'POOL1' },
    { operation: 301, ...ADMIN },
  ], { files: withState({ snapshots: [...sample.snapshots, full, stale] }) });
  assertEnvelope(answers[0].snapshots[0], DAILY);
  assert.deepEqual(Object.keys(answers[0]), ['status', 'operation', 'poolName', 'snapshots']);
  assert.deepEqual(answers[0].snapshots.map((s) => s.snapshotName), ['POOL1_daily', 'POOL1_weekly']);
  assert.deepEqual(Object.keys(answers[1]), ['status', 'operation', 'snapshots']);
  // [name, status, state]: the state counts only for snapshots on the device mapper's major number
  assert.deepEqual(answers[1].snapshots.map((s) => [s.snapshotName, s.snapshotStatus, s.snapshotState]), [
    ['POOL1_daily', 'Online', 'Active'],
    ['POOL1_weekly', 'Offline', 'Inactive'],
    ['DATA_full', 'Offline', 'Disabled/Full'],
    ['DATA_old', 'Online', 'Inactive'],
  ]);
  assert.deepEqual(answers[1].snapshots[3].flags, ['MOUNTED', 'VALID', 'INVALID']);
});

test('listing reads the device mapper\'s major number outside the lock, then lists under it', () => {
  const { journal } = snapshot([{ operation: 302, ...ADMIN, poolName: 'POOL1' }, { operation: 301, ...ADMIN }]);
  const order = journal.filter((j) => j.call !== 'HRPT_GetUserSupervisorPrivilegeData').map((j) => [j.call, j.args, j.locked]);
  const one = (pool) => [
    ['HRPT_GetDeviceMapperMajorNumber', {}, false],
    ['HRPT_Open', { flags: 0 }, false],
    ['HRPT_Lock', { mode: 0x10000022 }, false],
    ['HRPT_GetSnapshotListAndMetadata', { pool }, true],
    ['HRPT_Close', {}, true],
  ];
  assert.deepEqual(order, [...one('POOL1'), ...one(null)]);
});

test('a device mapper failure: row 64, nothing listed, the lock never taken', () => {
  const { answers, journal } = snapshot([
    { operation: 302, ...ADMIN, poolName: 'POOL1' },
    { operation: 301, ...ADMIN },
  ], { files: faults('HRPT_GetDeviceMapperMajorNumber', -5) });
  const error = { errorCode: -5, description: 'Failed to get device mapper information', errorID: '@@failed-to-get-device-mapper-information' };
  assertEnvelope(answers[0], failure('FetchSnapshotsOnPool', error, { poolName: 'POOL1' }));
  assertEnvelope(answers[1], failure('FetchSnapshotsOnServer', error));
  assert.deepEqual(journal.filter((j) => /Snapshot|Lock|Open/.test(j.call)), []);
});

test('creating, switching and deleting change the volume manager\'s snapshots', () => {
  const { answers, journal } = snapshot([
    // stored in a partition: any size is ignored
    { operation: 303, ...ADMIN, snapshotName: 'POOL1_p', poolName: 'POOL1', partition: 'sdb2', size: 'junk' },
    { operation: 303, ...ADMIN, snapshotName: 'POOL1_d', poolName: 'POOL1', device: 'sdc', size: '52428800' },
    { operation: 305, ...ADMIN, snapshotName: 'POOL1_daily', snapshotStatus: 'Offline' },
    { operation: 305, ...ADMIN, snapshotName: 'POOL1_weekly', snapshotStatus: 'ONLINE' },
    { operation: 304, ...ADMIN, snapshotName: 'POOL1_p' },
    { operation: 302, ...ADMIN, poolName: 'POOL1' },
  ]);
  assertEnvelope(answers[0], success('CreateSnapshot', { snapshotName: 'POOL1_p', poolName: 'POOL1' }));
  assertEnvelope(answers[1], success('CreateSnapshot', { snapshotName: 'POOL1_d', poolName: 'POOL1' }));
  assertEnvelope(answers[2], success('ChangeSnapshotStatus', { snapshotName: 'POOL1_daily', snapshotStatus: 'offline' }));
  assertEnvelope(answers[3], success('ChangeSnapshotStatus', { snapshotName: 'POOL1_weekly', snapshotStatus: 'online' }));
  assertEnvelope(answers[4], success('DeleteSnapshot', { snapshotName: 'POOL1_p' }));
  assert.deepEqual(answers[5].snapshots.map((s) => [s.snapshotName, s.snapshotStatus, s.partition, s.partitionSize]), [
    ['POOL1_daily', 'Offline', 'sdb2', String(20973568 * 512)],
    ['POOL1_weekly', 'Online', 'sdc', String(204800 * 512)],
    ['POOL1_d', 'Online', 'sdc', '52428800'],
  ]);
  assert.deepEqual(calls(journal).filter((j) => !/List|Mapper/.test(j.call)).map((j) => [j.call, j.args, j.locked]), [
    ['HRPT_CreateSnapshotV2', { pool: 'POOL1', name: 'POOL1_p', device: null, sectors: 0, partition: 'sdb2', options: 0 }, true],
    ['HRPT_CreateSnapshotV2', { pool: 'POOL1', name: 'POOL1_d', device: 'sdc', sectors: 102400, partition: null, options: 0 }, true],
    ['HRPT_ChangeSnapshotState', { name: 'POOL1_daily', state: 2, options: 0 }, true],
    ['HRPT_ChangeSnapshotState', { name: 'POOL1_weekly', state: 1, options: 0 }, true],
    ['HRPT_DeleteSnapshot', { name: 'POOL1_p' }, true],
  ]);
});

test('creating on a device: the size is a whole text of bytes, at least 50 MiB', () => {
  const create = (size) => ({ operation: 303, ...ADMIN, snapshotName: 'S', poolName: 'POOL1', device: 'sdc', size });
  // [size, sectors sent, or the refusal [code, row, description, args]]
  const small = [23316, '@@size-received-is-lesser-than-the-minimum-required-size', 'zERR_HRPT_SIZE_TOO_SMALL'];
  const invalid = (code, description) => [code, '@@received-invalid-data-for', description];
  const unreadable = [40004, '@@failed-to-extract-convert', "Failed to extract/convert 'size'", 'size'];
  const cases = [
    ['52428800', 102400],
    ['52428799', small],
    ['1023', small],
    ['1024', small],
    ['50G', invalid(40019, 'Failed to convert the size - 50G')],
    ['10GB', invalid(40019, 'Failed to convert the size - 10GB')],
    ['-1', invalid(40019, 'Received size(-1) is negative')],
    ['9223372036854775808', invalid(40020, 'Received size(9223372036854775808) is out of range.')],
    // longer than the longest 64-bit number: refused whole, never cut into another size
    ['0000000000000000000001073741824', unreadable],
    [52428800, [40011, '@@failed-to-extract-convert', "Failed to extract/convert 'size'", 'size']],
    [undefined, [40016, '@@data-received-does-not-contain', "The data received doesn't contain 'size'", 'size']],
  ];
  const { answers, journal, syslog } = snapshot(cases.map(([size]) => create(size)));
  const sent = [];
  answers.forEach((a, i) => {
    const [, expected] = cases[i];
    if (typeof expected === 'number') {
      assertEnvelope(a, success('CreateSnapshot', { snapshotName: 'S', poolName: 'POOL1' }), `case ${i}`);
      return sent.push(expected);
    }
    const [errorCode, errorID, description, args] = expected;
    assertEnvelope(a, failure('CreateSnapshot', { errorCode, description, errorID, ...(args && { args }) }, { poolName: 'POOL1', snapshotName: 'S' }), `case ${i}`);
  });
  assert.deepEqual(calls(journal).map((j) => j.args.sectors), sent);
  // the description the file-system name replaced is logged
  assert.ok(syslog.some((l) => l.endsWith('Size (52428799) received is lesser than the minimum required size')));
});

test('creating: partition or device, exactly one; request keys in this sphere\'s wording', () => {
  const base = { operation: 303, ...ADMIN, snapshotName: 'S', poolName: 'POOL1' };
  const named = { poolName: 'POOL1', snapshotName: 'S' };
  const { answers, journal } = snapshot([
    { ...base, partition: 'sdb2', device: 'sdc', size: '52428800' },
    { ...base },
    { ...base, snapshotName: undefined },
    { operation: 303, ...ADMIN, snapshotName: 7, partition: 'sdb2' },
    { ...base, partition: 'p'.repeat(64) },
    { ...base, device: 'sdc\u0000', size: '52428800' },
  ]);
  const refused = (errorCode, description, errorID, args, keys = named) => failure('CreateSnapshot', { errorCode, description, errorID, ...(args && { args }) }, keys);
  assertEnvelope(answers[0], refused(40018, 'Either partition or device should be used to create snapshot', '@@either-partition-or-device-should-be-used-to-create-snapshot'));
  assertEnvelope(answers[1], refused(40016, 'The data received does not contain partition/device information to create snapshot', '@@data-received-does-not-contain-partition-devices'));
  assertEnvelope(answers[2], refused(40016, "The data received doesn't contain snapshotName", '@@data-received-does-not-contain', 'snapshotName', {}));
  assertEnvelope(answers[3], refused(40016, "The data received doesn't contain poolName", '@@data-received-does-not-contain', 'poolName', {}));
  assertEnvelope(answers[4], refused(40004, "Failed to extract/convert 'partition'", '@@failed-to-extract-convert', 'partition'));
  assertEnvelope(answers[5], refused(40004, "Failed to extract/convert 'device'", '@@failed-to-extract-convert', 'device'));
  assert.deepEqual(calls(journal), []);
});

test('switching status: online or offline in any case, nothing else', () => {
  const change = (snapshotStatus) => ({ operation: 305, ...ADMIN, snapshotName: 'POOL1_daily', snapshotStatus });
  const { answers, journal } = snapshot([change('on'), change(''), change('online\u0000'), change(1), change('x'.repeat(40)), { operation: 305, ...ADMIN, snapshotStatus: 'online' }]);
  const named = { snapshotName: 'POOL1_daily' };
  const invalid = (text) => failure('ChangeSnapshotStatus', { errorCode: 40400, description: `Received invalid snapshot status ${text} in the request`, errorID: '@@received-invalid-snapshot-status-in-the-request' }, named);
  assertEnvelope(answers[0], invalid('on'));
  assertEnvelope(answers[1], invalid(''));
  const unreadable = (errorCode) => failure('ChangeSnapshotStatus', { errorCode, description: "Failed to extract/convert 'snapshotStatus'", errorID: '@@failed-to-extract-convert', args: 'snapshotStatus' }, named);
  assertEnvelope(answers[2], unreadable(40004));
  assertEnvelope(answers[3], unreadable(40011));
  assertEnvelope(answers[4], invalid('x'.repeat(31)));
  assertEnvelope(answers[5], failure('ChangeSnapshotStatus', { errorCode: 40016, description: "The data received doesn't contain snapshotName", errorID: '@@data-received-does-not-contain', args: 'snapshotName' }));
  assert.deepEqual(calls(journal), []);
});

// [operation, request keys, entry point, catalogue tag, operation name]
const OPERATIONS = [
  [301, { dn: ADMIN.dn }, 'HRPT_GetSnapshotListAndMetadata', '@@failed-to-get-list-of-snapshots', 'FetchSnapshotsOnServer'],
  [302, { dn: ADMIN.dn, poolName: 'POOL1' }, 'HRPT_GetSnapshotListAndMetadata', '@@failed-to-get-list-of-snapshots', 'FetchSnapshotsOnPool'],
  [303, { snapshotName: 'S', poolName: 'POOL1', partition: 'sdb2' }, 'HRPT_CreateSnapshotV2', '@@failed-to-create-snapshot', 'CreateSnapshot'],
  [304, { snapshotName: 'POOL1_daily' }, 'HRPT_DeleteSnapshot', '@@failed-to-delete-snapshot', 'DeleteSnapshot'],
  [305, { snapshotName: 'POOL1_daily', snapshotStatus: 'offline' }, 'HRPT_ChangeSnapshotState', '@@failed-to-change-snapshot-status', 'ChangeSnapshotStatus'],
];
const namedBy = ({ poolName, snapshotName }) => ({ ...(poolName && { poolName }), ...(snapshotName && { snapshotName }) });

test('library failures: the file-system name as description, the operation\'s tag, pool and snapshot named', () => {
  for (const [operation, keys, entry, errorID, name] of OPERATIONS) {
    const { answers } = snapshot([{ operation, guid: ADMIN.guid, ...keys }], { files: faults(entry, 23337) });
    assertEnvelope(answers[0], failure(name, { errorCode: 23337, description: 'zERR_HRPT_OBJECT_EXISTS', errorID }, namedBy(keys)), name);
  }
  // a number without a file-system name keeps the catalogue message
  const { answers } = snapshot([{ operation: 304, ...ADMIN, snapshotName: 'nosuch' }], { files: faults('HRPT_DeleteSnapshot', 5) });
  assert.equal(answers[0].error.description, 'Failed to delete snapshot');
});

test('callers without supervisor rights are refused on every operation, before any snapshot call', () => {
  const { answers, journal } = snapshot(OPERATIONS.map(([operation, keys]) => ({ operation, guid: JDOE.guid, ...keys, ...(keys.dn && { dn: JDOE.dn }) })));
  answers.forEach((a, i) => assertEnvelope(a, failure(OPERATIONS[i][4], {
    errorCode: 40031, description: 'Logged in user has insufficient privilege', errorID: '@@failed-to-validate-credentials-or-authorize-user',
  }, namedBy(OPERATIONS[i][1])), OPERATIONS[i][4]));
  assert.deepEqual(journal.filter((j) => SNAPSHOT_CALLS.test(j.call) || /Lock|Open/.test(j.call)), []);
});

test('request checks of the sphere: operation, identity, names', () => {
  const { answers, syslog } = snapshot([
    '<no argument>',
    { operation: 301, guid: ADMIN.guid },
    { operation: 302, ...ADMIN },
    { operation: 302, ...ADMIN, poolName: 'P'.repeat(64) },
    { operation: 304, ...ADMIN, snapshotName: ['a'] },
    { operation: 306, ...ADMIN },
  ]);
  const refused = (operation, errorCode, description, errorID, args) => failure(operation, { errorCode, description, errorID, args });
  assertEnvelope(answers[0], refused('', 40002, "Failed to extract/convert 'operation. Retry.'", '@@failed-to-extract-convert', 'operation'));
  assertEnvelope(answers[1], refused('FetchSnapshotsOnServer', 40016, 'Data received does not contain dn', '@@failed-to-extract-convert', 'dn'));
  assertEnvelope(answers[2], refused('FetchSnapshotsOnPool', 40016, "The data received doesn't contain poolName", '@@data-received-does-not-contain', 'poolName'));
  assertEnvelope(answers[3], refused('FetchSnapshotsOnPool', 40004, "Failed to extract/convert 'poolName'", '@@failed-to-extract-convert', 'poolName'));
  assertEnvelope(answers[4], refused('DeleteSnapshot', 40011, "Failed to extract/convert 'snapshotName'", '@@failed-to-extract-convert', 'snapshotName'));
  assert.equal(answers[5], undefined);
  assert.equal(syslog.filter((l) => /A request has been received for an unknown operation\.$/.test(l)).length, 1);
});
