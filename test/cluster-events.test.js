'use strict';
// qlm_sphere: the member nodes, the templates, the repair, the cluster
// report and the event log.
const test = require('node:test');
const assert = require('node:assert/strict');
const { run, assertEnvelope } = require('./lib/testbed');
const { harness, fromStart, sampleState, stateFile } = require('./lib/harness');
const { ADMIN } = require('./lib/users');

const dn = ADMIN.dn;
// The event log's times are local times: the runs keep UTC.
const UTC = { env: { TZ: 'UTC' } };
const cluster = harness('cluster', 'qlm_sphere', { journals: { journal: 'qlmsdk' } });
const each = fromStart('cluster', 'qlm_sphere', 'qlmsdk');
const SAMPLE = sampleState('qlmsdk');
const NAMES = { 6: 'ListNodes', 8: 'ListTemplates', 16: 'AutoRepairCluster', 30: 'RunReport', 31: 'GetEventLogs' };
const ok = (code, data = {}) => ({ status: 'success', operation: NAMES[code], ...data });
const fail = (code, errorCode, description, errorID, args) =>
  ({ status: 'failure', operation: NAMES[code], error: { errorCode, description, ...(errorID && { errorID }), ...(args && { args }) } });
const same = (actual, expected, message) => assert.equal(JSON.stringify(actual), JSON.stringify(expected), message);
const filters = (...list) => ({ advancedFiltersInfo: { filters: list.map(([filterBy, patterns]) => ({ filterBy, patterns })) } });

test('nodes, templates and the repair; a node count byte over 32 lists the 32 entries the area holds', () => {
  const { answers, journal } = cluster([{ operation: 6, dn }, { operation: 8, dn }, { operation: 16, dn }]);
  same(answers[0], ok(6, { nodes: SAMPLE.nodes.map((n) => ({ id: n.number, name: n.name, ipAddress: n.address, status: n.status })) }));
  same(answers[1], ok(8, { templates: SAMPLE.templates.map((t) => ({ name: t.name, type: t.type, createdTime: t.created, modifiedTime: t.modified })) }));
  assertEnvelope(answers[2], ok(16));
  assert.equal(journal.filter((j) => j.call === 'QLM_AutoRepairCluster').length, 1);
  const { answers: [many] } = cluster([{ operation: 6, dn }], { files: stateFile('qlmsdk', { nodeListCount: 255 }) });
  assert.equal(many.nodes.length, 32);
  same(many.nodes[3], { id: 0, name: '', ipAddress: '', status: '' });
});

test('the report: configuration, nodes and every resource with its whole configuration, in the order of their keys', () => {
  const { answers: [report] } = cluster([{ operation: 30, dn }]);
  const c = SAMPLE.cluster;
  same(report.clusterReport.configurationInformation, {
    name: c.name, ipAddress: c.address, port: c.port, epoch: c.epoch, quorumMembers: c.quorum.members, quorumTimeout: c.quorum.timeout,
    memberNodes: SAMPLE.nodes.length, resourcesCount: SAMPLE.resources.length, notificationsEmailIDs: c.notifications.emails,
    notificationsMsgsType: 'critical', notificationsXMLMsgs: 'disabled', heartbeat: 1, tolerance: 8, masterWatchdog: 1, slaveWatchdog: 8, maxRetransmits: 30,
  });
  same(report.clusterReport.nodesInformation, SAMPLE.nodes.map((n) => ({ id: n.number, name: n.name, fqdn: n.fqdn, ipAddress: n.address, status: n.status })));
  const [pool, web, backup] = report.clusterReport.resourcesInformation;
  const s = SAMPLE.resources[0].scripts;
  same(pool, {
    name: 'POOL1_SERVER', type: 'pool', status: 'online', virtualServerName: 'VRA-CLUSTER-POOL1-SERVER', cifsServerName: 'VRA-POOL1',
    advertisedProtocols: ['vtx', 'cifs'], nodeName: 'vra-node1', lives: 1, upSince: 1765000000, preferredNodes: ['vra-node1', 'vra-node2'],
    followsMaster: false, ignoreQuorum: false, startMode: 'auto', failoverMode: 'auto', failbackMode: 'disable',
    loadScript: s.load.text, loadScriptTimeoutInSeconds: 600, unloadScript: s.unload.text, unloadScriptTimeoutInSeconds: 600,
    monitorScript: s.monitor.text, monitorScriptTimeoutInSeconds: 60, enableMonitoring: true, pollingIntervalInSeconds: 60,
    maxFailuresCount: 5, failuresPeriodInSeconds: 600, failureAction: 'comatose', rmeGroups: ['Group-A', 'Group-C'],
  });
  // no CIFS name: no key; no monitor script: ""; no failure action: no key
  assert.deepEqual([Object.hasOwn(web, 'cifsServerName'), web.monitorScript, Object.hasOwn(web, 'failureAction'), web.rmeGroups], [false, '', false, []]);
  assert.equal(backup.failureAction, 'migrate');
  // without e-mails and without preferred nodes
  const bare = stateFile('qlmsdk', { cluster: { ...c, notifications: { ...c.notifications, emails: [] } },
    resources: SAMPLE.resources.map((r) => ({ ...r, preferredNodes: [] })) });
  const { answers: [plain] } = cluster([{ operation: 30, dn }], { files: bare });
  const info = plain.clusterReport.configurationInformation;
  assert.deepEqual([info.notificationsEmailIDs, 'notificationsMsgsType' in info, 'notificationsXMLMsgs' in info], [[], false, false]);
  assert.ok(plain.clusterReport.resourcesInformation.every((r) => !('preferredNodes' in r)));
});

// The sample's events as answered: the node an entry names, else the one its
// description names (each wording), none for "UNKNOWN" or no wording.
const NODES = ['vra-node1', 'vra-node2', 'vra-node3', null, 'vra-node3', 'vra-node2', 'vra-node2', null, 'vra-node2', 'vra-node3',
  'vra-node3', 'vra-node1', null, 'vra-node1', 'vra-node1'];
const LOGS = SAMPLE.events.map((e, i) => ({
  timeStamp: e.time, severity: e.severity, ...(NODES[i] && { node: NODES[i] }), ...(e.resource && { resource: e.resource }),
  ...(e.description && { description: e.description }),
}));

test('the event log: every event whole, its node named by the entry or found in its description', () => {
  const { answers: [all] } = cluster([{ operation: 31, dn }], UTC);
  same(all, ok(31, { eventLogs: { numberOfLogs: LOGS.length, cookie: all.eventLogs.cookie, logs: LOGS } }));
});

test('each filter reaches the SDK as the request named it, alone and combined', () => {
  const utc = (s) => new Date(s * 1000).toISOString().replace(/[-:T]/g, '').slice(0, 14);
  const cases = [
    [{}, {}],
    [{ ignoreCount: 2, returnCount: 3, cookie: 'next:4' }, { ignoreCount: 2, returnCount: 3, cookie: 'next:4' }],
    // a listing reads its numbers leniently: a text is no number
    [{ returnCount: '10' }, {}],
    [filters(['node', ['vra-node1', 'vra-node2']]), { nodes: ['vra-node1', 'vra-node2'] }],
    [filters(['node', ['a']], ['node', ['vra-node3']]), { nodes: ['vra-node3'] }],
    [filters(['resources', ['POOL1_SERVER']]), { resources: ['POOL1_SERVER'] }],
    [filters(['severity', ['error', 'normal']]), { bits: 0x5 }],
    [filters(['eventTypes', ['quorum-wait', 'running']]), { bits: 0xc0 }],
    [filters(['description', ['  the   load  script ', 'ignored']]), { words: ['the', 'load', 'script'] }],
    [filters(['timeStamp', ['1764800000', '1765000000', 'ignored']]), { start: utc(1764800000), end: utc(1765000000) }],
    [filters(['severity', ['warning']], ['eventTypes', ['failed']], ['resources', ['WEB_SERVER', 'BACKUP_SERVER']]),
      { bits: 0x12, resources: ['WEB_SERVER', 'BACKUP_SERVER'] }],
  ];
  const EMPTY = { bits: 0, ignoreCount: 0, returnCount: 0, cookie: '', nodes: [], resources: [], words: [], start: '', end: '' };
  const { answers, journals } = each(cases.map(([request]) => ({ operation: 31, dn, ...request })), UTC);
  cases.forEach(([request, sent], i) => {
    assert.equal(answers[i].status, 'success', JSON.stringify(answers[i]));
    const [call] = journals[i].filter((j) => j.call === 'QLM_GetEventLogs');
    assert.deepEqual(call.args.filter, { ...EMPTY, ...sent }, JSON.stringify(request));
  });
  // what the SDK answered for the combined filter
  assert.deepEqual(answers.at(-1).eventLogs.logs.map((l) => l.timeStamp), [1764950000, 1765030000]);
});

test('refused filters: the reader names what it refused, and nothing reaches the SDK', () => {
  const names = (n) => Array.from({ length: n }, (_, i) => `n${i}`);
  const E = '@@failed-to-extract-convert';
  const cases = [
    [filters(['node', names(33)]), 40018, 'Invalid number of nodes provided as input: 33', '@@invalid-number-of-nodes-input', '33'],
    [filters(['node', []]), 40018, 'Invalid number of nodes provided as input: 0', '@@invalid-number-of-nodes-input', '0'],
    [filters(['resources', names(257)]), 40018, 'Invalid number of resources received as input', '@@invalid-number-of-resources-input', '257'],
    [filters(['resources', []]), 40018, 'Invalid number of resources received as input', '@@invalid-number-of-resources-input', '0'],
    [filters(['node', ['N'.repeat(128)]]), 40004, "Failed to extract/convert: 'node'", E, 'node'],
    [filters(['severity', ['Error']]), 40018, "Failed to extract/convert: 'severity'", E, 'severity'],
    [filters(['severity', []]), 40018, 'No severity type is provided as input', '@@no-severity-type-provided'],
    [filters(['eventTypes', ['quorum wait']]), 40018, "Failed to extract/convert: 'eventTypes'", E, 'eventTypes'],
    [filters(['eventTypes', []]), 40018, 'No event types are provided', '@@no-event-type-provided'],
    [filters(['description', []]), 40018, 'No description is provided as input', '@@no-description-provided'],
    [filters(['timeStamp', ['1764800000']]), 40018, 'Time period requires both start and end times', '@@no-timeperiod-provided', '1'],
    [filters(['timeStamp', ['1764800000x', '1']]), -1, 'Received invalid data for timeStamp: 1764800000x, errno: 0'],
    [filters(['timeStamp', ['', '1']]), -1, 'Received invalid data for timeStamp: , errno: 0'],
    // 13 characters may still be no time of four-digit years; 14 are refused whole, not cut
    [filters(['timeStamp', ['9999999999999', '1']]), -1, 'Received invalid data for timeStamp: 9999999999999, errno: 0'],
    [filters(['timeStamp', ['-999999999999', '1']]), -1, 'Received invalid data for timeStamp: -999999999999, errno: 0'],
    [filters(['timeStamp', ['00001700000000', '1']]), 40004, "Failed to extract/convert: 'timeStamp'", E, 'timeStamp'],
    [filters(['Severity', ['error']]), 40018, 'Received invalid/unsupported filter type', '@@invalid-filter-type'],
    [filters(['nodes', ['vra-node1']]), 40018, 'Received invalid/unsupported filter type', '@@invalid-filter-type'],
    [{ advancedFiltersInfo: { filters: [{ patterns: ['error'] }] } }, 40004, 'Failed to convert/extract filterBy values', E, 'filterBy'],
    [{ advancedFiltersInfo: { filters: [{ filterBy: 'severity' }] } }, 40022, 'Failed to get array length of patterns list', '@@failed-to-get-array-length-of-patterns', 'patterns'],
    [{ advancedFiltersInfo: {} }, 40022, 'Failed to get array length of filters list', '@@failed-to-get-array-length-of-af', 'filters'],
    [{ advancedFiltersInfo: 'all' }, 40002, "Failed to extract/convert 'advancedFiltersInfo'", E, 'advancedFiltersInfo'],
    [{ cookie: 'c'.repeat(64) }, 40004, "Failed to extract/convert: 'cookie'", E, 'cookie'],
    // the filter record's area: 38016 bytes of names and words
    [filters(['description', ['w'.repeat(38012)]]), 40020, 'Received invalid data for description', '@@received-invalid-data-for', 'description'],
    [filters(...Array.from({ length: 10 }, () => ['node', Array(32).fill('N'.repeat(127))])), 40020, 'Received invalid data for node', '@@received-invalid-data-for', 'node'],
  ];
  const { answers, journal } = cluster(cases.map(([request]) => ({ operation: 31, dn, ...request })), UTC);
  cases.forEach(([request, ...error], i) => assertEnvelope(answers[i], fail(31, ...error), `case ${i}: ${JSON.stringify(request).slice(0, 120)}`));
  assert.deepEqual(journal.filter((j) => j.call === 'QLM_GetEventLogs'), []);
});

test('a generated store walked in pages with the cookie: every event once, in order', () => {
  const r = run(async ({ addon }, dn) => {
    const m = addon('cluster');
    const seen = [];
    let cookie = '';
    for (;;) {
      const a = await m.qlm_sphere({ operation: 31, dn, returnCount: 1000, cookie });
      if (a.status !== 'success') return { error: a };
      if (a.eventLogs.numberOfLogs === 0) break;
      seen.push(...a.eventLogs.logs.map((l) => l.timeStamp));
      cookie = a.eventLogs.cookie;
    }
    return { seen };
  }, { args: dn, files: stateFile('qlmsdk', { events: [], eventStore: { count: 5500, seed: 7 } }), env: UTC.env });
  assert.equal(r.error, undefined, JSON.stringify(r.error));
  assert.equal(r.seen.length, 5500);
  assert.ok(r.seen.every((t, i) => i === 0 || t > r.seen[i - 1]), 'times strictly increasing: no event repeated');
});

test("the SDK's failures, mapped, with each call's text and row; without the SDK 16 and 30 answer their variants", () => {
  const cases = [
    [6, 'QLM_ListNodesAndGetStatusFromSBD', 'Failed to get the list of member nodes of the cluster', '@@failed-to-list-nodes-info'],
    [8, 'QLM_ListTemplates', 'Failed to get the list of templates of the cluster', '@@failed-to-list-templates-info'],
    [16, 'QLM_AutoRepairCluster', "Failed to auto repair cluster's Quorbel objects", '@@failed-to-auto-repair-cluster'],
    [30, 'QLM_RunReport', 'Failed to generate cluster report', '@@failed-to-run-report'],
    [31, 'QLM_GetEventLogs', 'Failed to fetch event logs of the cluster', '@@failed-to-get-event-logs'],
  ];
  const { answers } = each(cases.map(([operation, entry]) => ({ operation, dn, $state: { faults: { [entry]: { result: 7 } } } })));
  cases.forEach(([operation, , description, tag], i) => assertEnvelope(answers[i], fail(operation, 40606, description, tag)));
  const absent = run(async ({ addon }, dn) => {
    const m = addon('cluster');
    return [await m.qlm_sphere({ operation: 16, dn }), await m.qlm_sphere({ operation: 30, dn })];
  }, { args: dn, files: { 'lib/ABSENT': 'libqlmsdk.so\n' } });
  assertEnvelope(absent[0], fail(16, 41301, 'QLM-SDK library might not be available to execute cluster operations', '@@failed-to-load-cluster-library'));
  assertEnvelope(absent[1], fail(30, -1, 'Cannot execute cluster operations on this node', '@@failed-to-get-cluster-info'));
});
