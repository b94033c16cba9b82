'use strict';
// jrh_junction_sphere: the junctions of the distributed file service,
// through the JRH management library's stand-in (opened by its fixed path).
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { run, BUILD } = require('./lib/testbed');
const { harness, fromStart, sampleState, stateFile } = require('./lib/harness');
const { ADMIN } = require('./lib/users');

const dn = ADMIN.dn;
const jrh = harness('jrh', 'jrh_junction_sphere', { journals: { journal: 'jrhapi' }, syslog: true, logLevel: 'info' });
// Each request on the sample's junctions as they were, the library's journal apart.
const each = fromStart('jrh', 'jrh_junction_sphere', 'jrhapi');
const JRH = sampleState('jrhapi');
const same = (actual, expected, message) => assert.equal(JSON.stringify(actual), JSON.stringify(expected), message);

const NAMES = { 101: 'CreateJRHJunction', 102: 'DeleteJRHJunction', 103: 'RenameJRHJunction', 104: 'ChangeTargetOfJRH', 105: 'ScanVolume', 106: 'ListJRHJunctions' };
const ok = (code, data = {}) => ({ status: 'success', operation: NAMES[code], ...data });
const fail = (code, errorCode, description, errorID, args, extra = {}) =>
  ({ status: 'failure', operation: NAMES[code], error: { errorCode, description, ...(errorID && { errorID }), ...(args && { args }) }, ...extra });

const create = (extra = {}) => ({ operation: 101, dn, source: 'VOL1:/docs', target: 'DATA:/projects', name: 'new', ...extra });
const change = (extra = {}) => ({ operation: 104, dn, source: 'VOL1:/docs', target: 'DATA:/other', name: 'reports', ...extra });

test('each change calls the library with the junction\'s path (one separator) and the lookup mode its word selects, and answers its name', () => {
  const cases = [
    [create(), ok(101, { name: 'new' }), 'JRH_CreateJunction', { source: 'VOL1:/docs/new', target: 'DATA:/projects', targetType: null, mode: 1 }],
    [create({ source: 'VOL1:/docs/', targetLookupType: 'AUTH_TARGET', targetType: 'vra' }), ok(101, { name: 'new' }), 'JRH_CreateJunction', { source: 'VOL1:/docs/new', targetType: 'vra', mode: 3 }],
    [create({ targetLookupType: 'anonymous_target', targetType: '' }), ok(101, { name: 'new' }), 'JRH_CreateJunction', { targetType: null, mode: 2 }],
    [create({ targetLookupType: 'ignore_non_vra_target' }), ok(101, { name: 'new' }), 'JRH_CreateJunction', { mode: 1 }],
    [change({ targetLookupType: 'Auth_Target' }), ok(104, { name: 'reports' }), 'JRH_ChangeJunctionTarget', { source: 'VOL1:/docs/reports', target: 'DATA:/other', mode: 3 }],
    [{ operation: 102, dn, source: 'VOL1:/docs', name: 'reports' }, ok(102, { name: 'reports' }), 'JRH_DeleteJunction', { source: 'VOL1:/docs/reports' }],
    [{ operation: 103, dn, source: 'VOL1:/docs', name: 'reports', newJuncName: 'quarterly' }, ok(103, { name: 'reports' }), 'JRH_RenameJunction', { source: 'VOL1:/docs/reports', newName: 'quarterly' }],
    [{ operation: 105, dn, volumeName: 'DATA' }, ok(105, { volumeName: 'DATA' }), 'JRH_ListOrScanJunction', { volume: 'DATA', mode: 1 }],
    // an empty directory: the junction at the root, never before it
    [{ operation: 102, dn, source: '', name: 'top' }, fail(102, 20441, 'You have entered invalid path format for DeleteJRHJunction\n', '@@failed-to-delete-jrh-junction', undefined, { name: 'top' }),
      'JRH_DeleteJunction', { source: '/top' }],
  ];
  const { answers, journals } = each(cases.map(([r]) => r));
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0])));
  journals.forEach((j, i) => {
    const [, , entry, args] = cases[i];
    assert.deepEqual(j.map((l) => l.call), [entry]);
    assert.deepEqual(Object.fromEntries(Object.keys(args).map((k) => [k, j[0].args[k]])), args, JSON.stringify(j[0]));
  });
});

test('a library status becomes the code, its description and the operation\'s tag; a failed answer names the junction', () => {
  const fault = (entry, result) => ({ $state: { faults: { [entry]: { result } } } });
  const named = { name: 'reports' };
  const cases = [
    [{ ...create({ name: 'reports' }) }, fail(101, 20412, 'A file/folder with the same name already exists for CreateJRHJunction', '@@failed-to-create-jrh-junction', undefined, named)],
    [{ operation: 102, dn, source: 'VOL1:/docs', name: 'missing' }, fail(102, 20424, 'The junction "VOL1:/docs/missing" does not exist\n', '@@failed-to-delete-jrh-junction', undefined, { name: 'missing' })],
    [{ operation: 103, dn, source: 'VOL1:/docs', name: 'reports', newJuncName: 'reports-archive' },
      fail(103, 20412, 'A file/folder with the same name already exists for RenameJRHJunction', '@@failed-to-rename-jrh-junction', undefined, named)],
    [{ ...change(), ...fault('JRH_ChangeJunctionTarget', 20000) }, fail(104, 20000, 'Unable to allocate memory for ChangeTargetOfJRH\n', '@@failed-to-change-target-of-jrh-junction', undefined, named)],
    [{ ...change(), ...fault('JRH_ChangeJunctionTarget', -1) }, fail(104, -1, 'Entered Incorrect Value for ChangeTargetOfJRH ', '@@failed-to-change-target-of-jrh-junction', undefined, named)],
    [{ ...change(), ...fault('JRH_ChangeJunctionTarget', 12345) }, fail(104, 12345, 'Unable to perform the operation: ChangeTargetOfJRH\n', '@@failed-to-change-target-of-jrh-junction', undefined, named)],
    // the two rows whose tags have no "@@"
    [{ operation: 105, dn, volumeName: 'NOPE' }, fail(105, 20405, 'You have entered invalid path for ScanVolume', 'failed-to-scan-jrh-junction')],
    [{ operation: 106, dn, volumeNames: ['VOL1'], pageNumber: 1, pageSize: 10, numberOfPages: 1, ...fault('JRH_ListOrScanJunction', 24883) },
      fail(106, 24883, 'Building of cache for this volume is in progress ListJRHJunctions ', 'failed-to-list-jrh-junction')],
  ];
  const { answers } = each(cases.map(([r]) => r));
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0])));
});

test('a request it cannot read is refused in its reader\'s wording, never cut, and calls nothing', () => {
  const C = 101;
  const cases = [
    [{ operation: 101, dn, source: 'VOL1:/docs', target: 'DATA:/x' },
      fail(C, 40016, "The data received doesn't contain 'name'", '@@data-received-does-not-contain', 'name')],
    // a name of 256 bytes would delete the junction named by its first 255
    [{ operation: 102, dn, source: 'VOL1:/docs', name: 'n'.repeat(256) },
      fail(102, 40004, "Failed to extract/convert 'name'", '@@failed-to-extract-convert', 'name')],
    [create({ targetType: 't'.repeat(64) }), fail(C, 40004, "Failed to extract/convert 'targetType'", '@@failed-to-extract-convert', 'targetType', { name: 'new' })],
    [create({ targetLookupType: 7 }), fail(C, 40011, "Failed to extract/convert 'targetLookupType'", '@@failed-to-extract-convert', 'targetLookupType', { name: 'new' })],
    [create({ source: `VOL1:/${'d'.repeat(4095)}` }), fail(C, 40004, "Failed to extract/convert 'source'", '@@failed-to-extract-convert', 'source')],
    [{ operation: 106, dn, pageNumber: 1, pageSize: 1, numberOfPages: 1 },
      fail(106, 40016, 'Data received does not contain volumeNames', '@@data-received-does-not-contain', 'volumeNames')],
    [{ operation: 106, dn, volumeNames: [], pageNumber: 1, pageSize: 1, numberOfPages: 1 },
      fail(106, 40018, 'volumeNames array is empty', '@@array-is-empty')],
    [{ operation: 106, dn, volumeNames: ['V'.repeat(64)], pageNumber: 1, pageSize: 1, numberOfPages: 1 },
      fail(106, 40004, 'volumeNames value could not be converted 40004.', '@@failed-to-get-an-element-from-list')],
    [{ operation: 106, dn, volumeNames: ['VOL1'], pageSize: 1, numberOfPages: 1 },
      fail(106, 40016, 'Data received does not contain pageNumber', '@@data-received-does-not-contain', 'pageNumber')],
    [{ operation: 106, dn, volumeNames: ['VOL1'], pageNumber: 1, pageSize: 1, numberOfPages: 1, advancedFiltersInfo: { matchType: 'some' } },
      fail(106, 41200, 'Invalid advance filter match type entered', '@@invalid-value-entered-recheck-and-enter-the-correct-matchtype-value')],
    [{ operation: 106, dn, volumeNames: ['VOL1'], pageNumber: 1, pageSize: 1, numberOfPages: 1, advancedFiltersInfo: { matchType: 'any', filters: [{ filterBy: 'owner', patterns: ['x'] }] } },
      fail(106, 40018, 'Received invalid/unsupported filter type', '@@invalid-filter-type')],
  ];
  const { answers, journal } = jrh(cases.map(([r]) => r));
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0]).slice(0, 120)));
  assert.deepEqual(journal.filter((j) => j.call !== 'JRH_GetMCInfo'), []);
});

// ---- the listing ----------------------------------------------------------------------

const list = (extra = {}) => ({ operation: 106, dn, volumeNames: ['VOL1', 'DATA', 'HOME'], pageNumber: 1, pageSize: 100, numberOfPages: 1, ...extra });
// A junction of the state as the listing answers it (TZ=UTC).
const epoch = (text) => {
  const [, mo, d, y, h, mi, s, ampm] = text.match(/^(\d\d)\/(\d\d)\/(\d{4}) (\d\d):(\d\d):(\d\d) (AM|PM)$/i);
  const hour = (Number(h) % 12) + (ampm.toUpperCase() === 'PM' ? 12 : 0);
  return String(Date.UTC(Number(y), Number(mo) - 1, Number(d), hour, Number(mi), Number(s)) / 1000);
};
const nonVra = (j) => j.targetServer !== undefined && j.targetServer !== '' && !j.targetServer.startsWith('.') && j.targetServer !== '*NA*';
const answered = (volume, j) => ({
  status: j.broken ? 'Broken' : 'Available', targetType: nonVra(j) ? 'non-vra' : 'vra', name: j.name, managementContext: j.managementContext,
  source: `${volume}${j.source}`, targetServer: j.targetServer ?? '*NA*', target: `${j.targetVolume ?? ''}${j.targetPath ?? ''}`.replace(/\\/g, '/'),
  lastModifiedTime: epoch(j.modified),
});
const VOL1 = JRH.volumes.find((v) => v.name === 'VOL1').junctions.map((j) => answered('VOL1', j));
const listing = (junctions, scans = [['VOL1', 'Scanned'], ['DATA', 'Not Scanned'], ['HOME', 'Scan is in Progress']]) => ok(106, {
  VraJunctionsCount: junctions.filter((j) => j.targetType === 'vra').length,
  nonvraJunctionsCount: junctions.filter((j) => j.targetType === 'non-vra').length,
  volume_scan_status: scans.map(([volumeName, scanStatus]) => ({ volumeName, scanStatus })),
  junctions,
});
const UTC = { env: { TZ: 'UTC' } };

test('the listing answers the window of the matching junctions across calls and volumes, keys in order, every target server classified alike', () => {
  const { answers, journal } = jrh([
    list(),
    list({ pageNumber: 1, pageSize: 2, numberOfPages: 0 }),
    list({ pageNumber: 2, pageSize: 2, numberOfPages: 0 }),
    list({ pageNumber: 3, pageSize: 2, numberOfPages: 1 }),
    list({ pageNumber: 9, pageSize: 2, numberOfPages: 1 }),
    list({ volumeNames: ['DATA'] }),
  ], UTC);
  same(answers[0], listing(VOL1));
  assert.deepEqual(VOL1.map((j) => [j.targetServer, j.targetType]),
    [['*NA*', 'vra'], ['*NA*', 'vra'], ['.local', 'vra'], ['server2.example.com', 'non-vra'], ['server2.example.com', 'non-vra'], ['.local', 'vra']]);
  // a window that ends inside VOL1 stops there: the later volumes are not asked
  same(answers[1], listing(VOL1.slice(0, 2), [['VOL1', 'Scanned']]));
  same(answers[2], listing(VOL1.slice(2, 4), [['VOL1', 'Scanned']]));
  same(answers[3], listing(VOL1.slice(4, 6)));
  same(answers[4], listing([]));
  same(answers[5], listing([], [['DATA', 'Not Scanned']]));
  // VOL1 comes in parts of two, each part asked once
  assert.ok(journal.filter((j) => j.call === 'JRH_ListOrScanJunction').length >= 3);
});

test('filters: each kind under each match type', () => {
  const filtered = (matchType, filterBy, patterns) => list({ advancedFiltersInfo: { matchType, filters: [{ filterBy, patterns }] } });
  const names = (answer) => answer.junctions.map((j) => j.name);
  const cases = [
    ['any', 'name', ['REPORTS'], ['reports', 'reports-archive']],
    ['none', 'name', ['reports'], ['local-data', 'remote-home', 'remote-broken', 'top']],
    ['all', 'status', ['broken'], ['reports-archive', 'remote-broken']],
    ['any', 'targetType', ['non-vra'], ['remote-home', 'remote-broken']],
    ['any', 'targetType', ['VRA'], ['reports', 'reports-archive', 'local-data', 'top']],
    ['any', 'source', ['vol1/shared'], ['local-data', 'remote-home']],
    ['any', 'target', ['DATA/projects/alpha', 'oldmail/archive/2024'], ['reports-archive', 'local-data']],
    ['all', 'managementContext', ['O=TARVIK'], ['reports', 'reports-archive', 'local-data', 'remote-home', 'remote-broken', 'top']],
    ['any', 'managementContext', ['o=other'], []],
  ];
  const { answers } = jrh(cases.map(([m, by, p]) => filtered(m, by, p)), UTC);
  answers.forEach((a, i) => assert.deepEqual(names(a), cases[i][3], JSON.stringify(cases[i].slice(0, 3))));
  // two kinds: all needs both, any either
  const two = (matchType) => list({ advancedFiltersInfo: { matchType, filters: [{ filterBy: 'status', patterns: ['Broken'] }, { filterBy: 'targetType', patterns: ['non-vra'] }] } });
  const r = jrh([two('all'), two('any')], UTC).answers;
  assert.deepEqual(r.map(names), [['remote-broken'], ['reports-archive', 'remote-home', 'remote-broken']]);
});

test('the listing without a management context, or whose library hands back its continuation unchanged, fails', () => {
  const { answers } = each([
    { ...list(), $state: { managementContext: null } },
    { ...list(), $state: { repeatContinuation: true } },
  ]);
  same(answers[0], fail(106, -1000, 'There is no Management Context : ListJRHJunctions ', '@@no-management-context-found'));
  same(answers[1], fail(106, -1, 'Entered Incorrect Value for ListJRHJunctions ', 'failed-to-list-jrh-junction'));
});

test('without its library or a configured file-system service every call is answered at once, with no Promise', () => {
  const request = { operation: 102, dn, source: 'VOL1:/docs', name: 'reports' };
  const unbound = { status: 'failure', errorDescription: "JRHAPI library couldn't be loaded to execute JRH operations", errorCode: 41363 };
  const lib = 'opt/tarvik/lib64/libjrhapi.so';
  const cases = [
    [{ 'lib/ABSENT': 'libjrhapi.so\n' }, unbound],
    [{ [lib]: 'not a library' }, unbound],
    [{ [lib]: { symlink: path.join(BUILD, 'testbed', 'without-JRH_VolMNUpdateJobToken', 'libjrhapi.so') } }, unbound],
    [{ 'etc/sysconfig/tarvik/pvf': null }, { status: 'failure', errorDescription: 'PVF is not installed on the server, so cannot execute PVF and JRH operations', errorCode: 41361 }],
    [{ 'etc/sysconfig/tarvik/pvf': 'SERVICE_CONFIGURED="no"\n' }, { status: 'failure', errorDescription: 'PVF is not configured on the server, so cannot execute PVF or JRH operations', errorCode: 41362 }],
    [{ 'etc/sysconfig/tarvik/pvf': '# nothing\n' }, { status: 'failure', errorDescription: "Couldn't find PVF configuration status", errorCode: 41362 }],
  ];
  for (const [files, expected] of cases) {
    const r = run(({ addon }, request) => {
      const answer = addon('jrh').jrh_junction_sphere(request);
      return { promise: answer instanceof Promise, answer: answer instanceof Promise ? null : answer };
    }, { files, args: request });
    same(r, { promise: false, answer: expected }, JSON.stringify(files));
  }
  // missing at first, installed later: the next call binds it
  const later = run(async ({ addon }, { request, build }) => {
    const fs = require('node:fs');
    const m = addon('jrh');
    const before = m.jrh_junction_sphere(request);
    fs.mkdirSync('/opt/tarvik/lib64', { recursive: true });
    fs.symlinkSync(`${build}/testbed/libjrhapi.so`, '/opt/tarvik/lib64/libjrhapi.so');
    return { before, after: await m.jrh_junction_sphere(request) };
  }, { files: { 'lib/ABSENT': 'libjrhapi.so\n' }, args: { request, build: BUILD } });
  same(later, { before: unbound, after: ok(102, { name: 'reports' }) });
});
