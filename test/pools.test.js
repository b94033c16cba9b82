'use strict';
// pvf_pool_sphere: listing pools and reading one pool's information, cluster
// names, extended metadata, deleted volumes, move, trim state, devices and
// readiness for joining an AD domain.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sampleState, stateFile, changedPool } = require('./lib/harness');
const { ADMIN, JDOE } = require('./lib/users');

const POOL_CALLS = /^HRPT_(GetPool|GetVolumesOnPool|GetDeviceInfo|GetPartitionInfo|GetClusterPoolNames|GetDeletedVolumes|GetMoveInfo|GetFstrimState|IsPoolReady)/;

// Calls pvf_pool_sphere with each request ('<no argument>' for a call without
// one); returns the answers, both libraries' journals, the captured syslog and
// the async work items made (by resource name).
const pool = harness('pvf_volumes', 'pvf_pool_sphere', { journals: { journal: 'hrpt', qlm: 'qlmsdk' }, syslog: true, works: true });

const sample = sampleState('hrpt');
const withState = (extra) => stateFile('hrpt', extra);
const faults = (table) => withState({ faults: table });
const calls = (journal) => journal.filter((j) => POOL_CALLS.test(j.call));
const success = (operation, keys) => ({ status: 'success', operation, ...keys });
const failure = (operation, error, keys) => ({ status: 'failure', operation, error, ...keys });

const SDB = {
  deviceName: 'sdb', path: '/dev/sdb', size: '42949672960', sizeNative: '42949672960', freeSize: '1048576', usedSize: '42948624384',
  elementSize: '0', major: 8, minor: 16, stripeSize: 0, memberMap: 0, inactiveMap: 0, syncMap: 0, logicalSectorSize: 512,
  physicalSectorSize: 512, provisionType: 'Thin', sectors: 63, heads: 255, numberOfSegments: 0, loadedSegments: 0, oldSegments: 0,
  missingSegments: 0, restripePercent: 0, groupSync: 0, format: 'GPT', deviceType: 'Shared', raidFlags: [],
  flags: ['INITIALIZED', 'SHARED', 'ENABLED', 'GPT'], guid: '9b2d6c4e-1a3f-4e5b-8c7d-6e5f4a3b2c1d',
};
const SDB1_1 = {
  name: 'sdb1.1', device: 'sdb', pool: 'POOL1', raid: '', label: '', guid: '1e2d3c4b-5a69-4788-96a5-b4c3d2e1f001', type: 'PVF',
  mirrorID: 'None', flags: ['SHARED', 'HAS_POOL', 'ACTIVE'], start: '2048', size: '21472739328', major: 8, minor: 17,
  logicalSectorSize: 512, restripePercent: 0, provisionType: 'Thin', shared: 'Yes',
};
// The shared pool, as the listing and the pool information answer it.
const POOL1 = {
  poolName: 'POOL1', mountpoint: '/opt/pvf/pools/POOL1', originName: '', totalSpace: '21472739328', freeSpace: 15032385536,
  usedSpace: '6440353792', purgeableSpace: '104857600', creationTime: '1700000000', lastUpdated: '1717171717',
  flags: ['SHARED', 'MOUNTED', 'HAS_SNAPSHOT', '64BIT'], state: 'Active', blockSize: 4096, sectorSize: 512, major: 253, minor: 1,
  numberOfVolumes: 2, numberOfSegments: 1, partitions: [SDB1_1], percentFull: 30, listCount: 1, numberOfSnapshots: 2,
  snapshots: ['POOL1_daily', 'POOL1_weekly'], numberOfDeletedVolumes: 2, numberOfDevices: 1, devices: [SDB],
  discardSupported: 'Yes', scsiLbaSupported: 'Yes', guid: 'd1e2f3a4-b5c6-4d7e-8f90-a1b2c3d4e5f6', mediaType: 'PVF 5.2 AD',
};

test('listing: every pool in list order, objects whole and in key order; snapshot pools only while mounted', () => {
  const snapshotPool = (name, flags) => ({ name, flags, state: 6, totalSpace: 1048576 });
  const pools = [sample.pools[0], snapshotPool('POOL1_daily', 0x8 | 0x4), snapshotPool('POOL1_weekly', 0x8), ...sample.pools.slice(1)];
  const { answers, journal } = pool([{ operation: 101, ...ADMIN }], { files: withState({ pools }) });
  const [answer] = answers;
  assert.deepEqual(Object.keys(answer), ['status', 'operation', 'pools']);
  assert.deepEqual(answer.pools.map((p) => p.poolName), ['POOL1', 'POOL1_daily', 'LOCAL', 'ARCHIVE', 'MOVING', 'MIRROR']);
  assertEnvelope(answer.pools[0], POOL1);
  // a pool without snapshots has no `snapshots`, one without devices no `devices`
  const snap = answer.pools[1];
  assert.deepEqual([snap.flags, snap.numberOfSegments, snap.partitions, snap.numberOfDevices, 'devices' in snap, 'snapshots' in snap],
    [['MOUNTED', 'SNAPSHOT'], 0, [], 0, false, false]);
  const local = answer.pools[2];
  assert.deepEqual([local.state, local.flags, local.numberOfSnapshots, 'snapshots' in local, local.devices.map((d) => d.deviceName), local.partitions.map((p) => p.name)],
    ['Active', ['MOUNTED', '64BIT', 'ADISCARD_ENABLED'], 0, false, ['sdd'], ['sdd1']]);
  assert.deepEqual(answer.pools.map((p) => p.state), ['Active', 'Active', 'Active', 'Deactive', 'Active', 'Active']);
  assert.deepEqual(calls(journal).map((j) => [j.call, j.args, j.locked]), [['HRPT_GetPoolListAndMetadata', {}, true]]);
});

test('pool information: the pool whole, read under one lock; a deactivated pool without media type or deleted volumes', () => {
  const { answers, journal } = pool([{ operation: 102, ...ADMIN, poolName: 'POOL1' }, { operation: 102, ...ADMIN, poolName: 'ARCHIVE' }]);
  assertEnvelope(answers[0], success('FetchPoolInfo', { pool: POOL1 }));
  const archive = answers[1];
  assert.deepEqual(Object.keys(archive), ['status', 'operation', 'pool']);
  assert.deepEqual([archive.pool.state, archive.pool.mediaType, archive.pool.numberOfDeletedVolumes, archive.pool.partitions.map((p) => p.name)],
    ['Deactive', '', 0, ['sdd2']]);
  const order = journal.filter((j) => !/^HRPT_(GetUserSupervisorPrivilegeData|PartTypeToString)$/.test(j.call)).map((j) => [j.call, j.args, j.locked]);
  const locked = (...inner) => [['HRPT_Open', { flags: 0 }, false], ['HRPT_Lock', { mode: 0x10000022 }, false], ...inner, ['HRPT_Close', {}, true]];
  assert.deepEqual(order, [
    ...locked(
      ['HRPT_GetPoolInfo', { name: 'POOL1', level: 3 }, true],
      ['HRPT_GetPoolExtMetadata', { name: 'POOL1' }, true],
      ['HRPT_GetVolumesOnPool', { name: 'POOL1', kind: 1 }, true],
      ['HRPT_GetPoolDeviceList', { name: 'POOL1' }, true],
      ['HRPT_GetDeviceInfo', { name: 'sdb' }, true],
      ['HRPT_GetPartitionInfo', { name: 'sdb1.1' }, true],
    ),
    // a pool that is not active is not asked for its media type or deleted volumes
    ...locked(
      ['HRPT_GetPoolInfo', { name: 'ARCHIVE', level: 3 }, true],
      ['HRPT_GetPoolDeviceList', { name: 'ARCHIVE' }, true],
      ['HRPT_GetDeviceInfo', { name: 'sdd' }, true],
      ['HRPT_GetPartitionInfo', { name: 'sdd2' }, true],
    ),
  ]);
});

test('pool information: what cannot be read of the details leaves the answer partial, `partialData` before `pool`', () => {
  // [fault table, what the answer shows of the part that failed]
  const cases = [
    [{ HRPT_GetDeviceInfo: { result: 23301, call: 1 } }, (p) => assert.deepEqual([p.devices[0].deviceName, p.devices[0].path, p.devices[0].size], ['sdb', '', '0'])],
    [{ HRPT_GetPartitionInfo: { result: -5 } }, (p) => assert.deepEqual([p.partitions[0].name, p.partitions[0].device], ['sdb1.1', ''])],
    [{ HRPT_GetPoolExtMetadata: { result: 23357 } }, (p) => assert.equal(p.mediaType, '')],
    [{ HRPT_GetVolumesOnPool: { result: -5 } }, (p) => assert.equal(p.numberOfDeletedVolumes, 0)],
  ];
  for (const [table, shows] of cases) {
    const { answers, syslog } = pool([{ operation: 102, ...ADMIN, poolName: 'POOL1' }], { files: faults(table) });
    const label = Object.keys(table)[0];
    assert.deepEqual(Object.keys(answers[0]), ['status', 'operation', 'partialData', 'pool'], label);
    assert.deepEqual([answers[0].status, answers[0].partialData], ['success', 'yes'], label);
    shows(answers[0].pool);
    if (table.HRPT_GetPoolExtMetadata) assert.ok(syslog.some((l) => l.endsWith('Failed to get media type for POOL1 due to error 23357')));
  }
});

test('a media type of 31 characters: the pool record keeps 23, the extended metadata all of it', () => {
  const mediaType = 'M'.repeat(20) + 'abcdefghijk';
  const { answers } = pool([
    { operation: 102, ...ADMIN, poolName: 'POOL1' },
    { operation: 108, ...ADMIN, poolName: 'POOL1' },
  ], { files: changedPool('POOL1', { mediaType }) });
  assert.equal(answers[0].pool.mediaType, mediaType.slice(0, 23));
  assert.equal(answers[0].partialData, undefined);
  assert.equal(answers[1].mediaType, mediaType);
});

test('extended metadata: a local pool has no cluster node; a shared active one asks the cluster SDK', () => {
  const { answers, journal, qlm } = pool([
    { operation: 108, ...ADMIN, poolName: 'LOCAL' },
    { operation: 108, ...ADMIN, poolName: 'POOL1' },
  ]);
  assertEnvelope(answers[0], success('GetPoolExtMetadata', {
    poolName: 'LOCAL', lowWaterMark: 85, highWaterMark: 95, mediaType: 'PVF 5.2', LSSType: 'LSS64', lastRebuildTime: '0', ClusterNode: 'Not Available',
  }));
  assertEnvelope(answers[1], success('GetPoolExtMetadata', {
    poolName: 'POOL1', lowWaterMark: 80, highWaterMark: 90, mediaType: 'PVF 5.2 AD', LSSType: 'LSS64', lastRebuildTime: '1710000000', ClusterNode: 'vra-node1',
  }));
  assert.deepEqual(calls(journal).map((j) => [j.call, j.args, j.locked]), [
    ['HRPT_GetPoolInfo', { name: 'LOCAL', level: 0 }, true],
    ['HRPT_GetPoolExtMetadata', { name: 'LOCAL' }, true],
    ['HRPT_GetPoolInfo', { name: 'POOL1', level: 0 }, true],
    ['HRPT_GetPoolExtMetadata', { name: 'POOL1' }, true],
  ]);
  assert.deepEqual(qlm.map((j) => j.call), ['QLM_NodeNumber', 'QLM_NodeNumToName']);
});

test('extended metadata: a node that cannot be named fails with row 111, the lookup\'s message and code', () => {
  const nodeFailure = (errorCode, description) => failure('GetPoolExtMetadata', { errorCode, description, errorID: '@@failed-to-get-node-information' }, { poolName: 'POOL1' });
  const request = [{ operation: 108, ...ADMIN, poolName: 'POOL1' }, { operation: 108, ...ADMIN, poolName: 'LOCAL' }];
  const absent = pool(request, { files: { 'lib/ABSENT': 'libqlmsdk.so\n' } });
  assertEnvelope(absent.answers[0], nodeFailure(40030, 'QLMSDK library not available'));
  assert.equal(absent.answers[1].status, 'success', 'a local pool needs no cluster SDK');
  assert.deepEqual(calls(absent.journal).map((j) => j.args.name + ' ' + j.call), ['POOL1 HRPT_GetPoolInfo', 'LOCAL HRPT_GetPoolInfo', 'LOCAL HRPT_GetPoolExtMetadata']);
  const unnamed = pool(request.slice(0, 1), { files: stateFile('qlmsdk', { faults: { QLM_NodeNumber: { result: 3 } } }) });
  assertEnvelope(unnamed.answers[0], nodeFailure(40602, 'Failed to get node id information'));
});

test('cluster names, deleted volumes, move, trim state and devices of a pool', () => {
  const { answers, journal } = pool([
    { operation: 103, ...ADMIN, poolName: 'POOL1' },
    { operation: 112, ...ADMIN, poolName: 'POOL1' },
    { operation: 112, ...ADMIN, poolName: 'LOCAL' },
    { operation: 120, ...ADMIN, poolName: 'MOVING' },
    { operation: 120, ...ADMIN, poolName: 'LOCAL' },
    { operation: 122, ...ADMIN, poolName: 'LOCAL' },
    { operation: 122, ...ADMIN, poolName: 'POOL1' },
    { operation: 124, ...ADMIN, poolName: 'POOL1' },
  ]);
  assertEnvelope(answers[0], success('FetchClusterPoolName', {
    poolName: 'POOL1', yqrName: 'cn=VRA_POOL1_POOL,o=tarvik', virtualServerName: 'VRA_POOL1_SERVER', cifsVirtualServerName: 'VRA-POOL1-W',
  }));
  assertEnvelope(answers[1], success('FetchDeletedVolumesOnPool', {
    poolName: 'POOL1',
    volumes: [
      { volumeName: 'OLDDOCS', volumeReferenceName: 'OLDDOCS_1717000000', poolName: 'POOL1', deleteTime: '1717000000', purgeTime: '1719592000', state: 'salvageable' },
      { volumeName: 'SCRATCH', volumeReferenceName: 'SCRATCH_1717100000', poolName: 'POOL1', deleteTime: '1717100000', purgeTime: '1717100600', state: 'purging' },
    ],
  }));
  // the volume manager finds no deleted volume (20801): an empty list
  assertEnvelope(answers[2], success('FetchDeletedVolumesOnPool', { poolName: 'LOCAL', volumes: [] }));
  assertEnvelope(answers[3], success('GetPoolMoveInfo', {
    poolReferenceName: 'MOVING_1717300000', poolName: 'MOVING', from: 'sdd3', to: 'md0', size: '4294967296', totalBlocks: '1048576',
    doneBlocks: '262144', major: 253, minor: 9, percent: 25, fromStatus: 'Active', toStatus: 'Copying',
  }));
  assertEnvelope(answers[4], failure('GetPoolMoveInfo', { errorCode: 40204, description: 'Pool does not have any move', errorID: '@@pool-does-not-have-any-move' }, { poolName: 'LOCAL' }));
  assertEnvelope(answers[5], success('PoolFstrimState', { poolName: 'LOCAL', autoDiscardStatus: 'yes', bytesTrimmed: '1073741824', finishedTime: '1716000000', fstrimState: 'Running' }));
  assertEnvelope(answers[6], success('PoolFstrimState', { poolName: 'POOL1', autoDiscardStatus: 'no', bytesTrimmed: '5368709120', finishedTime: '1717200000', fstrimState: 'Not running' }));
  assertEnvelope(answers[7], success('FetchPoolDeviceList', {
    poolName: 'POOL1', devices: [{ deviceName: 'sdb', size: '42949672960', freeSize: '1048576', poolSize: '21472739328', logicalSectorSize: 512, physicalSectorSize: 512 }],
  }));
  assert.deepEqual(calls(journal).map((j) => [j.call, j.args, j.locked]), [
    ['HRPT_GetClusterPoolNames', { name: 'POOL1' }, true],
    ['HRPT_GetDeletedVolumesOnPool', { name: 'POOL1' }, true],
    ['HRPT_GetDeletedVolumesOnPool', { name: 'LOCAL' }, true],
    ['HRPT_GetPoolInfo', { name: 'MOVING', level: 0 }, true],
    ['HRPT_GetMoveInfo', { name: 'MOVING' }, true],
    // no move: nothing asked about one
    ['HRPT_GetPoolInfo', { name: 'LOCAL', level: 0 }, true],
    ['HRPT_GetFstrimState', { name: 'LOCAL', options: 0 }, true],
    ['HRPT_GetPoolAutoDiscardState', { name: 'LOCAL' }, true],
    ['HRPT_GetFstrimState', { name: 'POOL1', options: 0 }, true],
    ['HRPT_GetPoolAutoDiscardState', { name: 'POOL1' }, true],
    ['HRPT_GetPoolDeviceListV2', { name: 'POOL1' }, true],
  ]);
});

test('deleted volumes: every state by its name', () => {
  const states = [1, 2, 3, 4, 5, 6, 7, 8, 0, 9];
  const deletedVolumes = states.map((state) => ({ name: `V${state}`, referenceName: `V${state}_1`, state }));
  const { answers } = pool([{ operation: 112, ...ADMIN, poolName: 'LOCAL' }], { files: changedPool('LOCAL', { deletedVolumes }) });
  assert.deepEqual(answers[0].volumes.map((v) => v.state), [
    'salvageable', 'auto purging paused', 'purging', 'purging paused', 'salvaging', 'salvaged', 'purge error', 'salvage error', 'unknown', 'unknown',
  ]);
});

test('readiness for AD join: the pool\'s resource is found first, outside the lock, under its own name', () => {
  const check = (poolName) => ({ operation: 125, ...ADMIN, poolName });
  const { answers, journal, qlm } = pool([check('POOL1'), check('pool1'), check('LOCAL')]);
  assertEnvelope(answers[0], success('CheckPoolForADJoin', {
    poolName: 'POOL1', serverJoinedToAD: 'yes', clusterServiceRunning: 'yes', poolActive: 'yes', poolShared: 'yes', volumes: 'yes',
    mountedVolume: 'yes', ADEnabled: 'no', CIFSServiceRunning: 'yes', CIFSProtocolEnabled: 'yes',
  }));
  // the lookup upper-cases the resource name, never the pool name
  assertEnvelope(answers[1], failure('CheckPoolForADJoin', { errorCode: 23301, description: 'zERR_UNKNOWN_ERROR', errorID: '@@failed-to-check-if-pool-is-ready-for-ad-join' }, { poolName: 'pool1' }));
  assertEnvelope(answers[2], failure('CheckPoolForADJoin', { errorCode: 40604, description: 'Failed to find resource for pool', errorID: '@@failed-to-find-resource-for-pool' }, { poolName: 'LOCAL' }));
  assert.deepEqual(qlm.map((j) => [j.call, j.args.name, j.args.flag, j.locked]), [
    ['QLM_FindResource', 'POOL1_SERVER', 1, false],
    ['QLM_FindResource', 'POOL1_SERVER', 1, false],
    ['QLM_FindResource', 'LOCAL_SERVER', 1, false],
  ]);
  assert.deepEqual(calls(journal).map((j) => [j.call, j.args, j.locked]), [
    ['HRPT_IsPoolReadyForADJoin', { name: 'POOL1', resource: 'POOL1_SERVER', options: 0 }, true],
    ['HRPT_IsPoolReadyForADJoin', { name: 'pool1', resource: 'POOL1_SERVER', options: 0 }, true],
  ]);
});

test('readiness for AD join: a resource that is not found fails with row 102, the pool named, no lock taken', () => {
  const qlmState = sampleState('qlmsdk');
  const notFound = (errorCode, description) => failure('CheckPoolForADJoin', { errorCode, description, errorID: '@@failed-to-find-resource-for-pool' }, { poolName: 'POOL1' });
  // [files, expected answer]
  const cases = [
    // an SDK answer of 0 is no "found"
    [{ 'state/qlmsdk.json': JSON.stringify({ ...qlmState, faults: { QLM_FindResource: { result: 0 } } }) }, notFound(40602, 'Failed to find resource for pool')],
    [{ 'state/qlmsdk.json': JSON.stringify({ ...qlmState, faults: { QLM_FindResource: { result: 31 } } }) }, notFound(40602, 'Failed to find resource for pool')],
    [{ 'lib/ABSENT': 'libqlmsdk.so\n' }, notFound(40030, 'QLMSDK library not available')],
  ];
  for (const [files, expected] of cases) {
    const { answers, journal, syslog } = pool([{ operation: 125, ...ADMIN, poolName: 'POOL1' }], { files });
    assertEnvelope(answers[0], expected, JSON.stringify(files));
    assert.deepEqual(journal.filter((j) => POOL_CALLS.test(j.call) || /Lock|Open/.test(j.call)), []);
    if (expected.error.errorCode === 40602) assert.ok(syslog.some((l) => /Failed to find resource for pool POOL1_SERVER due to error (0|31)$/.test(l)));
  }
  // a resource name must fit its 63 bytes whole: a cut one would name another resource
  const fits = 'P'.repeat(56);
  const { answers, qlm } = pool([{ operation: 125, ...ADMIN, poolName: fits }, { operation: 125, ...ADMIN, poolName: `${fits}P` }]);
  assert.equal(answers[0].error.errorCode, 40604);
  assertEnvelope(answers[1], failure('CheckPoolForADJoin', { errorCode: 40018, description: 'Failed to find resource for pool', errorID: '@@failed-to-find-resource-for-pool' }, { poolName: `${fits}P` }));
  assert.deepEqual(qlm.map((j) => j.args.name), [`${fits}_SERVER`]);
});

// [operation, request keys, entry point that fails, catalogue tag, operation name, description]
const FAILURES = [
  [101, { dn: ADMIN.dn }, 'HRPT_GetPoolListAndMetadata', '@@failed-to-get-the-list-of-pools', 'FetchPoolsOnServer', 'Failed to get the list of pools'],
  [102, { poolName: 'POOL1' }, 'HRPT_GetPoolInfo', '@@failed-to-get-pool-info', 'FetchPoolInfo', 'Failed to get pool info'],
  [102, { poolName: 'POOL1' }, 'HRPT_GetPoolDeviceList', '@@failed-to-get-pool-info', 'FetchPoolInfo', 'Failed to get pool info'],
  [103, { poolName: 'POOL1' }, 'HRPT_GetClusterPoolNames', '@@failed-to-get-the-cluster-pool-name', 'FetchClusterPoolName', 'Failed to get the cluster pool name'],
  [108, { poolName: 'POOL1' }, 'HRPT_GetPoolInfo', '@@failed-to-get-pool-info', 'GetPoolExtMetadata', 'Failed to get pool information'],
  [108, { poolName: 'POOL1' }, 'HRPT_GetPoolExtMetadata', '@@failed-to-get-pool-extended-metadata', 'GetPoolExtMetadata', 'Failed to get pool extended metadata'],
  [112, { poolName: 'POOL1' }, 'HRPT_GetDeletedVolumesOnPool', '@@failed-to-get-deleted-volumes-on-pool', 'FetchDeletedVolumesOnPool', 'Failed to get deleted volumes on pool'],
  [120, { poolName: 'MOVING' }, 'HRPT_GetPoolInfo', '@@failed-to-get-pool-info', 'GetPoolMoveInfo', 'Unable to get pool info.'],
  [120, { poolName: 'MOVING' }, 'HRPT_GetMoveInfo', '@@failed-to-get-the-pool-move-info', 'GetPoolMoveInfo', 'Failed to get the pool move info'],
  [122, { poolName: 'LOCAL' }, 'HRPT_GetFstrimState', '@@failed-to-get-pool-fstrim-state', 'PoolFstrimState', 'Failed to get pool fstrim state information'],
  [122, { poolName: 'LOCAL' }, 'HRPT_GetPoolAutoDiscardState', '@@failed-to-get-pool-auto-discard-state', 'PoolFstrimState', 'Failed to get auto discard enabled status'],
  [124, { poolName: 'POOL1' }, 'HRPT_GetPoolDeviceListV2', '@@failed-to-get-pool-device-list', 'FetchPoolDeviceList', 'Failed to get pool device list'],
  [125, { poolName: 'POOL1' }, 'HRPT_IsPoolReadyForADJoin', '@@failed-to-check-if-pool-is-ready-for-ad-join', 'CheckPoolForADJoin', 'Failed to check if pool is ready for AD join'],
];

test('library failures: the operation\'s row and wording, the pool named, nothing asked after, the lock released', () => {
  for (const [operation, keys, entry, errorID, name, description] of FAILURES) {
    const label = `${name} at ${entry}`;
    const { answers, journal } = pool([{ operation, guid: ADMIN.guid, ...keys }], { files: faults({ [entry]: { result: -5 } }) });
    assertEnvelope(answers[0], failure(name, { errorCode: -5, description, errorID }, keys.poolName && { poolName: keys.poolName }), label);
    const made = journal.filter((j) => j.call !== 'HRPT_GetUserSupervisorPrivilegeData').map((j) => j.call);
    assert.deepEqual(made.slice(-2), [entry, 'HRPT_Close'], label);
  }
  // a number with a file-system name shows the name
  const { answers } = pool([{ operation: 112, ...ADMIN, poolName: 'ARCHIVE' }]);
  assertEnvelope(answers[0], failure('FetchDeletedVolumesOnPool', { errorCode: 23357, description: 'zERR_HRPT_POOL_NOT_ACTIVE', errorID: '@@failed-to-get-deleted-volumes-on-pool' }, { poolName: 'ARCHIVE' }));
});

// One request of each operation.
const OPERATIONS = [
  [101, { dn: ADMIN.dn }, 'FetchPoolsOnServer', 'worker to list pools'],
  [102, { poolName: 'POOL1' }, 'FetchPoolInfo', 'FetchPoolInfo'],
  [103, { poolName: 'POOL1' }, 'FetchClusterPoolName', 'worker to get cluster pool name'],
  [108, { poolName: 'POOL1' }, 'GetPoolExtMetadata', 'GetPoolExtMetadata'],
  [112, { poolName: 'POOL1' }, 'FetchDeletedVolumesOnPool', 'FetchDeletedVolumesOnPool'],
  [120, { poolName: 'MOVING' }, 'GetPoolMoveInfo', 'GetPoolMoveInfo'],
  [122, { poolName: 'POOL1' }, 'PoolFstrimState', 'PoolFstrimState'],
  [124, { poolName: 'POOL1' }, 'FetchPoolDeviceList', 'FetchPoolDeviceList'],
  [125, { poolName: 'POOL1' }, 'CheckPoolForADJoin', 'CheckPoolForADJoin'],
];

test('every operation answers its supervisor, each in one async work item of its resource name', () => {
  const { answers, works } = pool(OPERATIONS.map(([operation, keys]) => ({ operation, guid: ADMIN.guid, ...keys })));
  answers.forEach((a, i) => assert.deepEqual([a.status, a.operation], ['success', OPERATIONS[i][2]]));
  assert.deepEqual(works, OPERATIONS.map(([, , , resource]) => resource));
});

test('callers without supervisor rights are refused on every operation, before any library call', () => {
  const { answers, journal, qlm } = pool(OPERATIONS.map(([operation, keys]) => ({ operation, guid: JDOE.guid, ...keys, ...(keys.dn && { dn: JDOE.dn }) })));
  answers.forEach((a, i) => assertEnvelope(a, failure(OPERATIONS[i][2], {
    errorCode: 40031, description: 'Logged in user has insufficient privilege', errorID: '@@failed-to-validate-credentials-or-authorize-user',
  }, OPERATIONS[i][1].poolName && { poolName: OPERATIONS[i][1].poolName }), OPERATIONS[i][2]));
  assert.deepEqual(journal.filter((j) => POOL_CALLS.test(j.call) || /Lock|Open/.test(j.call)), []);
  assert.deepEqual(qlm, []);
});

test('request checks: pool names in each reader\'s wording, whole; nothing queued for bad input', () => {
  const own = (operation, errorCode, description, errorID, args) => failure(operation, { errorCode, description, errorID, ...(args && { args }) });
  const { answers, journal, syslog, works } = pool([
    '<no argument>',
    { operation: 102, dn: ADMIN.dn, poolName: 'POOL1' },
    { operation: 101, guid: ADMIN.guid },
    // read by the operation itself: no args when missing
    ...[102, 103, 108, 112].map((operation) => ({ operation, ...ADMIN })),
    { operation: 102, ...ADMIN, poolName: 7 },
    { operation: 108, ...ADMIN, poolName: 'P'.repeat(64) },
    { operation: 112, ...ADMIN, poolName: 'POOL1\u0000' },
    // read by the standard reader
    { operation: 120, ...ADMIN },
    { operation: 124, ...ADMIN, poolName: ['POOL1'] },
    { operation: 125, ...ADMIN, poolName: 'P'.repeat(64) },
    // outside 101 to 125
    { operation: 100, ...ADMIN, poolName: 'POOL1' },
    { operation: 126, ...ADMIN },
  ]);
  const missingOwn = (name) => own(name, 40016, "The data received doesn't contain poolName", '@@data-received-does-not-contain');
  const unreadableOwn = (name, code) => own(name, code, "Failed to extract/convert 'poolName'", '@@failed-to-extract-convert', 'poolName');
  const expected = [
    own('', 40002, "Failed to extract/convert 'operation. Retry.'", '@@failed-to-extract-convert', 'operation'),
    own('', 40016, 'Data received does not contain guid', '@@failed-to-extract-convert', 'guid'),
    own('FetchPoolsOnServer', 40016, 'Data received does not contain dn', '@@failed-to-extract-convert', 'dn'),
    missingOwn('FetchPoolInfo'), missingOwn('FetchClusterPoolName'), missingOwn('GetPoolExtMetadata'), missingOwn('FetchDeletedVolumesOnPool'),
    unreadableOwn('FetchPoolInfo', 40011),
    unreadableOwn('GetPoolExtMetadata', 40004),
    unreadableOwn('FetchDeletedVolumesOnPool', 40004),
    own('GetPoolMoveInfo', 40016, 'Data received does not contain poolName', '@@data-received-does-not-contain', 'poolName'),
    own('FetchPoolDeviceList', 40011, 'Failed to extract/convert poolName', '@@failed-to-extract-convert', 'poolName'),
    own('CheckPoolForADJoin', 40004, 'Failed to extract/convert poolName', '@@failed-to-extract-convert', 'poolName'),
    undefined,
    undefined,
  ];
  expected.forEach((e, i) => assertEnvelope(answers[i], e, `case ${i}`));
  assert.deepEqual(works, Array(expected.length - 2).fill('Deferred promise from async work item for NAPI'));
  assert.deepEqual(calls(journal), []);
  const unknown = syslog.filter((l) => l.includes('unknown operation'));
  assert.deepEqual(unknown.map((l) => l.replace(/<[^>]*>/, '<>')), Array(2).fill('3 VRA-REST: <> A request has been received for an unknown operation.'));
});
