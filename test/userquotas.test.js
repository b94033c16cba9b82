'use strict';
// pvf_userquota_sphere: the per-user quotas of a volume, kept by the file
// system in extended attributes of the volume's mount point: the quota
// attribute names, one attribute's entries, setting and removing a user's
// quota.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sample, stateFile } = require('./lib/harness');
const { ADMIN, JDOE, alice } = require('./lib/users');

const ALICE = alice.dn;
const SET_ATTRIBUTE = 'quillan.userquota2.0';
const XATTR = /^(list|get|set)xattr$/;

// Calls pvf_userquota_sphere with each request (logging at info level);
// `runningFrom` (an index) writes state/services as running before that request.
const quotas = harness('pvf_volumes', 'pvf_userquota_sphere', {
  logLevel: 'info', journals: { hrpt: 'hrpt', zapi: 'zapi', vru: 'vru', pvf: 'pvf' }, syslog: true,
  request: ({ sandbox, args: { runningFrom } }, r, i) => {
    if (i === runningFrom) require('node:fs').writeFileSync(`${sandbox}/state/services`, 'tarvik-pvf.service\n');
    return r;
  },
});

const names = (keys = {}) => ({ operation: 701, volumeName: 'VOL1', ...ADMIN, ...keys });
const list = (userQuotaName, keys = {}) => ({ operation: 702, volumeName: 'VOL1', guid: ADMIN.guid, userQuotaName, ...keys });
const set = (userName, quota, keys = {}) => ({ operation: 703, volumeName: 'VOL1', guid: ADMIN.guid, userName, ...(quota !== undefined && { quota }), ...keys });
const del = (userName, keys = {}) => ({ operation: 704, volumeName: 'VOL1', guid: ADMIN.guid, userName, ...keys });
const failure = (operation, error, keys) => ({ status: 'failure', operation, error, ...keys });
const xattrCalls = (zapi) => zapi.filter((j) => XATTR.test(j.call));
const entry = (userName, quota, used, identitySource = 'Qbel', objectClass = 'User') => ({
  userName, quota, used, available: String(BigInt(quota) - BigInt(used)), identitySource, objectClass,
});

// The fixture's VOL1 with its root's quota attributes replaced.
const sampleVolumes = sample('volumes.json');
const withAttributes = (quotaAttributes, users) => ({
  'volumes.json': JSON.stringify({ VOL1: { ...sampleVolumes.VOL1, '': { ...sampleVolumes.VOL1[''], quotaAttributes } } }),
  ...(users && { 'state/users.json': JSON.stringify({ users: [...sample('state/users.json').users, ...users] }) }),
});
const zapiFault = (entry, result) => stateFile('zapi', { faults: { [entry]: { result } } });
const hrptFault = (entry, result) => stateFile('hrpt', { faults: { [entry]: { result } } });

// A raw attribute value: 16-byte header with `count` at offset 4, then the
// entries' bytes.
const value = (count, ...entries) => {
  const header = Buffer.alloc(16);
  header.writeInt32LE(count, 4);
  return Buffer.concat([header, ...entries]).toString('hex');
};
const guidBytes = (guid) => Buffer.from(guid.replace(/-/g, ''), 'hex');
const guidEntry = (guid, quota, used) => {
  const b = Buffer.alloc(32);
  guidBytes(guid).copy(b, 0);
  b.writeBigInt64LE(BigInt(quota), 16);
  b.writeBigInt64LE(BigInt(used), 24);
  return b;
};
const typedEntry = (guid, quota, used) => {
  const b = Buffer.alloc(88);
  guidBytes(guid).copy(b, 4);
  b.writeBigInt64LE(BigInt(quota), 72);
  b.writeBigInt64LE(BigInt(used), 80);
  return b;
};

test('VOL1: its quota attribute names, then each attribute listed in both layouts', () => {
  const { answers, hrpt, zapi, vru } = quotas([names(), list(SET_ATTRIBUTE), list('pvf.userquota.1')]);
  assertEnvelope(answers[0], {
    status: 'success', operation: 'FetchUserQuotaNames', volumeName: 'VOL1', totalUsers: '4',
    userQuotaNames: [{ userQuotaName: SET_ATTRIBUTE, users: '3' }, { userQuotaName: 'pvf.userquota.1', users: '1' }],
  });
  // SID entries are AD users; an unknown SID is still listed
  assertEnvelope(answers[1], {
    status: 'success', operation: 'FetchUserQuotaList', volumeName: 'VOL1', userQuotaName: SET_ATTRIBUTE, totalUsers: '3',
    userQuotas: [
      entry(JDOE.dn, '10737418240', '1048576'),
      entry(ALICE, '5368709120', '0', 'AD'),
      entry('User Not Found', '1073741824', '4096', 'AD', 'unknown'),
    ],
  });
  assertEnvelope(answers[2], {
    status: 'success', operation: 'FetchUserQuotaList', volumeName: 'VOL1', userQuotaName: 'pvf.userquota.1', totalUsers: '1',
    userQuotas: [entry(ADMIN.dn, '2147483648', '65536')],
  });
  // each volume-manager call under its own lock; attributes and lookups outside it
  const first = hrpt.filter((j) => /Lock|Volume|Close/.test(j.call)).slice(0, 6).map((j) => [j.call, j.args.name, j.locked]);
  assert.deepEqual(first, [
    ['HRPT_Lock', undefined, false], ['HRPT_GetVolumeState', 'VOL1', true], ['HRPT_Close', undefined, true],
    ['HRPT_Lock', undefined, false], ['HRPT_GetVolumeInfo', 'VOL1', true], ['HRPT_Close', undefined, true],
  ]);
  assert.ok(xattrCalls(zapi).every((j) => !j.locked && j.args.path === '/media/pvf/VOL1'));
  assert.deepEqual(vru.filter((j) => /_v2$/.test(j.call)).map((j) => [j.call.replace('vrulib_get_userinfo_', ''), j.result, j.locked]), [
    ['from_guid_v2', 0, false], ['from_sid_v2', 0, false], ['from_sid_v2', -9001, false], ['from_guid_v2', 0, false],
  ]);
});

test('quota texts: whole non-negative numbers of at most 19 digits are set, anything else refused', () => {
  // [quota sent, error (or null), quota listed afterwards for the admin]
  const cases = [
    ['0', null, '0'],
    ['1234567890123456789', null, '1234567890123456789'],
    ['10GB', [40018, 'Received invalid quota', 71], undefined],
    ['-1', [40018, 'Received invalid quota', 71], undefined],
    ['', [40018, 'Received invalid quota', 71], undefined],
    // 20 digits: never cut to the no-limit value "9223372036854775807"
    ['92233720368547758070', [40018, 'Received invalid quota', 71], undefined],
    ['99999999999999999999', [40018, 'Received invalid quota', 71], undefined],
    [undefined, [40004, "Failed to extract/convert 'quota'", 2, 'quota'], undefined],
    [5, [40004, "Failed to extract/convert 'quota'", 2, 'quota'], undefined],
  ];
  for (const [quota, error, listed] of cases) {
    const { answers, zapi } = quotas([set(ADMIN.dn, quota), list(SET_ATTRIBUTE)]);
    const [answer, after] = answers;
    if (error === null) {
      assertEnvelope(answer, { status: 'success', operation: 'SetUserQuota', volumeName: 'VOL1', userName: ADMIN.dn }, quota);
    } else {
      const [errorCode, description, index, args] = error;
      const tag = index === 71 ? '@@failed-to-set-userquota-for-user' : '@@failed-to-extract-convert';
      assertEnvelope(answer, failure('SetUserQuota', { errorCode, description, errorID: tag, args: args ?? ADMIN.dn },
        { volumeName: 'VOL1', userName: ADMIN.dn }), String(quota));
      assert.ok(!zapi.some((j) => j.call === 'setxattr'), `${quota}: nothing written`);
    }
    const admin = after.userQuotas.find((u) => u.userName === ADMIN.dn);
    assert.equal(admin?.quota, listed, String(quota));
  }
});

test('setting a quota writes one entry by GUID or SID; deleting it removes the user', () => {
  const { answers } = quotas([
    set(JDOE.dn, '2048'), set(ALICE, '4096'), list(SET_ATTRIBUTE),
    del(JDOE.dn), del(ALICE), list(SET_ATTRIBUTE),
  ]);
  assert.deepEqual(answers.map((a) => a.status), Array(6).fill('success'));
  assertEnvelope(answers[3], { status: 'success', operation: 'DeleteUserQuota', volumeName: 'VOL1', userName: JDOE.dn });
  assert.deepEqual(answers[2].userQuotas.map((u) => [u.userName, u.quota, u.used, u.identitySource]), [
    [JDOE.dn, '2048', '1048576', 'Qbel'], [ALICE, '4096', '0', 'AD'], ['User Not Found', '1073741824', '4096', 'AD'],
  ]);
  assert.deepEqual(answers[5].userQuotas.map((u) => u.userName), ['User Not Found']);
  assert.equal(answers[5].totalUsers, '1');
});

test('failures of each operation: row, code, description and what was touched', () => {
  const nameFail = (code, description, keys = {}) => failure('FetchUserQuotaNames',
    { errorCode: code, description, errorID: '@@failed-to-get-the-list-of-userquota-names-for', args: keys.volumeName ?? 'VOL1' },
    { volumeName: 'VOL1', ...keys });
  const listFail = (code, description, keys = {}) => failure('FetchUserQuotaList',
    { errorCode: code, description, errorID: '@@failed-to-get-the-list-of-userquota-for', args: keys.volumeName ?? 'VOL1' },
    { volumeName: 'VOL1', userQuotaName: SET_ATTRIBUTE, ...keys });
  const setFail = (code, description, user = ADMIN.dn, keys = {}) => failure('SetUserQuota',
    { errorCode: code, description, errorID: '@@failed-to-set-userquota-for-user', args: user }, { volumeName: 'VOL1', userName: user, ...keys });
  const delFail = (code, description, user = ADMIN.dn, keys = {}) => failure('DeleteUserQuota',
    { errorCode: code, description, errorID: '@@failed-to-perform-delete-userquota-for-user', args: user }, { volumeName: 'VOL1', userName: user, ...keys });
  const eio = 'Input/output error';
  // 20811 and 21215 have no file-system name: like every number of that
  // range, they answer the unknown error's name
  const NOT_ACTIVE = 'zERR_UNKNOWN_ERROR';
  const NOT_AD = 'zERR_UNKNOWN_ERROR';
  // [request, fixture files, expected answer, attribute calls expected]
  const cases = [
    [names({ volumeName: 'NOPE' }), {}, nameFail(20801, 'zERR_VOLUME_NOT_FOUND', { volumeName: 'NOPE' }), []],
    [list(SET_ATTRIBUTE, { volumeName: 'NOPE' }), {}, listFail(20801, 'zERR_VOLUME_NOT_FOUND', { volumeName: 'NOPE' }), []],
    [set(ADMIN.dn, '1', { volumeName: 'NOPE' }), {}, setFail(20801, 'zERR_VOLUME_NOT_FOUND', ADMIN.dn, { volumeName: 'NOPE' }), []],
    [del(ADMIN.dn, { volumeName: 'NOPE' }), {}, delFail(20801, 'zERR_VOLUME_NOT_FOUND', ADMIN.dn, { volumeName: 'NOPE' }), []],
    [names({ volumeName: 'OLDMAIL' }), {}, nameFail(20811, NOT_ACTIVE, { volumeName: 'OLDMAIL' }), []],
    [list(SET_ATTRIBUTE, { volumeName: 'OLDMAIL' }), {}, listFail(20811, NOT_ACTIVE, { volumeName: 'OLDMAIL' }), []],
    [set(ADMIN.dn, '1', { volumeName: 'OLDMAIL' }), {}, setFail(20811, NOT_ACTIVE, ADMIN.dn, { volumeName: 'OLDMAIL' }), []],
    [del(ADMIN.dn, { volumeName: 'OLDMAIL' }), {}, delFail(20811, NOT_ACTIVE, ADMIN.dn, { volumeName: 'OLDMAIL' }), []],
    [set('cn=nobody', '1'), {}, setFail(-9001, 'User not found in Qbel and AD', 'cn=nobody'), []],
    [del('cn=nobody'), {}, delFail(-9001, 'User not found in Qbel and AD', 'cn=nobody'), []],
    [set(ADMIN.dn, '1'), { 'state/vru.json': JSON.stringify({ faults: { vrulib_get_userinfo_from_name_v2: { result: -9005 } } }) },
      setFail(-9005, 'Unable to fetch user information from VRULib'), []],
    // an AD user on a volume without AD (the library's name is freed on this path too)
    [set(ALICE, '1', { volumeName: 'DATA' }), {}, setFail(21215, NOT_AD, ALICE, { volumeName: 'DATA' }), []],
    [del(ALICE, { volumeName: 'DATA' }), {}, delFail(21215, NOT_AD, ALICE, { volumeName: 'DATA' }), []],
    [names(), zapiFault('listxattr', 5), nameFail(40013, `Failed to get details of /media/pvf/VOL1. ${eio}`), ['listxattr']],
    [names(), zapiFault('getxattr', 61), nameFail(40012, `Failed to get details of ${SET_ATTRIBUTE}. No data available`),
      ['listxattr', 'listxattr', 'getxattr']],
    [list(SET_ATTRIBUTE), zapiFault('getxattr', 5), listFail(40012, `Failed to get details of ${SET_ATTRIBUTE}. ${eio}`), ['getxattr']],
    [list('no.userquota.here'), {}, listFail(40012, 'Failed to get details of no.userquota.here. No data available',
      { userQuotaName: 'no.userquota.here' }), ['getxattr']],
    [set(ADMIN.dn, '1'), zapiFault('setxattr', 28), setFail(40014, 'No space left on device'), ['getxattr', 'setxattr']],
    [del(ADMIN.dn), zapiFault('setxattr', 1), delFail(40014, 'Operation not permitted'), ['getxattr', 'setxattr']],
    [names({ volumeName: 'DATA' }), {}, nameFail(40015, 'No attributes found on path(/media/pvf/DATA).', { volumeName: 'DATA' }), ['listxattr']],
    // the lock's failure is the operation's
    [names(), hrptFault('HRPT_Lock', 23001), nameFail(23001, 'zERR_UNKNOWN_ERROR'), []],
    [set(ADMIN.dn, '1'), hrptFault('HRPT_GetVolumeState', -5), setFail(-5, 'Unable to find the state of volume.'), []],
    [list(SET_ATTRIBUTE), hrptFault('HRPT_GetVolumeInfo', -5), listFail(-5, 'Failed to fetch volume details.'), []],
  ];
  for (const [request, files, expected, calls] of cases) {
    const { answers, zapi } = quotas([request], { files });
    const label = `${request.operation} ${request.volumeName} ${JSON.stringify(files).slice(0, 80)}`;
    const [answer] = answers;
    assertEnvelope(answer, expected, label);
    assert.deepEqual(xattrCalls(zapi).map((j) => j.call), calls, label);
  }
});

test('a caller without supervisor rights is refused before anything is looked at', () => {
  const { answers, hrpt, zapi } = quotas([
    names({ ...JDOE }), list(SET_ATTRIBUTE, { guid: JDOE.guid }), set(JDOE.dn, '1', { guid: JDOE.guid }), del(JDOE.dn, { guid: JDOE.guid }),
  ]);
  assert.deepEqual(answers.map((a) => [a.status, a.error.errorID, a.error.args]),
    Array(4).fill(['failure', '@@failed-to-validate-credentials-or-authorize-user', undefined]));
  assert.ok(!hrpt.some((j) => /Volume/.test(j.call)));
  assert.deepEqual(xattrCalls(zapi), []);
});

test('unreadable requests: the reader\'s row, code and description, and no library call', () => {
  const long = (n) => 'V'.repeat(n);
  // [request, error, answer keys after error]
  const cases = [
    [{ operation: 701, ...ADMIN }, { errorCode: 40016, description: "Volume name is missing.'", errorID: '@@data-received-does-not-contain', args: 'volumeName' }, {}],
    [names({ volumeName: long(64) }), { errorCode: 40004, description: "Failed to extract/convert 'volumeName.'", errorID: '@@failed-to-extract-convert', args: 'volumeName' }, {}],
    [names({ volumeName: 'VOL\u00001' }), { errorCode: 40004, description: "Failed to extract/convert 'volumeName.'", errorID: '@@failed-to-extract-convert', args: 'volumeName' }, {}],
    [names({ dn: 5 }), { errorCode: 40011, description: 'Failed to extract/convert dn', errorID: '@@failed-to-extract-convert', args: 'dn' }, { volumeName: 'VOL1' }],
    [{ operation: 702, volumeName: 'VOL1', guid: ADMIN.guid }, { errorCode: 40016, description: 'UserQuota name is missing', errorID: '@@data-received-does-not-contain', args: 'userQuotaName' }, { volumeName: 'VOL1' }],
    [list('x.userquota.' + long(60)), { errorCode: 40004, description: "Failed to extract/convert 'userQuotaName'", errorID: '@@failed-to-extract-convert', args: 'userQuotaName' }, { volumeName: 'VOL1' }],
    [{ operation: 703, volumeName: 'VOL1', guid: ADMIN.guid, quota: '1' }, { errorCode: 40016, description: "The data received doesn't contain userName", errorID: '@@data-received-does-not-contain', args: 'userName' }, { volumeName: 'VOL1' }],
    [set('u'.repeat(256), '1'), { errorCode: 40004, description: "Failed to extract/convert 'userName'", errorID: '@@failed-to-extract-convert', args: 'userName' }, { volumeName: 'VOL1' }],
    [del(7), { errorCode: 40004, description: "Failed to extract/convert 'userName'", errorID: '@@failed-to-extract-convert', args: 'userName' }, { volumeName: 'VOL1' }],
  ];
  for (const [request, error, keys] of cases) {
    const { answers, hrpt, zapi, vru } = quotas([request]);
    const names = ['FetchUserQuotaNames', 'FetchUserQuotaList', 'SetUserQuota', 'DeleteUserQuota'];
    const expectedOperation = request.volumeName === undefined || request.volumeName.length > 63 || request.volumeName.includes('\u0000')
      ? '' : names[request.operation - 701];
    const [answer] = answers;
    assert.equal(answer.status, 'failure');
    assert.deepEqual(answer.error, error, JSON.stringify(request).slice(0, 80));
    assert.deepEqual(Object.fromEntries(Object.entries(answer).filter(([k]) => !['status', 'operation', 'error'].includes(k))), keys);
    assert.ok(expectedOperation === '' || answer.operation === expectedOperation);
    assert.ok(!hrpt.some((j) => /Volume/.test(j.call)), 'no volume-manager call');
    assert.deepEqual([...xattrCalls(zapi), ...vru.filter((j) => /_v2$/.test(j.call))], []);
  }
  const unknown = quotas([names({ operation: 705 })]);
  assert.equal(unknown.answers[0], undefined);
  assert.ok(unknown.syslog.some((l) => l.includes('A request has been received for an unknown user quota operation.')));
});

test('stored values are read only as far as they go, under any count or length', () => {
  const guid = ADMIN.guid;
  const many = Array.from({ length: 66 }, (_, i) => ({ name: `n${String(i).padStart(2, '0')}.userquota.1`, entries: [] }));
  // [quota attributes, names answer (totalUsers, [name, users]...), list of the first attribute (count or error)]
  const cases = [
    ['count beyond the value', [{ name: 'a.userquota.1', hex: value(5000, guidEntry(guid, 10, 1), guidEntry(guid, 20, 2)) }], '2', 2],
    ['part of an entry', [{ name: SET_ATTRIBUTE, hex: value(3, typedEntry(guid, 10, 1), typedEntry(guid, 20, 2), Buffer.alloc(40)) }], '2', 2],
    ['negative count', [{ name: SET_ATTRIBUTE, hex: value(-1, typedEntry(guid, 10, 1)) }], '0', 0],
    ['shorter than its header', [{ name: SET_ATTRIBUTE, hex: '0000000005000000' }], '0',
      { errorCode: 40012, description: `Failed to get details of ${SET_ATTRIBUTE}. Its value of 8 bytes is shorter than its header.` }],
    ['empty', [{ name: SET_ATTRIBUTE, hex: '' }], '0', { errorCode: -1, description: `No value found for attribute-${SET_ATTRIBUTE}` }],
  ];
  for (const [label, attributes, totalUsers, listed] of cases) {
    const { answers, syslog } = quotas([names(), list(attributes[0].name)], { files: withAttributes(attributes) });
    const [named, answer] = answers;
    assert.equal(named.totalUsers, totalUsers, label);
    assert.deepEqual(named.userQuotaNames, [{ userQuotaName: attributes[0].name, users: totalUsers }], label);
    if (typeof listed === 'number') {
      assert.equal(answer.totalUsers, String(listed), label);
      assert.deepEqual(answer.userQuotas.map((u) => u.quota), ['10', '20'].slice(0, listed), label);
      if (listed !== 3) assert.ok(syslog.some((l) => / counts -?\d+ entries, \d+ of them are read/.test(l)), label);
    } else {
      assert.deepEqual({ errorCode: answer.error.errorCode, description: answer.error.description }, listed, label);
      assert.equal(answer.error.errorID, '@@failed-to-get-the-list-of-userquota-for');
    }
  }
  // at most 64 names; a name too long for the list is left out, and logged
  const longName = `x.userquota.${'y'.repeat(60)}`;
  const { answers, syslog } = quotas([names()], {
    files: withAttributes([{ name: longName, entries: [{ guid, quota: 1, used: 0 }] }, { name: 'trusted.other', hex: '00' }, ...many]),
  });
  assert.deepEqual(answers[0].userQuotaNames.map((n) => n.userQuotaName), many.slice(0, 64).map((a) => a.name));
  assert.equal(answers[0].totalUsers, '0');
  assert.ok(syslog.some((l) => l.includes('Quota attribute name of 72 bytes left out')));
  assert.ok(syslog.some((l) => l.includes('More than 64 quota attributes: n64.userquota.1 left out')));
});

test('a user name longer than the list holds is cut to 255 bytes', () => {
  const guid = '0a0b0c0d-0e0f-4011-8213-141516171819';
  const dn = `cn=${'z'.repeat(300)},o=tarvik`;
  const { answers } = quotas([list('b.userquota.1')], {
    files: withAttributes([{ name: 'b.userquota.1', entries: [{ guid, quota: 7, used: 8 }] }],
      [{ dn, guid, sid: '', type: 'directory', objectClass: 'A'.repeat(80) }]),
  });
  const [user] = answers[0].userQuotas;
  assert.equal(user.userName, dn.slice(0, 255));
  assert.equal(user.objectClass, 'A'.repeat(65));
  assert.equal(user.available, '-1');
});

test('the metadata listing is switched on by the first request that finds the file system running', () => {
  const { answers, pvf } = quotas([names(), names(), names()], {
    files: { 'state/services': '' }, env: { VRA_SERVICE_PROBE_MS: '0' }, runningFrom: 1,
  });
  assert.deepEqual(answers.map((a) => a.status), ['success', 'success', 'success']);
  assert.deepEqual(pvf, [{ call: 'pvf', args: ['/ListXattrQNmetadata'] }]);
});
