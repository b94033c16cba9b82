'use strict';
// jrh_vldb_sphere and jrh_volumejobcontrol_sphere: the volume location
// database and the volume move and split jobs of the distributed file
// service, through the JRH management library's stand-in.
const test = require('node:test');
const assert = require('node:assert/strict');
const { harness, fromStart, sampleState, stateFile } = require('./lib/harness');
const { ADMIN } = require('./lib/users');

const dn = ADMIN.dn;
const JRH = sampleState('jrhapi');
const same = (actual, expected, message) => assert.equal(JSON.stringify(actual), JSON.stringify(expected), message);
const vldb = harness('jrh', 'jrh_vldb_sphere', { journals: { journal: 'jrhapi' } });
const eachVldb = fromStart('jrh', 'jrh_vldb_sphere', 'jrhapi');
const jobs = harness('jrh', 'jrh_volumejobcontrol_sphere', { journals: { journal: 'jrhapi' } });
const eachJob = fromStart('jrh', 'jrh_volumejobcontrol_sphere', 'jrhapi');

const ok = (operation, data = {}) => ({ status: 'success', operation, ...data });
const fail = (operation, errorCode, description, errorID, args) =>
  ({ status: 'failure', operation, error: { errorCode, description, ...(errorID && { errorID }), ...(args && { args }) } });
const fault = (entry, result) => ({ $state: { faults: { [entry]: { result } } } });

// ---- the VLDB ----------------------------------------------------------------------------

const V = JRH.vldb;
const basic = (v) => ({
  objectName: v.objectName, treeName: v.treeName, backendName: v.backendName, firstReplicaServerName: v.replicas[0],
  ...(v.replicas.length === 2 && { secondReplicaServerName: v.replicas[1] }), vldbState: v.state, vldbBuildDate: v.buildDate,
  vldbLoadTime: v.loadTime, configThreads: v.configThreads, runningThreads: v.runningThreads, dbLocation: v.dbPath,
  autoLoad: v.autoLoad ? 'TRUE' : 'FALSE',
});
const statistics = (v) => ({
  createCount: v.counters.create, deleteCount: v.counters.delete, modifyCount: v.counters.modify, lookupCount: v.counters.lookup,
  totalRequests: v.counters.total, errorCount: v.counters.errors, authErrors: v.counters.authErrors,
});
const repair = (v) => ({
  repairState: v.repair.state, pctComplete: v.repair.pct, repairLevel: v.repair.level, repairStartTime: v.repair.start,
  repairEndTime: v.repair.end, repairStatus: v.repair.status, repairCompletionCode: v.repair.code,
});

test('FetchVldbDetails answers what its infoType names, exactly, in order; a second replica only when there are two', () => {
  const details = (infoType) => ({ operation: 206, dn, infoType });
  const { answers } = vldb(['basicinfo', 'statistics', 'repair', 'complete', 'basic', 'Complete'].map(details));
  const F = 'FetchVldbDetails';
  same(answers, [
    ok(F, { infoType: 'basicinfo', ...basic(V) }),
    ok(F, { infoType: 'statistics', ...statistics(V) }),
    ok(F, { infoType: 'repair', ...repair(V) }),
    ok(F, { infoType: 'complete', ...basic(V), ...statistics(V), ...repair(V) }),
    ok(F, { infoType: 'basic' }),
    ok(F, { infoType: 'Complete' }),
  ]);
  const one = { ...V, replicas: [V.replicas[0]] };
  same(vldb([details('basicinfo')], { files: stateFile('jrhapi', { vldb: one }) }).answers, [ok(F, { infoType: 'basicinfo', ...basic(one) })]);
});

test('each VLDB operation: its call, its answer, and a failed status described as the operation words it', () => {
  const cases = [
    [{ operation: 201, dn, newMc: true, dbPath: '', replicaServerName: 'vra-node3', $state: { vldb: null } }, ok('CreateVldb', { serverName: 'vra-node3' }), 20008,
      fail('CreateVldb', 20008, 'Failed to Create Vldb', '@@failed-to-create-vldb')],
    [{ operation: 202, dn, serverName: ['vra-node1', 'vra-node2'] }, ok('DeleteVldb', { serverName: 'vra-node2' }), -1006,
      fail('DeleteVldb', -1006, 'Failed to Delete Vldb', '@@failed-to-delete-vldb')],
    [{ operation: 203, dn, repairLevel: 'full' }, ok('RepairVLDB', { repairLevel: 'full' }), -1006,
      fail('RepairVLDB', -1006, 'VLDB Service is not Running, Failed to RepairVLDB', '@@failed-to-repair-vldb')],
    [{ operation: 204, dn, dbPath: '/var/opt/vldb' }, ok('StartVldb'), -3000, fail('StartVldb', -3000, 'Failed to Start VLDB', '@@failed-to-start-vldb')],
    [{ operation: 205, dn }, ok('StopVldb'), 5, fail('StopVldb', 5, 'Failed to Stop VLDB', '@@failed-to-stop-vldb')],
    [{ operation: 207, dn }, ok('ActivateVldb', { state: 'Running' }), -1006,
      fail('ActivateVldb', -1006, 'VLDB Service is not Running, Failed to ActivateVldb', '@@failed-to-activate-vldb')],
    [{ operation: 208, dn }, ok('DeactivateVldb', { state: 'Stopped' }), 20008,
      fail('DeactivateVldb', 20008, 'You have entered invalid parameter for DeactivateVldb', '@@failed-to-deactivate-vldb')],
    [{ operation: 209, dn, configThreads: 16, autoLoad: false }, ok('ConfigureVLDB'), -3000,
      fail('ConfigureVLDB', -3000, 'The path is invalid, Failed to ConfigureVLDB', '@@failed-to-configure-vldb')],
    [{ operation: 210, dn }, ok('CancelVLDBRepair'), 77, fail('CancelVLDBRepair', 77, 'Unable to perform the operation: CancelVLDBRepair', '@@failed-to-cancel-vldb-repair')],
    [{ operation: 211, dn }, ok('GetMCInfo', { managementContext: JRH.managementContext }), -1000,
      fail('GetMCInfo', -1000, 'There is no Management Context, Failed to GetMCInfo', '@@failed-to-get-mc-info')],
    [{ operation: 206, dn, infoType: 'statistics' }, ok('FetchVldbDetails', { infoType: 'statistics', ...statistics(V) }), -1006,
      fail('FetchVldbDetails', -1006, 'VLDB Service is not Running, Failed to FetchVldbDetails', '@@failed-to-list-vldb-details')],
  ];
  const entry = { 201: 'JRH_CreateVLDB', 202: 'JRH_DeleteVLDB', 203: 'JRH_VldbRepair', 204: 'JRH_VldbStart', 205: 'JRH_VldbStop', 206: 'JRH_VldbDetails',
    207: 'JRH_ActivateVLDBService', 208: 'JRH_DeactivateVLDBService', 209: 'JRH_VldbConfiguration', 210: 'JRH_VldbStopRepair', 211: 'JRH_GetMCInfo' };
  const requests = cases.flatMap(([r, , status]) => [r, { ...r, $state: { ...r.$state, ...fault(entry[r.operation], status).$state } }]);
  const { answers, journals } = eachVldb(requests);
  cases.forEach(([r, good, , bad], i) => {
    same(answers[2 * i], good, JSON.stringify(r));
    same(answers[2 * i + 1], bad, `${JSON.stringify(r)} failing`);
  });
  // an empty dbPath goes as null
  assert.equal(journals[0].find((j) => j.call === 'JRH_CreateVLDB').args.dbPath, null);
});

test('the library\'s own error text describes a failed FetchVldbDetails', () => {
  const state = { vldb: { ...V, libraryError: { code: 12, text: 'replica vra-node2 does not answer' } }, faults: { JRH_VldbDetails: { result: 9 } } };
  same(vldb([{ operation: 206, dn, infoType: 'basicinfo' }], { files: stateFile('jrhapi', state) }).answers,
    [fail('FetchVldbDetails', 9, 'replica vra-node2 does not answer', '@@failed-to-list-vldb-details')]);
});

test('a VLDB request it cannot read is refused in the reader\'s wording (empty for some keys), never cut, and calls nothing', () => {
  const cases = [
    [{ operation: 201, dn }, fail('CreateVldb', 40016, "The data received doesn't contain 'newMc'", '@@data-received-does-not-contain', 'newMc')],
    [{ operation: 201, dn, newMc: 'yes' }, fail('CreateVldb', 40008, '', '@@failed-to-extract-convert', 'newMc')],
    [{ operation: 201, dn, newMc: true, dbPath: 'p'.repeat(256) }, fail('CreateVldb', 40004, '', '@@failed-to-extract-convert', 'dbPath')],
    [{ operation: 202, dn, serverName: [] }, fail('DeleteVldb', 40018, 'serverName array is empty', '@@array-is-empty')],
    [{ operation: 202, dn }, fail('DeleteVldb', 40016, 'Data received does not contain serverName', '@@data-received-does-not-contain', 'serverName')],
    [{ operation: 202, dn, serverName: ['s'.repeat(256)] }, fail('DeleteVldb', 40004, 'serverName value could not be converted 40004.', '@@failed-to-get-an-element-from-list')],
    [{ operation: 203, dn, repairLevel: 7 }, fail('RepairVLDB', 40011, '', '@@failed-to-extract-convert', 'repairLevel')],
    [{ operation: 206, dn, infoType: 'i'.repeat(64) }, fail('FetchVldbDetails', 40004, "Failed to extract/convert 'infoType'", '@@failed-to-extract-convert', 'infoType')],
    [{ operation: 209, dn, configThreads: 2 ** 32, autoLoad: true }, fail('ConfigureVLDB', 40018, "Failed to extract/convert 'configThreads'", '@@failed-to-extract-convert', 'configThreads')],
    [{ operation: 209, dn, configThreads: 4 }, fail('ConfigureVLDB', 40016, "The data received doesn't contain 'autoLoad'", '@@data-received-does-not-contain', 'autoLoad')],
  ];
  const { answers, journal } = vldb(cases.map(([r]) => r));
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0]).slice(0, 100)));
  assert.deepEqual(journal, []);
});

// ---- the volume jobs ---------------------------------------------------------------------

const TOKEN = 'Bearer abc.def';
const job = (j) => ({ jobID: String(j.id), pctComplete: String(j.pct), jobType: j.type, status: j.status, startTime: String(j.startTime),
  skippedCount: String(j.skipped ?? j.skippedFiles?.length ?? j.skippedGenerate?.count ?? 0), fileCount: String(j.files), eflAttempt: String(j.efl), source: j.source, comment: j.comment });
const list = (extra = {}) => ({ operation: 2, dn, pageNumber: 1, pageSize: 100, numberOfPages: 1, ...extra });
const filtered = (matchType, filters) => list({ advancedFiltersInfo: { matchType, filters } });

test('CreateJRHVolmnJobs passes the caller\'s user name and the token less its scheme, move or split in any case; another word fails with -1', () => {
  const create = (jobType, authToken = TOKEN) => ({ operation: 1, dn, authToken, source: 'VOL1:/docs', target: 'DATA:/docs', jobType, startTime: '' });
  const { answers, journals } = eachJob([create('move'), create('Split'), create('copy'), create('move', 'Bearer'), create('move', 'Bearer 1234567')]);
  same(answers.slice(0, 2), [ok('CreateJRHVolmnJobs', { jobType: 'move' }), ok('CreateJRHVolmnJobs', { jobType: 'Split' })]);
  same(answers[2], fail('CreateJRHVolmnJobs', -1, 'Entered Incorrect JobType Value for CreateJrhVolmnJob ', '@@failed-to-create-jrh-volmn-job-tag'));
  const sent = journals.map((j) => j.find((l) => l.call === 'JRH_VolMNCreateJob')?.args);
  assert.equal(sent[2], undefined);
  assert.deepEqual(sent.filter(Boolean).map((a) => [a.user, a.token, a.kind]), [
    ['admin.tarvik', 'abc.def', 0], ['admin.tarvik', 'abc.def', 1], ['admin.tarvik', '', 0], ['admin.tarvik', '1234567', 0]]);
});

test('ListJRHVolmnJobs: the window over the passing jobs, numbers as decimal texts; filters under each match type, start-time pairs', () => {
  const all = JRH.jobs.map(job);
  const names = (a) => a.Jobs.map((j) => j.jobID);
  const t = JRH.jobs.map((j) => j.startTime);
  const { answers } = jobs([
    list(),
    list({ pageNumber: 1, pageSize: 2, numberOfPages: 0 }),
    list({ pageNumber: 2, pageSize: 1, numberOfPages: 1 }),
    list({ pageNumber: 1, pageSize: 2147483647, numberOfPages: 1 }),
    filtered('any', [{ filterBy: 'jobType', patterns: ['SPLIT'] }]),
    filtered('none', [{ filterBy: 'status', patterns: ['completed'] }]),
    filtered('all', [{ filterBy: 'source', patterns: ['vol1'] }, { filterBy: 'jobType', patterns: ['move'] }]),
    filtered('any', [{ filterBy: 'startTime', patterns: [String(t[0]), String(t[0])] }]),
    filtered('any', [{ filterBy: 'startTime', patterns: [String(t[0] + 1), String(t[0] - 1)] }]),
  ]);
  same(answers[0], ok('ListJRHVolmnJobs', { Jobs: all }));
  same(answers[1].Jobs, all.slice(0, 2));
  same(answers[2].Jobs, all.slice(1, 3));
  same(answers[3].Jobs, all, 'a page size of 2^31 - 1 keeps its window');
  assert.deepEqual(names(answers[4]), JRH.jobs.filter((j) => j.type === 'split').map((j) => String(j.id)));
  assert.deepEqual(names(answers[5]), JRH.jobs.filter((j) => j.status !== 'completed').map((j) => String(j.id)));
  assert.deepEqual(names(answers[6]), JRH.jobs.filter((j) => j.type === 'move' && j.source.toLowerCase().includes('vol1')).map((j) => String(j.id)));
  assert.deepEqual(names(answers[7]), JRH.jobs.filter((j) => j.startTime === t[0]).map((j) => String(j.id)));
  assert.deepEqual(names(answers[8]), [], 'a reversed pair matches nothing');
});

test('a job request it cannot read is refused before any call', () => {
  const J = 'ListJRHVolmnJobs';
  const cases = [
    [filtered('all', [{ filterBy: 'startTime', patterns: ['1', 'soon'] }]), fail(J, 40018, 'Received invalid data for startTime: soon, errno: 0', '@@failed-to-extract-convert', 'startTime')],
    [filtered('all', [{ filterBy: 'startTime', patterns: ['1'] }]), fail(J, 40018, 'Received invalid number of patterns for the filter', '@@invalid-patterns-count')],
    [filtered('most', []), fail(J, 41200, 'Invalid advance filter match type entered', '@@invalid-value-entered-recheck-and-enter-the-correct-matchtype-value')],
    [filtered('all', [{ filterBy: 'owner', patterns: ['x'] }]), fail(J, 40018, 'Received invalid/unsupported filter type', '@@invalid-filter-type')],
    [{ operation: 2, dn, pageNumber: 1, pageSize: 1 }, fail(J, 40016, 'Data received does not contain numberOfPages', '@@data-received-does-not-contain', 'numberOfPages')],
    [{ operation: 4, dn, jobID: 4294967296 }, fail('ListSkippedFiles', 40018, "Failed to extract/convert 'jobID'", '@@failed-to-extract-convert', 'jobID')],
    [{ operation: 4, dn, jobID: -1 }, fail('ListSkippedFiles', 40018, "Failed to extract/convert 'jobID'", '@@failed-to-extract-convert', 'jobID')],
    [{ operation: 3, dn: 'cn=admin', authToken: TOKEN, jobID: 1, actionType: 'pause' }, fail('VolumeJobActions', 40018, "Failed to extract/convert 'dn'", '@@failed-to-extract-convert', 'dn')],
    [{ operation: 1, dn, authToken: TOKEN, source: 's'.repeat(4096), target: 't', jobType: 'move' },
      fail('CreateJRHVolmnJobs', 40004, "Failed to extract/convert 'source'", '@@failed-to-extract-convert', 'source')],
  ];
  const { answers, journal } = jobs([...cases.map(([r]) => r), { operation: 5, dn }]);
  answers.slice(0, -1).forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0]).slice(0, 100)));
  assert.equal(answers.at(-1), undefined, 'operation 5 answers nothing');
  assert.deepEqual(journal, []);
});

test('VolumeJobActions: the token first for pause, resume and cancel, then the state; another word reschedules without a token', () => {
  const act = (actionType, extra = {}) => ({ operation: 3, dn, authToken: TOKEN, jobID: JRH.jobs[0].id, actionType, ...extra });
  const cases = [
    [act('PAUSE', { pauseComment: 'backup window' }), ok('VolumeJobActions'), [['JRH_VolMNUpdateJobToken', 0], ['JRH_VolMNChangeJobState', 0]]],
    [act('resume'), ok('VolumeJobActions'), [['JRH_VolMNUpdateJobToken', 1], ['JRH_VolMNChangeJobState', 1]]],
    [act('cancel'), ok('VolumeJobActions'), [['JRH_VolMNUpdateJobToken', 2], ['JRH_VolMNChangeJobState', 2]]],
    [act('reschedule', { startTime: '1767225600' }), ok('VolumeJobActions'), [['JRH_VolMNChangeJobState', 3]]],
    [{ ...act('pause'), ...fault('JRH_VolMNUpdateJobToken', 20008) },
      fail('VolumeJobActions', 20008, 'You have entered invalid parameter for VolumeJobActions', '@@failed-to-update-token-for-volmn-action'), [['JRH_VolMNUpdateJobToken', 0]]],
    [{ ...act('resume'), ...fault('JRH_VolMNChangeJobState', 20008) },
      fail('VolumeJobActions', 20008, 'You have entered invalid parameter for VolumeJobActions', '@@failed-to-change-jrh-volmn-job-action-tag'),
      [['JRH_VolMNUpdateJobToken', 1], ['JRH_VolMNChangeJobState', 1]]],
  ];
  const { answers, journals } = eachJob(cases.map(([r]) => r));
  answers.forEach((a, i) => same(a, cases[i][1], JSON.stringify(cases[i][0])));
  journals.forEach((j, i) => assert.deepEqual(j.map((l) => [l.call, l.args.action ?? l.args.state]), cases[i][2], `case ${i}`));
  const pause = journals[0].map((l) => l.args);
  assert.deepEqual([pause[0].user, pause[0].token, pause[1].comment], ['admin.tarvik', 'abc.def', 'backup window']);
});

test('ListSkippedFiles answers every page in order; a cursor handed back unchanged fails', () => {
  const many = JRH.jobs.find((j) => j.skippedGenerate);
  const { answers, journals } = eachJob([
    { operation: 4, dn, jobID: many.id },
    { operation: 4, dn, jobID: JRH.jobs[0].id },
    { operation: 4, dn, jobID: many.id, $state: { faults: { JRH_VolMNListSkippedFiles: { repeatCursor: true } } } },
  ]);
  assert.equal(answers[0].SkippedFiles.length, many.skippedGenerate.count);
  assert.equal(new Set(answers[0].SkippedFiles).size, many.skippedGenerate.count);
  assert.ok(journals[0].length >= 3, 'several pages');
  same(answers[1], ok('ListSkippedFiles', { SkippedFiles: JRH.jobs[0].skippedFiles ?? [] }));
  assert.equal(answers[2].status, 'failure');
  assert.deepEqual([answers[2].error.errorCode, answers[2].error.errorID], [-1, '@@failed-to-list-skipped-files-tag']);
});
