'use strict';
// qlm_sphere: the cluster's configuration, read and changed through the
// cluster SDK.
const test = require('node:test');
const assert = require('node:assert/strict');
const { run, assertEnvelope } = require('./lib/testbed');
const { harness, fromStart, sampleState, stateFile } = require('./lib/harness');
const { ADMIN, JDOE } = require('./lib/users');

const dn = ADMIN.dn;
const cluster = harness('cluster', 'qlm_sphere', { journals: { journal: 'qlmsdk' }, syslog: true, logLevel: 'info' });
// Each request on the sample's cluster as it was, its journal apart.
const each = fromStart('cluster', 'qlm_sphere', 'qlmsdk', { syslog: true });
const CLUSTER = sampleState('qlmsdk').cluster;
const withCluster = (change) => stateFile('qlmsdk', { cluster: { ...CLUSTER, ...change } });
const sets = (journal) =>
  journal.filter((j) => j.call === 'QLM_SetClusterConfigurationByType').map(({ args: { mask, fields } }) => ({ mask, fields }));

const NAMES = {
  1: 'GetClusterBasicConfiguration', 2: 'GetClusterPoliciesConfiguration', 3: 'GetClusterPrioritiesConfiguration',
  4: 'GetClusterProtocolConfiguration', 5: 'GetClusterRMEGroupsConfiguration', 10: 'SetClusterBasicConfiguration',
  11: 'SetClusterPoliciesConfiguration', 12: 'SetClusterPrioritiesConfiguration', 13: 'SetClusterProtocolConfiguration',
  14: 'SetClusterRMEGroupsConfiguration', 15: 'SetClusterConfiguration',
};
const ok = (code, data = {}) => ({ status: 'success', operation: NAMES[code], ...data });
const fail = (code, errorCode, description, errorID, args) =>
  ({ status: 'failure', operation: NAMES[code], error: { errorCode, description, errorID, ...(args && { args }) } });

// The policies as the sample's cluster answers them, key order included.
const policies = (c, emails = c.notifications.emails) => ({
  name: c.name, ipAddress: c.address, port: c.port, quorumTimeout: c.quorum.timeout, quorumMembers: c.quorum.members,
  notificationsEmailIDs: emails,
  ...(emails.length && { notificationsMsgsType: c.notifications.messagesType, notificationsXMLMsgs: c.notifications.xmlMessages ? 'enabled' : 'disabled' }),
  memberNodes: c.memberNodes, nodesJoined: c.nodesJoined, maxSlots: c.maxSlots,
});

test('each read answers the cluster whole, in the order of its keys', () => {
  const { answers } = cluster([1, 2, 3, 4, 5].map((operation) => ({ operation, dn })));
  const c = CLUSTER;
  const expected = [
    ok(1, { basicConfiguration: {
      name: c.name, masterNodeName: c.masterNode.name, masterNodeIPAddress: c.masterNode.address, memberNodes: c.memberNodes,
      nodesJoined: c.nodesJoined, resourcesCount: sampleState('qlmsdk').resources.length, epoch: c.epoch, status: 'running' } }),
    ok(2, { policiesConfiguration: policies(c) }),
    ok(3, { priorityConfiguration: c.priorities }),
    ok(4, { protocolConfiguration: { heartbeat: c.protocol.heartbeat, tolerance: c.protocol.tolerance,
      masterWatchdog: c.protocol.masterWatchdog, slaveWatchdog: c.protocol.slaveWatchdog, maxRetransmits: c.protocol.maxRetransmits } }),
    ok(5, { rmeGroupsConfiguration: c.rmeGroups }),
  ];
  answers.forEach((a, i) => assert.equal(JSON.stringify(a), JSON.stringify(expected[i])));
});

test('a cluster without e-mails answers an empty list and no notification words; one in maintenance says so', () => {
  const files = withCluster({ running: false, notifications: { emails: [], messagesType: 'critical', xmlMessages: true },
    priorities: [], rmeGroups: {} });
  const { answers } = cluster([{ operation: 1, dn }, { operation: 2, dn }, { operation: 3, dn }, { operation: 5, dn }], { files });
  assert.equal(answers[0].basicConfiguration.status, 'maintenance');
  assert.equal(JSON.stringify(answers[1].policiesConfiguration), JSON.stringify(policies(CLUSTER, [])));
  assert.deepEqual([answers[2].priorityConfiguration, answers[3].rmeGroupsConfiguration], [[], {}]);
});

test('each change sends exactly the fields it names, and the cluster reads back changed', () => {
  const all = {
    basicConfiguration: { ipAddress: '192.0.2.101', port: 65535 },
    policiesConfiguration: { quorumTimeout: 65535, quorumMembers: 32, notificationsEmailIDs: ['a@example.com', 'b@example.com'],
      notificationsMsgsType: 'verbose', notificationsXMLMsgs: 'enable' },
    priorityConfiguration: ['POOL1_SERVER', 'POOL2_SERVER'],
    protocolConfiguration: { heartbeat: 65535, tolerance: 9, masterWatchdog: 3, slaveWatchdog: 4, maxRetransmits: 5 },
    rmeGroupsConfiguration: { POOL1_SERVER: ['Group-D', 'Group-B'], 'POOL "2"': [] },
  };
  const fields = {
    address: '192.0.2.101', port: 65535, quorumTimeout: 65535, quorumMembers: 32, emails: ['a@example.com', 'b@example.com'],
    messagesType: 'verbose', xmlMessages: 'enabled', priorities: ['POOL1_SERVER', 'POOL2_SERVER'], heartbeat: 65535,
    tolerance: 9, masterWatchdog: 3, slaveWatchdog: 4, maxRetransmits: 5,
    rmeGroups: { POOL1_SERVER: ['Group-B', 'Group-D'], 'POOL "2"': [] },
  };
  const pick = (...keys) => Object.fromEntries(keys.map((k) => [k, fields[k]]));
  const cases = [
    [{ operation: 10, basicConfiguration: all.basicConfiguration }, 0x3, pick('address', 'port')],
    [{ operation: 10, basicConfiguration: {} }, 0, {}],
    [{ operation: 11, policiesConfiguration: all.policiesConfiguration }, 0x4 | 0x8 | 0x10 | 0x40 | 0x80,
      pick('quorumTimeout', 'quorumMembers', 'emails', 'messagesType', 'xmlMessages')],
    // the messages type goes with e-mails: without them it is not looked at
    [{ operation: 11, policiesConfiguration: { notificationsEmailIDs: [], notificationsMsgsType: 'loud', notificationsXMLMsgs: 'disable' } },
      0x100, { xmlMessages: 'disabled' }],
    [{ operation: 11, policiesConfiguration: { notificationsEmailIDs: ['x@example.com'], notificationsMsgsType: 'critical' } },
      0x10 | 0x20, { emails: ['x@example.com'], messagesType: 'critical' }],
    [{ operation: 12, priorityConfiguration: all.priorityConfiguration }, 0x1000, pick('priorities')],
    [{ operation: 12, priorityConfiguration: [] }, 0, {}],
    [{ operation: 13, protocolConfiguration: all.protocolConfiguration }, 0x1f0000,
      pick('heartbeat', 'tolerance', 'masterWatchdog', 'slaveWatchdog', 'maxRetransmits')],
    [{ operation: 13, protocolConfiguration: { tolerance: 0 } }, 0x20000, { tolerance: 0 }],
    [{ operation: 14, rmeGroupsConfiguration: all.rmeGroupsConfiguration }, 0x1000000, pick('rmeGroups')],
    [{ operation: 15, clusterConfiguration: all }, 0x3 | (0x4 | 0x8 | 0x10 | 0x40 | 0x80) | 0x1000 | 0x1f0000 | 0x1000000, fields],
    [{ operation: 15, clusterConfiguration: { protocolConfiguration: { heartbeat: 7 }, basicConfiguration: { port: 80 } } },
      0x10002, { port: 80, heartbeat: 7 }],
    [{ operation: 15, clusterConfiguration: {} }, 0, {}],
  ];
  const changed = each(cases.map(([request]) => ({ ...request, dn })));
  const journals = changed.journals;
  cases.forEach(([request, mask, sent], i) => {
    assertEnvelope(changed.answers[i], ok(request.operation), JSON.stringify(request));
    assert.deepEqual(sets(journals[i]), [{ mask, fields: sent }], JSON.stringify(request));
  });
  const { answers } = cluster([{ operation: 15, dn, clusterConfiguration: all }, ...[2, 3, 4, 5].map((operation) => ({ operation, dn }))]);
  assert.deepEqual(answers.slice(1).map((a) => Object.values(a)[2]), [
    { ...policies({ ...CLUSTER, address: '192.0.2.101', port: 65535, quorum: { timeout: 65535, members: 32 },
      notifications: { emails: fields.emails, messagesType: 'verbose', xmlMessages: true } }) },
    fields.priorities,
    all.protocolConfiguration,
    { ...CLUSTER.rmeGroups, ...fields.rmeGroups },
  ]);
});

test('refused changes: the reader names what it refused, and nothing reaches the SDK', () => {
  const extract = (key) => `Failed to extract/convert: '${key}'`;
  const E = '@@failed-to-extract-convert';
  const cases = [
    // a section missing, or no object
    [{ operation: 10 }, 40016, "The data received doesn't contain 'basicConfiguration'", '@@data-received-does-not-contain', 'basicConfiguration'],
    [{ operation: 13, protocolConfiguration: 5 }, 40002, extract('protocolConfiguration'), E, 'protocolConfiguration'],
    [{ operation: 12 }, 40016, "The data received doesn't contain 'priorityConfiguration'", '@@data-received-does-not-contain', 'priorityConfiguration'],
    [{ operation: 15 }, 40016, "The data received doesn't contain 'clusterConfiguration'", '@@data-received-does-not-contain', 'clusterConfiguration'],
    // the address: read whole (a longer text is not cut into another address), then parsed
    [{ operation: 10, basicConfiguration: { ipAddress: '192.168.100.1000' } }, 40004, extract('ipAddress'), E, 'ipAddress'],
    [{ operation: 10, basicConfiguration: { ipAddress: '192.168.100.256' } }, -1, 'Invalid IPv4 address received as input', '@@invalid-ipv4-address-input'],
    [{ operation: 10, basicConfiguration: { ipAddress: 'cluster' } }, -1, 'Invalid IPv4 address received as input', '@@invalid-ipv4-address-input'],
    // numbers: mistyped ones are refused, not applied as 0 or wrapped
    [{ operation: 10, basicConfiguration: { port: '80' } }, 40005, extract('port'), E, 'port'],
    [{ operation: 10, basicConfiguration: { port: null } }, 40005, extract('port'), E, 'port'],
    [{ operation: 10, basicConfiguration: { port: 4294967376 } }, 40005, extract('port'), E, 'port'],
    [{ operation: 10, basicConfiguration: { port: 65536 } }, -1, 'Invalid port received as input', '@@invalid-port-input'],
    [{ operation: 11, policiesConfiguration: { quorumTimeout: 65536 } }, -1, 'Invalid quorum timeout received as input', '@@invalid-quorum-timeout-input'],
    [{ operation: 11, policiesConfiguration: { quorumMembers: 33 } }, -1, 'Invalid quorum membership received as input', '@@invalid-quorum-membership-input'],
    [{ operation: 13, protocolConfiguration: { heartbeat: 65536 } }, -1, 'Invalid heartbeat received as input', '@@invalid-heartbeat-input'],
    [{ operation: 13, protocolConfiguration: { tolerance: 65536 } }, -1, 'Invalid tolerance received as input', '@@invalid-tolerance-input'],
    [{ operation: 13, protocolConfiguration: { masterWatchdog: 70000 } }, -1, 'Invalid master watchdog received as input', '@@invalid-master-watchdog-input'],
    [{ operation: 13, protocolConfiguration: { slaveWatchdog: 70000 } }, -1, 'Invalid slave watchdog received as input', '@@invalid-slave-watchdog-input'],
    [{ operation: 13, protocolConfiguration: { maxRetransmits: 70000 } }, -1, 'Invalid max retransmits received as input', '@@invalid-retransmits-input'],
    [{ operation: 13, protocolConfiguration: { heartbeat: -1 } }, 40005, extract('heartbeat'), E, 'heartbeat'],
    // notifications
    [{ operation: 11, policiesConfiguration: { notificationsEmailIDs: 'a@example.com' } }, 40022, 'Failed to get array length of notificationsEmailIDs list', '@@failed-to-get-array-length-of-emails', 'notificationsEmailIDs'],
    [{ operation: 11, policiesConfiguration: { notificationsEmailIDs: [7] } }, 40004, extract('notificationsEmailIDs'), E, 'notificationsEmailIDs'],
    [{ operation: 11, policiesConfiguration: { notificationsEmailIDs: ['a@example.com'], notificationsMsgsType: 'Critical' } }, -1, 'Invalid notification messages type specified in request', '@@invalid-notify-msgs-type-input'],
    [{ operation: 11, policiesConfiguration: { notificationsXMLMsgs: 'enabled' } }, -1, 'Invalid XML message status specified in request', '@@invalid-notify-xml-msgs-status-input'],
    // priorities and RME groups
    [{ operation: 12, priorityConfiguration: 'POOL1_SERVER' }, 40022, 'Failed to get array length of priorityConfiguration list', '@@failed-to-get-array-length-of-resources', 'priorityConfiguration'],
    [{ operation: 12, priorityConfiguration: ['POOL1_SERVER', 2] }, 40004, extract('priorityConfiguration'), E, 'priorityConfiguration'],
    [{ operation: 14, rmeGroupsConfiguration: {} }, -1, 'No resources specified to update RMEGroups configuration', '@@no-resources-provided'],
    [{ operation: 14, rmeGroupsConfiguration: { POOL1_SERVER: 'Group-A' } }, 40022, 'Failed to get array length of RMEGroups list', '@@failed-to-get-array-length-of-rmegroups'],
    [{ operation: 14, rmeGroupsConfiguration: { POOL1_SERVER: [1] } }, 40004, 'Failed to extract/convert: a RMEGroup', E, 'RMEGroup'],
    [{ operation: 14, rmeGroupsConfiguration: { POOL1_SERVER: ['group-a'] } }, -1, 'Invalid RME Group is received as input', '@@invalid-rmegroup-input'],
    [{ operation: 14, rmeGroupsConfiguration: { POOL1_SERVER: ['Group-A'], POOL2_SERVER: ['Group-E'] } }, -1, 'Invalid RME Group is received as input', '@@invalid-rmegroup-input'],
    // a whole change stops at its first refused section
    [{ operation: 15, clusterConfiguration: { basicConfiguration: { port: 1 }, protocolConfiguration: { heartbeat: 65536 } } }, -1, 'Invalid heartbeat received as input', '@@invalid-heartbeat-input'],
    [{ operation: 15, clusterConfiguration: { policiesConfiguration: [] , priorityConfiguration: {} } }, 40022, 'Failed to get array length of priorityConfiguration list', '@@failed-to-get-array-length-of-resources', 'priorityConfiguration'],
  ];
  const { answers, journal } = cluster(cases.map(([request]) => ({ ...request, dn })));
  cases.forEach(([request, ...error], i) => assertEnvelope(answers[i], fail(request.operation, ...error), JSON.stringify(request)));
  assert.deepEqual(sets(journal), []);
});

test('a list goes onto the page whole or is refused: the page end and 255 entries', () => {
  const area = 4096 - 304;  // the variable area of one page
  const names = (count, length) => Array.from({ length: count }, (_, i) => String(i).padStart(length, 'R'));
  const tooLong = (key) => ['failure', 40020, `Received invalid data for ${key}`, key];
  const cases = [
    // twelve entries of 316 bytes (text + 3) fill the area exactly
    [{ operation: 12, priorityConfiguration: names(12, 313) }, 'success'],
    [{ operation: 12, priorityConfiguration: [...names(11, 313), 'R'.repeat(314)] }, ...tooLong('priorityConfiguration')],
    [{ operation: 12, priorityConfiguration: ['R'.repeat(area - 3)] }, 'success'],
    // a text longer than the area is refused as too long a text
    [{ operation: 12, priorityConfiguration: ['R'.repeat(area)] }, 'failure', 40004, "Failed to extract/convert: 'priorityConfiguration'", 'priorityConfiguration'],
    [{ operation: 12, priorityConfiguration: names(255, 3) }, 'success'],
    [{ operation: 12, priorityConfiguration: names(256, 3) }, ...tooLong('priorityConfiguration')],
    [{ operation: 11, policiesConfiguration: { notificationsEmailIDs: names(256, 3) } }, ...tooLong('notificationsEmailIDs')],
    [{ operation: 14, rmeGroupsConfiguration: Object.fromEntries(names(256, 3).map((n) => [n, []])) }, ...tooLong('rmeGroupsConfiguration')],
    // RME entries take a byte more: eleven of 344 bytes leave 8 bytes, too few for a name of 5
    [{ operation: 14, rmeGroupsConfiguration: Object.fromEntries([...names(11, 340), 'R'.repeat(5)].map((n) => [n, ['Group-A']])) }, ...tooLong('rmeGroupsConfiguration')],
    [{ operation: 14, rmeGroupsConfiguration: Object.fromEntries([...names(11, 340), 'R'.repeat(4)].map((n) => [n, ['Group-A']])) }, 'success'],
    // the e-mails and the priorities of one change share the area
    [{ operation: 15, clusterConfiguration: { policiesConfiguration: { notificationsEmailIDs: names(6, 313) }, priorityConfiguration: names(6, 313) } }, 'success'],
    [{ operation: 15, clusterConfiguration: { policiesConfiguration: { notificationsEmailIDs: names(6, 313) }, priorityConfiguration: names(7, 313) } }, ...tooLong('priorityConfiguration')],
  ];
  const { answers, journal } = cluster(cases.map(([request]) => ({ ...request, dn })));
  cases.forEach(([request, status, code, description, args], i) => {
    const label = `case ${i}`;
    assert.equal(answers[i].status, status, `${label}: ${JSON.stringify(answers[i])}`);
    if (status === 'failure') assert.deepEqual(answers[i].error, { errorCode: code, description, errorID: code === 40020 ? '@@received-invalid-data-for' : '@@failed-to-extract-convert', args }, label);
  });
  // what was accepted reached the SDK entry by entry (the journal keeps a
  // resource map's keys sorted)
  const sent = sets(journal);
  assert.deepEqual(sent.map((s) => s.fields.priorities ?? (s.fields.rmeGroups && Object.keys(s.fields.rmeGroups).sort())),
    [names(12, 313), ['R'.repeat(area - 3)], names(255, 3), [...names(11, 340), 'R'.repeat(4)].sort(), names(6, 313)]);
  assert.deepEqual(sent[4].fields.emails, names(6, 313));
});

test("the SDK's failures: its code mapped, each call's own text and row, the policies page freed", () => {
  const cases = [
    [{ operation: 1 }, 'QLM_GetBasicClusterConfiguration', 7, 40606, 'Failed to get cluster basic configuration'],
    [{ operation: 2 }, 'QLM_GetClusterConfigurationByType', 30, 40629, 'Failed to get cluster policies configuration'],
    [{ operation: 2 }, 'QLM_NumNodesJoined', 31, 40602, 'Failed to get nodes joined configuration'],
    [{ operation: 3 }, 'QLM_GetClusterConfigurationByType', -5, 40602, 'Failed to get cluster resources priorities configuration'],
    [{ operation: 4 }, 'QLM_GetClusterConfigurationByType', 1, 40600, 'Failed to get cluster protocol configuration'],
    [{ operation: 5 }, 'QLM_GetClusterConfigurationByType', 2, 40601, 'Failed to get cluster rmegroups configuration'],
    [{ operation: 10, basicConfiguration: {} }, 'QLM_SetClusterConfigurationByType', 3, 40602, 'Failed to set cluster basic configuration'],
    [{ operation: 11, policiesConfiguration: {} }, 'QLM_SetClusterConfigurationByType', 3, 40602, 'Failed to set cluster policies configuration'],
    [{ operation: 12, priorityConfiguration: [] }, 'QLM_SetClusterConfigurationByType', 3, 40602, 'Failed to set cluster priority configuration'],
    [{ operation: 13, protocolConfiguration: {} }, 'QLM_SetClusterConfigurationByType', 3, 40602, 'Failed to set cluster protocol configuration'],
    [{ operation: 14, rmeGroupsConfiguration: { R: [] } }, 'QLM_SetClusterConfigurationByType', 3, 40602, 'Failed to set cluster rmegroups configuration'],
    [{ operation: 15, clusterConfiguration: {} }, 'QLM_SetClusterConfigurationByType', 3, 40602, 'Failed to set cluster configuration'],
  ];
  const { answers, syslog } = each(cases.map(([request, entry, result]) => ({ ...request, dn, $state: { faults: { [entry]: { result } } } })));
  cases.forEach(([request, entry, result, code, description], i) => {
    const row = request.operation < 10 ? '@@failed-to-get-cluster-info' : '@@failed-to-set-cluster-config';
    assertEnvelope(answers[i], fail(request.operation, code, description, row), `${entry} ${result}`);
    assert.ok(syslog.some((l) => l.includes(`${description}, error: ${code}`)), `${description}, error: ${code}`);
  });
});

test('without the SDK reads and changes answer that the library might not be available, and nothing is called', () => {
  const r = run(async ({ addon, journal }, dn) => {
    const m = addon('cluster');
    return [await m.qlm_sphere({ operation: 1, dn }), await m.qlm_sphere({ operation: 10, dn, basicConfiguration: { port: 1 } }), journal('qlmsdk')];
  }, { args: dn, files: { 'lib/ABSENT': 'libqlmsdk.so\n' } });
  for (const [i, answer] of r.slice(0, 2).entries()) {
    assertEnvelope(answer, fail([1, 10][i], 41301, 'QLM-SDK library might not be available to execute cluster operations', '@@failed-to-load-cluster-library'));
  }
  assert.deepEqual(r[2], []);
});

test('who may ask: a supervisor alone; unknown codes and a missing dn', () => {
  const { answers, syslog, journal } = cluster([
    { operation: 10, dn: JDOE.dn, basicConfiguration: { port: 1 } },
    { operation: 1 },
    { operation: 1, dn: 7 },
    { operation: 0, dn }, { operation: 1000, dn }, { operation: 32, dn }, { operation: -1, dn },
  ]);
  assertEnvelope(answers[0], fail(10, 40031, 'Logged in user has insufficient privilege', '@@failed-to-validate-credentials-or-authorize-user'));
  for (const [i, errorCode] of [[1, 40016], [2, 40011]]) {
    assertEnvelope(answers[i], { status: 'failure', operation: '', error: { errorCode, description: "Failed to extract/convert: 'dn'", errorID: '@@failed-to-extract-convert', args: 'dn' } });
  }
  assert.deepEqual(answers.slice(3), [undefined, undefined, undefined, undefined]);
  for (const code of [0, 1000, 32, -1]) assert.ok(syslog.some((l) => l.endsWith(`A request has been received for an unknown cluster operation: ${code}`)), syslog.join('\n'));
  assert.ok(syslog.some((l) => l.endsWith('Failed to validate credentials or authorize user for: SetClusterBasicConfiguration')));
  assert.deepEqual(sets(journal), []);
});
