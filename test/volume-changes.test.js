'use strict';
// pvf_volume_sphere's changing operations: creating, updating, renaming,
// mounting/activating, deleting volumes and their directory (YQR) objects.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sampleState, stateFile } = require('./lib/harness');
const { admin, jdoe } = require('./lib/users');

const ADMIN = { guid: admin.guid };
const JDOE = { guid: jdoe.guid };
const CHANGES = /^HRPT_(CreateVolume2|ChangeVolumeInfo|RenameVolume|ChangeVolumeState|DeleteVolume|GetVolumeState|GetVolumeYQRName|UpdateVolumeYQR|GetVolumeInfo)$/;

// Calls pvf_volume_sphere with each request (logging at info level); returns
// the answers, the volume manager's journal and the captured syslog.
const volume = harness('pvf_volumes', 'pvf_volume_sphere', { logLevel: 'info', journals: { journal: 'hrpt' }, syslog: true });

const sample = sampleState('hrpt');
const withState = (extra) => stateFile('hrpt', extra);
const faults = (f, extra = {}) => withState({ ...extra, faults: f });
const calls = (journal) => journal.filter((j) => CHANGES.test(j.call));
const lockCalls = (journal) => journal.filter((j) => /^HRPT_(Lock|Close)$/.test(j.call)).map((j) => j.call);
const success = (operation, keys) => ({ status: 'success', operation, ...keys });
const failure = (operation, error, keys) => ({ status: 'failure', operation, error, ...keys });
const req = (operation, keys) => ({ operation, ...ADMIN, ...keys });
const details = (volumeName) => req(202, { volumeName });

// A volume of LOCAL with salvage on and a 10 GiB quota.
const U = (name, extra = {}) => ({
  name, pool: 'LOCAL', mountPoint: `/media/pvf/${name}`, state: 6, flags: 4, quota: '10737418240', attributes: 0x1,
  nameSpaces: 0x15, nameSpace: 4, blockSize: 4096, shredCount: 1, readAhead: 16, ...extra,
});
const SHRED = 0x2000000;

test('an update changes only what it names, read back whole', () => {
  // [request keys, volume fields, changed keys of the volume object, log line]
  const cases = [
    [{ compression: true }, {}, { attributes: ['Compression', 'Salvage', 'Backup'] }, '6 VRA-REST: Enabling compression for volume U0'],
    [{ compression: true }, { attributes: 0x9 }, {}, '4 VRA-REST: Volume-U1 is already compression enabled.'],
    [{ salvage: false, backup: false }, {}, { attributes: [] }, '6 VRA-REST: Disabling salvage for volume U2'],
    [{ readAhead: 16 }, {}, { readAhead: '65536' }],
    [{ readAhead: 1024 }, {}, { readAhead: '4194304' }],
    // past the limit: the limit in blocks, not in bytes
    [{ readAhead: 1025 }, {}, { readAhead: '4194304' }],
    [{ readAhead: 2000 }, {}, { readAhead: '4194304' }],
    [{ quota: 0 }, {}, { quota: 'unlimited' }],
    [{ quota: 5000 }, {}, { quota: '5000' }],
    [{ quota: -1 }, {}, {}],
    // no quota given: the quota stays
    [{ migration: true }, {}, { attributes: ['Migration', 'Salvage', 'Backup'] }],
    // shredding on: the count stays unless another is given; off: 1
    [{ dataShred: true }, { attributes: 0x1 | SHRED, shredCount: 3 }, {}, '4 VRA-REST: Volume-U11 is already data-shreding enabled.'],
    [{ shredCount: 0 }, { attributes: 0x1 | SHRED, shredCount: 3 }, {}],
    [{ shredCount: 7 }, { attributes: 0x1 | SHRED, shredCount: 3 }, { shredCount: '7' }],
    [{ dataShred: false, shredCount: 7 }, { attributes: 0x1 | SHRED, shredCount: 3 }, { shredCount: '1', attributes: ['Salvage', 'Backup'] }],
    // not shredding: once, whatever the count given
    [{ shredCount: 7 }, { shredCount: 3 }, { shredCount: '1' }],
    [{ ADEnable: true, dirQuota: true, MFL: true, userspaceRestriction: true }, {},
      { attributes: ['ADEnabled', 'DirectoryQuotas', 'ModifiedFileList', 'Salvage', 'UserSpaceRestrictions', 'Backup'] }],
    [{ ADEnable: true }, { flags: 0x1004 }, {}, '4 VRA-REST: Volume-U17 is already AD enabled.'],
    [{ allowMountPointRename: false, nameSpace: 2 }, {}, { allowMountPointRename: 'No', nameSpace: 'UNIX' }],
    [{ allowMountPointRename: true }, { flags: 0xc }, { allowMountPointRename: 'Yes' }],
    [{ mountPoint: `/${'m'.repeat(126)}` }, {}, { mountPoint: `/${'m'.repeat(126)}` }],
    [{ mountPoint: '' }, {}, {}],
  ];
  const volumes = cases.map(([, fields], i) => U(`U${i}`, fields));
  const names = volumes.map((v) => v.name);
  const { answers, journal, syslog } = volume([
    ...names.map(details),
    ...cases.map(([keys], i) => req(204, { volumeName: names[i], ...keys })),
    ...names.map(details),
  ], { files: withState({ volumes }) });
  const n = cases.length;
  cases.forEach(([keys, , changed, line], i) => {
    const before = answers[i].volume;
    const updated = answers[n + i];
    const after = answers[2 * n + i].volume;
    const label = `case ${i} ${JSON.stringify(keys)}`;
    assertEnvelope(updated, success('UpdateVolume', { volume: after }), label);
    assert.deepEqual(after, { ...before, ...changed }, label);
    if (line) assert.ok(syslog.some((l) => l.replace(/<[^>]*> /, '') === line), `${label}: ${line}`);
  });
  // read, written back and read again, all under one lock
  const seen = journal.filter((j) => /^HRPT_(Lock|Close|GetVolumeInfo|ChangeVolumeInfo)$/.test(j.call));
  const first = seen.findIndex((j) => j.call === 'HRPT_ChangeVolumeInfo');
  assert.deepEqual(seen.slice(first - 2, first + 3).map((j) => [j.call, j.locked]), [
    ['HRPT_Lock', false], ['HRPT_GetVolumeInfo', true], ['HRPT_ChangeVolumeInfo', true], ['HRPT_GetVolumeInfo', true], ['HRPT_Close', true],
  ]);
  const updates = journal.filter((j) => j.call === 'HRPT_ChangeVolumeInfo');
  assert.deepEqual(updates.map((j) => j.args), names.map((name) => ({ name, options: 0 })));
});

const unreadable = (key, errorCode) => ({ errorCode, description: `Failed to extract/convert '${key}'`, errorID: '@@failed-to-extract-convert', args: key });
const missing = (key) => ({ errorCode: 40016, description: `The data received doesn't contain ${key}`, errorID: '@@data-received-does-not-contain', args: key });
// File-system codes without a name of their own answer the generic one.
const UNNAMED = 'zERR_UNKNOWN_ERROR';
const badLength = { errorCode: 20799, description: 'zERR_INVALID_VOLUME_PASSWORD', errorID: '@@invalid-password-length' };

test('refused requests: the reader\'s failure, no volume call', () => {
  const p = (n) => 'k'.repeat(n);
  // [request, answer]
  const cases = [
    // a present key of the wrong type is refused, not taken as "unchanged"
    [req(204, { volumeName: 'VOL1', salvage: 'true' }), failure('UpdateVolume', unreadable('salvage', 40008), { volumeName: 'VOL1' })],
    [req(204, { volumeName: 'VOL1', shredCount: '3' }), failure('UpdateVolume', unreadable('shredCount', 40005), { volumeName: 'VOL1' })],
    [req(204, { volumeName: 'VOL1', readAhead: 1.5 }), failure('UpdateVolume', unreadable('readAhead', 40005), { volumeName: 'VOL1' })],
    [req(204, { volumeName: 'VOL1', nameSpace: -1 }), failure('UpdateVolume', unreadable('nameSpace', 40005), { volumeName: 'VOL1' })],
    [req(204, { volumeName: 'VOL1', quota: '0' }), failure('UpdateVolume', unreadable('quota', 40007), { volumeName: 'VOL1' })],
    [req(204, { volumeName: 'VOL1', allowMountPointRename: 1 }), failure('UpdateVolume', unreadable('allowMountPointRename', 40008), { volumeName: 'VOL1' })],
    // AD cannot be turned off; nothing after it is read
    [req(204, { volumeName: 'VOL1', ADEnable: false, quota: 'x' }),
      failure('UpdateVolume', { errorCode: 40300, description: 'AD disable is not supported', errorID: '@@ad-disable-is-not-supported' }, { volumeName: 'VOL1' })],
    // a mount point must fit the record's 128-byte field
    [req(204, { volumeName: 'VOL1', mountPoint: `/${'m'.repeat(127)}` }), failure('UpdateVolume', unreadable('mountPoint', 40004), { volumeName: 'VOL1' })],
    [req(204, {}), failure('UpdateVolume', unreadable('volumeName', 40011))],
    [req(207, { volumeName: 'V'.repeat(64) }), failure('DeleteVolume', unreadable('volumeName', 40004))],
    [req(208, { volumeName: 'VOL1', force: 'yes' }),
      failure('UpdateVolumeYQR', { ...unreadable('force', 40008), description: "Failed to extract/convert 'force' flag" }, { volumeName: 'VOL1' })],
    [req(203, { poolName: 'LOCAL' }), failure('CreateVolume', missing('volumeName'))],
    [req(203, { volumeName: 7 }), failure('CreateVolume', missing('poolName'))],
    [req(203, { volumeName: 'N', poolName: 'LOCAL', keytype: 'AES256' }),
      failure('CreateVolume', { errorCode: 40016, description: "The 'keytype' is passed, but the 'password' is not", errorID: '@@keytype-is-found-but-the-password-is-not-found' }, { volumeName: 'N' })],
    [req(203, { volumeName: 'N', poolName: 'LOCAL', ADEnable: 'true' }), failure('CreateVolume', unreadable('ADEnable', 40008), { volumeName: 'N' })],
    [req(203, { volumeName: 'N', poolName: 'LOCAL', password: p(1) }), failure('CreateVolume', badLength, { volumeName: 'N' })],
    // never cut to another password
    [req(203, { volumeName: 'N', poolName: 'LOCAL', password: p(17) }), failure('CreateVolume', badLength, { volumeName: 'N' })],
    [req(203, { volumeName: 'N', poolName: 'LOCAL', password: 'ab\u0000cd' }), failure('CreateVolume', unreadable('password', 40004), { volumeName: 'N' })],
    [req(205, { volumeName: 'VOL1', newVolumeName: 'V2', password: p(1) }), failure('RenameVolume', badLength, { volumeName: 'VOL1' })],
    [req(205, { volumeName: 'VOL1', newVolumeName: 'V2', password: p(17) }), failure('RenameVolume', badLength, { volumeName: 'VOL1' })],
    [req(205, { volumeName: 'VOL1' }), failure('RenameVolume', missing('newVolumeName'))],
    [req(206, { volumeName: 'BACKUP', state: 'mount', password: p(1) }), failure('ChangeVolumeState', badLength, { volumeName: 'BACKUP' })],
    [req(206, { volumeName: 'BACKUP', state: 'mount', password: p(17) }), failure('ChangeVolumeState', badLength, { volumeName: 'BACKUP' })],
    [req(206, { volumeName: 'VOL1', state: 'Mount' }),
      failure('ChangeVolumeState', { errorCode: 20807, description: UNNAMED, errorID: '@@invalid-volume-state-received', args: 'Mount' }, { volumeName: 'VOL1' })],
    [req(206, { volumeName: 'VOL1' }), failure('ChangeVolumeState', missing('state'))],
  ];
  const { answers, journal, syslog } = volume(cases.map(([r]) => r));
  answers.forEach((a, i) => assertEnvelope(a, cases[i][1], `case ${i} ${JSON.stringify(cases[i][0])}`));
  assert.deepEqual(calls(journal), []);
  assert.deepEqual(lockCalls(journal), []);
  assert.ok(!syslog.some((l) => /kkkk|ab.cd/.test(l)), 'no password is logged');
});

test('passwords of 2 and 16 bytes pass whole; the volume manager gets them, never the logs or answers', () => {
  const p2 = 'pw';
  const p16 = 'sixteen-byte-pwd';
  const volumes = [...sample.volumes, U('E2', { attributes: 0x80000001, password: p2 }), U('E16', { attributes: 0x80000001, password: p16 })];
  const { answers, journal, syslog } = volume([
    req(203, { volumeName: 'N2', poolName: 'LOCAL', password: p2 }),
    req(203, { volumeName: 'N16', poolName: 'LOCAL', password: p16, keytype: 'AES128', ADEnable: true }),
    req(205, { volumeName: 'E2', newVolumeName: 'F2', password: p2 }),
    req(205, { volumeName: 'E16', newVolumeName: 'F16', password: p16 }),
    req(206, { volumeName: 'F2', state: 'activate', password: p2 }),
    req(206, { volumeName: 'F16', state: 'mount', password: p16 }),
    // the encrypted volume needs its own password
    req(206, { volumeName: 'F16', state: 'mount', password: p2 }),
    req(206, { volumeName: 'F16', state: 'unmount' }),
    details('N16'),
  ], { files: withState({ volumes }) });
  assert.deepEqual(answers.slice(0, 8).map((a) => [a.status, a.operation, a.volumeName, a.newVolumeName]), [
    ['success', 'CreateVolume', 'N2', undefined], ['success', 'CreateVolume', 'N16', undefined],
    ['success', 'RenameVolume', 'E2', 'F2'], ['success', 'RenameVolume', 'E16', 'F16'],
    ['success', 'ChangeVolumeState', 'F2', undefined], ['success', 'ChangeVolumeState', 'F16', undefined],
    ['failure', 'ChangeVolumeState', 'F16', undefined], ['success', 'ChangeVolumeState', 'F16', undefined],
  ]);
  assertEnvelope(answers[6], failure('ChangeVolumeState', { errorCode: 20799, description: 'zERR_INVALID_VOLUME_PASSWORD', errorID: '@@invalid-password-for-volume', args: 'F16' }, { volumeName: 'F16' }));
  assert.deepEqual(answers[8].volume.attributes, ['Salvage', 'Backup', 'Encrypted[AES128]']);
  assert.equal(answers[8].volume.ADEnabled, 'Yes');
  assert.deepEqual(calls(journal).filter((j) => j.call !== 'HRPT_GetVolumeInfo').map((j) => [j.call, j.args, j.locked]), [
    ['HRPT_CreateVolume2', { name: 'N2', pool: 'LOCAL', password: p2, keytype: null, createFlags: 0, ADEnable: 0, updateMask: 0 }, true],
    ['HRPT_CreateVolume2', { name: 'N16', pool: 'LOCAL', password: p16, keytype: 'AES128', createFlags: 0, ADEnable: 1, updateMask: 0 }, true],
    // the rename passes no password
    ['HRPT_RenameVolume', { name: 'E2', newName: 'F2', password: null }, true],
    ['HRPT_RenameVolume', { name: 'E16', newName: 'F16', password: null }, true],
    ['HRPT_ChangeVolumeState', { name: 'F2', state: 3, password: p2 }, true],
    ['HRPT_ChangeVolumeState', { name: 'F16', state: 1, password: p16 }, true],
    ['HRPT_ChangeVolumeState', { name: 'F16', state: 1, password: p2 }, true],
    ['HRPT_ChangeVolumeState', { name: 'F16', state: 2, password: null }, true],
  ]);
  assert.ok(!syslog.some((l) => l.includes(p16) || / pw\b/.test(l)), 'no password is logged');
  assert.ok(!JSON.stringify(answers).includes(p16));
});

test('create, delete and the states: what the volume manager answers', () => {
  const { answers, journal } = volume([
    req(203, { volumeName: 'NEW', poolName: 'LOCAL' }),
    req(203, { volumeName: 'NEW', poolName: 'LOCAL' }),
    req(203, { volumeName: 'X', poolName: 'ARCHIVE' }),
    req(206, { volumeName: 'OLDMAIL', state: 'activate' }),
    req(206, { volumeName: 'BACKUP', state: 'deactivate' }),
    req(207, { volumeName: 'NEW' }),
    details('NEW'),
    req(207, { volumeName: 'NEW' }),
  ]);
  assertEnvelope(answers[0], success('CreateVolume', { volumeName: 'NEW' }));
  assertEnvelope(answers[1], failure('CreateVolume', { errorCode: 23337, description: 'zERR_HRPT_OBJECT_EXISTS', errorID: '@@failed-to-create-volume' }, { volumeName: 'NEW' }));
  assertEnvelope(answers[2], failure('CreateVolume', { errorCode: 23357, description: 'zERR_HRPT_POOL_NOT_ACTIVE', errorID: '@@failed-to-create-volume' }, { volumeName: 'X' }));
  assertEnvelope(answers[3], success('ChangeVolumeState', { volumeName: 'OLDMAIL' }));
  assertEnvelope(answers[4], success('ChangeVolumeState', { volumeName: 'BACKUP' }));
  assertEnvelope(answers[5], success('DeleteVolume', { volumeName: 'NEW' }));
  assert.equal(answers[6].error.errorCode, 20801);
  assertEnvelope(answers[7], failure('DeleteVolume', { errorCode: 20407, description: UNNAMED, errorID: '@@failed-to-delete-volume' }, { volumeName: 'NEW' }));
  assert.deepEqual(calls(journal).map((j) => [j.call, j.locked]).filter(([c]) => c !== 'HRPT_GetVolumeInfo'),
    [['HRPT_CreateVolume2', true], ['HRPT_CreateVolume2', true], ['HRPT_CreateVolume2', true], ['HRPT_ChangeVolumeState', true],
      ['HRPT_ChangeVolumeState', true], ['HRPT_DeleteVolume', true], ['HRPT_DeleteVolume', true]]);
});

test('directory objects: active volumes only; an existing object replaced only with force', () => {
  const volumes = [...sample.volumes, U('Y1'), U('Y2', { yqrFailure: { result: -7, message: 'directory server unreachable' } })];
  const { answers, journal, syslog } = volume([
    req(208, { volumeName: 'Y1' }),
    req(208, { volumeName: 'VOL1' }),
    req(208, { volumeName: 'VOL1', force: true }),
    req(208, { volumeName: 'OLDMAIL' }),
    req(208, { volumeName: 'Y2' }),
  ], { files: withState({ volumes }) });
  assertEnvelope(answers[0], success('UpdateVolumeYQR', { volumeName: 'Y1' }));
  assertEnvelope(answers[1], failure('UpdateVolumeYQR', { errorCode: 20820, description: UNNAMED, errorID: '@@yqr-already-contains-an-object-name-for-volume', args: 'VOL1' }, { volumeName: 'VOL1' }));
  assertEnvelope(answers[2], success('UpdateVolumeYQR', { volumeName: 'VOL1' }));
  assertEnvelope(answers[3], failure('UpdateVolumeYQR', { errorCode: 20811, description: UNNAMED, errorID: '@@volume-not-in-active-state', args: 'OLDMAIL' }, { volumeName: 'OLDMAIL' }));
  assertEnvelope(answers[4], failure('UpdateVolumeYQR', { errorCode: -7, description: 'directory server unreachable', errorID: '@@failed-to-update-yqr-object-for-volume', args: 'Y2' }, { volumeName: 'Y2' }));
  assert.deepEqual(calls(journal).map((j) => [j.call, j.args, j.result, j.locked]), [
    ['HRPT_GetVolumeState', { name: 'Y1' }, 0, true],
    ['HRPT_GetVolumeYQRName', { name: 'Y1' }, 23391, true],
    ['HRPT_UpdateVolumeYQR', { name: 'Y1', object: '', replace: 0 }, 0, true],
    ['HRPT_GetVolumeState', { name: 'VOL1' }, 0, true],
    ['HRPT_GetVolumeYQRName', { name: 'VOL1' }, 0, true],
    ['HRPT_GetVolumeState', { name: 'VOL1' }, 0, true],
    ['HRPT_GetVolumeYQRName', { name: 'VOL1' }, 0, true],
    ['HRPT_UpdateVolumeYQR', { name: 'VOL1', object: 'cn=POOL1_VOL1,o=tarvik', replace: 1 }, 0, true],
    ['HRPT_GetVolumeState', { name: 'OLDMAIL' }, 0, true],
    ['HRPT_GetVolumeState', { name: 'Y2' }, 0, true],
    ['HRPT_GetVolumeYQRName', { name: 'Y2' }, 23391, true],
    ['HRPT_UpdateVolumeYQR', { name: 'Y2', object: '', replace: 0 }, -7, true],
  ]);
  assert.deepEqual(lockCalls(journal), Array(5).fill(['HRPT_Lock', 'HRPT_Close']).flat());
  assert.ok(syslog.some((l) => l.endsWith('Volume VOL1 already has the YQR object cn=POOL1_VOL1,o=tarvik')));
});

test('a directory object name that fills the library\'s 256 bytes is replaced whole', () => {
  // The library terminates the name only when it is shorter than 256 bytes.
  const object = `cn=${'o'.repeat(249)},o=t`;
  assert.equal(object.length, 256);
  const volumes = [...sample.volumes, U('Y3', { yqrName: object })];
  const { answers, journal } = volume([req(208, { volumeName: 'Y3', force: true })], { files: withState({ volumes }) });
  assertEnvelope(answers[0], success('UpdateVolumeYQR', { volumeName: 'Y3' }));
  assert.deepEqual(calls(journal).filter((j) => j.call === 'HRPT_UpdateVolumeYQR').map((j) => j.args),
    [{ name: 'Y3', object, replace: 1 }]);
});

// [request, failing entry point (call number), error]
const LIBRARY_FAILURES = [
  [req(203, { volumeName: 'N', poolName: 'LOCAL' }), ['HRPT_CreateVolume2'], { errorCode: -5, description: 'Failed to create volume.', errorID: '@@failed-to-create-volume' }],
  [req(204, { volumeName: 'VOL1' }), ['HRPT_GetVolumeInfo', 1], { errorCode: -5, description: 'Failed to fetch volume information before updating.', errorID: '@@failed-to-fetch-volume-information-for-updating' }],
  [req(204, { volumeName: 'VOL1' }), ['HRPT_GetVolumeInfo', 1, 20407], { errorCode: 20801, description: 'zERR_VOLUME_NOT_FOUND', errorID: '@@failed-to-fetch-volume-information-for-updating' }],
  [req(204, { volumeName: 'VOL1' }), ['HRPT_ChangeVolumeInfo'], { errorCode: -5, description: 'Failed to update volume.', errorID: '@@failed-to-update-the-volume' }],
  [req(204, { volumeName: 'VOL1' }), ['HRPT_GetVolumeInfo', 2], { errorCode: -5, description: 'Failed to fetch volume information after updating.', errorID: '@@failed-to-fetch-volume-information-after-updating' }],
  [req(205, { volumeName: 'VOL1', newVolumeName: 'V2' }), ['HRPT_RenameVolume', 1, 20799], { errorCode: 20799, description: 'zERR_INVALID_VOLUME_PASSWORD', errorID: '@@invalid-password-for-volume', args: 'VOL1' }],
  [req(205, { volumeName: 'VOL1', newVolumeName: 'V2' }), ['HRPT_RenameVolume'], { errorCode: -5, description: 'Failed to rename volume.', errorID: '@@failed-to-rename-volume' }],
  [req(206, { volumeName: 'VOL1', state: 'unmount' }), ['HRPT_ChangeVolumeState'], { errorCode: -5, description: 'Failed to change volume state.', errorID: '@@failed-to-change-volume-state', args: 'VOL1' }],
  [req(207, { volumeName: 'VOL1' }), ['HRPT_DeleteVolume'], { errorCode: -5, description: 'Failed to delete volume.', errorID: '@@failed-to-delete-volume' }],
  [req(208, { volumeName: 'VOL1' }), ['HRPT_GetVolumeState'], { errorCode: -5, description: 'Unable to find the state of volume.', errorID: '@@unable-to-find-the-state-of-volume', args: 'VOL1' }],
  [req(208, { volumeName: 'VOL1' }), ['HRPT_GetVolumeYQRName'], { errorCode: -5, description: 'Unable to fetch YQR object', errorID: '@@unable-to-fetch-yqr-object-of-volume', args: 'VOL1' }],
  [req(208, { volumeName: 'VOL1', force: true }), ['HRPT_UpdateVolumeYQR'], { errorCode: -5, description: 'YQR update failed with -5', errorID: '@@failed-to-update-yqr-object-for-volume', args: 'VOL1' }],
];

test('library failures: each its row and wording, the lock taken once and released once', () => {
  for (const [request, [entry, call, result = -5], error] of LIBRARY_FAILURES) {
    const { answers, journal } = volume([request], { files: faults({ [entry]: { result, ...(call && { call }) } }) });
    const name = answers[0].operation;
    assertEnvelope(answers[0], failure(name, error, { volumeName: request.volumeName }), `${name} ${entry}`);
    assert.deepEqual(lockCalls(journal), ['HRPT_Lock', 'HRPT_Close'], `${name} ${entry}`);
  }
});

test('callers without supervisor rights are refused before any volume call', () => {
  const requests = LIBRARY_FAILURES.map(([r]) => ({ ...r, guid: JDOE.guid }));
  const { answers, journal } = volume(requests);
  answers.forEach((a) => assert.deepEqual(a.error, { errorCode: 40031, description: 'Logged in user has insufficient privilege', errorID: '@@failed-to-validate-credentials-or-authorize-user' }, a.operation));
  assert.deepEqual(calls(journal), []);
  assert.deepEqual(lockCalls(journal), []);
});
