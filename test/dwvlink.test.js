'use strict';
// dwvlink_sphere: the cluster's pairing with peer clusters, through the
// pairing libraries and the pairing service (a process of the testbed).
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { run, BUILD } = require('./lib/testbed');
const { harness, fromStart, sampleState, stateFile } = require('./lib/harness');
const { ADMIN, JDOE } = require('./lib/users');

const dn = ADMIN.dn;
const dwv = harness('dwvlink', 'dwvlink_sphere', { journals: { journal: 'dwv' }, syslog: true, logLevel: 'info' });
// Each request on the sample's pairing as it was, the service's journal apart.
const each = fromStart('dwvlink', 'dwvlink_sphere', 'dwv');
const DWV = sampleState('dwv');
const CONFIG = 'etc/sysconfig/tarvik/dwv';

const NAMES = [null, 'GetClusterInfo', 'SetClusterInfo', 'MigrateResource', 'GetConnections', 'GetStatus', 'GetPeerData',
  'GetClusterStatus', 'IsDWVEnabled', 'GetResourceStatus'];
const ok = (code, data = {}) => ({ status: 'success', operation: NAMES[code], ...data });
const fail = (operation, errorCode, description, errorID, args) =>
  ({ status: 'failure', operation, error: { errorCode, description, errorID, ...(args && { args }) } });
const same = (actual, expected, message) => assert.equal(JSON.stringify(actual), JSON.stringify(expected), message);

// What the answers say of a pairing state, key order included.
const STATES = ['okay', 'authenticating', 'invalidCredentials', 'cannotConnect', 'notAuthorized', 'unknown'];
const truth = (b) => (b ? 'true' : 'false');
const peers = (c) => (c.peers.length ? { dwvPeers: c.peers.map((p) => ({ peerClusterName: p.name, peerClusterAddress: p.address })) } : {});
const xforms = (c) => (c.xforms.length ? { dwvXforms: c.xforms.map((x) => ({ searchValue: x.search, replacementValue: x.replacement,
  ...(x.description !== undefined && { description: x.description }), useRegex: truth(x.useRegex) })) } : {});
const peerStatus = (s) => (s.peers.length ? { dwvPeerStatus: s.peers.map((p) => ({ peerClusterName: p.name, connectionState: STATES[p.state] ?? 'unknown' })) } : {});
const resStatus = (s) => (s.resources.length ? { dwvResStatus: s.resources.map((r) => ({ resourceName: r.name, location: r.location,
  dwvState: r.state === 1 ? 'STATE_SECONDARY' : 'STATE_PRIMARY' })) } : {});
const reads = (state) => {
  const { cluster: c, status: s, connections } = state;
  return [
    ok(1, { ClusterInfo: { clusterName: c.name, clusterfdn: c.dn, dwvFlag: truth(c.pairing), afFlag: truth(c.autoFailover), revision: c.revision },
      ...peers(c), ...xforms(c) }),
    ok(4, connections.length ? { connections: connections.map((x) => ({ clusterName: x.cluster, userName: x.user, ipAddress: x.address,
      connectionState: STATES[x.state] ?? 'unknown' })) } : {}),
    ok(5, { Status: { clusterName: s.name }, ...peerStatus(s), ...resStatus(s) }),
    ok(6, peers(c)),
    ok(7, peerStatus(s)),
    ok(8, { 'DWV Enabled': { dwvFlag: truth(c.pairing) } }),
    ok(9, resStatus(s)),
  ];
};
const READS = [1, 4, 5, 6, 7, 8, 9].map((operation) => ({ operation, dn }));

test('each read answers the pairing whole, in the order of its keys', () => {
  const { answers } = dwv(READS);
  answers.forEach((a, i) => same(a, reads(DWV)[i]));
});

test('empty lists answer no list key; a state the table lacks is "unknown", a resource state other than 1 primary', () => {
  const state = {
    ...DWV,
    cluster: { ...DWV.cluster, pairing: false, autoFailover: true, peers: [], xforms: [] },
    connections: [{ cluster: 'PEER-EAST', user: 'u', address: '192.0.2.101', state: 7 }],
    status: { name: 'VRA-CLUSTER', peers: [{ name: 'PEER-EAST', state: 6 }], resources: [{ name: 'R', location: 'L', state: 2 }] },
  };
  const { answers, syslog } = dwv(READS, { files: stateFile('dwv', state) });
  answers.forEach((a, i) => same(a, reads(state)[i]));
  assert.equal(answers[0].dwvPeers, undefined);
  assert.equal(answers[1].connections[0].connectionState, 'unknown');
  assert.ok(syslog.some((l) => l.includes('DWV dwvPeers list in instance data is NULL')), syslog.join('\n'));
  const empty = { ...state, connections: [], status: { name: 'VRA-CLUSTER', peers: [], resources: [] } };
  same(dwv([{ operation: 4, dn }, { operation: 5, dn }], { files: stateFile('dwv', empty) }).answers,
    [ok(4), ok(5, { Status: { clusterName: 'VRA-CLUSTER' } })]);
});

test('SetClusterInfo sends both switches and the transforms in reverse order with fresh keys, a long text cut to 1023; the cluster reads back changed', () => {
  const long = 'x'.repeat(1500);
  const A = { searchValue: '10\\.1\\.', replacementValue: '10.2.', description: 'east to west', useRegex: true };
  const B = { searchValue: long, replacementValue: 'west.example.com', useRegex: false };
  const set = { operation: 2, dn, clusterInfo: { dwvFlag: false, afFlag: true, dwvXforms: [A, B] } };
  const { answers, journal, syslog } = dwv([set, set, { operation: 1, dn }]);
  same(answers.slice(0, 2), [ok(2), ok(2)]);
  const sent = journal.filter((j) => j.call === 'EMSG_SET_CLUSTER_INFO').map((j) => j.args);
  assert.equal(sent.length, 2);
  for (const s of sent) {
    assert.deepEqual([s.pairing, s.autoFailover], [false, true]);
    assert.deepEqual(s.xforms.map((x) => [x.search, x.replacement, x.description ?? null, x.useRegex]),
      [['x'.repeat(1023), 'west.example.com', null, false], ['10\\.1\\.', '10.2.', 'east to west', true]]);
  }
  const keys = sent.flatMap((s) => s.xforms.map((x) => x.key));
  assert.equal(new Set(keys).size, 4, `each transform its own new key: ${keys}`);
  assert.ok(keys.every((k) => /^[0-9a-f-]{36}$/.test(k) && k !== '00000000-0000-0000-0000-000000000000'), keys.join());
  // logged with its key's text (37 bytes for 36 characters and the terminator)
  assert.ok(syslog.some((l) => l.includes(`Key string :${keys[0]}`)), syslog.filter((l) => l.includes('string')).join('\n'));
  assert.ok(syslog.some((l) => l.includes('EMSG_SET_CLUSTER_INFO  sucess')));
  same(answers[2].ClusterInfo, { clusterName: 'VRA-CLUSTER', clusterfdn: DWV.cluster.dn, dwvFlag: 'false', afFlag: 'true', revision: DWV.cluster.revision + 2 });
  same(answers[2].dwvXforms, [{ searchValue: 'x'.repeat(1023), replacementValue: 'west.example.com', useRegex: 'false' }, { ...A, useRegex: 'true' }]);
  // without transforms: none sent
  const { journals } = each([{ operation: 2, dn, clusterInfo: { dwvFlag: true, afFlag: false } }]);
  assert.deepEqual(journals[0].map((j) => [j.call, j.args.pairing, j.args.autoFailover, j.args.xforms ?? []]),
    [['EMSG_SET_CLUSTER_INFO', true, false, []]]);
});

test('a SetClusterInfo or MigrateResource it cannot read is refused as such, and nothing is sent', () => {
  const x = { searchValue: 'a', replacementValue: 'b', useRegex: false };
  const set = (clusterInfo) => ({ operation: 2, dn, ...(clusterInfo !== undefined && { clusterInfo }) });
  const migrate = (keys) => ({ operation: 3, dn, resourceName: 'POOL1_SERVER', sourceCluster: 'VRA-CLUSTER', ...keys });
  const S = 'SetClusterInfo';
  const M = 'MigrateResource';
  const cases = [
    [set(), fail(S, 40016, "The data received doesn't contain 'clusterInfo'", '@@data-received-does-not-contain', 'clusterInfo')],
    [set('on'), fail(S, 40002, "Failed to extract/convert: 'clusterInfo'", '@@failed-to-extract-convert', 'clusterInfo')],
    [set({ dwvFlag: true }), fail(S, 40016, 'Data received does not contain afFlag', '@@data-received-does-not-contain', 'afFlag')],
    // a switch of another type is refused, never read as false
    [set({ dwvFlag: 'true', afFlag: false }), fail(S, 40008, "Failed to extract/convert: 'dwvFlag'", '@@failed-to-extract-convert', 'dwvFlag')],
    [set({ dwvFlag: true, afFlag: 1 }), fail(S, 40008, "Failed to extract/convert: 'afFlag'", '@@failed-to-extract-convert', 'afFlag')],
    [set({ dwvFlag: true, afFlag: true, dwvXforms: 'x' }),
      fail(S, 40022, 'Failed to get array length of dwvXforms, napi status: 8', '@@failed-to-get-array-length-of-devicenames')],
    [set({ dwvFlag: true, afFlag: true, dwvXforms: [x, { replacementValue: 'b' }] }),
      fail(S, 40004, 'Failed to convert/extract searchValue values', '@@failed-to-extract-convert', 'searchValue')],
    [set({ dwvFlag: true, afFlag: true, dwvXforms: [null] }),
      fail(S, 40023, 'Failed to convert/extract searchValue values', '@@failed-to-extract-convert', 'searchValue')],
    [set({ dwvFlag: true, afFlag: true, dwvXforms: [{ ...x, description: 5 }] }),
      fail(S, 40004, 'Failed to convert/extract description values', '@@failed-to-extract-convert', 'description')],
    [set({ dwvFlag: true, afFlag: true, dwvXforms: [{ ...x, useRegex: 'yes' }] }),
      fail(S, 40004, 'Failed to convert/extract useRegex values', '@@failed-to-extract-convert', 'useRegex')],
    [{ operation: 3, dn, sourceCluster: 'VRA-CLUSTER' },
      fail(M, 40016, "The data received doesn't contain 'resourceName'", '@@data-received-does-not-contain', 'resourceName')],
    [migrate({ sourceCluster: undefined }),
      fail(M, 40016, "The data received doesn't contain 'sourceCluster'", '@@data-received-does-not-contain', 'sourceCluster')],
    // a name too long for its 129-byte field names another resource once cut: refused
    [migrate({ targetCluster: 'P'.repeat(129) }), fail(M, 40004, "Failed to extract/convert: 'targetCluster'", '@@failed-to-extract-convert', 'targetCluster')],
    [migrate({ preferredNode: 7 }), fail(M, 40011, "Failed to extract/convert: 'preferredNode'", '@@failed-to-extract-convert', 'preferredNode')],
  ];
  const { answers, journal } = dwv(cases.map(([request]) => JSON.parse(JSON.stringify(request))));
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0]).slice(0, 120)));
  assert.deepEqual(journal, []);
});

test('MigrateResource sends the names as given, an absent target or node empty; the service moves the resource', () => {
  const { answers, journals } = each([
    { operation: 3, dn, resourceName: 'POOL1_SERVER', sourceCluster: 'VRA-CLUSTER', targetCluster: 'P'.repeat(128), preferredNode: 'east-node1' },
    { operation: 3, dn, resourceName: 'POOL1_SERVER', sourceCluster: 'VRA-CLUSTER' },
  ]);
  same(answers, [ok(3), ok(3)]);
  assert.deepEqual(journals.map((j) => j.map(({ call, args: { resource, sourceCluster, targetCluster, preferredNode } }) =>
    [call, resource, sourceCluster, targetCluster, preferredNode])), [
    [['EMSG_MIGRATE_RESOURCE', 'POOL1_SERVER', 'VRA-CLUSTER', 'P'.repeat(128), 'east-node1']],
    [['EMSG_MIGRATE_RESOURCE', 'POOL1_SERVER', 'VRA-CLUSTER', '', '']],
  ]);
});

test('a failed message answers the service\'s own value with the operation\'s text and row; SendEx\'s 1000 is success', () => {
  const fault = (message, f) => ({ $state: { faults: { [message]: f } } });
  const cases = [
    [{ operation: 1, dn, ...fault('EMSG_GET_CLUSTER_INFO', { result: 14 }) }, fail('GetClusterInfo', 14, 'Failed to get cluster info', '@@failed-to-get-dwv-cluster-info')],
    [{ operation: 6, dn, ...fault('EMSG_GET_CLUSTER_INFO', { result: -1 }) }, fail('GetPeerData', -1, 'Failed to get peer data ', '@@failed-to-get-peer-data')],
    [{ operation: 8, dn, ...fault('EMSG_GET_CLUSTER_INFO', { result: 3 }) }, fail('IsDWVEnabled', 3, 'Failed to get cluster info', '@@failed-to-get-dwv-cluster-info')],
    [{ operation: 4, dn, ...fault('EMSG_GET_CONNECTIONS', { result: 9 }) }, fail('GetConnections', 9, 'Failed to get DWV connections', '@@failed-to-get-dwv-connections')],
    [{ operation: 5, dn, ...fault('EMSG_GET_STATUS', { result: 9 }) }, fail('GetStatus', 9, 'Failed to get DWV Status', '@@failed-to-get-dwv-status')],
    [{ operation: 7, dn, ...fault('EMSG_GET_STATUS', { result: 9 }) }, fail('GetClusterStatus', 9, 'Failed to get DWV Cluster Status', '@@failed-to-get-dwv-status')],
    [{ operation: 9, dn, ...fault('EMSG_GET_STATUS', { result: 9 }) }, fail('GetResourceStatus', 9, 'Failed to get resource DWV Status', '@@failed-to-get-dwv-resource-status')],
    [{ operation: 2, dn, clusterInfo: { dwvFlag: true, afFlag: true }, ...fault('EMSG_SET_CLUSTER_INFO', { result: 5 }) },
      fail('SetClusterInfo', 5, 'Failed to set cluster info', '@@failed-to-set-dwv-cluster-info')],
    [{ operation: 3, dn, resourceName: 'NOPE', sourceCluster: 'VRA-CLUSTER', ...fault('EMSG_MIGRATE_RESOURCE', { result: 12 }) },
      fail('MigrateResource', 12, 'Failed to migrate', '@@failed-to-dwv-migrate')],
    // the extended call's "sent" counts as success; the plain call's does not
    [{ operation: 2, dn, clusterInfo: { dwvFlag: true, afFlag: true }, ...fault('EMSG_SET_CLUSTER_INFO', { result: 1000 }) }, ok(2)],
    [{ operation: 3, dn, resourceName: 'POOL1_SERVER', sourceCluster: 'VRA-CLUSTER', ...fault('EMSG_MIGRATE_RESOURCE', { result: 1000 }) }, ok(3)],
    [{ operation: 5, dn, ...fault('EMSG_GET_STATUS', { result: 1000 }) }, fail('GetStatus', 1000, 'Failed to get DWV Status', '@@failed-to-get-dwv-status')],
  ];
  const { answers } = each(cases.map(([r]) => r));
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0])));
});

test('the service slow past the receive time-out, dropping the connection, or absent: the client\'s failure, with the operation\'s row', () => {
  const status = fail('GetStatus', 0, 'Failed to get DWV Status', '@@failed-to-get-dwv-status');
  const code = (c) => ({ ...status, error: { ...status.error, errorCode: c } });
  const slow = { ...DWV, faults: { EMSG_GET_STATUS: { delayMs: 600 } } };
  const dropping = { ...DWV, faults: { EMSG_GET_STATUS: { drop: true } } };
  const files = (state) => ({ ...stateFile('dwv', state), 'state/dwvipc_client.json': JSON.stringify({ receiveTimeoutMs: 150 }) });
  same(dwv([{ operation: 5, dn }], { files: files(slow) }).answers, [code(61002)]);
  same(dwv([{ operation: 5, dn }], { files: files(dropping) }).answers, [code(61003)]);
  same(dwv([{ operation: 5, dn }], { files: { 'state/dwv.json': null } }).answers, [code(61001)]);
});

test('the service\'s configuration file decides before the operation is read: only a first SERVICE_CONFIGURED line saying "yes" in any case passes', () => {
  const request = { operation: 5, dn };
  const cases = [
    ['absent', null, fail('', 41351, 'DWV is not installed on the server, so cannot execute DWV operations', '@@dwv-not-installed')],
    ['"YES"', '# pairing\nSERVICE_CONFIGURED="YES"\n', ok(5, reads(DWV)[2])],
    ['another value', 'SERVICE_CONFIGURED="no"\n', fail('', 41352, 'DWV is not configured on the server, so cannot execute DWV operations', '@@dwv-not-configured')],
    ['the first of two lines', 'SERVICE_CONFIGURED="no"\nSERVICE_CONFIGURED="yes"\n', fail('', 41352, 'DWV is not configured on the server, so cannot execute DWV operations', '@@dwv-not-configured')],
    ['no such line', 'SERVICE_ENABLED="yes"\n', fail('', 41352, "Couldn't find DWV configuration status", '@@dwv-no-configuration-status')],
    ['unreadable (a folder)', 'folder', fail('', 21, 'Failed to fetch DWV configuration status, error: Is a directory', '@@dwv-no-configuration-status')],
    ['that cannot be opened (a link to itself)', { symlink: 'dwv' },
      fail('', 40, 'Failed to open file: /etc/sysconfig/tarvik/dwv, error: Too many levels of symbolic links', '@@failed-to-open', '/etc/sysconfig/tarvik/dwv')],
  ];
  for (const [what, content, expected] of cases) {
    const files = content === 'folder' ? { [CONFIG]: null, [`${CONFIG}/x`]: '' } : { [CONFIG]: content };
    const { answers } = dwv([request, { operation: 14, dn }], { files });
    same(answers[0], expected, what);
    // an operation the sphere does not know is refused by the check too, or answers nothing
    if (expected.status === 'failure') same(answers[1], expected, `${what}: operation 14`);
    else assert.equal(answers[1], undefined, what);
  }
});

test('operation 0, 14 or a negative one answers nothing; a caller who is no supervisor is refused before any message', () => {
  const { answers, journal } = dwv([{ operation: 0, dn }, { operation: 14, dn }, { operation: -1, dn }, { operation: 5, dn: JDOE.dn }]);
  assert.deepEqual(answers.slice(0, 3), [undefined, undefined, undefined]);
  same(answers[3], fail('GetStatus', 40031, answers[3].error.description, '@@failed-to-validate-credentials-or-authorize-user'));
  assert.deepEqual(journal, []);
});

test('the three libraries bind all or none: one absent or lacking an entry point leaves every request answering 41353 and is tried again by the next', () => {
  const unbound = fail('', 41353, "DWV libraries couldn't be loaded to execute DWV operations", '@@failed-to-load-dwv-libraries');
  const without = (entry, file) => ({ [`lib/${file}`]: { symlink: path.join(BUILD, 'testbed', `without-${entry}`, file) } });
  const cases = [
    [{ 'lib/ABSENT': 'libdwvipc_client.so\n' }, ['Failed to load libdwvipc_client.so library due to error:', 'Failed to load library: libdwvipc_client.so']],
    [without('DWVLIB_FreeStatus', 'libdwvlib.so'), ['Failed to load DWVLIB_FreeStatus function from library: libdwvlib.so, error:', 'Failed to load library: libdwvlib.so']],
    [without('DWVENG_CreateGuid', 'libdwveng.so'), ['Failed to load DWVENG_CreateGuid function from library: libdwveng.so, error:', 'Failed to load library: libdwveng.so']],
    [without('DWVIPC_SendEx', 'libdwvipc_client.so'), ['Failed to load DWVIPC_SendEx function from library: libdwvipc_client.so, error:']],
  ];
  for (const [files, lines] of cases) {
    const r = run(async ({ addon, syslog }) => {
      const m = addon('dwvlink');
      m.native_config_sphere({ logLevel: 'info' });
      const answers = [await m.dwvlink_sphere({ operation: 8, dn: 'cn=admin,o=tarvik' }), await m.dwvlink_sphere({ operation: 8, dn: 'cn=admin,o=tarvik' })];
      return { answers, syslog: syslog() };
    }, { files });
    same(r.answers, [unbound, unbound], JSON.stringify(files));
    // logged by each request's attempt (and, for the errors, by the start-up's)
    for (const line of lines) assert.ok(r.syslog.filter((l) => l.includes(line)).length >= 2, `${line}\n${r.syslog.join('\n')}`);
  }
  // absent at start-up, then installed: the next request binds them, without a reload
  const r = run(async ({ addon, sandbox, syslog }, build) => {
    const fs = require('node:fs');
    const m = addon('dwvlink');
    m.native_config_sphere({ logLevel: 'info' });
    const before = await m.dwvlink_sphere({ operation: 8, dn: 'cn=admin,o=tarvik' });
    fs.symlinkSync(`${build}/testbed/libdwvlib.so`, `${sandbox}/.loader/libdwvlib.so`);
    const after = await m.dwvlink_sphere({ operation: 8, dn: 'cn=admin,o=tarvik' });
    return { before, after, syslog: syslog() };
  }, { files: { 'lib/ABSENT': 'libdwvlib.so\n' }, args: BUILD });
  same([r.before, r.after], [unbound, ok(8, { 'DWV Enabled': { dwvFlag: 'true' } })]);
  assert.ok(r.syslog.some((l) => l.includes('Successfully loaded DWV libraries')));
});

test('a record, transform or text the support library cannot allocate fails the request with 40017 and sends nothing', () => {
  const fault = (entry, call) => ({ $state: { faults: { [entry]: { result: -5, ...(call && { call }) } } } });
  const set = { operation: 2, dn, clusterInfo: { dwvFlag: true, afFlag: true, dwvXforms: [{ searchValue: 'a', replacementValue: 'b', useRegex: false }] } };
  const memory = (operation, description) => fail(operation, 40017, description, '@@memory-allocation-failure');
  const cases = [
    [{ operation: 1, dn, ...fault('DWVLIB_AllocCluster') }, memory('GetClusterInfo', 'Memory allocation for pxcluster in instance data failed.')],
    [{ operation: 4, dn, ...fault('DWVSDK_AllocPeerConnections') }, memory('GetConnections', 'Memory allocation for DWV connections in instance data failed.')],
    [{ operation: 5, dn, ...fault('DWVLIB_AllocStatus') }, memory('GetStatus', 'Memory allocation for DWV Status in instance data failed.')],
    [{ ...set, ...fault('DWVLIB_AllocCluster') }, memory('SetClusterInfo', 'Memory allocation for Cluster info in instance data failed.')],
    [{ ...set, ...fault('DWVLIB_AllocXform') }, memory('SetClusterInfo', 'Memory allocation for DWV xform failed.')],
    [{ ...set, ...fault('DWVLIB_Alloc', 2) }, memory('SetClusterInfo', 'Memory allocation for a DWV xform text failed.')],
    [{ operation: 3, dn, resourceName: 'POOL1_SERVER', sourceCluster: 'VRA-CLUSTER', ...fault('DWVLIB_AllocMigrateData') },
      memory('MigrateResource', 'Memory allocation for Migrate in instance data failed.')],
  ];
  const lib = fromStart('dwvlink', 'dwvlink_sphere', 'dwvlib', { journals: { service: 'dwv' } });
  const { answers, service } = lib(cases.map(([r]) => r), { files: { 'state/dwvlib.json': '{}' } });
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0]).slice(0, 100)));
  assert.deepEqual(service, []);
});

// ---- monitors, rules and resource data --------------------------------------------------

const PLATFORM = (m) => (m.linux && m.quillan ? 'all' : m.linux ? 'linux' : m.quillan ? 'quillan' : undefined);
const RULE_OPS = ['lt', 'lteq', 'gt', 'gteq', 'eq'];
const monitorsAnswer = (state) => ({
  ...(state.monitors.length && { monitors: state.monitors.map((m) => ({
    monitorName: m.name, ...(m.clusters.length && { clusterName: m.clusters.at(-1) }), maxIndication: m.maxIndication,
    looksAlive: m.looksAlive, isAlive: m.isAlive, ...(PLATFORM(m) && { platform: PLATFORM(m) }),
    ...(m.optionalParameter !== undefined && { optionalParameter: m.optionalParameter }), ...(m.enabled && { monitorEnabled: 'true' }),
  })) }),
  ...(state.rules.length && { rules: state.rules.map((r) => ({
    ruleType: r.type === 1 ? 'indication' : 'connection', ...(r.type === 1 && { monitorName: r.monitor }), clusterName: r.cluster,
    ruleOperation: RULE_OPS[r.operation], monitorValue: r.value >>> 0,
  })) }),
});
// resourceData as the service's resource and the cluster's peers answer it
const resourceData = (res, peers = DWV.cluster.peers) => {
  const script = (s) => ({
    name: s.name, description: s.description, synchronous: !!s.synchronous, verboseLogging: !!s.verboseLogging, cimEnabled: !!s.cim,
    ...(s.cim && { cimomInfo: { ipAddress: s.cimomAddress, port: s.cimomPort, secure: s.secure === true, nameSpace: s.cimomNamespace,
      userName: s.cimomUser, password: s.cimomPassword } }),
    script: s.script, ...(s.parameters?.length && { scriptParameters: s.parameters.map(({ name, value }) => ({ name, value })) }),
  });
  const loads = res.loadScripts ?? [];
  const unloads = res.unloadScripts ?? [];
  const preferred = res.preferredClusters ?? [];
  const match = (p) => preferred.find((c) => c.name.toLowerCase() === p.name.toLowerCase());
  return { resourceData: {
    flags: [res.pairing ? 'dwv-enabled' : 'dwv-disabled'],
    ...(res.replacementScripts?.length && { resourceReplacementScripts: res.replacementScripts.map((x) => ({
      searchValue: x.search, replacementValue: x.replacement, description: x.description, useRegex: x.useRegex })) }),
    dwvScripts: { loadScriptsCount: loads.length, unloadScriptsCount: unloads.length,
      ...(loads.length && { loadScripts: loads.map(script) }), ...(unloads.length && { unloadScripts: unloads.map(script) }) },
    preferredClusters: preferred.length
      ? { assigned: peers.filter(match).map((p) => match(p).name), unassigned: peers.filter((p) => !match(p)).map((p) => p.name) }
      : { assigned: [], unassigned: [] },
  } };
};
const MORE = { 10: 'GetMonitorHealthAf', 11: 'SetMonitorHealthAf', 12: 'GetResourceData', 13: 'SetResourceData' };
Object.assign(NAMES, MORE);
const resource = (name) => DWV.resources.find((r) => r.name === name);

test('GetMonitorHealthAf and GetResourceData answer whole: platforms, switches, CIM on and off, parameters, the assigned and unassigned walk', () => {
  const { answers } = dwv([{ operation: 10, dn }, { operation: 12, dn, resourceName: 'POOL1_SERVER' }, { operation: 12, dn, resourceName: 'DATA_SERVER' }]);
  same(answers[0], ok(10, monitorsAnswer(DWV)));
  same(answers[1], ok(12, resourceData(resource('POOL1_SERVER'))));
  same(answers[2], ok(12, resourceData(resource('DATA_SERVER'))));
  assert.deepEqual(answers[1].resourceData.preferredClusters, { assigned: ['peer-west'], unassigned: ['PEER-EAST'] });
  // three peers, the resource preferring the second in other letter case and a name that is no peer; odd values
  const peers = [{ name: 'ALPHA', address: '192.0.2.1' }, { name: 'Beta', address: '192.0.2.2' }, { name: 'GAMMA', address: '192.0.2.3' }];
  const odd = {
    ...DWV,
    cluster: { ...DWV.cluster, peers },
    monitors: [{ name: 'm', clusters: ['A', 'B', 'C', 'D'], maxIndication: 4294967295, looksAlive: 0, isAlive: 1, enabled: false, linux: false, quillan: true }],
    rules: [{ type: 1, cluster: 'A', monitor: 'm', operation: 0, value: -5 }],
    resources: [{ name: 'R', pairing: true, preferredClusters: [{ name: 'BETA', position: 0 }, { name: 'DELTA', position: 1 }],
      loadScripts: [{ name: 's', description: '', key: DWV.resources[0].loadScripts[0].key, cim: true, secure: false, cimomAddress: '192.0.2.9',
        cimomPort: 65535, cimomNamespace: 'ns', cimomUser: 'u', cimomPassword: 'p', script: '' }] }],
  };
  const r = dwv([{ operation: 10, dn }, { operation: 12, dn, resourceName: 'R' }], { files: stateFile('dwv', odd) }).answers;
  same(r[0], ok(10, monitorsAnswer(odd)));
  assert.equal(r[0].rules[0].monitorValue, 4294967291);
  same(r[1], ok(12, resourceData(odd.resources[0], peers)));
  assert.deepEqual(r[1].resourceData.preferredClusters, { assigned: ['BETA'], unassigned: ['ALPHA', 'GAMMA'] });
  // nothing at all: no list keys
  same(dwv([{ operation: 10, dn }], { files: stateFile('dwv', { ...DWV, monitors: [], rules: [] }) }).answers, [ok(10)]);
});

const MONITOR = { monitorName: 'cpu', clusterName: 'VRA-CLUSTER', maxIndication: 2, looksAlive: 15, isAlive: 45, platform: 'quillan', optionalParameter: '--all' };
const RULE = { ruleType: 'indication', monitorName: 'cpu', clusterName: 'VRA-CLUSTER', ruleOperation: 'lt', monitorValue: -3 };
const setMonitors = (monitors, rules) => ({ operation: 11, dn, monitors, rules });

test('SetMonitorHealthAf sends the monitors and rules in reverse order; reading back answers them as the service keeps them', () => {
  const A = { ...MONITOR, monitorName: 'A', platform: 'none' };
  const B = { ...MONITOR, monitorName: 'B', platform: 'all', monitorEnabled: false };
  const C = { monitorName: 'C', clusterName: 'PEER-EAST', platform: 'linux' };
  const conn = { ruleType: 'connection', clusterName: 'PEER-EAST', ruleOperation: 'eq' };
  const { answers, journal } = dwv([setMonitors([A, B, C], [RULE, conn]), { operation: 10, dn }]);
  same(answers[0], ok(11));
  const sent = journal.find((j) => j.call === 'EMSG_SET_MONITOR_RULES').args;
  assert.deepEqual(sent.monitors.map((m) => [m.name, m.clusters[0], m.maxIndication, m.looksAlive, m.isAlive, m.enabled, m.linux, m.quillan, m.optionalParameter ?? null]), [
    ['C', 'PEER-EAST', 0, 0, 0, true, true, false, null],
    ['B', 'VRA-CLUSTER', 2, 15, 45, false, true, true, '--all'],
    ['A', 'VRA-CLUSTER', 2, 15, 45, true, false, false, '--all'],
  ]);
  assert.deepEqual(sent.rules.map((r) => [r.type, r.cluster, r.monitor, r.operation, r.value]),
    [[0, 'PEER-EAST', '', 4, 0], [1, 'VRA-CLUSTER', 'cpu', 0, -3]]);
  // a monitor of platform "none" has no platform key; one without monitorEnabled is enabled
  same(answers[1].monitors, [
    { monitorName: 'C', clusterName: 'PEER-EAST', maxIndication: 0, looksAlive: 0, isAlive: 0, platform: 'linux', monitorEnabled: 'true' },
    { monitorName: 'B', clusterName: 'VRA-CLUSTER', maxIndication: 2, looksAlive: 15, isAlive: 45, platform: 'all', optionalParameter: '--all' },
    { monitorName: 'A', clusterName: 'VRA-CLUSTER', maxIndication: 2, looksAlive: 15, isAlive: 45, optionalParameter: '--all', monitorEnabled: 'true' },
  ]);
  same(answers[1].rules, [{ ruleType: 'connection', clusterName: 'PEER-EAST', ruleOperation: 'eq', monitorValue: 0 },
    { ruleType: 'indication', monitorName: 'cpu', clusterName: 'VRA-CLUSTER', ruleOperation: 'lt', monitorValue: 4294967293 }]);
});

test('a SetMonitorHealthAf it cannot read is refused, its words exactly as written, and nothing is sent', () => {
  const S = 'SetMonitorHealthAf';
  const words = (key) => fail(S, 40018, `Failed to convert/extract ${key} values`, '@@failed-to-extract-convert', key);
  const typed = (code, key) => fail(S, code, `Failed to convert/extract ${key} values`, '@@failed-to-extract-convert', key);
  const cases = [
    [{ operation: 11, dn, rules: [] }, fail(S, 40016, 'Data received does not contain monitors', '@@data-received-does-not-contain', 'monitors')],
    [{ operation: 11, dn, monitors: [] }, fail(S, 40016, 'Data received does not contain rules', '@@data-received-does-not-contain', 'rules')],
    [setMonitors({}, []), fail(S, 40022, 'Failed to get array length of monitors, napi status: 8', '@@failed-to-get-array-length-of-devicenames')],
    [setMonitors([{ ...MONITOR, platform: 'LINUX' }], []), words('platform')],
    [setMonitors([{ ...MONITOR, platform: undefined }], []), typed(40004, 'platform')],
    [setMonitors([], [{ ...RULE, ruleOperation: 'ne' }]), words('ruleOperation')],
    [setMonitors([], [{ ...RULE, ruleType: 'Indication' }]), words('ruleType')],
    [setMonitors([{ ...MONITOR, monitorName: 'm'.repeat(129) }], []), typed(40004, 'monitorName')],
    [setMonitors([], [{ ...RULE, clusterName: 'c'.repeat(129) }]), typed(40004, 'clusterName')],
    [setMonitors([{ ...MONITOR, optionalParameter: 'o'.repeat(255) }], []), typed(40004, 'optionalParameter')],
    [setMonitors([{ ...MONITOR, maxIndication: '5' }], []), typed(40005, 'maxIndication')],
    [setMonitors([{ ...MONITOR, isAlive: -1 }], []), typed(40005, 'isAlive')],
    [setMonitors([{ ...MONITOR, monitorEnabled: 'false' }], []), typed(40008, 'monitorEnabled')],
    [setMonitors([], [{ ...RULE, monitorValue: 2 ** 31 }]), typed(40006, 'monitorValue')],
    [setMonitors([MONITOR, null], []), typed(40023, 'monitorName')],
  ];
  const { answers, journal } = dwv(cases.map(([r]) => JSON.parse(JSON.stringify(r))));
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0]).slice(0, 140)));
  assert.deepEqual(journal, []);
});

const SCRIPT = (name, parameters) => ({ name, description: `${name} script`, script: `run ${name}\n`, ...(parameters && { scriptParameters: parameters }) });
const setResource = (resourceData, resourceName = 'POOL1_SERVER') => ({ operation: 13, dn, resourceName, resourceData });

test('SetResourceData sends the resource, then each script\'s parameters in order; flag words in any case, an empty description a blank, fresh keys', () => {
  const data = {
    flags: ['DWV-Disabled', 'dwv-ENABLED'],
    resourceReplacementScripts: [{ searchValue: 'a', replacementValue: 'b', description: '', useRegex: true }, { searchValue: 'c', replacementValue: 'd', description: 'x' }],
    dwvScripts: {
      loadScripts: [SCRIPT('L1', [{ name: 'P1', value: 'v1' }, { name: 'P2', value: '' }]), { ...SCRIPT('L2'), synchronous: true, verboseLogging: true }],
      unloadScripts: [SCRIPT('U1', [{ name: 'Q', value: 'w' }])],
    },
    preferredClusters: { assigned: ['PEER-EAST', 'p'.repeat(127)] },
  };
  const { answers, journal } = dwv([setResource(data), setResource(data), { operation: 12, dn, resourceName: 'POOL1_SERVER' }]);
  same(answers.slice(0, 2), [ok(13), ok(13)]);
  const first = journal.slice(0, 4);
  assert.deepEqual(first.map((j) => [j.call, j.args.script ?? null, (j.args.parameters ?? []).map((p) => `${p.name}=${p.value}`)]), [
    ['EMSG_SET_RESOURCE', null, []],
    ['EMSG_SET_SCRIPT_PARAMS', 'L1', ['P1=v1', 'P2=']],
    ['EMSG_SET_SCRIPT_PARAMS', 'L2', []],
    ['EMSG_SET_SCRIPT_PARAMS', 'U1', ['Q=w']],
  ]);
  const sent = first[0].args;
  assert.equal(sent.pairing, true);
  assert.deepEqual(sent.replacementScripts.map((x) => [x.search, x.replacement, x.description, x.useRegex]), [['a', 'b', ' ', true], ['c', 'd', 'x', false]]);
  assert.deepEqual(sent.loadScripts.map((s) => [s.name, s.synchronous, s.verboseLogging]), [['L1', false, false], ['L2', true, true]]);
  assert.deepEqual(sent.preferredClusters.map((p) => [p.name, p.position]), [['PEER-EAST', 0], ['p'.repeat(127), 1]]);
  const keys = journal.filter((j) => j.call === 'EMSG_SET_RESOURCE').flatMap((j) => [...j.args.loadScripts, ...j.args.unloadScripts].map((s) => s.key));
  assert.equal(new Set(keys).size, 6, keys.join());
  same(answers[2].resourceData.dwvScripts.loadScripts[0].scriptParameters, [{ name: 'P1', value: 'v1' }, { name: 'P2', value: '' }]);
  assert.deepEqual(answers[2].resourceData.preferredClusters, { assigned: ['PEER-EAST'], unassigned: ['PEER-WEST'] });
});

test('a SetResourceData it cannot read is refused as such, and nothing is sent', () => {
  const S = 'SetResourceData';
  const base = { flags: ['dwv-enabled'] };
  const at = (extra) => setResource({ ...base, ...extra });
  const cases = [
    [{ operation: 13, dn, resourceData: base }, fail(S, 40016, "The data received doesn't contain 'resourceName'", '@@data-received-does-not-contain', 'resourceName')],
    [setResource(base, 'r'.repeat(128)), fail(S, 40004, "Failed to extract/convert: 'resourceName'", '@@failed-to-extract-convert', 'resourceName')],
    [{ operation: 13, dn, resourceName: 'POOL1_SERVER' }, fail(S, 40016, "The data received doesn't contain 'resourceData'", '@@data-received-does-not-contain', 'resourceData')],
    [setResource({}), fail(S, 40016, "The data received doesn't contain 'flags'", '@@data-received-does-not-contain', 'flags')],
    [setResource({ flags: 'dwv-enabled' }), fail(S, 40022, 'Failed to get array length of flags list', '@@failed-to-get-array-length-of-flags')],
    [setResource({ flags: ['dwv-maybe'] }), fail(S, 41354, 'Failed to convert request flag to internal value', '@@failed-to-convert-request-flags')],
    [setResource({ flags: [7] }), fail(S, 40004, 'Failed to convert/extract requestFlags values', '@@failed-to-extract-convert', 'requestFlags')],
    [at({ resourceReplacementScripts: [{ replacementValue: 'b', description: 'c' }] }), fail(S, 40004, 'Failed to get length of: searchValue', '@@failed-to-extract-convert', 'searchValue')],
    [at({ resourceReplacementScripts: [{ searchValue: 'a', replacementValue: 'b', description: 'c', useRegex: 1 }] }),
      fail(S, 40008, 'Failed to convert/extract useRegex values', '@@failed-to-extract-convert', 'useRegex')],
    [at({ dwvScripts: { loadScripts: [] } }), fail(S, 40022, 'Failed to get array length of unloadScripts list', '@@failed-to-get-array-length-of-uls')],
    [at({ dwvScripts: { loadScripts: [SCRIPT('L', [{ name: 'P', value: 'v' }, { name: 'Q', value: 5 }])], unloadScripts: [] } }),
      fail(S, 40004, 'Failed to get length of: value', '@@failed-to-extract-convert', 'value')],
    [at({ dwvScripts: { loadScripts: [{ ...SCRIPT('L'), synchronous: 'yes' }], unloadScripts: [] } }),
      fail(S, 40008, 'Failed to convert/extract synchronous values', '@@failed-to-extract-convert', 'synchronous')],
    [at({ dwvScripts: { loadScripts: [], unloadScripts: [SCRIPT('U', 'x')] } }),
      fail(S, 40022, 'Failed to get array length of scriptParameters list', '@@failed-to-get-array-length-of-script-params')],
    [at({ preferredClusters: {} }), fail(S, 40022, 'Failed to get array length of assigned list', '@@failed-to-get-array-length-of-assigned')],
    // a preferred cluster's name too long for its field names another cluster once cut: refused
    [at({ preferredClusters: { assigned: ['p'.repeat(128)] } }), fail(S, 40004, 'Failed to get extract/convert: assigned', '@@failed-to-extract-convert', 'assigned')],
  ];
  const { answers, journal } = dwv(cases.map(([r]) => r));
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0]).slice(0, 140)));
  assert.deepEqual(journal, []);
});

test('a failed message fails the request with the service\'s value: no parameters after a failed resource, none after a failed script', () => {
  const fault = (message, f) => ({ $state: { faults: { [message]: f } } });
  const data = { flags: ['dwv-enabled'], dwvScripts: { loadScripts: [SCRIPT('L1'), SCRIPT('L2')], unloadScripts: [SCRIPT('U1')] } };
  const known = { flags: ['dwv-enabled'], dwvScripts: { loadScripts: [SCRIPT('start-pool1')], unloadScripts: [SCRIPT('stop-pool1')] } };
  const G = 'GetResourceData';
  const S = 'SetResourceData';
  const get = { operation: 12, dn, resourceName: 'POOL1_SERVER' };
  const cases = [
    [{ ...setResource(data), ...fault('EMSG_SET_RESOURCE', { result: 9 }) }, fail(S, 9, 'Failed to set DWV resource data', '@@failed-to-get-resource-data'), ['EMSG_SET_RESOURCE']],
    [{ ...setResource(data), ...fault('EMSG_SET_SCRIPT_PARAMS', { result: 9, call: 2 }) },
      fail(S, 9, "Failed to set parameters information of the DWV resource's load script", '@@failed-to-get-params-of-script'),
      ['EMSG_SET_RESOURCE', 'EMSG_SET_SCRIPT_PARAMS', 'EMSG_SET_SCRIPT_PARAMS']],
    // (a fault's result leaves the resource as it was: the scripts it already has)
    [{ ...setResource(known), ...fault('EMSG_SET_RESOURCE', { result: 1000 }) }, ok(13),
      ['EMSG_SET_RESOURCE', 'EMSG_SET_SCRIPT_PARAMS', 'EMSG_SET_SCRIPT_PARAMS']],
    [{ ...get, ...fault('EMSG_GET_SCRIPT_PARAMS', { result: 7, call: 2 }) },
      fail(G, 7, "Failed to get parameters information of the DWV resource's unload script", '@@failed-to-get-params-of-script'),
      ['EMSG_GET_CLUSTER_INFO', 'EMSG_GET_RESOURCE', 'EMSG_GET_SCRIPT_PARAMS', 'EMSG_GET_SCRIPT_PARAMS']],
    [{ ...get, ...fault('EMSG_GET_CLUSTER_INFO', { result: 3 }) },
      fail(G, 3, 'Failed to get cluster information to parse peers data', '@@failed-to-get-dwv-cluster-info'), ['EMSG_GET_CLUSTER_INFO', 'EMSG_GET_RESOURCE']],
    [{ ...get, resourceName: 'NOPE' }, fail(G, 2, 'Failed to get DWV resource data', '@@failed-to-get-resource-data'), ['EMSG_GET_CLUSTER_INFO', 'EMSG_GET_RESOURCE']],
    [{ operation: 10, dn, ...fault('EMSG_GET_MONITOR_RULES', { result: 4 }) }, fail('GetMonitorHealthAf', 4, 'Failed to get monitor health af', '@@failed-to-get-monitor-health-af'), ['EMSG_GET_MONITOR_RULES']],
    [{ ...setMonitors([MONITOR], [RULE]), ...fault('EMSG_SET_MONITOR_RULES', { result: 4 }) },
      fail('SetMonitorHealthAf', 4, 'Failed to set monitor health info', '@@failed-to-set-monitor-health-af'), ['EMSG_SET_MONITOR_RULES']],
  ];
  const { answers, journals } = each(cases.map(([r]) => r));
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0]).slice(0, 140)));
  journals.forEach((j, i) => assert.deepEqual(j.map((l) => l.call), cases[i][2], `case ${i}`));
});

test('deep lists: 64 scripts of 8 parameters each go out and come back in order', () => {
  const scripts = (prefix) => Array.from({ length: 32 }, (_, i) => SCRIPT(`${prefix}${i}`, Array.from({ length: 8 }, (__, k) => ({ name: `P${k}`, value: `${prefix}${i}.${k}` }))));
  const data = { flags: ['dwv-enabled'], dwvScripts: { loadScripts: scripts('L'), unloadScripts: scripts('U') } };
  const { answers, journal } = dwv([setResource(data), { operation: 12, dn, resourceName: 'POOL1_SERVER' }]);
  same(answers[0], ok(13));
  assert.equal(journal.filter((j) => j.call === 'EMSG_SET_SCRIPT_PARAMS').length, 64);
  const back = answers[1].resourceData.dwvScripts;
  assert.deepEqual([back.loadScriptsCount, back.unloadScriptsCount], [32, 32]);
  assert.deepEqual([...back.loadScripts, ...back.unloadScripts].map((s) => s.scriptParameters.map((p) => p.value).join()),
    [...scripts('L'), ...scripts('U')].map((s) => s.scriptParameters.map((p) => p.value).join()));
});
