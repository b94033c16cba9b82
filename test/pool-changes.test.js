'use strict';
// pvf_pool_sphere: creating, deleting, activating, growing, renaming and
// moving pools, with a shared pool's cluster resource taken offline and back.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sampleState, stateFile, changedPool } = require('./lib/harness');
const { admin, jdoe } = require('./lib/users');

const ADMIN = { guid: admin.guid };
const JDOE = { guid: jdoe.guid };
const LOCK = 0x10000022;

// Calls pvf_pool_sphere with each request; returns the answers, both
// libraries' journals, the syslog, the async work items made and both
// libraries' state afterwards.
const pool = harness('pvf_volumes', 'pvf_pool_sphere', {
  journals: { journal: 'hrpt', qlm: 'qlmsdk' }, syslog: true, works: true, state: { hrpt: 'hrpt', qlmsdk: 'qlmsdk' },
});

const sample = sampleState('hrpt');
const withState = (extra) => stateFile('hrpt', extra);
// MOVING with its copy complete.
const MOVED = { move: { ...sample.pools.find((p) => p.name === 'MOVING').move, doneBlocks: 1048576, targetStatus: 'Active' } };
// [call, args, locked] of every call but the supervisor query and answer building.
const calls = (journal) => journal.filter((j) => !/^HRPT_(GetUserSupervisorPrivilegeData|PartTypeToString)$/.test(j.call)).map((j) => [j.call, j.args, j.locked]);
const locked = (...inner) => [['HRPT_Open', { flags: 0 }, false], ['HRPT_Lock', { mode: LOCK }, false], ...inner.map((c) => [...c, true]), ['HRPT_Close', {}, true]];
const unlocked = (...inner) => inner.map((c) => [...c, false]);
const success = (operation, keys) => ({ status: 'success', operation, ...keys });
const failure = (operation, error, keys) => ({ status: 'failure', operation, error, ...keys });
const sdg = (size) => [{ deviceName: 'sdg', size }];
const created = (args) => ({ devices: [], count: 0, cluster: null, options: 0, partition: null, ...args });

test('main paths: each change answers its keys and calls the volume manager once, under the lock', () => {
  // [request keys, expected data keys, the volume manager's calls inside the lock]
  const cases = [
    [{ operation: 104, poolName: 'NEW', devices: sdg('12582912') }, { poolName: 'NEW' },
      [['HRPT_CreatePoolV2', created({ name: 'NEW', devices: [{ name: 'sdg', sectors: 24576 }], count: 1 })]]],
    [{ operation: 104, poolName: 'ONPART', partition: 'sdb2' }, { poolName: 'ONPART' },
      [['HRPT_CreatePoolV2', created({ name: 'ONPART', partition: 'sdb2' })]]],
    [{ operation: 104, poolName: 'EMPTY', devices: [] }, { poolName: 'EMPTY' }, [['HRPT_CreatePoolV2', created({ name: 'EMPTY' })]]],
    // shareOverride: the cluster options are not read at all
    [{ operation: 104, poolName: 'OVER', devices: sdg('12582912'), shareOverride: true, clusterOptions: 'not read' }, { poolName: 'OVER' },
      [['HRPT_CreatePoolV2', created({ name: 'OVER', devices: [{ name: 'sdg', sectors: 24576 }], count: 1, options: 0x10000000 })]]],
    [{ operation: 104, poolName: 'CLUS', devices: sdg('12582912'), clusterOptions: { enableCluster: true, virtualServerName: 'VS', ip: '192.0.2.20', cifsVirtualServerName: 'VS-W' } },
      { poolName: 'CLUS' },
      [['HRPT_CreatePoolV2', created({ name: 'CLUS', devices: [{ name: 'sdg', sectors: 24576 }], count: 1, cluster: { virtualServerName: 'VS', cifsVirtualServerName: 'VS-W', ip: '192.0.2.20', flags: 0x22 } })]]],
    [{ operation: 104, poolName: 'CLUS2', devices: sdg('12582912'), clusterOptions: { enableCluster: false, virtualServerName: 'VS2' } }, { poolName: 'CLUS2' },
      [['HRPT_CreatePoolV2', created({ name: 'CLUS2', devices: [{ name: 'sdg', sectors: 24576 }], count: 1, cluster: { virtualServerName: 'VS2', cifsVirtualServerName: '', ip: '', flags: 0 } })]]],
    [{ operation: 106, poolName: 'LOCAL', state: 'deactivate' }, { poolName: 'LOCAL', poolState: 'deactive' },
      [['HRPT_DismountAllVolumesFromPool', { name: 'LOCAL' }], ['HRPT_ChangePoolState', { name: 'LOCAL', state: 2, options: 0 }]]],
    [{ operation: 106, poolName: 'LOCAL', state: 'MAINTENANCE' }, { poolName: 'LOCAL', poolState: 'maintenance' },
      [['HRPT_DismountAllVolumesFromPool', { name: 'LOCAL' }], ['HRPT_ChangePoolState', { name: 'LOCAL', state: 3, options: 0 }]]],
    // activating dismounts nothing
    [{ operation: 106, poolName: 'ARCHIVE', state: 'Activate' }, { poolName: 'ARCHIVE', poolState: 'active' },
      [['HRPT_ChangePoolState', { name: 'ARCHIVE', state: 6, options: 0 }]]],
    [{ operation: 110, poolName: 'LOCAL', devices: sdg('10485760') }, { poolName: 'LOCAL' },
      [['HRPT_ExpandPoolV2', { name: 'LOCAL', devices: [{ name: 'sdg', sectors: 20480 }], count: 1, partition: null }]]],
    [{ operation: 110, poolName: 'LOCAL', partition: 'sdc1' }, { poolName: 'LOCAL' },
      [['HRPT_ExpandPoolV2', { name: 'LOCAL', devices: [], count: 0, partition: 'sdc1' }]]],
    [{ operation: 119, poolName: 'LOCAL', devices: sdg('10485760') }, { poolName: 'LOCAL' },
      [['HRPT_MovePoolV2', { name: 'LOCAL', devices: [{ name: 'sdg', sectors: 20480 }], count: 1 }]]],
    [{ operation: 105, poolName: 'LOCAL' }, { poolName: 'LOCAL' },
      [['HRPT_GetPoolInfo', { name: 'LOCAL', level: 0 }], ['HRPT_DeletePool', { name: 'LOCAL', options: 0 }]]],
  ];
  // a free partition on sdc besides sdb2
  const sdc1 = { name: 'sdc1', pool: '', type: 131, flags: 1, start: 2048, size: 1048576, logicalSectorSize: 512 };
  const files = withState({ devices: sample.devices.map((d) => (d.name === 'sdc' ? { ...d, partitions: [sdc1] } : d)) });
  const { answers, journal, works } = pool(cases.map(([keys]) => ({ ...ADMIN, ...keys })), { files });
  const names = { 104: 'CreatePool', 105: 'DeletePool', 106: 'ChangePoolState', 110: 'ChangePoolSize', 119: 'MovePool' };
  cases.forEach(([keys, data], i) => assertEnvelope(answers[i], success(names[keys.operation], data), `case ${i}`));
  assert.deepEqual(calls(journal), cases.flatMap(([, , inner]) => locked(...inner)));
  assert.deepEqual(works, cases.map(([keys]) => (keys.operation === 104 ? 'worker to create pool' : names[keys.operation])));
});

test('library failures: the row and wording of each step, nothing asked after it, the lock released', () => {
  const moved = changedPool('MOVING', MOVED);
  // [request keys, entry point that fails, fixture, catalogue tag, description, args]
  const cases = [
    [{ operation: 104, poolName: 'NEW', devices: sdg('12582912') }, 'HRPT_CreatePoolV2', undefined, '@@failed-to-create-pool', 'Failed to create pool'],
    [{ operation: 105, poolName: 'LOCAL' }, 'HRPT_GetPoolInfo', undefined, '@@failed-to-check-if-the-pool-is-shared-or-not', 'Failed to check if the pool is shared or not.'],
    [{ operation: 105, poolName: 'LOCAL' }, 'HRPT_DeletePool', undefined, '@@failed-to-delete-pool', 'Failed to delete pool'],
    [{ operation: 106, poolName: 'LOCAL', state: 'deactivate' }, 'HRPT_DismountAllVolumesFromPool', undefined, '@@failed-to-dismount-volumes-for-deactivating-pool', 'Failed to dismount volumes for deactivating pool'],
    [{ operation: 106, poolName: 'LOCAL', state: 'deactivate' }, 'HRPT_ChangePoolState', undefined, '@@failed-to-change-pool-state', 'Failed to change pool state'],
    [{ operation: 110, poolName: 'LOCAL', partition: 'sdb2' }, 'HRPT_ExpandPoolV2', undefined, '@@failed-to-change-pool-size', 'Failed to change pool size'],
    [{ operation: 114, poolCurrentName: 'LOCAL', poolNewName: 'L2' }, 'HRPT_GetPoolInfo', undefined, '@@failed-to-check-if-the-pool-is-shared-or-not', 'Failed to check if the pool is shared or not.'],
    [{ operation: 114, poolCurrentName: 'LOCAL', poolNewName: 'L2' }, 'HRPT_ChangePoolState', undefined, '@@failed-to-change-pool-state-to-active-for', 'Failed to change pool state to active for', 'LOCAL'],
    [{ operation: 114, poolCurrentName: 'LOCAL', poolNewName: 'L2' }, 'HRPT_RenamePool', undefined, '@@failed-to-rename-pool', 'Failed to rename pool'],
    [{ operation: 119, poolName: 'LOCAL', devices: sdg('10485760') }, 'HRPT_MovePoolV2', undefined, '@@failed-to-move-pool', 'Failed to move pool'],
    [{ operation: 121, poolName: 'MOVING' }, 'HRPT_GetPoolInfo', moved, '@@failed-to-get-pool-info', 'Unable to get pool info.'],
    [{ operation: 121, poolName: 'MOVING' }, 'HRPT_GetMoveInfo', moved, '@@failed-to-get-the-pool-move-info', 'Failed to get the pool move info'],
    [{ operation: 121, poolName: 'MOVING' }, 'HRPT_DeleteMovePool', moved, '@@unable-to-finailze-pool-move', 'Unable to finailze pool move.'],
  ];
  for (const [keys, entry, files, errorID, description, args] of cases) {
    const fixture = JSON.parse((files ?? withState({}))['state/hrpt.json']);
    const { answers, journal } = pool([{ ...ADMIN, ...keys }], { files: { 'state/hrpt.json': JSON.stringify({ ...fixture, faults: { [entry]: { result: -5 } } }) } });
    const label = `${keys.operation} at ${entry}`;
    const poolName = keys.poolName ?? keys.poolCurrentName;
    assertEnvelope(answers[0], failure(answers[0].operation, { errorCode: -5, description, errorID, ...(args && { args }) }, { poolName }), label);
    assert.deepEqual(calls(journal).slice(-2).map(([call]) => call), [entry, 'HRPT_Close'], label);
  }
});

test('device lists: sizes read whole against each operation\'s minimum; bad input refused before any call, the list freed', () => {
  const bad = (errorCode, errorID, description, args) => ({ errorCode, description, errorID, ...(args && { args }) });
  // the volume manager's own number for it names the failure
  const small = () => bad(23316, '@@size-received-is-lesser-than-the-minimum-required-size', 'zERR_HRPT_SIZE_TOO_SMALL');
  const invalid = (errorCode, description) => bad(errorCode, '@@invalid-size-received', description);
  const sizeUnreadable = (errorCode) => bad(errorCode, '@@failed-to-extract-convert', 'Failed to extract/convert size', 'size');
  // [devices, expected failure per operation 104, 110, 119 (null: accepted)]
  const cases = [
    [sdg('12582911'), [small('12582911'), null, null]],
    [sdg('10485760'), [small('10485760'), null, null]],
    [sdg('10485759'), [small('10485759'), small('10485759'), small('10485759')]],
    [sdg('00000000000012582912'), [null, null, null]],
    // 21 characters: refused whole, never cut into another size
    [sdg('000000000000012582912'), Array(3).fill(sizeUnreadable(40004))],
    [sdg('10GB'), Array(3).fill(invalid(40019, 'Failed to convert the size - 10GB'))],
    [sdg(''), Array(3).fill(invalid(40019, 'Failed to convert the size - '))],
    [sdg('-12582912'), Array(3).fill(invalid(40019, 'Received size(-12582912) is negative'))],
    [sdg('9223372036854775808'), Array(3).fill(invalid(40020, 'Received size(9223372036854775808) is out of range.'))],
    [sdg(12582912), Array(3).fill(sizeUnreadable(40011))],
    [[{ deviceName: 'sdg' }], Array(3).fill(bad(40016, '@@data-received-does-not-contain', "The data received doesn't contain size"))],
    [[{ size: '12582912' }], Array(3).fill(bad(40016, '@@data-received-does-not-contain', "The data received doesn't contain deviceName"))],
    [['sdg'], Array(3).fill(bad(40016, '@@data-received-does-not-contain', "The data received doesn't contain deviceName"))],
    [[{ deviceName: 'd'.repeat(64), size: '12582912' }], Array(3).fill(bad(40004, '@@failed-to-extract-convert', 'Failed to extract/convert deviceName', 'deviceName'))],
    // a bad second entry after a good first one
    [[...sdg('12582912'), { deviceName: 'sdc', size: 'x' }], Array(3).fill(invalid(40019, 'Failed to convert the size - x'))],
    ['sdg', Array(3).fill(bad(8, '@@failed-to-get-array-length-of-devices', 'Failed to get devices array length'))],
  ];
  const operations = [[104, 'CreatePool'], [110, 'ChangePoolSize'], [119, 'MovePool']];
  const requests = cases.flatMap(([devices]) => operations.map(([operation]) => ({ operation, ...ADMIN, poolName: 'LOCAL', devices })));
  const { answers, journal } = pool(requests);
  const reached = [];
  cases.forEach(([devices, expected], c) => operations.forEach(([operation, name], o) => {
    const label = `${JSON.stringify(devices)} for ${name}`;
    if (expected[o] !== null) return assertEnvelope(answers[c * 3 + o], failure(name, expected[o], { poolName: 'LOCAL' }), label);
    reached.push([operation, devices.map((d) => ({ name: d.deviceName, sectors: Math.floor(Number(d.size) / 512) }))]);
  }));
  // what was accepted reached the volume manager as sent, sizes in 512-byte sectors
  const entries = { HRPT_CreatePoolV2: 104, HRPT_ExpandPoolV2: 110, HRPT_MovePoolV2: 119 };
  assert.deepEqual(calls(journal).filter(([call]) => entries[call]).map(([call, args]) => [entries[call], args.devices]), reached);
});

test('request checks: both or neither kind of space, cluster options, state words, names; nothing queued', () => {
  const refused = (operation, errorCode, errorID, description, args, poolName) =>
    failure(operation, { errorCode, description, errorID, ...(args && { args }) }, poolName && { poolName });
  const missing = '@@data-received-does-not-contain';
  const unreadable = '@@failed-to-extract-convert';
  const dev = sdg('12582912');
  const cluster = (options) => ({ operation: 104, ...ADMIN, poolName: 'N', devices: dev, clusterOptions: options });
  // [request, expected answer]
  const cases = [
    [{ operation: 104, ...ADMIN, devices: dev }, refused('CreatePool', 40016, missing, "The data received doesn't contain 'poolName'")],
    [{ operation: 104, ...ADMIN, poolName: 5, devices: dev }, refused('CreatePool', 40011, unreadable, "Failed to extract/convert 'poolName'", 'poolName')],
    [{ operation: 104, ...ADMIN, poolName: 'N', devices: dev, partition: 'sdb2' }, refused('CreatePool', 40018, '@@either-partition-or-devices-should-be-used-to-create-pool', 'Either partition or devices should be used to create pool', '', 'N')],
    [{ operation: 104, ...ADMIN, poolName: 'N' }, refused('CreatePool', 40016, '@@data-received-does-not-contain-partition-devices', 'The data received does not contain partition/devices information to create pool', '', 'N')],
    [{ operation: 110, ...ADMIN, poolName: 'N', devices: dev, partition: 'sdb2' }, refused('ChangePoolSize', 40018, '@@either-partition-or-devices-should-be-used-to-change-pool-size', 'Either partition or devices should be used to change pool size', '', 'N')],
    [{ operation: 110, ...ADMIN, poolName: 'N' }, refused('ChangePoolSize', 40016, '@@data-received-does-not-contain-partition-devices', 'The data received does not contain partition/devices information to change pool size', '', 'N')],
    [{ operation: 119, ...ADMIN, poolName: 'N' }, refused('MovePool', 40016, missing, "The data received doesn't contain devices", '', 'N')],
    [{ operation: 119, ...ADMIN, poolName: 'N', partition: 'sdb2' }, refused('MovePool', 40016, missing, "The data received doesn't contain devices", '', 'N')],
    [{ operation: 104, ...ADMIN, poolName: 'N', partition: 'p'.repeat(64) }, refused('CreatePool', 40004, unreadable, "Failed to extract/convert 'partition'", 'partition', 'N')],
    [{ operation: 104, ...ADMIN, poolName: 'N', devices: dev, shareOverride: 'true' }, refused('CreatePool', 40008, unreadable, "Failed to extract/convert 'shareOverride'", 'shareOverride', 'N')],
    [cluster({ enableCluster: true, virtualServerName: 'VS' }), refused('CreatePool', 40016, missing, 'JS input does not contain ip', '', 'N')],
    [cluster({ enableCluster: true, virtualServerName: 'VS', ip: '192.0.2.300' }), refused('CreatePool', 40029, '@@invalid-ip-received', 'Invalid IP received', '', 'N')],
    [cluster({ enableCluster: true, virtualServerName: 'VS', ip: 7 }), refused('CreatePool', 40011, unreadable, "Failed to extract/convert 'ip'", 'ip', 'N')],
    [cluster({ enableCluster: true, ip: '192.0.2.20' }), refused('CreatePool', 40016, missing, "The data received doesn't contain virtualServerName", '', 'N')],
    [cluster({ virtualServerName: 'VS' }), refused('CreatePool', 40016, missing, "The data received doesn't contain enableCluster", '', 'N')],
    [cluster({ enableCluster: 'yes', virtualServerName: 'VS' }), refused('CreatePool', 40008, unreadable, "Failed to extract/convert 'enableCluster'", 'enableCluster', 'N')],
    [cluster({ enableCluster: false, virtualServerName: 'V'.repeat(128) }), refused('CreatePool', 40004, unreadable, "Failed to extract/convert 'virtualServerName'", 'virtualServerName', 'N')],
    [cluster({ enableCluster: false, virtualServerName: 'VS', cifsVirtualServerName: 'C'.repeat(20) }), refused('CreatePool', 40004, unreadable, "Failed to extract/convert 'cifsVirtualServerName'", 'cifsVirtualServerName', 'N')],
    [cluster('VS'), refused('CreatePool', 40002, unreadable, "Failed to extract/convert 'clusterOptions'", 'clusterOptions', 'N')],
    [{ operation: 106, ...ADMIN, poolName: 'LOCAL', state: 'online' }, refused('ChangePoolState', 40200, '@@received-invalid-pool-state-in-the-request', 'Received invalid pool state online in the request', '', 'LOCAL')],
    [{ operation: 106, ...ADMIN, poolName: 'LOCAL' }, refused('ChangePoolState', 40016, missing, "The data received doesn't contain state", '', 'LOCAL')],
    [{ operation: 106, ...ADMIN, poolName: 'LOCAL', state: 6 }, refused('ChangePoolState', 40011, unreadable, "Failed to extract/convert 'state'", 'state', 'LOCAL')],
    [{ operation: 106, ...ADMIN, state: 'activate' }, refused('ChangePoolState', 40016, missing, "The data received doesn't contain poolName")],
    [{ operation: 114, ...ADMIN, poolCurrentName: 'LOCAL' }, refused('RenamePool', 40016, missing, "The data received doesn't contain poolNewName", '', 'LOCAL')],
    [{ operation: 114, ...ADMIN, poolNewName: 'L2' }, refused('RenamePool', 40016, missing, "The data received doesn't contain poolCurrentName")],
    [{ operation: 114, ...ADMIN, poolCurrentName: 'LOCAL', poolNewName: 'L'.repeat(64) }, refused('RenamePool', 40004, unreadable, "Failed to extract/convert 'poolNewName'", 'poolNewName', 'LOCAL')],
    [{ operation: 114, ...ADMIN, poolCurrentName: 'LOCAL', poolNewName: 'L2\u0000' }, refused('RenamePool', 40004, unreadable, "Failed to extract/convert 'poolNewName'", 'poolNewName', 'LOCAL')],
    [{ operation: 105, ...ADMIN }, refused('DeletePool', 40016, missing, "The data received doesn't contain poolName")],
    [{ operation: 121, ...ADMIN, poolName: ['MOVING'] }, refused('FinalizePoolMove', 40011, unreadable, 'Failed to extract/convert poolName', 'poolName')],
  ];
  const { answers, journal, works } = pool(cases.map(([request]) => request));
  cases.forEach(([request, expected], i) => assertEnvelope(answers[i], expected, `case ${i}: ${JSON.stringify(request).slice(0, 120)}`));
  assert.deepEqual(works, Array(cases.length).fill('Deferred promise from async work item for NAPI'));
  assert.deepEqual(calls(journal), []);
});

test('deleting: a local pool at once; a shared one after its resource has gone offline, all under one lock', () => {
  const shared = (cluster, extra) => changedPool('POOL1', { cluster: { ...sample.pools[0].cluster, ...cluster } }, extra);
  const del = { operation: 105, ...ADMIN, poolName: 'POOL1' };
  const settling = pool([del], { files: shared({ settlePolls: 3 }) });
  assertEnvelope(settling.answers[0], success('DeletePool', { poolName: 'POOL1' }));
  const status = ['HRPT_GetClusterPoolStatus', { name: 'POOL1', options: 0 }];
  assert.deepEqual(calls(settling.journal), locked(
    ['HRPT_GetPoolInfo', { name: 'POOL1', level: 0 }], status,
    ['HRPT_SetClusterResource', { resource: 'POOL1_SERVER', state: 'offline', node: null }], status, status, status,
    ['HRPT_DeletePool', { name: 'POOL1', options: 0 }],
  ));
  assert.deepEqual(settling.qlm.map((j) => [j.call, j.args.name, j.locked]), [['QLM_FindResource', 'POOL1_SERVER', true]]);
  assert.equal(settling.hrpt.pools.find((p) => p.name === 'POOL1'), undefined);

  // [cluster script or fixture, expected answer, volume-manager calls after the pool record]
  const cases = [
    // the cluster does not know the resource: deleted as a local pool
    [shared({ status: 'not found' }), success('DeletePool', { poolName: 'POOL1' }), [status, ['HRPT_DeletePool', { name: 'POOL1', options: 0 }]]],
    [shared({ status: 'offline' }), success('DeletePool', { poolName: 'POOL1' }), [status, ['HRPT_DeletePool', { name: 'POOL1', options: 0 }]]],
    [shared({}, { faults: { HRPT_GetClusterPoolStatus: { result: 2 } } }),
      failure('DeletePool', { errorCode: 40206, description: 'Failed to get shared pool status for deletion', errorID: '@@failed-to-get-shared-pool-status-for-deletion' }, { poolName: 'POOL1' }), [status]],
    [shared({}, { faults: { HRPT_GetClusterPoolStatus: { result: 9 } } }),
      failure('DeletePool', { errorCode: 9, description: 'Failed to get shared pool status for deletion', errorID: '@@failed-to-get-shared-pool-status-for-deletion' }, { poolName: 'POOL1' }), [status]],
    [shared({}, { faults: { HRPT_SetClusterResource: { result: 4 } } }),
      failure('DeletePool', { errorCode: 4, description: 'Failed to set pool resource to offline state', errorID: '@@failed-to-set-pool-resource-to-offline-state' }, { poolName: 'POOL1' }),
      [status, ['HRPT_SetClusterResource', { resource: 'POOL1_SERVER', state: 'offline', node: null }]]],
    // the status query fails while waiting: the query's code
    [shared({}, { faults: { HRPT_GetClusterPoolStatus: { result: 7, call: 2 } } }),
      failure('DeletePool', { errorCode: 7, description: 'Pool resource failed to go to offline state', errorID: '@@pool-resource-failed-to-go-to-offline-state' }, { poolName: 'POOL1' }),
      [status, ['HRPT_SetClusterResource', { resource: 'POOL1_SERVER', state: 'offline', node: null }], status]],
  ];
  for (const [files, expected, after] of cases) {
    const { answers, journal } = pool([del], { files });
    assertEnvelope(answers[0], expected);
    assert.deepEqual(calls(journal), locked(['HRPT_GetPoolInfo', { name: 'POOL1', level: 0 }], ...after), JSON.stringify(expected));
  }
  const local = pool([{ ...del, poolName: 'LOCAL' }]);
  assert.deepEqual(local.qlm, []);
  assert.deepEqual(calls(local.journal).map(([call]) => call), ['HRPT_Open', 'HRPT_Lock', 'HRPT_GetPoolInfo', 'HRPT_DeletePool', 'HRPT_Close']);
});

test('deleting a shared pool whose resource never goes offline gives up after 60 queries a second apart', () => {
  const files = changedPool('POOL1', { cluster: { ...sample.pools[0].cluster, settlePolls: -1 } });
  const { answers, journal } = pool([{ operation: 105, ...ADMIN, poolName: 'POOL1' }], { files });
  assertEnvelope(answers[0], failure('DeletePool', { errorCode: 40602, description: 'Pool resource failed to go to offline state', errorID: '@@pool-resource-failed-to-go-to-offline-state' }, { poolName: 'POOL1' }));
  const made = calls(journal);
  assert.equal(made.filter(([call]) => call === 'HRPT_GetClusterPoolStatus').length, 61);
  assert.deepEqual(made.filter(([call]) => /Lock|Close|DeletePool/.test(call)).map(([call]) => call), ['HRPT_Lock', 'HRPT_Close']);
  assert.ok(made.slice(2, -1).every(([, , inside]) => inside));
});

test('renaming: a local pool in two locked sections; a shared one with its resource offline around them, then online as <NEW>_SERVER', () => {
  const local = pool([{ operation: 114, ...ADMIN, poolCurrentName: 'LOCAL', poolNewName: 'LOCAL2' }, { operation: 102, ...ADMIN, poolName: 'LOCAL2' }]);
  assertEnvelope(local.answers[0], success('RenamePool', { poolName: 'LOCAL', poolNewName: 'LOCAL2' }));
  assert.deepEqual([local.answers[1].status, local.answers[1].pool.partitions.map((p) => p.pool)], ['success', ['LOCAL2']]);
  assert.deepEqual(calls(local.journal).slice(0, 9), [
    ...locked(['HRPT_GetPoolInfo', { name: 'LOCAL', level: 0 }]),
    ...locked(['HRPT_ChangePoolState', { name: 'LOCAL', state: 6, options: 1 }], ['HRPT_RenamePool', { name: 'LOCAL', newName: 'LOCAL2', options: 0, flags: 0 }]),
  ]);
  assert.deepEqual(local.qlm, []);

  const files = changedPool('POOL1', { cluster: { ...sample.pools[0].cluster, settlePolls: 2 } });
  const shared = pool([{ operation: 114, ...ADMIN, poolCurrentName: 'POOL1', poolNewName: 'POOL2' }], { files });
  assertEnvelope(shared.answers[0], success('RenamePool', { poolName: 'POOL1', poolNewName: 'POOL2' }));
  const status = (name) => ['HRPT_GetClusterPoolStatus', { name, options: 0 }];
  assert.deepEqual(calls(shared.journal), [
    ...locked(['HRPT_GetPoolInfo', { name: 'POOL1', level: 0 }]),
    ...unlocked(status('POOL1'), ['HRPT_SetClusterResource', { resource: 'POOL1_SERVER', state: 'offline', node: null }], status('POOL1'), status('POOL1')),
    ...locked(['HRPT_ChangePoolState', { name: 'POOL1', state: 6, options: 1 }], ['HRPT_RenamePool', { name: 'POOL1', newName: 'POOL2', options: 0, flags: 0 }]),
    ...unlocked(['HRPT_RenameResource', { resource: 'POOL1_SERVER', newName: 'POOL2_SERVER' }],
      ['HRPT_SetClusterResource', { resource: 'POOL2_SERVER', state: 'online', node: 'vra-node1' }], status('POOL2'), status('POOL2')),
  ]);
  assert.deepEqual(shared.qlm.map((j) => [j.call, j.args.name ?? null, j.locked]), [
    ['QLM_FindResource', 'POOL1_SERVER', false], ['QLM_FindResource', 'POOL2_SERVER', false], ['QLM_NodeNumber', null, false], ['QLM_NodeNumToName', null, false],
  ]);
  // the pool's resource renamed in place, its configuration kept; the others untouched
  assert.deepEqual(shared.qlmsdk.resources.map((r) => r.name), ['POOL2_SERVER', 'WEB_SERVER', 'BACKUP_SERVER']);
  assert.equal(shared.qlmsdk.resources[0].scripts.monitor.text, 'pvf --status=POOL1\nexit $?');
  assert.equal(shared.hrpt.pools[0].cluster.status, 'running');
});

test('renaming a shared pool that fails: deactivated, its resource left offline; other failures by their rows', () => {
  const script = (cluster, extra) => changedPool('POOL1', { cluster: { ...sample.pools[0].cluster, settlePolls: 1, ...cluster } }, extra);
  const rename = { operation: 114, ...ADMIN, poolCurrentName: 'POOL1', poolNewName: 'POOL2' };
  const failed = pool([rename], { files: script({}, { faults: { HRPT_RenamePool: { result: 23337 } } }) });
  assertEnvelope(failed.answers[0], failure('RenamePool', { errorCode: 23337, description: 'zERR_HRPT_OBJECT_EXISTS', errorID: '@@failed-to-rename-pool' }, { poolName: 'POOL1' }));
  assert.deepEqual(calls(failed.journal).slice(-5), [
    ['HRPT_ChangePoolState', { name: 'POOL1', state: 6, options: 1 }, true],
    ['HRPT_RenamePool', { name: 'POOL1', newName: 'POOL2', options: 0, flags: 0 }, true],
    ['HRPT_DismountAllVolumesFromPool', { name: 'POOL1' }, true],
    ['HRPT_ChangePoolState', { name: 'POOL1', state: 2, options: 1 }, true],
    ['HRPT_Close', {}, true],
  ]);
  const pool1 = failed.hrpt.pools.find((p) => p.name === 'POOL1');
  assert.deepEqual([pool1.state, pool1.cluster.status, pool1.volumesMounted], [2, 'offline', false]);

  const failing = (errorCode, description, errorID) => failure('RenamePool', { errorCode, description, errorID }, { poolName: 'POOL1' });
  // [fixture, expected answer]
  const cases = [
    [script({ status: 'not found' }), failing(40611, 'Resource not found', '@@cluster-resource-not-found')],
    [script({}, { faults: { HRPT_GetClusterPoolStatus: { result: 2 } } }), failing(2, 'Failed to get cluster resource status for renaming pool', '@@failed-to-get-cluster-resource-status-for-renaming-pool')],
    [script({}, { faults: { HRPT_SetClusterResource: { result: 3, call: 1 } } }), failing(3, 'Failed to set cluster resource to offline state', '@@failed-to-set-pool-resource-to-offline-state')],
    [script({}, { faults: { HRPT_RenameResource: { result: 4 } } }), failing(40608, 'Failed to rename resource', '@@failed-to-rename-resource')],
    [script({}, { faults: { HRPT_RenameResource: { result: 31 } } }), failing(31, 'Failed to rename resource', '@@failed-to-rename-resource')],
    [script({}, { faults: { HRPT_SetClusterResource: { result: 3, call: 2 } } }), failing(3, 'Failed to set cluster resource to online state', '@@failed-to-set-cluster-resource-to-online-state')],
  ];
  for (const [files, expected] of cases) {
    const { answers } = pool([rename], { files });
    assertEnvelope(answers[0], expected, expected.error.description);
  }
  // no resource of the new name can be made: refused before anything changes
  const long = pool([{ ...rename, poolNewName: 'P'.repeat(57) }]);
  assertEnvelope(long.answers[0], failing(40018, 'Failed to rename resource', '@@failed-to-rename-resource'));
  assert.deepEqual(calls(long.journal).map(([call]) => call), ['HRPT_Open', 'HRPT_Lock', 'HRPT_GetPoolInfo', 'HRPT_Close']);
});

test('finalising a move: none, still copying, done; once ended it answers success whatever the trim query says', () => {
  const finalize = { operation: 121, ...ADMIN, poolName: 'MOVING' };
  const { answers, journal, hrpt } = pool([{ ...finalize, poolName: 'LOCAL' }, finalize]);
  assertEnvelope(answers[0], failure('FinalizePoolMove', { errorCode: 40204, description: 'Pool does not have any move', errorID: '@@pool-does-not-have-any-move' }, { poolName: 'LOCAL' }));
  assertEnvelope(answers[1], failure('FinalizePoolMove', { errorCode: 40205, description: 'Pool move is in progress', errorID: '@@pool-move-is-in-progress' }, { poolName: 'MOVING' }));
  assert.ok(!calls(journal).some(([call]) => call === 'HRPT_DeleteMovePool'));
  assert.ok(hrpt.pools.find((p) => p.name === 'MOVING').move);

  const done = pool([finalize, finalize, { operation: 120, ...ADMIN, poolName: 'MOVING' }], { files: changedPool('MOVING', MOVED) });
  assertEnvelope(done.answers[0], success('FinalizePoolMove', { poolName: 'MOVING', fstrimState: 'Not applicable' }));
  assert.equal(done.answers[1].error.errorCode, 40204);
  assert.equal(done.answers[2].error.errorCode, 40204);
  assert.deepEqual(calls(done.journal).slice(0, 7), locked(
    ['HRPT_GetPoolInfo', { name: 'MOVING', level: 0 }], ['HRPT_GetMoveInfo', { name: 'MOVING' }],
    ['HRPT_DeleteMovePool', { name: 'MOVING', options: 0 }], ['HRPT_GetPoolInfo', { name: 'MOVING', level: 0 }],
  ));

  // [fixture change, fault, fstrimState, logged]
  const discard = { ...MOVED, discardSupported: 1 };
  const cases = [
    [discard, {}, 'Not running', null],
    [{ ...discard, fstrim: { running: 1 } }, {}, 'Running', null],
    [discard, { HRPT_GetFstrimState: { result: -5 } }, 'Not known', /Failed to get pool fstrim state MOVING due to error -5$/],
    [discard, { HRPT_GetPoolInfo: { result: -5, call: 2 } }, 'Not known', /Unable to get pool info\. MOVING due to error -5$/],
  ];
  for (const [change, faults, fstrimState, logged] of cases) {
    const { answers, syslog } = pool([finalize, finalize], { files: changedPool('MOVING', change, { faults }) });
    assertEnvelope(answers[0], success('FinalizePoolMove', { poolName: 'MOVING', fstrimState }), fstrimState);
    // the move is over: a retry finds none
    assert.equal(answers[1].error.errorCode, 40204);
    if (logged) assert.ok(syslog.some((l) => l.startsWith('3 ') && logged.test(l)), fstrimState);
  }
});

test('callers without supervisor rights are refused on every change, before any library call', () => {
  const requests = [
    { operation: 104, poolName: 'N', devices: sdg('12582912') },
    { operation: 105, poolName: 'POOL1' },
    { operation: 106, poolName: 'LOCAL', state: 'deactivate' },
    { operation: 110, poolName: 'LOCAL', partition: 'sdb2' },
    { operation: 114, poolCurrentName: 'POOL1', poolNewName: 'P2' },
    { operation: 119, poolName: 'LOCAL', devices: sdg('10485760') },
    { operation: 121, poolName: 'MOVING' },
  ];
  const { answers, journal, qlm } = pool(requests.map((r) => ({ ...JDOE, ...r })));
  answers.forEach((a, i) => assertEnvelope(a, failure(a.operation, {
    errorCode: 40031, description: 'Logged in user has insufficient privilege', errorID: '@@failed-to-validate-credentials-or-authorize-user',
  }, { poolName: requests[i].poolName ?? requests[i].poolCurrentName })));
  assert.deepEqual(calls(journal), []);
  assert.deepEqual(qlm, []);
});
