'use strict';
// qlm_sphere: the cluster's resources, listed, acted on, and their
// configuration read, changed and given to a new resource.
const test = require('node:test');
const assert = require('node:assert/strict');
const { run, assertEnvelope } = require('./lib/testbed');
const { harness, fromStart, sampleState, stateFile } = require('./lib/harness');
const { ADMIN } = require('./lib/users');

const dn = ADMIN.dn;
const cluster = harness('cluster', 'qlm_sphere', { journals: { journal: 'qlmsdk' }, syslog: true });
// Each request on the sample's cluster as it was, its journal apart.
const each = fromStart('cluster', 'qlm_sphere', 'qlmsdk');
const SAMPLE = sampleState('qlmsdk');
const [POOL1, WEB, BACKUP] = SAMPLE.resources;
const withResources = (...resources) => stateFile('qlmsdk', { resources: [...SAMPLE.resources, ...resources] });
const calls = (journal, call) => journal.filter((j) => j.call === call).map((j) => j.args);

const NAMES = {
  7: 'ListResources', 9: 'ExecuteResourceAction', 17: 'GetResourceProtocolConfiguration',
  18: 'GetResourcePolicyConfiguration', 19: 'GetResourcePreferredNodesConfiguration', 20: 'GetResourceScriptsConfiguration',
  21: 'GetResourceMonitoringConfiguration', 22: 'GetResourceConfiguration', 23: 'SetResourceProtocolConfiguration',
  24: 'SetResourcePolicyConfiguration', 25: 'SetResourcePreferredNodesConfiguration', 26: 'SetResourceScriptsConfiguration',
  27: 'SetResourceMonitoringConfiguration', 28: 'SetResourceConfiguration', 29: 'CreateResource',
};
const ok = (code, data = {}) => ({ status: 'success', operation: NAMES[code], ...data });
const fail = (code, errorCode, description, errorID, args) =>
  ({ status: 'failure', operation: NAMES[code], error: { errorCode, description, errorID, ...(args && { args }) } });
const same = (actual, expected, message) => assert.equal(JSON.stringify(actual), JSON.stringify(expected), message);

// A listed resource as the sample's state describes it, key order included.
const NODES = Object.fromEntries(SAMPLE.nodes.map((n) => [n.name, n]));
const STATES = { offline: ['Offline', ['Online']], comatose: ['Comatose', ['Offline']], loading: ['Loading', []],
  unloading: ['Unloading', []], online: ['Online', ['Migrate', 'Offline']],
  alert: ['Alert', ['alert-preferred-node', 'alert-current-node', 'alert-state']], unassigned: ['Unassigned', ['Offline']],
  quorumWait: ['Quorum Wait', []], yqrSync: ['YQR Sync', []] };
function listed(r) {
  const state = STATES[r.state];
  const node = NODES[r.node];
  return {
    name: r.name, type: r.type, ipAddress: r.address,
    ...(state && { state: state[0], actionsAllowed: state[1] }),
    ...(node && { nodeName: node.name, nodeID: node.number, nodeIPAddress: node.address }),
    // a resource on no node matches the first free slot
    ...(r.node === '' && { nodeName: '', nodeID: -1, nodeIPAddress: '255.255.255.255' }),
    lives: r.lives, upSince: r.upSince, status: 'active',
  };
}

test('ListResources: each resource whole, with its state, the actions it allows and the node it runs on', () => {
  // every other state the table knows, on the cluster's nodes in turn
  const strays = ['loading', 'unloading', 'alert', 'unassigned', 'quorumWait', 'yqrSync'].map((state, i) =>
    ({ ...WEB, name: `${state.toUpperCase()}_SERVER`, state, node: `vra-node${(i % 3) + 1}` }));
  // a state the table does not know, on a node no slot holds
  const odd = { ...WEB, name: 'ODD_SERVER', state: 'unknown', node: 'vra-node9' };
  const { answers } = cluster([{ operation: 7, dn }], { files: withResources(...strays, odd) });
  same(answers[0], ok(7, { resources: [POOL1, WEB, BACKUP, ...strays, odd].map(listed) }));
  assert.deepEqual(Object.keys(answers[0].resources.at(-1)), ['name', 'type', 'ipAddress', 'lives', 'upSince', 'status']);
});

test('each configuration read answers its sections whole, in the order of their keys', () => {
  const reboot = { ...BACKUP, name: 'REBOOT_SERVER', monitoring: { ...BACKUP.monitoring, failureAction: 'reboot' } };
  const requests = [17, 18, 19, 20, 21, 22].map((operation) => ({ operation, dn, resourceName: 'POOL1_SERVER' }));
  const { answers } = cluster([...requests, { operation: 21, dn, resourceName: 'REBOOT_SERVER' },
    { operation: 22, dn, resourceName: 'WEB_SERVER' }], { files: withResources(reboot) });
  const s = POOL1.scripts;
  const sections = {
    protocolConfiguration: { ipAddress: POOL1.address, type: 'pool', virtualServerName: POOL1.protocol.virtualServerName,
      cifsServerName: POOL1.protocol.cifsServerName, advertisedProtocols: ['vtx', 'cifs'] },
    policyConfiguration: { followsMaster: false, ignoreQuorum: false, startMode: 'auto', failoverMode: 'auto', failbackMode: 'disable' },
    preferredNodesConfiguration: { preferredNodes: POOL1.preferredNodes, unassignedNodes: POOL1.unassignedNodes },
    scriptsConfiguration: { loadScript: s.load.text, loadScriptTimeoutInSeconds: s.load.timeout, unloadScript: s.unload.text,
      unloadScriptTimeoutInSeconds: s.unload.timeout, monitorScript: s.monitor.text, monitorScriptTimeoutInSeconds: s.monitor.timeout },
    monitoringConfiguration: { enableMonitoring: true, pollingIntervalInSeconds: 60, maxFailuresCount: 5, failuresPeriodInSeconds: 600,
      failureAction: 'comatose' },
  };
  const keys = Object.keys(sections);
  answers.slice(0, 5).forEach((a, i) => same(a, ok(17 + i, { [keys[i]]: sections[keys[i]] })));
  same(answers[5], ok(22, { resourceConfiguration: sections }));
  // a reboot is answered under failureMode
  same(answers[6].monitoringConfiguration, { enableMonitoring: true, pollingIntervalInSeconds: 30, maxFailuresCount: 3,
    failuresPeriodInSeconds: 300, failureMode: 'reboot' });
  // no CIFS name, no protocol, no unassigned node and no monitor script: an empty list or text, no cifsServerName
  same(answers[7].resourceConfiguration.protocolConfiguration, { ipAddress: WEB.address, type: 'resource', virtualServerName: '', advertisedProtocols: [] });
  same(answers[7].resourceConfiguration.scriptsConfiguration, { loadScript: 'exit 0', loadScriptTimeoutInSeconds: 60,
    unloadScript: 'exit 0', unloadScriptTimeoutInSeconds: 60, monitorScript: '', monitorScriptTimeoutInSeconds: 0 });
  assert.equal(answers[7].resourceConfiguration.monitoringConfiguration.failureAction, undefined);
});

test('actions: a word in any case, a target for online and migrate, the bits sent, the SDK\'s own code on failure', () => {
  const cases = [
    [{ resourceName: 'WEB_SERVER', action: 'ONLINE', targetNodeName: 'vra-node2' }, ok(9), { action: 0x1, target: 'vra-node2' }],
    [{ resourceName: 'POOL1_SERVER', action: 'Migrate', targetNodeName: 'vra-node3' }, ok(9), { action: 0x2, target: 'vra-node3' }],
    // offline takes no target, even when one is sent
    [{ resourceName: 'BACKUP_SERVER', action: 'offline', targetNodeName: 'vra-node1' }, ok(9), { action: 0x4, target: '' }],
    // the state does not allow it: the SDK's own code, not a mapped one
    [{ resourceName: 'WEB_SERVER', action: 'alert-state' }, fail(9, 1, 'Failed to execute action on the resource', '@@failed-to-execute-resource-action'), { action: 0x30, target: '' }],
    [{ resourceName: 'NOPE', action: 'alert-current-node' }, fail(9, 5, 'Failed to execute action on the resource', '@@failed-to-execute-resource-action'), { action: 0x20, target: '' }],
    [{ resourceName: 'WEB_SERVER', action: 'online' }, fail(9, 40011, "Failed to extract/convert: 'targetNodeName'", '@@failed-to-extract-convert', 'targetNodeName')],
    [{ resourceName: 'WEB_SERVER', action: 'restart' }, fail(9, 41302, 'Failed to convert resource action to internal value', '@@failed-to-convert-request-flags')],
    [{ action: 'offline' }, fail(9, 40016, "The data received doesn't contain 'resourceName'", '@@data-received-does-not-contain', 'resourceName')],
    [{ resourceName: 'R'.repeat(257), action: 'offline' }, fail(9, 40004, "Failed to extract/convert: 'resourceName'", '@@failed-to-extract-convert', 'resourceName')],
    [{ resourceName: 'WEB_SERVER', action: 'online', targetNodeName: 'N'.repeat(257) }, fail(9, 40004, "Failed to extract/convert: 'targetNodeName'", '@@failed-to-extract-convert', 'targetNodeName')],
  ];
  const { answers: all, journals } = each(cases.map(([request]) => ({ operation: 9, dn, ...request })));
  cases.forEach(([request, expected, sent], i) => {
    assertEnvelope(all[i], expected, JSON.stringify(request));
    const actions = calls(journals[i], 'QLM_ExecuteResourceAction').map(({ action, target }) => ({ action, target }));
    assert.deepEqual(actions, sent ? [sent] : [], JSON.stringify(request));
  });
  // the move reached the resource's state
  const { answers } = cluster([{ operation: 9, dn, resourceName: 'WEB_SERVER', action: 'online', targetNodeName: 'vra-node2' }, { operation: 7, dn }]);
  assert.deepEqual(answers[1].resources.map((r) => [r.name, r.state, r.nodeName]),
    [['POOL1_SERVER', 'Online', 'vra-node1'], ['WEB_SERVER', 'Online', 'vra-node2'], ['BACKUP_SERVER', 'Comatose', 'vra-node2']]);
});

const PROTOCOL = { poolDistinguishedName: 'cn=WEB,o=tarvik', ipAddress: '192.0.2.21', virtualServerName: 'VRA-WEB', cifsServerName: 'VRA-WEB-CIFS', advertisedProtocols: ['cifs'] };
const POLICY = { followsMaster: true, startMode: 'manual', failoverMode: 'auto', failbackMode: 'manual' };
const NODES_SECTION = { preferredNodes: ['vra-node3', 'vra-node1'], unassignedNodes: ['vra-node2'] };
const SCRIPTS = { loadScript: 'start-web', loadScriptTimeoutInSeconds: 65535, monitorScriptTimeoutInSeconds: 0 };
const MONITORING = { enableMonitoring: true, pollingIntervalInSeconds: 4294967295, failureAction: 'reboot' };
const F = { vtx: 0x20, cifs: 0x40, followsMaster: 0x100, failoverAuto: 0x400, startManual: 0x2000, failbackManual: 0x8000,
  monitoring: 0x20000, reboot: 0x100000, load: 0x1000000, loadTimeout: 0x2000000, monitorTimeout: 0x20000000, resource: 0x2, online: 0x10 };
// The record the stand-in decoded, less the fields left as the reader found them.
const EMPTY = { name: 'WEB_SERVER', flags: 0, poolDN: '', ipAddress: '', virtualServerName: '', cifsServerName: '', preferredNodes: [],
  unassignedNodes: [], loadScript: null, loadScriptTimeout: 0, unloadScript: null, unloadScriptTimeout: 0, monitorScript: null,
  monitorScriptTimeout: 0, pollingInterval: 0, maxFailures: 0, failuresPeriod: 0 };
const SENT = {
  protocol: { poolDN: PROTOCOL.poolDistinguishedName, ipAddress: PROTOCOL.ipAddress, virtualServerName: PROTOCOL.virtualServerName,
    cifsServerName: PROTOCOL.cifsServerName, flags: F.cifs },
  policy: { flags: F.followsMaster | F.failoverAuto | F.startManual | F.failbackManual },
  nodes: { preferredNodes: NODES_SECTION.preferredNodes, unassignedNodes: NODES_SECTION.unassignedNodes },
  scripts: { loadScript: 'start-web', loadScriptTimeout: 65535, flags: F.load | F.loadTimeout | F.monitorTimeout },
  monitoring: { pollingInterval: 4294967295, flags: F.monitoring | F.reboot },
};
const merge = (...parts) => parts.reduce((all, p) => ({ ...all, ...p, flags: (all.flags ?? 0) | (p.flags ?? 0) }), { ...EMPTY });

test('each change and creation sends its sections and flags as the record holds them, and the resource reads back changed', () => {
  const R = { resourceName: 'WEB_SERVER' };
  const whole = { protocolConfiguration: PROTOCOL, policyConfiguration: POLICY, preferredNodesConfiguration: NODES_SECTION,
    scriptsConfiguration: SCRIPTS, monitoringConfiguration: MONITORING };
  const cases = [
    [{ operation: 23, ...R, protocolConfiguration: PROTOCOL }, 1, merge(SENT.protocol)],
    // absent flags stay clear: followsMaster alone leaves ignoreQuorum's bit
    [{ operation: 24, ...R, policyConfiguration: POLICY }, 2, merge(SENT.policy)],
    [{ operation: 25, ...R, preferredNodesConfiguration: NODES_SECTION }, 8, merge(SENT.nodes)],
    [{ operation: 25, ...R, preferredNodesConfiguration: { preferredNodes: [] } }, 8, merge()],
    [{ operation: 26, ...R, scriptsConfiguration: SCRIPTS }, 0x10, merge(SENT.scripts)],
    [{ operation: 27, ...R, monitoringConfiguration: MONITORING }, 4, merge(SENT.monitoring)],
    [{ operation: 28, ...R, resourceConfiguration: whole }, 0x1f, merge(...Object.values(SENT))],
    [{ operation: 28, ...R, resourceConfiguration: { monitoringConfiguration: MONITORING, protocolConfiguration: { advertisedProtocols: [] } } },
      0x5, merge(SENT.monitoring)],
    [{ operation: 28, ...R, resourceConfiguration: {} }, 0, merge()],
  ];
  const changed = each(cases.map(([request]) => ({ ...request, dn })));
  cases.forEach(([request, type, record], i) => {
    assertEnvelope(changed.answers[i], ok(request.operation), JSON.stringify(request));
    assert.deepEqual(calls(changed.journals[i], 'QLM_SetResourceConfigurationByType').map((a) => [a.type, a.record]), [[type, record]], JSON.stringify(request));
  });
  const create = { operation: 29, resourceName: 'FILES_SERVER', resourceType: 'template', onlineAfterCreation: true,
    resourceConfiguration: { policyConfiguration: POLICY, scriptsConfiguration: SCRIPTS } };
  const { answers, journal } = cluster([{ ...create, dn }, { operation: 22, dn, resourceName: 'FILES_SERVER' },
    { operation: 28, dn, ...R, resourceConfiguration: whole }, { operation: 22, dn, ...R }]);
  assertEnvelope(answers[0], ok(29));
  assert.deepEqual(calls(journal, 'QLM_CreateResource').map((a) => [a.mask, a.record]),
    [[0x12, merge({ name: 'FILES_SERVER' }, SENT.policy, SENT.scripts, { flags: 0x4 | F.online })]]);
  same(answers[1].resourceConfiguration.policyConfiguration,
    { followsMaster: true, ignoreQuorum: false, startMode: 'manual', failoverMode: 'auto', failbackMode: 'manual' });
  same(answers[3].resourceConfiguration, {
    protocolConfiguration: { ipAddress: '192.0.2.21', type: 'resource', virtualServerName: 'VRA-WEB', cifsServerName: 'VRA-WEB-CIFS', advertisedProtocols: ['cifs'] },
    policyConfiguration: { followsMaster: true, ignoreQuorum: false, startMode: 'manual', failoverMode: 'auto', failbackMode: 'manual' },
    preferredNodesConfiguration: NODES_SECTION,
    scriptsConfiguration: { loadScript: 'start-web', loadScriptTimeoutInSeconds: 65535, unloadScript: '', unloadScriptTimeoutInSeconds: 0, monitorScript: '', monitorScriptTimeoutInSeconds: 0 },
    monitoringConfiguration: { enableMonitoring: true, pollingIntervalInSeconds: 4294967295, maxFailuresCount: 0, failuresPeriodInSeconds: 0, failureMode: 'reboot' },
  });
});

test('refused changes and creations: the reader names what it refused, and nothing reaches the SDK', () => {
  const E = '@@failed-to-extract-convert';
  const extract = (key) => `Failed to extract/convert: '${key}'`;
  const missing = (key) => [40016, `The data received doesn't contain '${key}'`, '@@data-received-does-not-contain', key];
  const R = { resourceName: 'WEB_SERVER' };
  const policy = (change) => ({ operation: 24, ...R, policyConfiguration: { ...POLICY, ...change } });
  const cases = [
    // the resource's name: read without a presence test, refused whole when too long
    [{ operation: 23, protocolConfiguration: {} }, 40011, extract('resourceName'), E, 'resourceName'],
    [{ operation: 23, resourceName: 'R'.repeat(257), protocolConfiguration: {} }, 40004, extract('resourceName'), E, 'resourceName'],
    [{ operation: 23, ...R }, ...missing('protocolConfiguration')],
    [{ operation: 28, ...R }, ...missing('resourceConfiguration')],
    [{ operation: 29, resourceName: 'X', resourceType: 'pool' }, ...missing('resourceConfiguration')],
    // texts too long for their fields are refused, not cut to other names
    [{ operation: 23, ...R, protocolConfiguration: { ipAddress: '192.168.100.1000' } }, 40004, extract('ipAddress'), E, 'ipAddress'],
    [{ operation: 23, ...R, protocolConfiguration: { cifsServerName: 'C'.repeat(15) } }, 40004, extract('cifsServerName'), E, 'cifsServerName'],
    [{ operation: 23, ...R, protocolConfiguration: { virtualServerName: 'V'.repeat(257) } }, 40004, extract('virtualServerName'), E, 'virtualServerName'],
    [{ operation: 23, ...R, protocolConfiguration: { poolDistinguishedName: 'D'.repeat(257) } }, 40004, extract('poolDistinguishedName'), E, 'poolDistinguishedName'],
    [{ operation: 23, ...R, protocolConfiguration: { advertisedProtocols: 'vtx' } }, 40022, 'Failed to get array length of advertised protocols list', '@@failed-to-get-array-length-of-protocols'],
    [{ operation: 23, ...R, protocolConfiguration: { advertisedProtocols: ['VTX'] } }, -1, 'Invalid advertised protocol is received as input', '@@invalid-advertised-protocol'],
    [{ operation: 23, ...R, protocolConfiguration: { advertisedProtocols: [4] } }, 40004, 'Failed to extract/convert: an advertised protocol', E, 'advertised protocol'],
    // the policy's words, exactly; a mistyped flag is refused, not read as false
    [policy({ startMode: 'Auto' }), 40018, 'Received invalid start mode option: Auto', '@@invalid-start-mode-input'],
    [policy({ failoverMode: 'never' }), 40018, 'Received invalid failover mode option: never', '@@invalid-failover-mode-input'],
    [policy({ failbackMode: 'auto ' }), 40018, 'Received invalid failback mode option: auto ', '@@invalid-failback-mode-input'],
    [policy({ startMode: undefined }), 40011, extract('startMode'), E, 'startMode'],
    [policy({ followsMaster: 'true' }), 40008, extract('followsMaster'), E, 'followsMaster'],
    // nodes
    [{ operation: 25, ...R, preferredNodesConfiguration: { unassignedNodes: 'vra-node1' } }, 40022, 'Failed to get array length of unassignedNodes list', '@@failed-to-get-array-length-of-nodes', 'unassignedNodes'],
    [{ operation: 25, ...R, preferredNodesConfiguration: { preferredNodes: ['vra-node1', 2] } }, 40004, extract('preferredNodes'), E, 'preferredNodes'],
    // scripts and monitoring: timeouts beyond 16 bits refused, not cut; numbers strictly read
    [{ operation: 26, ...R, scriptsConfiguration: { loadScriptTimeoutInSeconds: 70000 } }, 40018, 'Received invalid data for loadScriptTimeoutInSeconds', '@@received-invalid-data-for', 'loadScriptTimeoutInSeconds'],
    [{ operation: 26, ...R, scriptsConfiguration: { unloadScript: 7 } }, 40004, extract('unloadScript'), E, 'unloadScript'],
    [{ operation: 27, ...R, monitoringConfiguration: { failureAction: 'migrate', pollingIntervalInSeconds: '30' } }, 40005, extract('pollingIntervalInSeconds'), E, 'pollingIntervalInSeconds'],
    [{ operation: 27, ...R, monitoringConfiguration: { failureAction: 'migrate', maxFailuresCount: 2 ** 32 } }, 40005, extract('maxFailuresCount'), E, 'maxFailuresCount'],
    [{ operation: 27, ...R, monitoringConfiguration: { failureAction: 'Reboot' } }, 40018, 'Received invalid failure action option: Reboot', '@@invalid-failure-action-input'],
    [{ operation: 27, ...R, monitoringConfiguration: {} }, 40011, extract('failureAction'), E, 'failureAction'],
    // a whole change stops at its first refused section
    [{ operation: 28, ...R, resourceConfiguration: { protocolConfiguration: {}, policyConfiguration: { startMode: 'auto' } } }, 40011, extract('failoverMode'), E, 'failoverMode'],
    // a creation's type
    [{ operation: 29, resourceName: 'X', resourceType: 'volume', resourceConfiguration: {} }, 40018, 'Invalid resource type received in the request: volume', '@@invalid-resource-type-input', 'volume'],
    [{ operation: 29, resourceName: 'X', resourceType: 'pool', onlineAfterCreation: 1, resourceConfiguration: {} }, 40008, extract('onlineAfterCreation'), E, 'onlineAfterCreation'],
  ];
  const { answers, journal } = cluster(cases.map(([request]) => ({ ...request, dn })));
  cases.forEach(([request, ...error], i) => assertEnvelope(answers[i], fail(request.operation, ...error), `case ${i}: ${JSON.stringify(request).slice(0, 200)}`));
  assert.deepEqual(journal.filter((j) => /^QLM_(Set|Create)/.test(j.call)), []);
});

// Large requests are built in the sandbox: {size} a load script of that
// many characters, {names} a preferred node list of that many names.
const growing = harness('cluster', 'qlm_sphere', {
  journals: { journal: 'qlmsdk' },
  request: (ctx, { size, names, ...request }) => ({
    ...request,
    ...(size !== undefined && { scriptsConfiguration: { loadScript: 's'.repeat(size) } }),
    ...(names !== undefined && { preferredNodesConfiguration: { preferredNodes: Array.from({ length: names }, (_, i) => `node-${i}`) } }),
  }),
});

test('a record grows by whole pages for what it holds, up to its bound; a node list holds 255 names', () => {
  const room = 4096 - 1016;  // the first page's variable area
  const bound = (1 << 20) - 1016;  // the variable area of the largest record
  const scripts = (size) => ({ operation: 26, size });
  const nodes = (names) => ({ operation: 25, names });
  const tooBig = (code, key) => fail(code, 40020, `Received invalid data for ${key}`, '@@received-invalid-data-for', key);
  const cases = [
    [scripts(room - 1), ok(26)],        // fills the first page
    [scripts(room), ok(26)],            // one page more
    [scripts(5 * 4096), ok(26)],        // several pages at once
    [scripts(bound - 1), ok(26)],       // up to the bound
    [scripts(bound), tooBig(26, 'loadScript')],
    [nodes(255), ok(25)],
    [nodes(256), tooBig(25, 'preferredNodes')],
  ];
  const { answers, journal } = growing(cases.map(([request]) => ({ ...request, dn, resourceName: 'WEB_SERVER' })));
  cases.forEach(([, expected], i) => assertEnvelope(answers[i], expected, `case ${i}`));
  const sent = calls(journal, 'QLM_SetResourceConfigurationByType').map((a) => a.record.loadScript?.length ?? a.record.preferredNodes.length);
  assert.deepEqual(sent, [room - 1, room, 5 * 4096, bound - 1, 255]);
});

test('a resource the SDK does not know, and SDK failures: mapped codes with each call\'s own text', () => {
  const nope = { resourceName: 'NOPE' };
  const { answers } = cluster([{ operation: 19, dn, ...nope }, { operation: 22, dn, ...nope },
    { operation: 27, dn, ...nope, monitoringConfiguration: { failureAction: 'migrate' } },
    { operation: 29, dn, resourceName: 'WEB_SERVER', resourceType: 'resource', resourceConfiguration: {} }]);
  assertEnvelope(answers[0], fail(19, 40604, 'Failed to get preferred and unassigned nodes configuration of the resource', '@@failed-to-get-resource-configuration'));
  assertEnvelope(answers[1], fail(22, 40604, 'Failed to get configuration of the resource', '@@failed-to-get-resource-configuration'));
  assertEnvelope(answers[2], fail(27, 40604, 'Failed to set configuration of the resource', '@@failed-to-set-resource-configuration'));
  assertEnvelope(answers[3], fail(29, 40616, 'Failed to create resource', '@@failed-to-create-resource'));
  const list = [
    ['QLM_NumberResources', 'Failed to get total number of resources available', '@@failed-to-get-total-resources'],
    ['QLM_GetResourcesInformation', 'Failed to get the list of resources of the cluster', '@@failed-to-list-resources-info'],
    ['QLM_ListNodes', 'Failed to get the list of member nodes of the cluster for internal usage', '@@failed-to-list-nodes-info'],
    ['QLM_NodeNumToName', 'Failed to fetch node name based on node ID for internal usage', '@@failed-to-fetch-name-from-node-id'],
  ];
  const failed = each(list.map(([entry]) => ({ operation: 7, dn, $state: { faults: { [entry]: { result: 30 } } } })));
  list.forEach(([entry, description, tag], i) => assertEnvelope(failed.answers[i], fail(7, 40629, description, tag), entry));
});

test('without the SDK the resource rows answer by their variant: 41301 up to 24, -1 from 25', () => {
  const r = run(async ({ addon }, dn) => {
    const m = addon('cluster');
    const R = { dn, resourceName: 'WEB_SERVER' };
    return [await m.qlm_sphere({ operation: 24, ...R, policyConfiguration: { startMode: 'auto', failoverMode: 'auto', failbackMode: 'auto' } }),
      await m.qlm_sphere({ operation: 25, ...R, preferredNodesConfiguration: {} }),
      await m.qlm_sphere({ operation: 29, ...R, resourceType: 'pool', resourceConfiguration: {} })];
  }, { args: dn, files: { 'lib/ABSENT': 'libqlmsdk.so\n' } });
  assertEnvelope(r[0], fail(24, 41301, 'QLM-SDK library might not be available to execute cluster operations', '@@failed-to-load-cluster-library'));
  assertEnvelope(r[1], fail(25, -1, 'Cannot execute cluster operations on this node', '@@failed-to-get-cluster-info'));
  assertEnvelope(r[2], fail(29, -1, 'Cannot execute cluster operations on this node', '@@failed-to-get-cluster-info'));
});
