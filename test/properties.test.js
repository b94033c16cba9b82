'use strict';
// ff_properties_sphere: the information, trustees, inherited rights mask and
// effective rights of files and folders, read and changed through the
// file-system stand-in with the caller's own rights.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sample } = require('./lib/harness');
const { admin, jdoe, alice } = require('./lib/users');

const ADMIN = admin.dn;
const JDOE = jdoe.dn;
const ALICE = alice.dn;
const PUBLIC_GUID = '02000000-0000-0000-0000-000000000000';
const SUPERVISOR_GUID = '03000000-0000-0000-0000-000000000000';
const ALL_RIGHTS = ['read', 'write', 'create', 'erase', 'access-control', 'scan', 'modify', 'supervisor'];

const sampleVolumes = sample('volumes.json');
const sampleUsers = sample('state/users.json').users;

// A fixture: VOL1's objects with `objects` laid over them (files created for
// new paths), and extra users.
const fixture = ({ objects = {}, users = [], state } = {}) => {
  const files = {
    'volumes.json': JSON.stringify({ ...sampleVolumes, VOL1: { ...sampleVolumes.VOL1, ...objects } }),
    'state/users.json': JSON.stringify({ users: [...sampleUsers, ...users] }),
  };
  for (const path of Object.keys(objects))
    if (!(path in sampleVolumes.VOL1)) files[`volumes/VOL1/${path}`] = 'content\n';
  if (state) files['state/zapi.json'] = JSON.stringify(state);
  return files;
};

// Calls ff_properties_sphere with each request in one sandbox; brings back
// the answers, the journals, the open keys and each object's attribute word
// as the file system holds it (read through the call layer).
const properties = harness('fsobjects', 'ff_properties_sphere', {
  logLevel: 'info', journals: { zapi: 'zapi', vru: 'vru' }, args: { attributesOf: [] },
  // {bigint: text} stands for a BigInt, which the arguments cannot carry
  request: (ctx, r) => Object.fromEntries(Object.entries(r).map(([k, v]) => [k, v?.bigint !== undefined ? BigInt(v.bigint) : v])),
  finish: ({ probe, sandbox, args: { attributesOf } }) => {
    const fs = require('node:fs');
    const stateFile = `${sandbox}/state/zapi.json`;
    const state = fs.existsSync(stateFile) ? JSON.parse(fs.readFileSync(stateFile, 'utf8')) : {};
    const attributes = {};
    if (attributesOf.length > 0) {
      const p = probe();
      const root = p.zRootKey(0);
      for (const path of attributesOf) attributes[path] = p.zGetInfoByName(root.key, 0x40000000, path, 0x51, 1588).info.attributes;
      p.zClose(root.key);
    }
    return { openKeys: state.openKeys ?? 0, attributes };
  },
});
const props = (requests, files = {}, options = {}) => properties(requests, { files, ...options });

const req = (operation, path, keys = {}) => ({ operation, dn: ADMIN, path, ...keys });
const names = (answer) => answer.trustees.map((t) => [t.fdn, t.objectClass, t.source, t.rights]);
const failure = (operation, errorCode, description, errorID, args, keys = {}) => ({
  status: 'failure', operation, error: { errorCode, description, errorID, ...(args && { args }) }, ...keys,
});
const calls = (journal, name) => journal.filter((j) => j.call === name);

test('GetInformation: times, sizes, attributes and each identity named by GUID, SID or as a fixed identity', () => {
  const { answers, openKeys } = props([
    req(101, 'VOL1:/docs'),
    req(101, 'VOL1:\\docs\\report-q1.txt', { nameSpace: 'DOS' }),
    req(101, 'VOL1:/shared'),
  ]);
  const docs = answers[0];
  assertEnvelope(docs, {
    status: 'success', operation: 'GetInformation', size: '0', dirQuota: '1048576', usedAmount: docs.usedAmount,
    createdTime: docs.createdTime, owner: ADMIN, ownerObjectClass: 'User', archivedTime: '0', archiver: ALICE,
    archiverObjectClass: 'User', modifiedTime: docs.modifiedTime, modifier: '[Supervisor]', modifierObjectClass: 'user',
    lastAccessedTime: docs.lastAccessedTime, attributes: [],
  });
  assert.ok(Number(docs.usedAmount) > 0 && Number(docs.createdTime) > 0);
  assert.match(answers[1].size, /^[1-9]\d*$/);
  assert.deepEqual([answers[1].owner, answers[1].dirQuota, answers[1].usedAmount, answers[1].attributes],
    [JDOE, '9223372036854775807', '0', ['read-only']]);
  assert.deepEqual([answers[2].owner, answers[2].ownerObjectClass], [ALICE, 'User']);
  assert.equal(openKeys, 0);
});

test('GetInformation: owners by GUID and SID, fixed identities, unknown and unresolvable users', () => {
  const cases = [
    // [owner, expected owner and class, or the failure's code and index]
    [{ guid: PUBLIC_GUID }, ['[Public]', 'user']],
    [{ guid: SUPERVISOR_GUID }, ['[Supervisor]', 'user']],
    [{ guid: '05000000-0000-0000-0000-000000000000' }, ['[Unknown user]', 'user']],
    [{ guid: '12345678-9abc-4def-8123-456789abcdef' }, ['[Unknown user]', 'unknown']],
    [{ sid: 'S-1-1-0' }, ['Everyone', 'user']],
    [{ sid: 'S-1-5-21-1-2-3-4242' }, ['[Unknown user]', 'unknown']],
    [{ sid: 'S-1-5-32-544' }, { code: -9008, index: 164, description: "Failed to get owner's FDN from VRU using SID" }],
  ];
  const objects = Object.fromEntries(cases.map(([owner], i) => [`owner${i}`, { owner }]));
  const { answers, openKeys } = props(cases.map((_, i) => req(101, `VOL1:/owner${i}`)), fixture({ objects }));
  cases.forEach(([owner, expected], i) => {
    if (Array.isArray(expected)) return assert.deepEqual([answers[i].owner, answers[i].ownerObjectClass], expected, JSON.stringify(owner));
    assertEnvelope(answers[i], failure('GetInformation', expected.code, expected.description,
      '@@failed-to-fetch-owner-fdn-from-vru-by-sid', `VOL1:/owner${i}`, { path: `VOL1:/owner${i}` }));
  });
  assert.equal(openKeys, 0);
});

test('GetInformation: a failed lookup of the archiver or modifier fails the request; no key is written after success', () => {
  const { answers, openKeys } = props([req(101, 'VOL1:/docs'), req(101, 'VOL1:/docs/notes.md')], {
    ...fixture({ objects: { 'docs/notes.md': { owner: { sid: alice.sid }, modifier: { guid: jdoe.guid } } } }),
    'state/vru.json': JSON.stringify({ faults: { vrulib_get_userinfo_from_guid_v2: { result: -9005 } } }),
  });
  // docs: the owner (admin) is asked by GUID first
  assertEnvelope(answers[0], failure('GetInformation', -9005, "Failed to get owner's FDN from VRU using GUID",
    '@@failed-to-fetch-owner-fdn-from-vru-by-guid', 'VOL1:/docs', { path: 'VOL1:/docs' }));
  assertEnvelope(answers[1], failure('GetInformation', -9005, "Failed to get modifier's FDN from VRU using GUID",
    '@@failed-to-fetch-modifier-fdn-from-vru-by-guid', 'VOL1:/docs/notes.md', { path: 'VOL1:/docs/notes.md' }));
  assert.equal(openKeys, 0);
});

test('GetRights and GetEffectiveRights: names, sources, rights without holes, the caller without rights', () => {
  const objects = {
    odd: { trustees: [
      { guid: jdoe.guid, rights: 0 },
      { guid: PUBLIC_GUID, rights: 0x4 },
      { sid: 'S-1-1-0', rights: 0xFFFFFFFF },
      { guid: SUPERVISOR_GUID, rights: 0x41 },
    ] },
    unnamed: { trustees: [{ sid: 'S-1-5-32-544', rights: 1 }] },
  };
  const { answers, openKeys } = props([
    req(103, 'VOL1:/odd'),
    req(103, 'VOL1:/shared'),
    req(107, 'VOL1:/docs/reports'),
    req(103, 'VOL1:/shared', { dn: JDOE }),
    req(103, 'VOL1:/unnamed'),
    req(103, 'VOL1:/docs/none'),
  ], fixture({ objects }));
  assert.deepEqual(names(answers[0]), [
    [JDOE, 'User', 'qbel_user', []],
    ['[Public]', 'user', 'qbel_user', []],
    ['Everyone', 'user', 'ad_user', ALL_RIGHTS],
    ['[Supervisor]', 'user', 'qbel_user', ['read', 'scan']],
  ]);
  assert.deepEqual(names(answers[1]), [['[Public]', 'user', 'qbel_user', ['read', 'scan']], ['Everyone', 'user', 'ad_user', ['read']]]);
  // inherited from docs through the folder's default mask; a supervisor has every right
  assert.deepEqual(names(answers[2]), [[JDOE, 'User', 'qbel_user', ['read', 'write']], [ALICE, 'User', 'ad_user', ALL_RIGHTS]]);
  // jdoe holds no right on the volume's root, and the shared folder's public rights do not reach the root
  assert.equal(answers[3].status, 'success', 'the public trustee gives jdoe rights on shared');
  assertEnvelope(answers[4], failure('GetRights', -9008, 'Failed to get FDN of a trustee from VRU', '@@failed-to-fetch-fdn-from-vru', 'VOL1:/unnamed', { path: 'VOL1:/unnamed' }));
  assertEnvelope(answers[5], failure('GetRights', 20407, 'zERR_UNKNOWN_ERROR', '@@failed-to-get-list-of-trustees', 'VOL1:/docs/none', { path: 'VOL1:/docs/none' }));
  assert.equal(openKeys, 0);
});

test('a caller without any right on the object is refused the trustee list', () => {
  const { answers } = props([req(103, 'DATA:/projects', { dn: JDOE }), req(107, 'DATA:/projects', { dn: JDOE })]);
  assert.deepEqual(answers.map((a) => [a.error.errorCode, a.error.errorID]),
    [[20026, '@@failed-to-get-list-of-trustees'], [20026, '@@failed-to-get-effective-rights']]);
});

test('trustee lists larger than the first record: grown by doubling, and bounded at 16 MiB', () => {
  const many = Array.from({ length: 300 }, (_, i) => ({ guid: `7d9e8f10-2a3b-4c5d-8e9f-${String(i).padStart(12, '0')}`, rights: 3 }));
  const big = props([req(103, 'VOL1:/crowded')], fixture({ objects: { crowded: { trustees: many } } }));
  assert.equal(big.answers[0].trustees.length, 300);
  assert.deepEqual(calls(big.zapi, 'zGetInfoByName').map((j) => [j.args.size, j.result]), [[8192, 20004], [16384, 20004], [32768, 0]]);

  const bounded = props([req(103, 'VOL1:/docs'), req(107, 'VOL1:/docs')], fixture({ state: { faults: { zGetInfoByName: { result: 20004 } } } }));
  assert.deepEqual(bounded.answers.map((a) => [a.error.errorCode, a.error.errorID, a.error.args]), [
    [20004, '@@failed-to-get-list-of-trustees', 'VOL1:/docs'], [20004, '@@failed-to-get-effective-rights', 'VOL1:/docs'],
  ]);
  const sizes = calls(bounded.zapi, 'zGetInfoByName').map((j) => j.args.size);
  const one = [8192, 16384, 32768, 65536, 131072, 262144, 524288, 1048576, 2097152, 4194304, 8388608, 16777216];
  assert.deepEqual(sizes, [...one, ...one]);
  assert.equal(bounded.openKeys, 0);
});

test('SetInformation: attributes under the named bits only, quota, owner by user type; "qbel_user" alone asks nothing', () => {
  const objects = { junction: { attributes: 0x200001 } };
  const set = (path, requestFlags, keys = {}) => req(102, path, { requestFlags, ...keys });
  const { answers, zapi, openKeys, attributes } = props([
    set('VOL1:/junction', ['set_attrs'], { attributes: ['Hidden', 'archive'] }),
    set('VOL1:/docs', ['SET_DIR_QUOTA'], { dirQuota: { bigint: '5000' } }),
    set('VOL1:/docs', ['set_owner', 'qbel_user'], { fdn: JDOE }),
    set('VOL1:/shared', ['set_owner', 'ad_user'], { fdn: ALICE }),
    set('VOL1:/docs', ['set_owner', 'qbel_user'], { fdn: ALICE }),
    set('VOL1:/docs', ['set_owner', 'ad_user'], { fdn: 'cn=nobody,o=tarvik' }),
    set('VOL1:/docs', ['qbel_user']),
    set('VOL1:/docs', ['set_dir_quota'], { dirQuota: { bigint: '9223372036854775807' } }),
    req(101, 'VOL1:/junction'),
    req(101, 'VOL1:/docs'),
    req(101, 'VOL1:/shared'),
  ], fixture({ objects }), { attributesOf: ['VOL1:/junction'] });
  assert.deepEqual(answers.slice(0, 4), [0, 1, 2, 3].map(() => ({ status: 'success', operation: 'SetInformation' })));
  assertEnvelope(answers[4], failure('SetInformation', -1, "Received user FDN doesn't belong to a valid Qbel user for: 'SetInformation'",
    '@@wrong-user-type-specified', ALICE, { path: 'VOL1:/docs' }));
  assertEnvelope(answers[5], failure('SetInformation', -9001, "Failed to fetch ID of user from VRU for: 'SetInformation'",
    '@@failed-to-fetch-id-from-vru', 'cn=nobody,o=tarvik', { path: 'VOL1:/docs' }));
  assert.deepEqual(answers[6], { status: 'success', operation: 'SetInformation' });
  const modified = calls(zapi, 'zModifyInfoByName');
  assert.deepEqual(modified.map((j) => [j.args.path, j.args.mask]),
    [['VOL1:/junction', 0x1], ['VOL1:/docs', 0x2000000], ['VOL1:/docs', 0x40], ['VOL1:/shared', 0x40], ['VOL1:/docs', 0x2000000]]);
  assert.equal(modified[0].args.changeMask, 0x0A0F10A3);
  // read-only cleared, hidden and archive set, the junction mark kept
  assert.equal(attributes['VOL1:/junction'], 0x200022);
  assert.deepEqual(answers[8].attributes, ['hidden', 'archive']);
  // the no-quota value removes the quota; the owners were changed in the order sent
  assert.deepEqual([answers[9].dirQuota, answers[9].owner, answers[10].owner], ['9223372036854775807', JDOE, ALICE]);
  assert.equal(openKeys, 0);
});

test('SetIRM and GetIRM: the mask, a user\'s effective rights, user types and users without rights', () => {
  const irm = (path, requestFlags, fdn, keys = {}) => req(105, path, { requestFlags, fdn, ...keys });
  const { answers, openKeys } = props([
    irm('VOL1:/docs', ['qbel_user'], JDOE),
    req(106, 'VOL1:/docs/reports', { rights: ['READ', 'scan'] }),
    irm('VOL1:/docs/reports', ['qbel_user'], JDOE),
    irm('VOL1:/docs', ['ad_user'], ALICE),
    irm('DATA:/projects', ['qbel_user'], JDOE),
    irm('VOL1:/docs', ['ad_user'], JDOE),
    irm('VOL1:/docs/nothing', ['ad_user'], ALICE),
  ]);
  assertEnvelope(answers[0], { status: 'success', operation: 'GetIRM', irm: ALL_RIGHTS, effectiveRights: ['read', 'write'] });
  assert.deepEqual(answers[1], { status: 'success', operation: 'SetIRM' });
  assertEnvelope(answers[2], { status: 'success', operation: 'GetIRM', irm: ['read', 'scan'], effectiveRights: ['read'] });
  assert.deepEqual(answers[3].effectiveRights, ALL_RIGHTS);
  assert.deepEqual(answers[4].effectiveRights, [], 'no rights: an empty list');
  assertEnvelope(answers[5], failure('GetIRM', -1, "Received user FDN doesn't belong to a valid AD user for: 'GetIRM'",
    '@@wrong-user-type-specified', JDOE, { path: 'VOL1:/docs' }));
  assertEnvelope(answers[6], failure('GetIRM', 20407, 'zERR_UNKNOWN_ERROR', '@@failed-to-open', 'VOL1:/docs/nothing', { path: 'VOL1:/docs/nothing' }));
  assert.equal(openKeys, 0);
});

const trustee = (fdn, flags, rights) => ({ fdn, flags, ...(rights && { rights }) });
const ghosts = [
  { dn: 'cn=ghost,o=tarvik', lookupResult: -9005 },
  { dn: '[Public]', lookupResult: -9005 },
  { dn: 'Everyone', lookupResult: -9005 },
];

test('SetRights: entries merged and removed, the public and Everyone fallbacks, mixed results', () => {
  const { answers, zapi, openKeys } = props([
    req(104, 'VOL1:/docs', { trustees: [
      trustee(JDOE, ['qbel_user', 'modify_trustee'], ['read', 'write', 'erase']),
      trustee('[Public]', ['qbel_user', 'add_trustee'], ['scan']),
      trustee('Everyone', ['AD_USER', 'add_trustee'], ['read']),
      trustee(ALICE, ['ad_user', 'remove_trustee']),
    ] }),
    req(103, 'VOL1:/docs'),
    req(104, 'VOL1:/docs', { trustees: [
      trustee('cn=ghost,o=tarvik', ['qbel_user', 'add_trustee'], ['read']),
      trustee(JDOE, ['qbel_user', 'add_trustee'], ['read']),
      trustee(ALICE, ['add_trustee'], ['read']),
      trustee(ALICE, ['qbel_user', 'add_trustee'], ['read']),
      trustee(JDOE, ['qbel_user']),
    ] }),
    req(104, 'VOL1:/docs', { trustees: [trustee(ALICE, ['ad_user', 'remove_trustee'])] }),
  ], fixture({ users: ghosts }));
  assertEnvelope(answers[0], {
    status: 'success', operation: 'SetRights', successfulCount: '4',
    successfulList: [{ fdn: JDOE }, { fdn: '[Public]' }, { fdn: 'Everyone' }, { fdn: ALICE }],
  });
  assert.deepEqual(names(answers[1]), [
    [JDOE, 'User', 'qbel_user', ['read', 'write', 'erase']],
    ['[Public]', 'user', 'qbel_user', ['scan']],
    ['Everyone', 'user', 'ad_user', ['read']],
  ]);
  assertEnvelope(answers[2], failure('SetRights', -1, 'Failed to add/modify/delete trustees', '@@failed-to-update-trustees', 'VOL1:/docs', {
    path: 'VOL1:/docs', successfulCount: '1', successfulList: [{ fdn: JDOE }], failedCount: '4',
    failedList: [{ errorCode: -9005, fdn: 'cn=ghost,o=tarvik' }, { errorCode: -1, fdn: ALICE }, { errorCode: -1, fdn: ALICE }, { errorCode: -1, fdn: JDOE }],
  }));
  assertEnvelope(answers[3], failure('SetRights', -1, 'Failed to add/modify/delete trustee', '@@failed-to-update-trustees', 'VOL1:/docs', {
    path: 'VOL1:/docs', failedCount: '1', failedList: [{ errorCode: 20409, fdn: ALICE }],
  }));
  const modified = calls(zapi, 'zModifyInfo');
  assert.deepEqual(modified.map((j) => [j.args.trustees, j.args.size]), [[3, 1588 + 3 * 76], [1, 1588 + 76]]);
  assert.equal(calls(zapi, 'zDeleteTrustee').length, 2);
  assert.equal(openKeys, 0);
});

test('SetRights: a failed batch is applied one entry at a time; a request failed first fails every item with its code', () => {
  const items = [trustee(JDOE, ['qbel_user', 'add_trustee'], ['read']), trustee(ALICE, ['ad_user', 'add_trustee'], ['scan'])];
  const batch = props([req(104, 'VOL1:/shared', { trustees: items }), req(103, 'VOL1:/shared')],
    fixture({ state: { faults: { zModifyInfo: { result: 20008, call: 1 } } } }));
  assert.deepEqual(batch.answers[0].successfulCount, '2');
  assert.deepEqual(calls(batch.zapi, 'zModifyInfo').map((j) => [j.args.size, j.result]), [[1588 + 2 * 76, 20008], [1664, 0], [1664, 0]]);
  assert.deepEqual(batch.answers[1].trustees.map((t) => t.fdn), ['[Public]', 'Everyone', JDOE, ALICE]);

  const second = props([req(104, 'VOL1:/shared', { trustees: items })],
    fixture({ state: { faults: { zModifyInfo: { result: 20008 } } } }));
  assert.deepEqual(second.answers[0].failedList, [{ errorCode: 20008, fdn: JDOE }, { errorCode: 20008, fdn: ALICE }]);

  const early = props([
    req(104, 'VOL1:/shared', { dn: 'cn=stranger,o=tarvik', trustees: items }),
    req(104, 'VOL1:/nothing', { trustees: items }),
  ]);
  assert.deepEqual(early.answers.map((a) => [a.error.errorCode, a.error.errorID, a.failedCount, a.failedList.map((f) => f.errorCode)]), [
    [early.answers[0].error.errorCode, '@@failed-to-validate-credentials-or-authorize-user', '2', Array(2).fill(early.answers[0].error.errorCode)],
    [20407, '@@failed-to-open', '2', [20407, 20407]],
  ]);
  assert.notEqual(early.answers[0].error.errorCode, 0);
  assert.equal(early.openKeys, 0);
});

test('SetRights: a user the directory knows only at the third lookup is retried, after 1 and 2 seconds', () => {
  const { answers, vru } = props([req(104, 'VOL1:/docs', { trustees: [trustee('cn=late,o=tarvik', ['qbel_user', 'add_trustee'], ['read'])] })],
    fixture({ users: [{ dn: 'cn=late,o=tarvik', guid: 'aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee', type: 'directory', objectClass: 'User', knownFromLookup: 3 }] }));
  assert.equal(answers[0].successfulCount, '1');
  assert.deepEqual(calls(vru, 'vrulib_get_userinfo_from_name_v2').filter((j) => j.args.name === 'cn=late,o=tarvik').map((j) => j.result), [-9001, -9001, 0]);
});

test('bad input: the failure envelope, nothing asked of the file system or the identity library', () => {
  const long = (n) => `VOL1:/${'x'.repeat(n - 6)}`;
  const cases = [
    // [request, code, description, errorID, args]
    [{ operation: 101, dn: ADMIN }, 40016, "The data received doesn't contain 'path'", '@@data-received-does-not-contain', 'path'],
    [req(101, long(4096)), 40004, "Failed to extract/convert 'path'", '@@failed-to-extract-convert', 'path'],
    // 20700 lies in the file system's range: its name replaces the description
    [req(101, 'VOL1:/docs', { nameSpace: 'klingon' }), 20700, 'zERR_UNKNOWN_ERROR', '@@failed-to-extract-convert', 'nameSpace'],
    [req(102, 'VOL1:/docs', { requestFlags: 'set_attrs' }), 40022, 'Failed to get array length of requestFlags list', '@@failed-to-get-array-length-of-requestflags', 'requestFlags'],
    [req(102, 'VOL1:/docs', { requestFlags: [7] }), 40004, 'Failed to convert/extract requestFlags values', '@@failed-to-extract-convert', 'requestFlags'],
    [req(102, 'VOL1:/docs', { requestFlags: ['set_everything'] }), 41101, 'Failed to convert request flag to internal value', '@@failed-to-convert-request-flags', 'requestFlags'],
    [req(102, 'VOL1:/docs', { requestFlags: ['set_attrs'], attributes: ['sparkly'] }), -1, 'Failed to convert attribute to internal value', '@@failed-to-convert-attributes', 'attributes'],
    [req(102, 'VOL1:/docs', { requestFlags: ['set_attrs'], attributes: {} }), 40022, 'Failed to get array length of attributes list', '@@failed-to-get-array-length-of-attributes', 'attributes'],
    [req(102, 'VOL1:/docs', { requestFlags: ['set_dir_quota'], dirQuota: 5000 }), 40007, "Failed to extract/convert 'dirQuota'", '@@invalid-dir-quota-value', 'dirQuota'],
    [req(102, 'VOL1:/docs', { requestFlags: ['set_dir_quota'], dirQuota: { bigint: String(2n ** 63n) } }), 40020, "Invalid value received for 'dirQuota'", '@@invalid-dir-quota-value', 'dirQuota'],
    [req(102, 'VOL1:/docs', { requestFlags: ['set_owner'], fdn: JDOE }), 40016, "The data received doesn't contain the user type specified", '@@missing-user-type-value', 'requestFlags'],
    [req(102, 'VOL1:/docs', { requestFlags: ['set_owner', 'qbel_user'], fdn: 'x'.repeat(256) }), 40004, "Failed to extract/convert 'fdn'", '@@failed-to-extract-convert', 'fdn'],
    [req(104, 'VOL1:/docs', {}), 40016, "The data received doesn't contain 'trustees'", '@@data-received-does-not-contain', 'trustees'],
    [req(104, 'VOL1:/docs', { trustees: [{ fdn: JDOE, flags: ['befriend'] }] }), 41101, 'Failed to convert flag to internal macro', '@@failed-to-convert-flags', 'flags'],
    [req(104, 'VOL1:/docs', { trustees: [{ fdn: JDOE, flags: ['qbel_user', 'add_trustee'] }] }), 40016, "The data received doesn't contain 'rights'", '@@data-received-does-not-contain', 'rights'],
    [req(104, 'VOL1:/docs', { trustees: [{ fdn: JDOE, flags: ['qbel_user', 'add_trustee'], rights: ['fly'] }] }), -1, 'Failed to convert right to internal macro', '@@failed-to-convert-rights', 'rights'],
    [req(105, 'VOL1:/docs', { requestFlags: ['set_attrs', 'remove_trustee'], fdn: JDOE }), 40035, 'Invalid user type specified in request', '@@invalid-user-type-value', 'remove_trustee'],
    [req(106, 'VOL1:/docs', { rights: 'read' }), 40022, 'Failed to get array length of rights list', '@@failed-to-get-array-length-of-rights', 'rights'],
  ];
  const { answers, zapi, vru } = props(cases.map(([r]) => r));
  cases.forEach(([r, errorCode, description, errorID, args], i) => {
    const operation = ['GetInformation', 'SetInformation', 'GetRights', 'SetRights', 'GetIRM', 'SetIRM'][r.operation - 101];
    const { path } = r;
    assertEnvelope(answers[i], {
      status: 'failure', operation, error: { errorCode, description, errorID, args },
      ...(path && path.length < 4096 && { path }),
    }, `case ${i}`);
  });
  assert.deepEqual([zapi, vru], [[], []]);
});
