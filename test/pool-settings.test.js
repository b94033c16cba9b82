'use strict';
// pvf_pool_sphere: pool settings (watermark, trim, media format, automatic
// discard), the action on a deleted volume, the pool's directory (YQR)
// object, and the AD domain: a login test, the domain details and joining a
// pool.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sampleState, stateFile, changedPool } = require('./lib/harness');
const { admin, jdoe } = require('./lib/users');

const ADMIN = { guid: admin.guid };
const JDOE = { guid: jdoe.guid };
const LOCK = 0x10000022;
const PVFAD = '/etc/sysconfig/tarvik';

// Calls pvf_pool_sphere with each request (log level debug); returns the
// answers, the volume manager's journal and state afterwards, the syslog and
// the async work items made. A request may carry `pvfad`: the files
// etc/sysconfig/tarvik/pvfad* are replaced by the ones it gives (name:
// content, or {symlink: target}) before it is sent.
const pool = harness('pvf_volumes', 'pvf_pool_sphere', {
  logLevel: 'debug', journals: { journal: 'hrpt' }, syslog: true, works: true, state: { hrpt: 'hrpt' }, args: { PVFAD },
  request: ({ args: { PVFAD } }, { pvfad, ...r }) => {
    const fs = require('node:fs');
    const path = require('node:path');
    if (pvfad) {
      fs.mkdirSync(PVFAD, { recursive: true });
      for (const f of fs.readdirSync(PVFAD)) if (f.startsWith('pvfad')) fs.rmSync(path.join(PVFAD, f));
      for (const [name, content] of Object.entries(pvfad)) {
        if (typeof content === 'object') fs.symlinkSync(content.symlink, path.join(PVFAD, name));
        else fs.writeFileSync(path.join(PVFAD, name), content);
      }
    }
    return r;
  },
});

const sample = sampleState('hrpt');
const withState = (extra) => stateFile('hrpt', extra);
const faults = (f, extra = {}) => withState({ ...extra, faults: f });
// [call, args, locked] of every call but the supervisor query.
const calls = (journal) => journal.filter((j) => j.call !== 'HRPT_GetUserSupervisorPrivilegeData').map((j) => [j.call, j.args, j.locked]);
const locked = (...inner) => [['HRPT_Open', { flags: 0 }, false], ['HRPT_Lock', { mode: LOCK }, false], ...inner.map((c) => [...c, true]), ['HRPT_Close', {}, true]];
const success = (operation, keys) => ({ status: 'success', operation, ...keys });
const failure = (operation, error, keys) => ({ status: 'failure', operation, error, ...keys });
const req = (operation, keys) => ({ operation, ...ADMIN, ...keys });
const err = (errorCode, description, errorID, args) => ({ errorCode, description, errorID, ...(args && { args }) });
const MISSING = '@@data-received-does-not-contain';
const UNREADABLE = '@@failed-to-extract-convert';
const CONTAINER = 'ou=VRA Servers,dc=example,dc=com';
const JOIN = { poolName: 'LOCAL', domain: 'example.com', netBIOS: 'EXAMPLE', container: CONTAINER, usePrecreatedObject: false };
const KINIT = { userName: 'administrator@example.com', password: 'Adm1n-Pa55' };
const NAMES = {
  107: 'SetPoolWatermark', 109: 'PoolFstrim', 111: 'UpgradePoolMedia', 113: 'DeletedVolumeAction', 115: 'UpdatePoolYQR',
  116: 'TestADConnection', 117: 'GetADDomainDetails', 118: 'PoolADJoin', 123: 'ModifyPoolAutoDiscard',
};

test('main paths: each operation answers its keys, in order, and calls the volume manager as the Part says, under the lock', () => {
  const plain = (name) => ['HRPT_GetPoolInfo', { name, level: 0 }];
  // [request keys, expected data keys, the volume manager's calls inside the lock]
  const cases = [
    [{ operation: 107, poolName: 'LOCAL', highWaterMarkFlag: true, watermarkValue: '93' }, { poolName: 'LOCAL' },
      [['HRPT_ModifyPoolWaterMark', { name: 'LOCAL', high: 1, value: '93' }]]],
    [{ operation: 107, poolName: 'LOCAL', highWaterMarkFlag: false, watermarkValue: '81' }, { poolName: 'LOCAL' },
      [['HRPT_ModifyPoolWaterMark', { name: 'LOCAL', high: 0, value: '81' }]]],
    [{ operation: 109, poolName: 'LOCAL' }, { poolName: 'LOCAL', bytesTrimmed: '7516192768' },
      [['HRPT_FstrimPool', { name: 'LOCAL', start: 0, length: 0, wait: 1, options: 0 }]]],
    [{ operation: 111, poolName: 'LOCAL', mediaType: 'AD', force: false }, { poolName: 'LOCAL', mediaType: 'ad' },
      [['HRPT_UpgradePoolMediaFormatV2', { name: 'LOCAL', mode: 0, type: 1 }]]],
    [{ operation: 113, volumeName: 'OLDDOCS', action: 'salvage', newVolumeName: 'DOCS' }, { volumeName: 'OLDDOCS' },
      [['HRPT_DeletedVolumeActionV2', { name: 'OLDDOCS', newName: 'DOCS', action: 0 }]]],
    [{ operation: 113, volumeName: 'SCRATCH', action: 'PAUSE' }, { volumeName: 'SCRATCH' },
      [['HRPT_DeletedVolumeActionV2', { name: 'SCRATCH', newName: '', action: 1 }]]],
    [{ operation: 113, volumeName: 'SCRATCH', action: 'Continue' }, { volumeName: 'SCRATCH' },
      [['HRPT_DeletedVolumeActionV2', { name: 'SCRATCH', newName: '', action: 2 }]]],
    // a new name given with another action goes unread
    [{ operation: 113, volumeName: 'OLDARCH', action: 'purge', newVolumeName: 'X' }, { volumeName: 'OLDARCH' },
      [['HRPT_DeletedVolumeActionV2', { name: 'OLDARCH', newName: '', action: 3 }]]],
    [{ operation: 115, poolName: 'LOCAL', force: false }, { poolName: 'LOCAL' },
      [plain('LOCAL'), ['HRPT_GetPoolYQRName', { name: 'LOCAL' }], ['HRPT_UpdatePoolYQR', { name: 'LOCAL', object: '', update: 0 }]]],
    [{ operation: 115, poolName: 'POOL1', force: true }, { poolName: 'POOL1' },
      [plain('POOL1'), ['HRPT_GetPoolYQRName', { name: 'POOL1' }], ['HRPT_UpdatePoolYQR', { name: 'POOL1', object: 'cn=VRA_POOL1_POOL,o=tarvik', update: 1 }]]],
    [{ operation: 116, ...KINIT }, {}, [['HRPT_PerformKinit', KINIT]]],
    [{ operation: 117, poolName: 'POOL1', fetchContainer: true },
      { poolName: 'POOL1', ADServerIP: '192.0.2.53', domain: 'example.com', netBIOS: 'EXAMPLE', container: CONTAINER },
      [['HRPT_GetDefaultDC', {}], ['HRPT_GetADDomainDetails', { name: 'POOL1' }]]],
    [{ operation: 117, poolName: 'POOL1', fetchContainer: false }, { poolName: 'POOL1', ADServerIP: '192.0.2.53', domain: 'example.com', netBIOS: 'EXAMPLE' },
      [['HRPT_GetDefaultDC', {}], ['HRPT_GetADDomainDetails', { name: 'POOL1' }]]],
    [{ operation: 118, ...JOIN, usePrecreatedObject: true, description: 'the local pool' }, { poolName: 'LOCAL' },
      [['HRPT_PoolADJoin', { name: 'LOCAL', domain: 'example.com', netBIOS: 'EXAMPLE', container: CONTAINER, description: 'the local pool', options: 0x20 }]]],
    // an empty description is passed as none
    [{ operation: 118, ...JOIN, poolName: 'MIRROR', description: '' }, { poolName: 'MIRROR' },
      [['HRPT_PoolADJoin', { name: 'MIRROR', domain: 'example.com', netBIOS: 'EXAMPLE', container: CONTAINER, description: null, options: 0 }]]],
    [{ operation: 123, poolName: 'LOCAL', autoDiscard: false }, { poolName: 'LOCAL', autoDiscard: 'Disabled' },
      [['HRPT_ModifyPoolAutoDiscard', { name: 'LOCAL', value: 0 }]]],
    [{ operation: 123, poolName: 'MIRROR', autoDiscard: true }, { poolName: 'MIRROR', autoDiscard: 'Enabled' },
      [['HRPT_ModifyPoolAutoDiscard', { name: 'MIRROR', value: 0x40 }]]],
  ];
  // read back: what the stand-in kept
  const after = [req(108, { poolName: 'LOCAL' }), req(122, { poolName: 'LOCAL' }), req(122, { poolName: 'MIRROR' }), req(112, { poolName: 'POOL1' }),
    req(117, { poolName: 'LOCAL', fetchContainer: false }), req(115, { poolName: 'LOCAL', force: false })];
  const { answers, journal, works, hrpt } = pool([...cases.map(([keys]) => req(keys.operation, keys)), ...after]);
  cases.forEach(([keys, data], i) => assertEnvelope(answers[i], success(NAMES[keys.operation], data), `case ${i}: ${JSON.stringify(keys)}`));
  const expected = cases.flatMap(([, , inner]) => locked(...inner));
  assert.deepEqual(calls(journal).slice(0, expected.length), expected);
  assert.deepEqual(works.slice(0, cases.length), cases.map(([keys]) => NAMES[keys.operation]));

  const [ext, localTrim, mirrorTrim, deleted, details, again] = answers.slice(cases.length);
  assert.deepEqual([ext.highWaterMark, ext.lowWaterMark], [93, 81]);
  assert.deepEqual([localTrim.autoDiscardStatus, localTrim.bytesTrimmed, localTrim.fstrimState], ['no', '7516192768', 'Not running']);
  assert.equal(mirrorTrim.autoDiscardStatus, 'yes');
  assert.deepEqual(deleted.volumes.map((v) => [v.volumeName, v.state]), [['SCRATCH', 'purging']]);
  assert.deepEqual([details.domain, details.netBIOS, details.container], ['example.com', 'EXAMPLE', undefined]);
  assertEnvelope(again, failure('UpdatePoolYQR', err(23337, 'zERR_HRPT_OBJECT_EXISTS', '@@yqr-already-contains-an-object-name'), { poolName: 'LOCAL' }));
  const local = hrpt.pools.find((p) => p.name === 'LOCAL');
  assert.deepEqual(local.mediaUpgrade, { mode: 0, type: 1 });
  assert.equal(local.yqrName, 'cn=LOCAL_POOL,o=tarvik');
  assert.deepEqual(local.ad, { domain: 'example.com', netBIOS: 'EXAMPLE', container: CONTAINER, description: 'the local pool', precreatedObject: true });
  assert.deepEqual(hrpt.volumes.find((v) => v.name === 'DOCS')?.pool, 'POOL1');
  assert.deepEqual(hrpt.pools.find((p) => p.name === 'ARCHIVE').deletedVolumes.map((v) => v.state), [3]);
});

test('media upgrades: each word in any case, with and without force: the mode, the type and the name answered', () => {
  // [word, type, mode with force, name answered]
  const words = [['hl', 0, 2, 'hl'], ['Ad', 1, 1, 'ad'], ['TrusteeIndex', 2, 2, 'trustee index'], ['AES', 3, 1, 'aes']];
  const requests = words.flatMap(([mediaType]) => [false, true].map((force) => req(111, { poolName: 'LOCAL', mediaType, force })));
  const { answers, journal } = pool(requests);
  words.forEach(([, type, forced, name], w) => [false, true].forEach((force, f) => {
    assertEnvelope(answers[2 * w + f], success('UpgradePoolMedia', { poolName: 'LOCAL', mediaType: name }), `${name} force ${force}`);
  }));
  assert.deepEqual(journal.filter((j) => j.call === 'HRPT_UpgradePoolMediaFormatV2').map((j) => j.args),
    words.flatMap(([, type, forced]) => [{ name: 'LOCAL', mode: 0, type }, { name: 'LOCAL', mode: forced, type }]));
});

test('request checks: each missing key in its wording, words, booleans of another type, texts too long; no library call, nothing queued', () => {
  const missing = (description, args) => err(40016, description, MISSING, args);
  const unreadable = (code, description, args) => err(code, description, UNREADABLE, args);
  // [request, expected answer]
  const cases = [
    // SetPoolWatermark: its own wording, the pool's name in lower case
    [req(107, { highWaterMarkFlag: true, watermarkValue: '90' }), failure('SetPoolWatermark', missing('JS input does not contain poolname'))],
    [req(107, { poolName: 'LOCAL', watermarkValue: '90' }), failure('SetPoolWatermark', missing('JS input does not contain highWaterMarkFlag'), { poolName: 'LOCAL' })],
    [req(107, { poolName: 'LOCAL', highWaterMarkFlag: true }), failure('SetPoolWatermark', missing('JS input does not contain watermarkValue'), { poolName: 'LOCAL' })],
    [req(107, { poolName: 7, highWaterMarkFlag: true, watermarkValue: '90' }), failure('SetPoolWatermark', unreadable(40011, "Failed to extract/convert 'poolName'", 'poolName'))],
    // "true" is not true: it would set the low watermark
    [req(107, { poolName: 'LOCAL', highWaterMarkFlag: 'true', watermarkValue: '90' }),
      failure('SetPoolWatermark', unreadable(40008, "Failed to extract/convert 'highWaterMarkFlag'", 'highWaterMarkFlag'), { poolName: 'LOCAL' })],
    [req(107, { poolName: 'LOCAL', highWaterMarkFlag: 1, watermarkValue: '90' }),
      failure('SetPoolWatermark', unreadable(40008, "Failed to extract/convert 'highWaterMarkFlag'", 'highWaterMarkFlag'), { poolName: 'LOCAL' })],
    [req(107, { poolName: 'LOCAL', highWaterMarkFlag: true, watermarkValue: 90 }),
      failure('SetPoolWatermark', unreadable(40011, "Failed to extract/convert 'watermarkValue'", 'watermarkValue'), { poolName: 'LOCAL' })],
    [req(107, { poolName: 'LOCAL', highWaterMarkFlag: true, watermarkValue: '9'.repeat(25) }),
      failure('SetPoolWatermark', unreadable(40004, "Failed to extract/convert 'watermarkValue'", 'watermarkValue'), { poolName: 'LOCAL' })],
    [req(107, { poolName: 'P'.repeat(64), highWaterMarkFlag: true, watermarkValue: '90' }), failure('SetPoolWatermark', unreadable(40004, "Failed to extract/convert 'poolName'", 'poolName'))],
    // PoolFstrim: the pool sphere's own reader
    [req(109, {}), failure('PoolFstrim', missing("The data received doesn't contain poolName"))],
    // UpgradePoolMedia: all three looked for before any is read
    [req(111, { mediaType: 'hl', force: false }), failure('UpgradePoolMedia', missing("The data received doesn't contain poolName"))],
    [req(111, { poolName: 7, force: false }), failure('UpgradePoolMedia', missing("The data received doesn't contain mediaType"))],
    [req(111, { poolName: 'LOCAL', mediaType: 'hl' }), failure('UpgradePoolMedia', missing("The data received doesn't contain force"))],
    [req(111, { poolName: 'LOCAL', mediaType: 'ntfs', force: true }),
      failure('UpgradePoolMedia', err(40202, 'Received invalid pool media type in the request', '@@received-invalid-pool-media-type-in-the-request'), { poolName: 'LOCAL' })],
    [req(111, { poolName: 'LOCAL', mediaType: 'trustee index', force: true }),
      failure('UpgradePoolMedia', err(40202, 'Received invalid pool media type in the request', '@@received-invalid-pool-media-type-in-the-request'), { poolName: 'LOCAL' })],
    [req(111, { poolName: 'LOCAL', mediaType: 2, force: true }), failure('UpgradePoolMedia', unreadable(40011, "Failed to extract/convert 'mediaType'", 'mediaType'), { poolName: 'LOCAL' })],
    [req(111, { poolName: 'LOCAL', mediaType: 'aes', force: 'yes' }), failure('UpgradePoolMedia', unreadable(40008, "Failed to extract/convert 'force'", 'force'), { poolName: 'LOCAL' })],
    // DeletedVolumeAction
    [req(113, { action: 'purge' }), failure('DeletedVolumeAction', missing("The data received doesn't contain volumeName"))],
    [req(113, { volumeName: 'OLDDOCS' }), failure('DeletedVolumeAction', missing("The data received doesn't contain action"))],
    [req(113, { volumeName: 'OLDDOCS', action: 'restore' }),
      failure('DeletedVolumeAction', err(40201, 'Received invalid action restore for deleted volume in the request', '@@received-invalid-deleted-volume-action-in-the-request'), { volumeName: 'OLDDOCS' })],
    [req(113, { volumeName: 'OLDDOCS', action: 'salvage' }), failure('DeletedVolumeAction', missing("The data received doesn't contain 'newVolumeName'"), { volumeName: 'OLDDOCS' })],
    [req(113, { volumeName: 'OLDDOCS', action: 'Salvage', newVolumeName: 'N'.repeat(64) }),
      failure('DeletedVolumeAction', unreadable(40004, "Failed to extract/convert 'newVolumeName'", 'newVolumeName'), { volumeName: 'OLDDOCS' })],
    [req(113, { volumeName: ['OLDDOCS'], action: 'purge' }), failure('DeletedVolumeAction', unreadable(40011, "Failed to extract/convert 'volumeName'", 'volumeName'))],
    [req(113, { volumeName: 'OLDDOCS', action: 3 }), failure('DeletedVolumeAction', unreadable(40011, "Failed to extract/convert 'action'", 'action'), { volumeName: 'OLDDOCS' })],
    // UpdatePoolYQR, TestADConnection, GetADDomainDetails, ModifyPoolAutoDiscard: the standard wording
    [req(115, { force: true }), failure('UpdatePoolYQR', missing('Data received does not contain poolName', 'poolName'))],
    [req(115, { poolName: 'LOCAL' }), failure('UpdatePoolYQR', missing('Data received does not contain force', 'force'), { poolName: 'LOCAL' })],
    [req(115, { poolName: 'LOCAL', force: 'true' }), failure('UpdatePoolYQR', unreadable(40008, 'Failed to extract/convert force', 'force'), { poolName: 'LOCAL' })],
    [req(116, { password: 'x' }), failure('TestADConnection', missing('Data received does not contain userName', 'userName'))],
    [req(116, { userName: 'u' }), failure('TestADConnection', missing('Data received does not contain password', 'password'))],
    [req(116, { userName: 'u'.repeat(256), password: 'x' }), failure('TestADConnection', unreadable(40004, 'Failed to extract/convert userName', 'userName'))],
    [req(116, { userName: 'u', password: 'p'.repeat(128) }), failure('TestADConnection', unreadable(40004, 'Failed to extract/convert password', 'password'))],
    [req(117, { poolName: 'POOL1' }), failure('GetADDomainDetails', missing('Data received does not contain fetchContainer', 'fetchContainer'), { poolName: 'POOL1' })],
    [req(117, { poolName: 'POOL1', fetchContainer: 'true' }), failure('GetADDomainDetails', unreadable(40008, 'Failed to extract/convert fetchContainer', 'fetchContainer'), { poolName: 'POOL1' })],
    [req(123, { poolName: 'LOCAL' }), failure('ModifyPoolAutoDiscard', missing('Data received does not contain autoDiscard', 'autoDiscard'), { poolName: 'LOCAL' })],
    // "true" is not true: it would turn automatic discard off
    [req(123, { poolName: 'LOCAL', autoDiscard: 'true' }), failure('ModifyPoolAutoDiscard', unreadable(40008, 'Failed to extract/convert autoDiscard', 'autoDiscard'), { poolName: 'LOCAL' })],
    // PoolADJoin: the five required keys first, in order; then each read, none cut
    ...['poolName', 'domain', 'netBIOS', 'container', 'usePrecreatedObject'].map((key) => {
      const { [key]: left, ...rest } = { ...JOIN, poolName: 7 };
      return [req(118, rest), failure('PoolADJoin', missing(`Data received does not contain ${key}`, key))];
    }),
    [req(118, { ...JOIN, poolName: 'P'.repeat(64) }), failure('PoolADJoin', unreadable(40004, 'Failed to extract/convert poolName', 'poolName'))],
    [req(118, { ...JOIN, domain: 'd'.repeat(128) }), failure('PoolADJoin', unreadable(40004, 'Failed to extract/convert domain', 'domain'), { poolName: 'LOCAL' })],
    [req(118, { ...JOIN, netBIOS: 'N'.repeat(128) }), failure('PoolADJoin', unreadable(40004, 'Failed to extract/convert netBIOS', 'netBIOS'), { poolName: 'LOCAL' })],
    [req(118, { ...JOIN, container: 'c'.repeat(256) }), failure('PoolADJoin', unreadable(40004, 'Failed to extract/convert container', 'container'), { poolName: 'LOCAL' })],
    [req(118, { ...JOIN, description: 'd'.repeat(256) }), failure('PoolADJoin', unreadable(40004, 'Failed to extract/convert description', 'description'), { poolName: 'LOCAL' })],
    [req(118, { ...JOIN, description: 5 }), failure('PoolADJoin', unreadable(40011, 'Failed to extract/convert description', 'description'), { poolName: 'LOCAL' })],
    [req(118, { ...JOIN, usePrecreatedObject: 'false' }), failure('PoolADJoin', unreadable(40008, 'Failed to extract/convert usePrecreatedObject', 'usePrecreatedObject'), { poolName: 'LOCAL' })],
  ];
  const { answers, journal, works } = pool(cases.map(([request]) => request));
  cases.forEach(([request, expected], i) => assertEnvelope(answers[i], expected, `case ${i}: ${JSON.stringify(request).slice(0, 150)}`));
  assert.deepEqual(works, Array(cases.length).fill('Deferred promise from async work item for NAPI'));
  assert.deepEqual(calls(journal), []);
});

test('texts at the longest their fields hold reach the volume manager whole; a long user name is not cut', () => {
  const at = (n, c) => c.repeat(n);
  const join = { ...JOIN, poolName: at(63, 'P'), domain: at(127, 'd'), netBIOS: at(127, 'N'), container: at(255, 'c'), description: at(255, 'e') };
  const { answers, journal } = pool([
    req(107, { poolName: 'LOCAL', highWaterMarkFlag: true, watermarkValue: at(24, '9') }),
    req(116, { userName: at(255, 'u'), password: at(127, 'p') }),
    // longer than the 19 bytes it was once held in, and valid
    req(116, KINIT),
    req(118, join),
  ]);
  assert.deepEqual(answers.map((a) => [a.status, a.error?.errorCode]), [['failure', -22], ['failure', 40907], ['success', undefined], ['failure', 23301]]);
  assert.deepEqual(journal.filter((j) => /WaterMark|Kinit|PoolADJoin/.test(j.call)).map((j) => j.args), [
    { name: 'LOCAL', high: 1, value: at(24, '9') },
    { userName: at(255, 'u'), password: at(127, 'p') },
    KINIT,
    { name: join.poolName, domain: join.domain, netBIOS: join.netBIOS, container: join.container, description: join.description, options: 0 },
  ]);
});

test('AD results: 2 to 255 answered by the AD utility table, others keep the number and the operation\'s description', () => {
  // [library result, code, description or null for the operation's own]
  const rows = [[1, 1, null], [2, 40901, 'AD_Util: Context input is empty'], [7, 40906, 'AD_Util: Already Joined to Domain'],
    [24, 40923, 'AD_Util: Cluster resource is not joined to domain'], [25, 40900, 'AD_Util: Unknown error'], [254, 40900, 'AD_Util: Unknown error'],
    [255, 40924, 'AD_Util: Init is not performed'], [256, 256, null], [300, 300, null]];
  for (const [result, code, description] of rows) {
    const { answers, journal } = pool([req(118, JOIN), req(117, { poolName: 'POOL1', fetchContainer: true })],
      { files: faults({ HRPT_PoolADJoin: { result }, HRPT_GetADDomainDetails: { result } }) });
    assertEnvelope(answers[0], failure('PoolADJoin', err(code, description ?? 'Failed to join pool to AD', '@@failed-to-join-pool-to-ad'), { poolName: 'LOCAL' }), `join ${result}`);
    assertEnvelope(answers[1], failure('GetADDomainDetails', err(code, description ?? 'Failed to get domain details', '@@failed-to-get-domain-details'), { poolName: 'POOL1' }), `details ${result}`);
    assert.deepEqual(calls(journal).filter(([call]) => /Lock|Close/.test(call)).map(([call]) => call), ['HRPT_Lock', 'HRPT_Close', 'HRPT_Lock', 'HRPT_Close']);
  }
  // the sample's stand-in answers 7 for a pool already joined, 24 for one never joined
  const { answers } = pool([req(118, { ...JOIN, poolName: 'POOL1' }), req(117, { poolName: 'LOCAL', fetchContainer: false })]);
  assert.deepEqual(answers.map((a) => a.error.errorCode), [40906, 40923]);
});

test('the domain controller: its lookup failing (130), a name that does not resolve (131, 40028), an address given as such', () => {
  const details = req(117, { poolName: 'POOL1', fetchContainer: false });
  const failed = pool([details], { files: faults({ HRPT_GetDefaultDC: { result: -5 } }) });
  assertEnvelope(failed.answers[0], failure('GetADDomainDetails', err(-5, 'Failed to get domain controller information', '@@failed-to-get-domain-controller-information'), { poolName: 'POOL1' }));
  assert.deepEqual(calls(failed.journal), locked(['HRPT_GetDefaultDC', {}]));

  const ad = (defaultDC) => withState({ ad: { ...sample.ad, defaultDC } });
  const unknown = pool([details], { files: ad('dc9.example.com') });
  assertEnvelope(unknown.answers[0], failure('GetADDomainDetails', err(40028, 'Failed to get domain controller IP information', '@@failed-to-get-domain-controller-ip-information'), { poolName: 'POOL1' }));
  assert.deepEqual(calls(unknown.journal), locked(['HRPT_GetDefaultDC', {}]));
  assert.ok(unknown.syslog.some((l) => /^3 .*Failed to get IP corresponding to dc9\.example\.com due to error 1$/.test(l)), unknown.syslog.join('\n'));

  const none = pool([details], { files: ad(undefined) });
  assert.deepEqual([none.answers[0].error.errorCode, none.answers[0].error.errorID], [18, '@@failed-to-get-domain-controller-information']);

  const address = pool([details], { files: ad('192.0.2.54') });
  assert.equal(address.answers[0].ADServerIP, '192.0.2.54');
});

test('the server\'s AD container: the first pvfad file in name order, the first CONFIG_PVFAD_CONTEXT= line, whole or refused', () => {
  const line = (value) => `CONFIG_PVFAD_CONTEXT=${value}\n`;
  const v255 = `ou=${'x'.repeat(252)}`;
  // [pvfad files, container or null for a failure]
  const cases = [
    [{}, null],
    // first in name order, whatever order they were made in
    [{ 'pvfad-b': line('"ou=B"'), 'pvfad-a': line('"ou=A"') }, 'ou=A'],
    [{ pvfad: '' }, null],
    [{ pvfad: 'CONFIG_PVFAD_ENABLED="yes"\nCONFIG_PVFAD_DOMAIN="example.com"\n' }, null],
    [{ pvfad: 'CONFIG_PVFAD_CONTEXT_OLD="ou=Old"\n' }, null],
    [{ pvfad: 'CONFIG_PVFAD_CONTEXT_OLD="ou=Old"\nCONFIG_PVFAD_CONTEXT="ou=New"\n' }, 'ou=New'],
    [{ pvfad: 'CONFIG_PVFAD_CONTEXT\n' }, null],
    [{ pvfad: ' CONFIG_PVFAD_CONTEXT="ou=Indented"\n' }, null],
    [{ pvfad: line('"ou=VRA Servers,dc=example,dc=com"') }, CONTAINER],
    [{ pvfad: line('ou=VRA Servers,dc=example,dc=com') }, CONTAINER],
    [{ pvfad: 'CONFIG_PVFAD_CONTEXT="ou=A,dc=example,dc=com"\r\n' }, 'ou=A,dc=example,dc=com'],
    [{ pvfad: 'A=1\nCONFIG_PVFAD_CONTEXT="ou=Last"' }, 'ou=Last'],
    [{ pvfad: 'CONFIG_PVFAD_CONTEXT=ou=Last' }, 'ou=Last'],
    [{ pvfad: 'CONFIG_PVFAD_CONTEXT=x' }, 'x'],
    [{ pvfad: line('') }, ''],
    // one pair of quotes only
    [{ pvfad: line('""ou=Q""') }, '"ou=Q"'],
    [{ pvfad: line('"ou=Open') }, '"ou=Open'],
    [{ pvfad: line('"ou=One"') + line('"ou=Two"') }, 'ou=One'],
    [{ pvfad: line(`"${v255}"`) }, v255],
    [{ pvfad: line(`"${v255}x"`) }, null],
    [{ pvfad: line(`${v255}x`) }, null],
    [{ pvfad: { symlink: '/nowhere/pvfad' } }, null],
  ];
  const requests = cases.map(([files]) => ({ ...req(117, { poolName: 'POOL1', fetchContainer: true }), pvfad: files }));
  // without fetchContainer no file is read (the unreadable one is not even opened)
  requests.push({ ...req(117, { poolName: 'POOL1', fetchContainer: false }), pvfad: { pvfad: { symlink: '/nowhere/pvfad' } } });
  const { answers, journal, syslog } = pool(requests);
  const found = { poolName: 'POOL1', ADServerIP: '192.0.2.53', domain: 'example.com', netBIOS: 'EXAMPLE' };
  const context = failure('GetADDomainDetails', err(40203, 'Failed to get server AD context', '@@failed-to-get-server-ad-context'), { poolName: 'POOL1' });
  cases.forEach(([files, container], i) => assertEnvelope(answers[i], container === null ? context : success('GetADDomainDetails', { ...found, container }), `case ${i}: ${JSON.stringify(files).slice(0, 80)}`));
  assertEnvelope(answers[cases.length], success('GetADDomainDetails', found));
  // a failure to read the container asks the volume manager nothing
  const asked = journal.filter((j) => j.call === 'HRPT_GetDefaultDC').length;
  assert.equal(asked, cases.filter(([, c]) => c !== null).length + 1);
  const opens = syslog.filter((l) => l.includes('Failed to open pvfad config file to get server container information due to error 2'));
  assert.equal(opens.length, 1);
});

test('directory objects: an inactive pool, an object with and without force, none, a failed lookup and the update\'s message', () => {
  const yqr = req(115, { poolName: 'LOCAL', force: false });
  const plain = (name) => ['HRPT_GetPoolInfo', { name, level: 0 }];
  // [request, fixture, expected answer, volume-manager calls inside the lock]
  const cases = [
    // no directory lookup for a pool that is not active
    [req(115, { poolName: 'ARCHIVE', force: true }), undefined,
      failure('UpdatePoolYQR', err(23357, 'zERR_HRPT_POOL_NOT_ACTIVE', '@@pool-not-in-active-state'), { poolName: 'ARCHIVE' }), [plain('ARCHIVE')]],
    [req(115, { poolName: 'POOL1', force: false }), undefined,
      failure('UpdatePoolYQR', err(23337, 'zERR_HRPT_OBJECT_EXISTS', '@@yqr-already-contains-an-object-name'), { poolName: 'POOL1' }),
      [plain('POOL1'), ['HRPT_GetPoolYQRName', { name: 'POOL1' }]]],
    [req(115, { poolName: 'POOL1', force: true }), undefined, success('UpdatePoolYQR', { poolName: 'POOL1' }),
      [plain('POOL1'), ['HRPT_GetPoolYQRName', { name: 'POOL1' }], ['HRPT_UpdatePoolYQR', { name: 'POOL1', object: 'cn=VRA_POOL1_POOL,o=tarvik', update: 1 }]]],
    // 23391: no object yet, added with flag 0
    [yqr, faults({ HRPT_GetPoolYQRName: { result: 23391 } }), success('UpdatePoolYQR', { poolName: 'LOCAL' }),
      [plain('LOCAL'), ['HRPT_GetPoolYQRName', { name: 'LOCAL' }], ['HRPT_UpdatePoolYQR', { name: 'LOCAL', object: '', update: 0 }]]],
    [yqr, faults({ HRPT_GetPoolYQRName: { result: 9 } }), failure('UpdatePoolYQR', err(9, 'Unable to fetch YQR object', '@@unable-to-fetch-yqr-object'), { poolName: 'LOCAL' }),
      [plain('LOCAL'), ['HRPT_GetPoolYQRName', { name: 'LOCAL' }]]],
    [yqr, faults({ HRPT_GetPoolInfo: { result: -5 } }), failure('UpdatePoolYQR', err(-5, 'Unable to get pool info.', '@@failed-to-get-pool-info'), { poolName: 'LOCAL' }), [plain('LOCAL')]],
    // the library's message is the description
    [yqr, changedPool('LOCAL', { yqrFailure: { result: 5, message: 'The directory refused the object cn=LOCAL_POOL' } }),
      failure('UpdatePoolYQR', err(5, 'The directory refused the object cn=LOCAL_POOL', '@@failed-to-update-pool-yqr-object'), { poolName: 'LOCAL' }),
      [plain('LOCAL'), ['HRPT_GetPoolYQRName', { name: 'LOCAL' }], ['HRPT_UpdatePoolYQR', { name: 'LOCAL', object: '', update: 0 }]]],
    [yqr, changedPool('LOCAL', { yqrFailure: { result: 5, message: 'm'.repeat(200) } }),
      failure('UpdatePoolYQR', err(5, 'm'.repeat(127), '@@failed-to-update-pool-yqr-object'), { poolName: 'LOCAL' }),
      [plain('LOCAL'), ['HRPT_GetPoolYQRName', { name: 'LOCAL' }], ['HRPT_UpdatePoolYQR', { name: 'LOCAL', object: '', update: 0 }]]],
  ];
  for (const [request, files, expected, inner] of cases) {
    const { answers, journal } = pool([request], { files });
    const label = JSON.stringify([request.poolName, request.force, files && JSON.parse(files['state/hrpt.json']).faults]);
    assertEnvelope(answers[0], expected, label);
    assert.deepEqual(calls(journal), locked(...inner), label);
  }
});

test('a login test answers 40907 for any failure; the password is in no log line and no answer, failures included', () => {
  const secret = 'Pa55-w0rd-s3cret';
  const long = `${secret}${'z'.repeat(128)}`;
  const test116 = (keys) => req(116, { userName: 'administrator@example.com', ...keys });
  const invalid = failure('TestADConnection', err(40907, 'Failed to test AD connection', '@@failed-to-test-ad-connection'));
  const wrong = pool([test116({ password: secret }), test116({ password: KINIT.password }), test116({ password: long }),
    test116({ password: `${secret}\u0000` }), { ...test116({ password: secret }), ...JDOE }]);
  assertEnvelope(wrong.answers[0], invalid);
  assertEnvelope(wrong.answers[1], success('TestADConnection', {}));
  assert.deepEqual(wrong.answers.slice(2).map((a) => a.error.errorCode), [40004, 40004, 40031]);
  for (const result of [-5, 1, 8, 23301, 300]) {
    const { answers } = pool([test116(KINIT)], { files: faults({ HRPT_PerformKinit: { result } }) });
    assertEnvelope(answers[0], invalid, `library answers ${result}`);
  }
  const lock = pool([test116({ password: secret })], { files: faults({ HRPT_Lock: { result: 23001 } }) });
  assert.equal(lock.answers[0].error.errorID, '@@unable-to-acquire-the-hrpt-lock');
  for (const { answers, syslog } of [wrong, lock]) {
    assert.ok(syslog.length > 0);
    for (const text of [secret, KINIT.password]) {
      assert.ok(!syslog.some((l) => l.includes(text)), `${text} in the log`);
      assert.ok(!JSON.stringify(answers).includes(text), `${text} in an answer`);
    }
  }
});

test('library failures: each operation\'s row and wording, the lock released', () => {
  // [request keys, entry point that fails, catalogue tag, description, keys of the failed answer]
  const cases = [
    [{ operation: 107, poolName: 'LOCAL', highWaterMarkFlag: true, watermarkValue: '90' }, 'HRPT_ModifyPoolWaterMark', '@@failed-to-set-pool-watermark', 'Failed to set pool watermark', { poolName: 'LOCAL' }],
    [{ operation: 109, poolName: 'LOCAL' }, 'HRPT_FstrimPool', '@@failed-to-perform-pool-fstrim', 'Failed to perform pool fstrim', { poolName: 'LOCAL' }],
    // a media upgrade that was tried names the type asked for
    [{ operation: 111, poolName: 'LOCAL', mediaType: 'trusteeindex', force: true }, 'HRPT_UpgradePoolMediaFormatV2', '@@failed-to-upgrade-pool-media', 'Failed to upgrade pool media', { poolName: 'LOCAL', mediaType: 'trustee index' }],
    [{ operation: 113, volumeName: 'OLDDOCS', action: 'purge' }, 'HRPT_DeletedVolumeActionV2', '@@failed-to-perform-deleted-volume-action', 'Failed to perform deleted volume action', { volumeName: 'OLDDOCS' }],
    [{ operation: 115, poolName: 'LOCAL', force: false }, 'HRPT_UpdatePoolYQR', '@@failed-to-update-pool-yqr-object', 'YQR update failed with -5', { poolName: 'LOCAL' }],
    [{ operation: 117, poolName: 'POOL1', fetchContainer: true }, 'HRPT_GetADDomainDetails', '@@failed-to-get-domain-details', 'Failed to get domain details', { poolName: 'POOL1' }],
    [{ operation: 118, ...JOIN }, 'HRPT_PoolADJoin', '@@failed-to-join-pool-to-ad', 'Failed to join pool to AD', { poolName: 'LOCAL' }],
    [{ operation: 123, poolName: 'LOCAL', autoDiscard: true }, 'HRPT_ModifyPoolAutoDiscard', '@@failed-to-modify-pool-auto-discard-setting', 'Failed to modify pool auto discard setting', { poolName: 'LOCAL' }],
  ];
  for (const [keys, entry, errorID, description, failed] of cases) {
    const { answers, journal } = pool([req(keys.operation, keys)], { files: faults({ [entry]: { result: -5 } }) });
    assertEnvelope(answers[0], failure(NAMES[keys.operation], err(-5, description, errorID), failed), entry);
    assert.deepEqual(calls(journal).slice(-2).map(([call]) => call), [entry, 'HRPT_Close'], entry);
  }
  // the stand-in's own refusals, by the file-system error names
  const { answers } = pool([req(109, { poolName: 'ARCHIVE' }), req(111, { poolName: 'ARCHIVE', mediaType: 'hl', force: false }),
    req(113, { volumeName: 'NOSUCH', action: 'purge' }), req(113, { volumeName: 'OLDDOCS', action: 'salvage', newVolumeName: 'VOL1' })]);
  assert.deepEqual(answers.map((a) => [a.error.errorCode, a.error.description]), [
    [23357, 'zERR_HRPT_POOL_NOT_ACTIVE'], [23357, 'zERR_HRPT_POOL_NOT_ACTIVE'], [20801, 'zERR_VOLUME_NOT_FOUND'], [23337, 'zERR_HRPT_OBJECT_EXISTS'],
  ]);
});

test('callers without supervisor rights are refused (row 10) before any library call or file read', () => {
  const requests = [
    { operation: 107, poolName: 'LOCAL', highWaterMarkFlag: true, watermarkValue: '90' },
    { operation: 109, poolName: 'LOCAL' },
    { operation: 111, poolName: 'LOCAL', mediaType: 'aes', force: false },
    { operation: 113, volumeName: 'OLDDOCS', action: 'purge' },
    { operation: 115, poolName: 'LOCAL', force: true },
    { operation: 116, ...KINIT },
    { operation: 117, poolName: 'POOL1', fetchContainer: true, pvfad: { pvfad: { symlink: '/nowhere/pvfad' } } },
    { operation: 118, ...JOIN },
    { operation: 123, poolName: 'LOCAL', autoDiscard: true },
  ];
  const { answers, journal, syslog } = pool(requests.map((r) => ({ ...r, ...JDOE })));
  const keys = [{ poolName: 'LOCAL' }, { poolName: 'LOCAL' }, { poolName: 'LOCAL', mediaType: 'aes' }, { volumeName: 'OLDDOCS' }, { poolName: 'LOCAL' }, {},
    { poolName: 'POOL1' }, { poolName: 'LOCAL' }, { poolName: 'LOCAL' }];
  answers.forEach((a, i) => assertEnvelope(a, failure(NAMES[requests[i].operation],
    err(40031, 'Logged in user has insufficient privilege', '@@failed-to-validate-credentials-or-authorize-user'), keys[i]), NAMES[requests[i].operation]));
  assert.deepEqual(calls(journal), []);
  assert.ok(!syslog.some((l) => l.includes('pvfad')));
});

test('the AD domain record is freed on every path: refused, unauthorised, lock and library failures, success', () => {
  // Under the sanitizer build a record left behind fails the run (leak check).
  const requests = [
    req(118, { ...JOIN, container: 'c'.repeat(256) }), req(118, { ...JOIN, description: 5 }), req(118, { ...JOIN, usePrecreatedObject: 'x' }),
    { ...req(118, JOIN), ...JDOE }, { ...req(117, { poolName: 'POOL1', fetchContainer: true }), ...JDOE },
    req(117, { poolName: 'POOL1', fetchContainer: true, pvfad: { pvfad: '' } }),
    req(117, { poolName: 'POOL1', fetchContainer: true, pvfad: { pvfad: 'CONFIG_PVFAD_CONTEXT="ou=A"\n' } }),
    req(117, { poolName: 'LOCAL', fetchContainer: false }), req(118, { ...JOIN, poolName: 'POOL1' }), req(118, JOIN),
  ];
  const { answers } = pool(requests);
  assert.deepEqual(answers.map((a) => a.error?.errorCode ?? 0), [40004, 40011, 40008, 40031, 40031, 40203, 0, 40923, 40906, 0]);
  const lock = pool([req(118, JOIN), req(117, { poolName: 'POOL1', fetchContainer: false })], { files: faults({ HRPT_Lock: { result: 23001 } }) });
  assert.deepEqual(lock.answers.map((a) => [a.error.errorCode, a.error.errorID]), Array(2).fill([23001, '@@unable-to-acquire-the-hrpt-lock']));
});
