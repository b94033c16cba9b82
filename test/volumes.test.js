'use strict';
// pvf_volume_sphere: the volumes of the server or of a pool (with the
// server address of cluster-shared volumes), one volume's details, the
// compression statistics and the shadow (MRQ) volume pairs.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sampleState, stateFile } = require('./lib/harness');
const { ADMIN, JDOE } = require('./lib/users');

const VOLUME_CALLS = /^HRPT_(GetVolume|GetCompressionStats|GetMRQVolumePairList)/;

// Calls pvf_volume_sphere with each request (logging at info level); returns
// the answers, the volume manager's and the cluster SDK's journals and the
// captured syslog.
const volume = harness('pvf_volumes', 'pvf_volume_sphere', { logLevel: 'info', journals: { journal: 'hrpt', qlm: 'qlmsdk' }, syslog: true });

const sample = sampleState('hrpt');
const withState = (extra, qlm) => ({ ...stateFile('hrpt', extra), ...(qlm && stateFile('qlmsdk', qlm)) });
const faults = (entry, result) => withState({ faults: { [entry]: { result } } });
const calls = (journal) => journal.filter((j) => VOLUME_CALLS.test(j.call));
const poolLookups = (qlm) => qlm.filter((j) => j.call === 'QLM_GetPoolInfo').map((j) => j.args.poolName);
const success = (operation, keys) => ({ status: 'success', operation, ...keys });
const failure = (operation, error, keys) => ({ status: 'failure', operation, error, ...keys });
const infoLines = (syslog, text) => syslog.filter((l) => l.includes(text)).map((l) => l.replace(/<[^>]*> /, ''));
const list = (keys = {}) => ({ operation: 201, ...ADMIN, ...keys });

// VOL1 of the sample server as the listing shows it: POOL1's address comes
// from the cluster SDK.
const VOL1 = {
  volumeName: 'VOL1', poolName: 'POOL1', state: 'Active', shared: 'Yes', mounted: 'Yes', mountPoint: '/media/pvf/VOL1',
  freeSize: '9663676416', usedSize: '1073741824', purgeSize: '4096', nonPurgeableSize: '1073737728', totalSize: '10737418240',
  objects: '9', files: '5', compressedFiles: '0', uncompressFiles: '5', blockSize: '4096', compressedSize: '0',
  allowMountPointRename: 'Yes', ADEnabled: 'Yes', quota: 'unlimited', supportedNameSpace: ['DOS', 'MAC', 'UNIX', 'LONG'],
  nameSpace: 'LONG', attributes: ['DirectoryQuotas', 'Hardlinks', 'Salvage', 'UserSpaceRestrictions', 'Backup'],
  shredCount: '1', readAhead: '16', authModelID: '0', createTime: '1700000000', modTime: '1712000000', archiveTime: '0',
  accessTime: '1714000000', volumeID: 'a1b2c3d4-0001-4e5f-8a9b-0c1d2e3f4a01', serverIP: '192.0.2.10',
};

// A volume of the model: name, pool, flags (0x2 shared) and the address the
// volume manager reports; everything else zero.
const vol = (name, pool, flags = 0, serverAddress = '', extra = {}) => ({ name, pool, flags, serverAddress, state: 6, ...extra });

test('listing the server: every volume whole and in key order, shared ones at their pool\'s cluster address', () => {
  const { answers, journal, qlm } = volume([list()]);
  const [answer] = answers;
  assert.deepEqual(Object.keys(answer), ['status', 'operation', 'volumes']);
  assert.equal(answer.operation, '');
  assertEnvelope(answer.volumes[0], VOL1);
  assert.deepEqual(answer.volumes.map((v) => [v.volumeName, v.serverIP]), [
    ['VOL1', '192.0.2.10'], ['DATA', '192.0.2.10'], ['BACKUP', undefined], ['OLDMAIL', undefined], ['PROJECTS', undefined],
  ]);
  assert.deepEqual(answer.volumes.map((v) => v.state), ['Active', 'Active', 'Active', 'Deactive', 'Active']);
  // a local volume has no serverIP key
  const backup = answer.volumes[2];
  assert.deepEqual([backup.shared, 'serverIP' in backup, backup.attributes], ['No', false, ['Compression', 'Salvage', 'Encrypted[AES256]']]);
  // listed under the lock; the pool looked up once, outside it
  assert.deepEqual(journal.filter((j) => /Open|Lock|Close|Volume/.test(j.call)).map((j) => [j.call, j.locked]), [
    ['HRPT_Open', false], ['HRPT_Lock', false], ['HRPT_GetVolumeListAndMetadataOnServer', true], ['HRPT_Close', true],
  ]);
  assert.deepEqual(qlm.map((j) => [j.call, j.args, j.locked]), [['QLM_GetPoolInfo', { poolName: 'POOL1' }, false]]);
});

test('the listing is named by the keys given, serverIP winning, and lists the pool given', () => {
  // [keys, operation name, entry point and its pool, volumes answered]
  const cases = [
    [{}, '', ['OnServer', undefined], ['VOL1', 'DATA', 'BACKUP', 'OLDMAIL', 'PROJECTS']],
    [{ poolName: 'POOL1' }, 'FetchVolumesOnPool', ['OnPool', 'POOL1'], ['VOL1', 'DATA']],
    [{ serverIP: '192.0.2.10' }, 'FetchVolumesOnServer', ['OnServer', undefined], ['VOL1', 'DATA']],
    [{ poolName: 'LOCAL', serverIP: '192.0.2.10' }, 'FetchVolumesOnServer', ['OnPool', 'LOCAL'], ['BACKUP']],
    // an empty pool name lists the server
    [{ poolName: '' }, 'FetchVolumesOnPool', ['OnServer', undefined], ['VOL1', 'DATA', 'BACKUP', 'OLDMAIL', 'PROJECTS']],
    [{ poolName: 'EMPTY' }, 'FetchVolumesOnPool', ['OnPool', 'EMPTY'], []],
  ];
  const { answers, journal } = volume(cases.map(([keys]) => list(keys)));
  answers.forEach((a, i) => {
    const [, operation, , names] = cases[i];
    assert.deepEqual([a.status, a.operation, a.volumes.map((v) => v.volumeName)], ['success', operation, names], `case ${i}`);
  });
  assert.deepEqual(calls(journal).map((j) => [j.call.replace('HRPT_GetVolumeListAndMetadata', ''), j.args.pool]), cases.map(([, , entry]) => entry));
});

// Two shared pools, interleaved, beside local volumes.
const CLUSTERED = {
  volumes: [
    vol('A1', 'PA', 6, '10.0.0.1'), vol('L1', 'LOCAL'), vol('B1', 'PB', 6, '10.0.0.2'),
    vol('A2', 'PA', 6, '10.0.0.9'), vol('L2', 'LOCAL', 4), vol('B2', 'PB', 6), vol('A3', 'PA', 6),
  ],
};
const CLUSTER_POOLS = { pools: { PA: { address: '192.0.2.10' }, PB: { address: '192.0.2.20' } } };

test('serverIP keeps the volumes served from that address, else the local ones, said at info level', () => {
  // [keys, volumes answered, info line]
  const cases = [
    [{ serverIP: '192.0.2.20' }, ['B1', 'B2']],
    [{ serverIP: '192.0.2.10' }, ['A1', 'A2', 'A3']],
    [{ serverIP: '198.51.100.7' }, ['L1', 'L2'], 'returning 2 local volumes'],
    // the volume manager's own address of a shared volume no longer counts
    [{ serverIP: '10.0.0.1' }, ['L1', 'L2'], 'returning 2 local volumes'],
    // a prefix of an address is another address
    [{ serverIP: '192.0.2.1' }, ['L1', 'L2'], 'returning 2 local volumes'],
    [{ poolName: 'PA', serverIP: '192.0.2.20' }, [], 'returning 0 local volumes'],
    [{ poolName: 'PB', serverIP: '192.0.2.20' }, ['B1', 'B2']],
  ];
  const { answers, syslog } = volume(cases.map(([keys]) => list(keys)), { files: withState(CLUSTERED, CLUSTER_POOLS) });
  answers.forEach((a, i) => assert.deepEqual(a.volumes.map((v) => v.volumeName), cases[i][1], JSON.stringify(cases[i][0])));
  assert.deepEqual(infoLines(syslog, 'No volumes found'),
    cases.filter(([, , info]) => info).map(([, , info]) => `6 VRA-REST: No volumes found matching server IP, ${info}`));
});

test('shared volumes: one cluster lookup per pool, later volumes take the address of its first', () => {
  const servers = (a) => a.volumes.map((v) => [v.volumeName, v.serverIP]);
  const ok = volume([list()], { files: withState(CLUSTERED, CLUSTER_POOLS) });
  assert.deepEqual(servers(ok.answers[0]), [
    ['A1', '192.0.2.10'], ['L1', undefined], ['B1', '192.0.2.20'], ['A2', '192.0.2.10'], ['L2', undefined], ['B2', '192.0.2.20'], ['A3', '192.0.2.10'],
  ]);
  assert.deepEqual(poolLookups(ok.qlm), ['PA', 'PB']);

  // a local volume listed first in a pool neither answers for the shared
  // ones after it nor spares their lookup
  const mixed = volume([list()], { files: withState({ volumes: [vol('N1', 'PA', 4), vol('S1', 'PA', 6, '10.0.0.1')] }, CLUSTER_POOLS) });
  assert.deepEqual(servers(mixed.answers[0]), [['N1', undefined], ['S1', '192.0.2.10']]);
  assert.deepEqual(poolLookups(mixed.qlm), ['PA']);

  // PA's lookup fails: the listing still succeeds, PA's volumes keep the
  // address the volume manager gave its first one
  const failed = volume([list()], {
    files: { ...withState(CLUSTERED, { ...CLUSTER_POOLS, faults: { QLM_GetPoolInfo: { result: 7, call: 1 } } }) },
  });
  assert.equal(failed.answers[0].status, 'success');
  assert.deepEqual(servers(failed.answers[0]), [
    ['A1', '10.0.0.1'], ['L1', undefined], ['B1', '192.0.2.20'], ['A2', '10.0.0.1'], ['L2', undefined], ['B2', '192.0.2.20'], ['A3', '10.0.0.1'],
  ]);
  assert.deepEqual(poolLookups(failed.qlm), ['PA', 'PB']);
  assert.deepEqual(infoLines(failed.syslog, 'cluster info'), ['3 VRA-REST: Failed to get cluster info for pool PA due to error 7']);

  // without the cluster SDK every shared volume keeps the volume manager's address
  const absent = volume([list(), list({ serverIP: '10.0.0.2' })], { files: { ...withState(CLUSTERED), 'lib/ABSENT': 'libqlmsdk.so\n' } });
  assert.deepEqual(servers(absent.answers[0]), [
    ['A1', '10.0.0.1'], ['L1', undefined], ['B1', '10.0.0.2'], ['A2', '10.0.0.1'], ['L2', undefined], ['B2', '10.0.0.2'], ['A3', '10.0.0.1'],
  ]);
  assert.deepEqual(absent.answers[1].volumes.map((v) => v.volumeName), ['B1', 'B2']);
  assert.ok(absent.syslog.some((l) => /^3 VRA-REST: <[^>]*> QLMSDK library not available$/.test(l)));
});

test('the volume object: states, flags, quota, name spaces, attributes and encryption', () => {
  const ALL_ATTRIBUTES = 0x400000000 + 0x8 + 0x20000000 + 0x40000000 + 0x1000000 + 0x400 + 0x10000000 + 0x800000 + 0x200000000 + 0x4 + 0x1 + 0x2000000 + 0x40000 + 0x800000000 + 0x2 + 0x100000;
  const ENCRYPTED = 0x80000000;
  // [record fields, expected keys of the object (undefined: no such key)]
  const cases = [
    [{ attributes: 0, nameSpaces: 0 }, { attributes: undefined, supportedNameSpace: undefined }],
    [{ attributes: 0x400000 }, { attributes: [] }],
    [{ attributes: 0x1 }, { attributes: ['Salvage', 'Backup'] }],
    [{ attributes: ALL_ATTRIBUTES }, { attributes: ['ADEnabled', 'Compression', 'ClusterFSMaster', 'ClusterFSSlave', 'DirectoryQuotas', 'Hardlinks', 'Migration', 'ModifiedFileList', 'NoATime', 'ReadOnly', 'Salvage', 'Shredding', 'Snapshot', 'TrusteeIndex', 'UserSpaceRestrictions', 'UserTransactions', 'Backup'] }],
    [{ attributes: ENCRYPTED + 0x400000, encryptionType: 0 }, { attributes: ['Encrypted[AES128]'] }],
    [{ attributes: ENCRYPTED, encryptionType: 2 }, { attributes: ['Backup', 'Encrypted[AES192]'] }],
    [{ attributes: ENCRYPTED + 0x400000, encryptionType: 3 }, { attributes: ['Encrypted[AES256]'] }],
    [{ attributes: ENCRYPTED + 0x400000, encryptionType: 1 }, { attributes: [] }],
    // the encryption type counts only for an encrypted volume
    [{ attributes: 0x8, encryptionType: 3 }, { attributes: ['Compression', 'Backup'] }],
    [{ state: 2, nameSpace: 0, nameSpaces: 0x1 }, { state: 'Deactive', nameSpace: 'DOS', supportedNameSpace: ['DOS'] }],
    [{ state: 3, nameSpace: 1, nameSpaces: 0x12 }, { state: 'Maintenance', nameSpace: 'MAC', supportedNameSpace: ['MAC', 'LONG'] }],
    [{ state: 0, nameSpace: 2, nameSpaces: 0x8 }, { state: 'Unknown', nameSpace: 'UNIX', supportedNameSpace: [] }],
    [{ state: 7, nameSpace: 3 }, { state: 'Unknown', nameSpace: '' }],
    [{ flags: 0x8 | 0x1000 }, { shared: 'No', mounted: 'No', allowMountPointRename: 'No', ADEnabled: 'Yes', serverIP: undefined }],
    [{ flags: 0x2 | 0x4, serverAddress: '10.1.2.3' }, { shared: 'Yes', mounted: 'Yes', allowMountPointRename: 'Yes', ADEnabled: 'No', serverIP: '10.1.2.3' }],
    [{ quota: '9223372036854771712' }, { quota: 'unlimited' }],
    [{ quota: '9223372036854771711' }, { quota: '9223372036854771711' }],
    [{ quota: '18446744073709551615', usedSize: '18446744073709551615', freeSize: -4096, createTime: -1 },
      { quota: '18446744073709551615', usedSize: '18446744073709551615', freeSize: '-4096', createTime: '-1' }],
    [{ shredCount: 4294967295, blockSize: 65536, authModelId: 3 }, { shredCount: '4294967295', blockSize: '65536', authModelID: '3' }],
  ];
  const volumes = cases.map(([fields], i) => ({ name: `V${i}`, pool: 'P', state: 6, nameSpaces: 0x4, nameSpace: 2, ...fields }));
  const { answers } = volume(cases.map((c, i) => ({ operation: 202, ...ADMIN, volumeName: `V${i}` })), { files: withState({ volumes }) });
  answers.forEach((a, i) => {
    const [, expected] = cases[i];
    const object = a.volume;
    for (const [key, value] of Object.entries(expected)) assert.deepEqual(object[key], value, `case ${i}: ${key}`);
    // key order: present keys in the documented order
    const order = ['volumeName', 'poolName', 'state', 'shared', 'mounted', 'mountPoint', 'freeSize', 'usedSize', 'purgeSize', 'nonPurgeableSize', 'totalSize', 'objects', 'files', 'compressedFiles', 'uncompressFiles', 'blockSize', 'compressedSize', 'allowMountPointRename', 'ADEnabled', 'quota', 'supportedNameSpace', 'nameSpace', 'attributes', 'shredCount', 'readAhead', 'authModelID', 'createTime', 'modTime', 'archiveTime', 'accessTime', 'volumeID', 'serverIP'];
    assert.deepEqual(Object.keys(object), order.filter((k) => k in object), `case ${i}`);
  });
});

test('a volume\'s details, and a volume the volume manager does not know', () => {
  const { answers, journal, syslog } = volume([
    { operation: 202, guid: ADMIN.guid, volumeName: 'VOL1' },
    { operation: 202, guid: ADMIN.guid, volumeName: 'NOPE' },
    { operation: 209, guid: ADMIN.guid, volumeName: 'NOPE' },
  ]);
  // no cluster lookup here: the volume manager's own address
  assertEnvelope(answers[0], success('FetchVolumeDetails', { volume: { ...VOL1, serverIP: '192.0.2.21' } }));
  const notFound = { errorCode: 20801, description: 'zERR_VOLUME_NOT_FOUND', errorID: '@@failed-to-fetch-volume-details' };
  assertEnvelope(answers[1], failure('FetchVolumeDetails', notFound, { volumeName: 'NOPE' }));
  assertEnvelope(answers[2], failure('CompressionStats', notFound, { volumeName: 'NOPE' }));
  assert.deepEqual(calls(journal).map((j) => [j.call, j.args, j.result, j.locked]), [
    ['HRPT_GetVolumeInfo', { name: 'VOL1' }, 0, true],
    ['HRPT_GetVolumeInfo', { name: 'NOPE' }, 20407, true],
    ['HRPT_GetCompressionStats', {}, 0, true],
    ['HRPT_GetVolumeInfo', { name: 'NOPE' }, 20407, true],
  ]);
  assert.deepEqual(infoLines(syslog, 'due to error'), [
    '3 VRA-REST: Failed to fetch volume details. NOPE due to error 20801',
    '3 VRA-REST: Failed to fetch volume details. NOPE due to error 20801',
  ]);
});

test('compression statistics, with a volume\'s counts and the space saved (never a wrapped difference)', () => {
  const compressed = (name, precompressedSize, compressedSize, attributes = 0x8) => ({
    name, pool: 'P', attributes, files: 10, compressedFiles: 6, compressDeletedFiles: 1, uncompressedFiles: 3, precompressedSize, compressedSize,
  });
  const volumes = [
    compressed('GAIN', 3000, 1000), compressed('NONE', 0, 1000), compressed('LOSS', 100, 200, 0), compressed('EVEN', 500, 500),
    compressed('HUGE', '18446744073709551615', 1),
  ];
  const { answers, journal } = volume([
    { operation: 209, guid: ADMIN.guid },
    ...volumes.map((v) => ({ operation: 209, guid: ADMIN.guid, volumeName: v.name })),
  ], { files: withState({ volumes }) });
  const STATS = {
    lastCompressionRatio: '42', averageCompressionRatio: '37', usedCompressionActivities: '2', usedDecompressionActivities: '5',
    queuedCompressionActivities: '3', queuedBackgroundCompressionActivities: '1',
  };
  assertEnvelope(answers[0], success('CompressionStats', STATS));
  const counts = { files: '10', compressedFiles: '6', compressDeletedFiles: '1', uncompressFiles: '3' };
  assertEnvelope(answers[1], success('CompressionStats', { ...STATS, volume: { volumeName: 'GAIN', compressionEnabled: 'Yes', ...counts, spaceSaved: '2000' } }));
  // [volume, compression enabled, space saved]
  assert.deepEqual(answers.slice(2).map((a) => [a.volume.volumeName, a.volume.compressionEnabled, a.volume.spaceSaved]), [
    ['NONE', 'Yes', '0'], ['LOSS', 'No', '0'], ['EVEN', 'Yes', '0'], ['HUGE', 'Yes', '18446744073709551614'],
  ]);
  // one lock around both calls
  const second = journal.filter((j) => /Open|Lock|Close|Compression|VolumeInfo/.test(j.call)).slice(4, 9);
  assert.deepEqual(second.map((j) => [j.call, j.locked]), [
    ['HRPT_Open', false], ['HRPT_Lock', false], ['HRPT_GetCompressionStats', true], ['HRPT_GetVolumeInfo', true], ['HRPT_Close', true],
  ]);
});

test('shadow pairs: on the server and on a pool; none is an answer logged at info level only', () => {
  const pairs = [
    { primaryVolume: 'VOL1', primaryPool: 'POOL1', shadowVolume: 'VOL1_S', shadowPool: 'LOCAL' },
    { primaryVolume: 'DATA', primaryPool: 'POOL1', shadowVolume: 'DATA_S', shadowPool: 'POOL2' },
  ];
  const pair = (p) => ({ primaryVolName: p.primaryVolume, primaryPool: p.primaryPool, shadowVolName: p.shadowVolume, shadowPool: p.shadowPool });
  const { answers, journal, syslog } = volume([
    { operation: 210, guid: ADMIN.guid },
    { operation: 210, guid: ADMIN.guid, poolName: 'LOCAL' },
    { operation: 210, guid: ADMIN.guid, poolName: 'NOPE' },
  ], { files: withState({ mrqPairs: pairs }) });
  assertEnvelope(answers[0], success('FetchMrqVolumesList', { mrqPairCount: 2, mrqVolumePairs: pairs.map(pair) }));
  assertEnvelope(answers[1], success('FetchMrqVolumesListOnPool', { mrqPairCount: 1, mrqVolumePairs: [pair(pairs[0])] }));
  assertEnvelope(answers[2], failure('FetchMrqVolumesListOnPool', { errorCode: 23398, description: 'zERR_HRPT_NO_MRQ_PAIRS', errorID: '@@no-mrq-volume-pairs-found-on-pool', args: 'NOPE' }));
  assert.deepEqual(calls(journal).map((j) => [j.args.pool, j.locked]), [[null, true], ['LOCAL', true], ['NOPE', true]]);

  const none = volume([{ operation: 210, guid: ADMIN.guid }, { operation: 210, guid: ADMIN.guid, poolName: '' }], { files: withState({ mrqPairs: [] }) });
  const noPairs = { errorCode: 23398, description: 'zERR_HRPT_NO_MRQ_PAIRS', errorID: '@@no-mrq-volume-pairs-found' };
  assertEnvelope(none.answers[0], failure('FetchMrqVolumesList', noPairs));
  // an empty pool name asks about the server
  assertEnvelope(none.answers[1], failure('FetchMrqVolumesListOnPool', noPairs));
  assert.deepEqual(calls(none.journal).map((j) => j.args.pool), [null, null]);
  assert.deepEqual([...infoLines(syslog, 'MRQ'), ...infoLines(none.syslog, 'MRQ')], [
    '6 VRA-REST: No MRQ volume pairs found on pool(NOPE)', '6 VRA-REST: No MRQ volume pairs found', '6 VRA-REST: No MRQ volume pairs found',
  ]);
});

// [operation, request keys, entry point, error index tag, description, operation name]
const OPERATIONS = [
  [201, { dn: ADMIN.dn }, 'HRPT_GetVolumeListAndMetadataOnServer', '@@failed-to-get-the-list-of-volumes', 'Failed to get the list of volumes', ''],
  [201, { dn: ADMIN.dn, poolName: 'POOL1' }, 'HRPT_GetVolumeListAndMetadataOnPool', '@@failed-to-get-the-list-of-volumes', 'Failed to get the list of volumes', 'FetchVolumesOnPool'],
  [202, { volumeName: 'VOL1' }, 'HRPT_GetVolumeInfo', '@@failed-to-fetch-volume-details', 'Failed to fetch volume details.', 'FetchVolumeDetails'],
  [209, {}, 'HRPT_GetCompressionStats', '@@failed-to-fetch-compression-statistics', 'Failed to fetch compression statistics.', 'CompressionStats'],
  [209, { volumeName: 'VOL1' }, 'HRPT_GetVolumeInfo', '@@failed-to-fetch-volume-details', 'Failed to fetch volume details.', 'CompressionStats'],
  [210, { poolName: 'POOL1' }, 'HRPT_GetMRQVolumePairList', '@@failed-to-fetch-mrq-volumes-list', 'Failed to fetch MRQ volumes list.', 'FetchMrqVolumesListOnPool'],
];

test('library failures: the operation\'s description and tag, the file-system name where there is one', () => {
  for (const [operation, keys, entry, errorID, description, name] of OPERATIONS) {
    const named = keys.volumeName && { volumeName: keys.volumeName };
    const { answers, journal } = volume([{ operation, guid: ADMIN.guid, ...keys }], { files: faults(entry, -5) });
    assertEnvelope(answers[0], failure(name, { errorCode: -5, description, errorID }, named), `${name} ${entry}`);
    const count = (call) => journal.filter((j) => j.call === call).length;
    assert.deepEqual([count('HRPT_Lock'), count('HRPT_Close')], [1, 1], `${name} ${entry}: the lock is released`);
  }
  const { answers } = volume([{ operation: 202, guid: ADMIN.guid, volumeName: 'VOL1' }], { files: faults('HRPT_GetVolumeInfo', 23316) });
  assertEnvelope(answers[0], failure('FetchVolumeDetails', { errorCode: 23316, description: 'zERR_HRPT_SIZE_TOO_SMALL', errorID: '@@failed-to-fetch-volume-details' }, { volumeName: 'VOL1' }));
});

test('callers without supervisor rights are refused on every operation, before any volume call', () => {
  const requests = OPERATIONS.map(([operation, keys]) => ({ operation, guid: JDOE.guid, ...keys, ...(keys.dn && { dn: JDOE.dn }) }));
  const { answers, journal, qlm } = volume(requests);
  answers.forEach((a, i) => {
    assert.deepEqual(a.error, { errorCode: 40031, description: 'Logged in user has insufficient privilege', errorID: '@@failed-to-validate-credentials-or-authorize-user' }, String(OPERATIONS[i][0]));
  });
  assert.deepEqual(journal.filter((j) => VOLUME_CALLS.test(j.call) || /Lock|Open/.test(j.call)), []);
  assert.deepEqual(qlm, []);
});

test('request checks in this sphere\'s wording, nothing queued for a refused request', () => {
  const unreadable = (key, errorCode) => ({ errorCode, description: `Failed to extract/convert '${key}'`, errorID: '@@failed-to-extract-convert', args: key });
  const unreadableFilter = (key, errorCode) => ({ ...unreadable(key, errorCode), description: `Failed to extract/convert '${key}.'` });
  // [request, answer]
  const cases = [
    // no presence test: absent reads as a value that is not a string
    [{ operation: 202, guid: ADMIN.guid }, failure('FetchVolumeDetails', unreadable('volumeName', 40011))],
    [{ operation: 202, guid: ADMIN.guid, volumeName: 7 }, failure('FetchVolumeDetails', unreadable('volumeName', 40011))],
    // names are read whole: too long, or cut at a NUL, is refused
    [{ operation: 202, guid: ADMIN.guid, volumeName: 'V'.repeat(64) }, failure('FetchVolumeDetails', unreadable('volumeName', 40004))],
    [{ operation: 202, guid: ADMIN.guid, volumeName: 'VOL1\u0000X' }, failure('FetchVolumeDetails', unreadable('volumeName', 40004))],
    [{ operation: 209, guid: ADMIN.guid, volumeName: null }, failure('CompressionStats', unreadable('volumeName', 40011))],
    [list({ poolName: 5 }), failure('FetchVolumesOnPool', unreadableFilter('poolName', 40011))],
    [list({ poolName: 'P'.repeat(64) }), failure('FetchVolumesOnPool', unreadableFilter('poolName', 40004))],
    [list({ poolName: 'POOL1', serverIP: ['192.0.2.10'] }), failure('FetchVolumesOnServer', unreadableFilter('serverIP', 40011))],
    // an address longer than its 19 bytes is refused, not compared cut
    [list({ poolName: 'POOL1', serverIP: '192.0.2.10.99999999' }), success('FetchVolumesOnServer', { volumes: [] })],
    [list({ serverIP: '192.0.2.10.999999999' }), failure('FetchVolumesOnServer', unreadableFilter('serverIP', 40004))],
    [{ operation: 201, guid: ADMIN.guid, serverIP: '192.0.2.10' }, failure('FetchVolumesOnServer', { errorCode: 40016, description: 'Data received does not contain dn', errorID: '@@failed-to-extract-convert', args: 'dn' })],
    [{ operation: 210, guid: ADMIN.guid, poolName: {} }, failure('FetchMrqVolumesListOnPool', unreadableFilter('poolName', 40011))],
    [{ operation: 202, volumeName: 'VOL1' }, failure('', { errorCode: 40016, description: 'Data received does not contain guid', errorID: '@@failed-to-extract-convert', args: 'guid' })],
    ['<no argument>', failure('', { errorCode: 40002, description: "Failed to extract/convert 'operation. Retry.'", errorID: '@@failed-to-extract-convert', args: 'operation' })],
  ];
  const { answers, journal, syslog } = volume(cases.map(([request]) => request));
  answers.forEach((a, i) => assertEnvelope(a, cases[i][1], `case ${i}`));
  // only the one request with an acceptable address reached the volume manager
  assert.deepEqual(calls(journal).map((j) => j.call), ['HRPT_GetVolumeListAndMetadataOnPool']);
  assert.equal(journal.filter((j) => j.call === 'HRPT_Open').length, 1);
  assert.ok(syslog.some((l) => l.endsWith("Failed to extract/convert 'volumeName'")));
});

test('CompressionStats without a volume logs the key\'s absence; unknown codes get no Promise', () => {
  const { answers, syslog } = volume([
    { operation: 209, guid: ADMIN.guid },
    ...[200, 211].map((operation) => ({ operation, guid: ADMIN.guid, volumeName: 'VOL1' })),
  ]);
  assert.equal(answers[0].status, 'success');
  assert.deepEqual(answers.slice(1), Array(2).fill(undefined));
  assert.ok(syslog.some((l) => l.endsWith("Failed to check if key 'volumeName' is present in JSON object, error: 0")));
  const unknown = syslog.filter((l) => l.includes('unknown operation'));
  assert.equal(unknown.length, 2);
  for (const line of unknown) assert.match(line, /^3 VRA-REST: <run_sphere:\d+> A request has been received for an unknown operation\.$/);
});
