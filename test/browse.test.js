'use strict';
// ff_operations_sphere: its frame (the service's configuration, the VLDB
// client binding) and BrowseDirectory, by filters and paging (201) and by
// pattern (202), through the file-system stand-in with the caller's rights.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { assertEnvelope, BUILD } = require('./lib/testbed');
const { harness, sample } = require('./lib/harness');
const { admin, jdoe, alice } = require('./lib/users');

const ADMIN = admin.dn;
const JDOE = jdoe.dn;
const ALICE = alice.dn;
const JDOE_GUID = jdoe.guid;
const ALICE_SID = alice.sid;
const ADMIN_GUID = admin.guid;
const JUNCTION = '/../junction/o=tarvik/0x00112233445566778899aabbccddeeff';
const sampleVolumes = sample('volumes.json');

// Calls ff_operations_sphere with each request in one sandbox, after the
// setup steps ({utimes: {path: seconds}, chmod: {path: mode}}, paths in the
// sandbox's /media/pvf); `between` (request index -> file writes) changes
// files before that request. nextINode is sent as a BigInt.
const browse = harness('fsobjects', 'ff_operations_sphere', {
  logLevel: 'info', journals: { zapi: 'zapi' }, syslog: true, args: { setup: {}, between: {} },
  prepare: ({ args: { setup } }) => {
    const fs = require('node:fs');
    for (const [p, t] of Object.entries(setup.utimes ?? {})) fs.lutimesSync(`/media/pvf/${p}`, t, t);
    for (const [p, mode] of Object.entries(setup.chmod ?? {})) fs.chmodSync(`/media/pvf/${p}`, mode);
  },
  request: ({ args: { between } }, r, i) => {
    const fs = require('node:fs');
    for (const [file, change] of Object.entries(between[i] ?? {})) {
      fs.rmSync(file, { recursive: true, force: true });
      if (change?.symlink) fs.symlinkSync(change.symlink, file);
      else if (change?.dir) fs.mkdirSync(file, { recursive: true });
      else if (change !== null) fs.writeFileSync(file, change);
    }
    return typeof r.nextINode === 'string' ? { ...r, nextINode: BigInt(r.nextINode) } : r;
  },
  finish: ({ sandbox, fsIds }) => {
    const fs = require('node:fs');
    // the file-system user id of every thread, given back after each request
    const state = fs.existsSync(`${sandbox}/state/zapi.json`) ? JSON.parse(fs.readFileSync(`${sandbox}/state/zapi.json`, 'utf8')) : {};
    return { fsuids: fsIds('Uid'), openKeys: state.openKeys ?? 0 };
  },
});

const list = (keys) => ({ operation: 201, dn: ADMIN, nextINode: '0', returnCount: 0, ...keys });
const names = (answer) => answer.list.map((e) => e.name);
const failure = (errorCode, description, errorID, args) => ({
  status: 'failure', operation: 'BrowseDirectory', error: { errorCode, description, ...(errorID && { errorID }), ...(args && { args }) },
});

test('frame: the service\'s configuration decides first, the first SERVICE_CONFIGURED line counts; unknown codes get no Promise', () => {
  const cfg = '/etc/sysconfig/tarvik/pvf';
  // [configuration file (null: missing, {dir}: a folder), expected error or null for success]
  const cases = [
    [null, [41361, 'PVF is not installed on the server, so cannot execute PVF and Fsobjects operations']],
    ['SERVICE_CONFIGURED="no"\nSERVICE_CONFIGURED="yes"\n', [41362, 'PVF is not configured on the server, so cannot execute PVF or Fsobjects operations']],
    ['# SERVICE_CONFIGURED="yes" is written below\nOTHER="1"\n', [41362, "Couldn't find PVF configuration status"]],
    [{ dir: true }, [21, 'Failed to fetch PVF configuration status, error: Is a directory']],
    [`# ${'x'.repeat(600)}SERVICE_CONFIGURED="yes"\n`, [41362, "Couldn't find PVF configuration status"]],
    ['OTHER=1\nSERVICE_CONFIGURED="Yes"\n', null],
  ];
  const { answers } = browse(cases.map(() => list({ path: 'VOL1:docs' })), {
    between: Object.fromEntries(cases.map(([content], i) => [i, { [cfg]: content }])),
  });
  cases.forEach(([content, error], i) => {
    if (error === null) return assert.equal(answers[i].status, 'success', JSON.stringify(answers[i]));
    // no catalogue row: no errorID; no operation selected yet
    assertEnvelope(answers[i], { status: 'failure', operation: '', error: { errorCode: error[0], description: error[1] } }, JSON.stringify(content));
  });
  const unknown = browse([{ operation: 299, dn: ADMIN }, { operation: 212, dn: ADMIN }]);
  assert.deepEqual(unknown.answers, [undefined, undefined]);
  assert.ok(unknown.syslog.some((l) => /^3 VRA-REST: <run_sphere:\d+> A request has been received for an unknown operation: 299$/.test(l)));
});

test('VLDB binding: an absent library or a file that is no library lets browsing work; a missing entry point fails 41113 and is tried again', () => {
  for (const files of [{ 'lib/ABSENT': 'libvlrpc.so\n' }, { 'opt/tarvik/lib64/libvlrpc.so': 'not a library\n' }]) {
    const { answers, syslog } = browse([list({ path: 'VOL1:docs' })], { files });
    assert.equal(answers[0].status, 'success', JSON.stringify(files));
    assert.ok(syslog.some((l) => /^3 VRA-REST: <InitVlrpcFuncPtrs:\d+> Could not load vlrpc library$/.test(l)), syslog.join('\n'));
  }
  const lib = '/opt/tarvik/lib64/libvlrpc.so';
  const { answers, syslog } = browse([list({ path: 'VOL1:docs' }), list({ path: 'VOL1:docs' }), list({ path: 'VOL1:docs' })], {
    files: { 'opt/tarvik/lib64/libvlrpc.so': { symlink: path.join(BUILD, 'testbed/without-VLDB_Connect/libvlrpc.so') } },
    between: { 2: { [lib]: { symlink: path.join(BUILD, 'testbed/libvlrpc.so') } } },
  });
  const unbound = { status: 'failure', operation: '', error: { errorCode: 41113, description: "VLRPC libraries couldn't be loaded to execute Fsobjects operations", errorID: '@@failed-to-load-vlrpc-library' } };
  assertEnvelope(answers[0], unbound);
  assertEnvelope(answers[1], unbound);
  assert.equal(answers[2].status, 'success');
  const lines = syslog.filter((l) => /vlrpc|VLRPC|VLDB/.test(l)).map((l) => l.replace(/<(\w+):\d+>/, '<$1>'));
  assert.deepEqual(lines, [
    `3 VRA-REST: <InitVlrpcFuncPtrs> Failed to load VLDB_Connect function from library: ${lib}, error: -1`,
    `3 VRA-REST: <load_pvf_vlrpc_shared_libraries_functions> Failed to load VLRPC library: ${lib}`,
    `3 VRA-REST: <operations_precheck> VLRPC libraries couldn't be loaded to execute Fsobjects operations`,
    `3 VRA-REST: <InitVlrpcFuncPtrs> Failed to load VLDB_Connect function from library: ${lib}, error: -1`,
    `3 VRA-REST: <load_pvf_vlrpc_shared_libraries_functions> Failed to load VLRPC library: ${lib}`,
    `3 VRA-REST: <operations_precheck> VLRPC libraries couldn't be loaded to execute Fsobjects operations`,
    '6 VRA-REST: <load_pvf_vlrpc_shared_libraries_functions> Successfully loaded PVF (VLRPC) library',
  ]);
});

test('paging by ignoreCount never repeats or skips; a page ending at the last entry, then an empty page with nextINode "0"', () => {
  const files = {};
  for (let i = 0; i < 24; i++) files[`volumes/VOL1/many/f${String(i).padStart(2, '0')}`] = 'x'.repeat(i);
  const pages = [0, 8, 16, 24].map((ignoreCount) => list({ path: 'VOL1:many', ignoreCount, returnCount: 8 }));
  const { answers, openKeys, zapi } = browse([list({ path: 'VOL1:many' }), ...pages], { files });
  const [all, ...paged] = answers;
  assert.equal(all.nextINode, '0');
  assert.equal(all.list.length, 24);
  assert.deepEqual(paged.slice(0, 3).flatMap(names), names(all), 'the pages, in order, are the whole folder');
  const cookies = paged.map((p) => p.nextINode);
  assert.ok(cookies.slice(0, 3).every((c) => /^[1-9]\d*$/.test(c)) && new Set(cookies.slice(0, 3)).size === 3, cookies.join());
  assertEnvelope(paged[3], { status: 'success', operation: 'BrowseDirectory', nextINode: '0', list: [] });
  // the third page's cookie is its last entry's: the folder holds nothing after it
  const third = zapi.filter((j) => j.call === 'zEnumerate' && j.result === 0).findLast((j) => j.args.name === names(paged[2])[7]);
  assert.ok(third);
  assert.equal(openKeys, 0);
  assert.deepEqual(all.list[3], { name: all.list[3].name, type: 'File', modifiedTime: all.list[3].modifiedTime, owner: '[Unknown user]', objectClass: 'user', source: 'qbel_user', size: String(Number(all.list[3].name.slice(1))) });
  assert.deepEqual(Object.keys(all.list[3]), ['name', 'type', 'modifiedTime', 'owner', 'objectClass', 'source', 'size']);
});

// A folder of every kind: files with owners, sizes and times, a folder, a
// junction and a plain link (never listed).
const KINDS = {
  files: {
    'volumes.json': JSON.stringify({ ...sampleVolumes, VOL1: { ...sampleVolumes.VOL1,
      'f/alpha.txt': { owner: { guid: JDOE_GUID } }, 'f/beta.md': { owner: { sid: ALICE_SID } },
      'f/gamma.txt': { owner: { guid: ADMIN_GUID } }, 'f/sub': { owner: { guid: JDOE_GUID } } } }),
    'volumes/VOL1/f/alpha.txt': 'x'.repeat(10), 'volumes/VOL1/f/beta.md': 'x'.repeat(200), 'volumes/VOL1/f/gamma.txt': '',
    'volumes/VOL1/f/sub/inner': 'x', 'volumes/VOL1/f/jct': { symlink: JUNCTION }, 'volumes/VOL1/f/plain': { symlink: 'alpha.txt' },
  },
  setup: { utimes: { 'VOL1/f/alpha.txt': 0, 'VOL1/f/beta.md': 100, 'VOL1/f/gamma.txt': 200, 'VOL1/f/sub': 300, 'VOL1/f/jct': 400 } },
};

test('advanced filters: each kind under each match type, pairs of bounds, ignoreCount; bad numbers fail the request at the end', () => {
  const af = (matchType, ...filters) => ({ advancedFiltersInfo: { ...(matchType && { matchType }), filters: filters.map(([filterBy, patterns]) => ({ filterBy, patterns })) } });
  // [filters, expected names, or the failure]
  const cases = [
    [{}, ['alpha.txt', 'beta.md', 'gamma.txt', 'jct', 'sub']],
    [af('any'), []],
    [af('none'), ['alpha.txt', 'beta.md', 'gamma.txt', 'jct', 'sub']],
    [af('all', ['name', ['.txt', '.md']]), ['alpha.txt', 'beta.md', 'gamma.txt']],
    [af('all', ['type', ['Folder', 'Junction']]), ['jct', 'sub']],
    [af('all', ['owner', [JDOE]]), ['alpha.txt', 'sub']],
    [af('all', ['deletor', [ALICE]]), ['beta.md']],
    [af('all', ['modifiedTime', ['0', '0']]), ['alpha.txt']],
    [af('all', ['modifiedTime', ['100', '0']]), ['beta.md', 'gamma.txt', 'jct', 'sub']],
    [af('all', ['modifiedTime', ['0', '150']]), ['alpha.txt', 'beta.md']],
    [af('all', ['deletedTime', ['100', '200', '400', '400']]), ['beta.md', 'gamma.txt', 'jct']],
    [af('all', ['size', ['5', '50']]), ['alpha.txt']],
    [af('all', ['size', ['0', '0']]), ['gamma.txt', 'sub']],
    [af('all', ['name', ['.txt']], ['owner', [ADMIN]]), ['gamma.txt']],
    [af('any', ['name', ['.md']], ['type', ['Folder']]), ['beta.md', 'sub']],
    [af('none', ['name', ['.txt']]), ['beta.md', 'jct', 'sub']],
    [af('ALL', ['name', ['zzz']]), ['alpha.txt', 'beta.md', 'gamma.txt', 'jct', 'sub']],
    [af('all', ['name', ['alpha']], ['name', ['beta']]), ['beta.md']],
    [af('all', ['modifiedTime', ['12a', '0']]), failure(-1, 'Received invalid data for modifiedTime: 12a, errno: 0', '@@received-invalid-data-for', 'modifiedTime')],
    [af('all', ['size', ['-1', '0']]), failure(40019, 'Received invalid data for size: -1, errno: 0', '@@received-invalid-data-for', 'size')],
  ];
  const paths = ['VOL1:f', 'VOL1:\\f', 'VOL1:/f/'];
  const requests = cases.map(([keys], i) => list({ path: paths[i % 3], ...keys }));
  requests.push(list({ path: 'VOL1:f', ignoreCount: 1, ...af('all', ['name', ['.txt']]) }));
  const { answers } = browse(requests, KINDS);
  cases.forEach(([keys, expected], i) => {
    if (!Array.isArray(expected)) return assertEnvelope(answers[i], expected, JSON.stringify(keys));
    assert.deepEqual(names(answers[i]).sort(), expected, JSON.stringify(keys));
  });
  const byName = Object.fromEntries(answers[0].list.map((e) => [e.name, e]));
  assert.deepEqual(byName.jct, { name: 'jct', type: 'Junction', modifiedTime: '400', owner: '[Unknown user]', objectClass: 'user', source: 'qbel_user', size: String(JUNCTION.length) });
  assert.deepEqual(byName['beta.md'], { name: 'beta.md', type: 'File', modifiedTime: '100', owner: ALICE, objectClass: 'User', source: 'ad_user', size: '200' });
  assert.deepEqual([byName.sub.type, byName.sub.owner, byName['alpha.txt'].owner], ['Folder', JDOE, JDOE]);
  // ignoreCount passes over kept entries only
  assert.deepEqual(names(answers.at(-1)), names(answers[0]).filter((n) => n.endsWith('.txt')).slice(1));
});

test('by pattern: wildcards, no link check, answered as BrowseDirectory; the sample\'s junction is listed and its plain link is not', () => {
  const pattern = (p, dir = 'VOL1:/docs') => ({ operation: 202, dn: ADMIN, path: dir, pattern: p });
  const { answers, zapi } = browse([
    pattern('report-q?.txt'), pattern('*'), pattern('*.pdf'), pattern('*', 'VOL1:'), list({ path: 'VOL1:' }),
  ]);
  assert.deepEqual(answers.map((a) => [a.status, a.operation, a.nextINode]), Array(5).fill(['success', 'BrowseDirectory', '0']));
  assert.deepEqual(names(answers[0]).sort(), ['report-q1.txt', 'report-q2.txt']);
  assert.deepEqual(names(answers[1]).sort(), ['notes.md', 'report-q1.txt', 'report-q2.txt', 'reports']);
  assert.deepEqual(answers[2].list, []);
  assert.deepEqual(answers[3].list.map((e) => [e.name, e.type]).sort(), [['docs', 'Folder'], ['latest-report', 'File'], ['projects', 'File'], ['shared', 'Folder']]);
  assert.deepEqual(answers[4].list.map((e) => [e.name, e.type]).sort(), [['docs', 'Folder'], ['projects', 'Junction'], ['shared', 'Folder']]);
  assert.deepEqual([...new Set(zapi.filter((j) => j.call === 'zWildRead').map((j) => j.args.pattern))], ['report-q?.txt', '*', '*.pdf']);
  assert.ok(zapi.filter((j) => j.call === 'zOpen').every((j) => j.args.rights === 16 && j.args.nameSpace === 0x50000004));
});

test('owners: an unknown user is named, an unresolvable SID fails the request once the folder has been read', () => {
  const files = {
    'volumes.json': JSON.stringify({ ...sampleVolumes, VOL1: { ...sampleVolumes.VOL1,
      'o/a': { owner: { sid: 'S-1-5-21-1-2-3-4242' } }, 'p/a': { owner: { sid: 'S-1-5-32-544' } }, 'p/b': { owner: { guid: JDOE_GUID } } } }),
    'volumes/VOL1/o/a': '', 'volumes/VOL1/p/a': '', 'volumes/VOL1/p/b': '',
  };
  const { answers, zapi, openKeys } = browse([list({ path: 'VOL1:o' }), list({ path: 'VOL1:p' })], { files });
  assert.deepEqual(answers[0].list.map((e) => [e.owner, e.objectClass, e.source]), [['[Unknown user]', 'unknown', 'ad_user']]);
  assertEnvelope(answers[1], failure(-9008, "Failed to get owner's FDN from VRU using SID", '@@failed-to-fetch-owner-fdn-from-vru-by-sid', 'VOL1:p'));
  const opened = zapi.findLastIndex((j) => j.call === 'zOpen');
  assert.deepEqual(zapi.slice(opened).filter((j) => j.call === 'zEnumerate').map((j) => j.result), [0, 0, 20407], 'the enumeration went on to the end');
  assert.equal(openKeys, 0);
});

test('the caller\'s rights: no right on the folder fails; links are read as the caller, whose file-system user is given back', () => {
  const files = {
    'volumes.json': JSON.stringify({ ...sampleVolumes, VOL1: { ...sampleVolumes.VOL1, private: { trustees: [{ guid: JDOE_GUID, rights: 0x41 }] } } }),
    'volumes/VOL1/private/jct': { symlink: JUNCTION },
  };
  const { answers, fsuids, openKeys } = browse([
    list({ path: 'VOL1:', dn: JDOE }), list({ path: 'VOL1:private', dn: JDOE }), list({ path: 'VOL1:private' }),
  ], { files, setup: { chmod: { 'VOL1/private': 0o700 } } });
  assert.deepEqual([answers[0].error.errorCode, answers[0].error.errorID, answers[0].error.args], [20026, '@@failed-to-browse', 'VOL1:']);
  assertEnvelope(answers[1], failure(41105, 'Failed to read contents of the path (link)', '@@failed-to-read-link', 'BrowseDirectory'));
  assert.deepEqual(answers[2].list.map((e) => [e.name, e.type]), [['jct', 'Junction']]);
  assert.deepEqual(fsuids, ['0']);
  assert.equal(openKeys, 0);
});

test('bad input is refused before any work: paths, patterns and counts that would be read as other values, filter shapes', () => {
  const af = (...filters) => ({ advancedFiltersInfo: { matchType: 'all', filters } });
  const invalid = (key) => failure(40018, `Received invalid data for ${key}`, '@@received-invalid-data-for', key);
  const cases = [
    [list({ path: 'VOL1docs' }), failure(40018, "Invalid path received for: 'BrowseDirectory'", '@@invalid-input-path', 'BrowseDirectory')],
    [list({ path: 'VOL1:docs/../../../etc' }), failure(40018, "Invalid path received for: 'BrowseDirectory'", '@@invalid-input-path', 'BrowseDirectory')],
    [list({ path: 'VOL1:..' }), failure(40018, "Invalid path received for: 'BrowseDirectory'", '@@invalid-input-path', 'BrowseDirectory')],
    [list({ path: 'NOVOL:docs' }), failure(41112, 'No volume exists with the specified name in mounted entries list', '@@volume-not-found-in-mtab')],
    [{ operation: 202, dn: ADMIN, path: 'VOL1:docs', pattern: 'p'.repeat(20) }, invalid('pattern')],
    [list({ path: 'VOL1:docs', ...af({ filterBy: 'name', patterns: ['n'.repeat(768)] }) }), invalid('name')],
    [list({ path: 'VOL1:docs', ...af({ filterBy: 'owner', patterns: ['o'.repeat(256)] }) }), invalid('owner')],
    [list({ path: 'VOL1:docs', ...af({ filterBy: 'type', patterns: ['t'.repeat(32)] }) }), invalid('type')],
    [list({ path: 'VOL1:docs', ...af({ filterBy: 'modifiedTime', patterns: ['1'.repeat(20), '0'] }) }), invalid('modifiedTime')],
    [list({ path: 'VOL1:docs', ...af({ filterBy: 'size', patterns: ['1'.repeat(21), '0'] }) }), invalid('size')],
    [list({ path: 'VOL1:docs', returnCount: '5' }), failure(40005, "Failed to extract/convert 'returnCount'", '@@failed-to-extract-convert', 'returnCount')],
    [list({ path: 'VOL1:docs', ignoreCount: '2' }), failure(40005, "Failed to extract/convert 'ignoreCount'", '@@failed-to-extract-convert', 'ignoreCount')],
    [list({ path: 'VOL1:docs', returnCount: undefined }), failure(40016, "The data received doesn't contain 'returnCount'", '@@data-received-does-not-contain', 'returnCount')],
    [{ operation: 202, dn: ADMIN, path: 'VOL1:docs' }, failure(40016, "The data received doesn't contain 'pattern'", '@@data-received-does-not-contain', 'pattern')],
    // 20700 lies in the file system's range: its name replaces the description
    [list({ path: 'VOL1:docs', nameSpace: 'ntfs' }), failure(20700, 'zERR_UNKNOWN_ERROR', '@@failed-to-extract-convert', 'nameSpace')],
    [list({ path: 'VOL1:docs', advancedFiltersInfo: { filters: 5 } }), failure(40022, 'Failed to get array length of filters list', '@@failed-to-get-array-length-of-af', 'filters')],
    [list({ path: 'VOL1:docs', ...af({ filterBy: 'name', patterns: 'x' }) }), failure(40022, 'Failed to get array length of patterns list', '@@failed-to-get-array-length-of-patterns', 'patterns')],
    [list({ path: 'VOL1:docs', ...af({ filterBy: 'Name', patterns: ['x'] }) }), failure(40018, 'Received invalid/unsupported filter type', '@@invalid-filter-type')],
    [list({ path: 'VOL1:docs', ...af({ filterBy: 'modifiedTime', patterns: ['1', '2', '3'] }) }), failure(40018, 'Received invalid number of patterns for the filter', '@@invalid-patterns-count')],
  ];
  const { answers, zapi, syslog } = browse([...cases.map(([r]) => r), { operation: 202, dn: ADMIN, path: 'VOL1:docs', pattern: 'p'.repeat(19) }]);
  cases.forEach(([request, expected], i) => assertEnvelope(answers[i], expected, JSON.stringify(request).slice(0, 200)));
  assert.equal(answers.at(-1).status, 'success', 'a pattern of 19 bytes is taken');
  assert.deepEqual(zapi.filter((j) => j.call !== 'zClose').map((j) => j.call), ['zRootKey', 'zOpen', 'zGetInfo', 'zWildRead'], 'only the last request reached the file system');
  assert.equal(syslog.filter((l) => /Failed to get data for browsing a directory\.$/.test(l)).length, 13);
  assert.equal(syslog.filter((l) => /Failed to get data for browsing a directory by pattern\.$/.test(l)).length, 2);
});
