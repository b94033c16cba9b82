'use strict';
// vtx_server_setting_sphere: the file-protocol server's settings, read by
// section and changed one setting at a time, under the add-on's settings
// lock (through the file-protocol client stand-in).
const test = require('node:test');
const assert = require('node:assert/strict');
const { harness, sampleState, stateFile } = require('./lib/harness');
const { ADMIN } = require('./lib/users');

const dn = ADMIN.dn;
const vtx = harness('servers', 'vtx_server_setting_sphere', { journals: { journal: 'vtxclient' }, syslog: true, logLevel: 'info' });
const VTX = sampleState('vtxclient');
const same = (actual, expected, message) => {
  assert.deepStrictEqual(actual, expected, message);
  assert.equal(JSON.stringify(actual), JSON.stringify(expected), `${message ?? ''} (key order)`);
};
const ok = (code, data) => ({ status: 'success', operation: code === 401 ? 'FetchVtxServerSettings' : 'SetVtxServerSettings', ...data });
const fail = (code, errorCode, description, errorID, args) => ({
  status: 'failure', operation: code === 401 ? 'FetchVtxServerSettings' : 'SetVtxServerSettings',
  error: { errorCode, description, errorID, ...(args !== undefined && { args }) } });

// What the sections answer for a state, in answer order.
const ENC = ['DISABLED', 'ENABLED', 'ENFORCED', 'ENFORCEMENT_INPROGRESS'];
const MFA = ['No', 'Yes', 'ENFORCEMENT_INPROGRESS'];
const CIPHER = ['LOW', 'MEDIUM', 'HIGH'];
const level = (t) => (t.toLowerCase() === 'everything' ? 'all' : t.toLowerCase());
function sections({ settings: s, security: x }) {
  const pick = (...keys) => Object.fromEntries(keys.map((k) => [k, s[k]]));
  return {
    ServerEnvironment: pick('vtxFileServerName', 'localCodePage'),
    Security: { encryption: ENC[x.encryption] ?? '', ...(x.encGraceTime && { encGraceTime: x.encGraceTime }),
      enforceMFA: MFA[x.mfa] ?? '', ...(x.mfaGraceTime && { MFAGraceTime: x.mfaGraceTime }),
      cipherStrength: CIPHER[x.cipherStrength] ?? '', auditingSupport: s.auditingSupport },
    Caching: pick('maximumCachedFilesPerSubdirectory', 'maximumCachedFilesPerVolume', 'maximumCachedSubdirectoriesPerVolume', 'maximumLazyCloseFiles'),
    Locks: { crossProtocolLocks: s.crossProtocolLocks,
      ...(['disable', 'exclusive', 'shared'][s.oplockSupportLevel] && { oplockSupportLevel: ['disable', 'exclusive', 'shared'][s.oplockSupportLevel] }),
      ...pick('lockRangeMask', 'byteRangeLockSpinTime', 'logLockStatistics') },
    Communications: { firstWatchdogPacket: s.firstWatchdogPacketInterval ? 1 : 0,
      ...(s.firstWatchdogPacketInterval && { firstWatchdogPacketInterval: s.firstWatchdogPacketInterval }),
      broadcastMessage: s.broadcast === 0 ? 1 : 0, vtxTcpKeepAliveInterval: s.vtxTcpKeepAliveInterval,
      vtxKeepAlive: s.vtxKeepAliveInterval !== -1 ? 1 : 0, ...(s.vtxKeepAliveInterval !== -1 && { vtxKeepAliveInterval: s.vtxKeepAliveInterval }) },
    Volumes: pick('commitFile', 'executeAttributeSupport', 'keepPvfFileDeletorIds', 'sendfileSupport', 'syncTrusteesToPvfAtVolumeMount',
      'warnUsersVolumeFull', 'warnUsersVolumeUnavailable', 'warnUsersVolumeLow', 'lowVolumeWarningThreshold', 'lowVolumeWarningResetThreshold',
      'trusteeBuildWaitTime'),
    Logging: { logLevelVtxServ: level(s.logLevelVtxServ), logLevelVtxPvf: level(s.logLevelVtxPvf), logLevelVtxCon: level(s.logLevelVtxCon),
      ...pick('logCacheStatistics', 'logIdBrokerErrors', 'logMemoryStatistics', 'logQbelObjectHistory') },
    PerfTuning: pick('connLbufPoolSize', 'concurrentAsyncRequests', 'additionalSsgThreads', 'vtxCpuAffinity'),
    UidUpdates: pick('uidUpdateEnabled', 'uidUpdatePeriod'),
  };
}
const settingsOf = (state, names = Object.keys(sections(state))) =>
  ok(401, { vtxServerSettings: Object.assign({}, ...names.map((n) => sections(state)[n])) });

test('every section by default, a subset in section order; Security alone asks for the security details', () => {
  const watchful = { ...VTX, settings: { ...VTX.settings, firstWatchdogPacketInterval: 30, broadcast: 1, vtxKeepAliveInterval: 600,
    oplockSupportLevel: 7, logLevelVtxCon: 'Debug' }, security: { encryption: 2, mfa: 1, cipherStrength: 9, encGraceTime: '3 days', mfaGraceTime: '1 day' } };
  const cases = [
    [VTX, {}, undefined],
    [VTX, { sectionNames: ['UidUpdates', 'Communications', 'ServerEnvironment'] }, ['ServerEnvironment', 'Communications', 'UidUpdates']],
    [watchful, {}, undefined],
    [watchful, { sectionNames: ['Security', 'Locks', 'Logging'] }, ['Security', 'Locks', 'Logging']],
  ];
  for (const [state, request, names] of cases) {
    const { answers, journal } = vtx([{ operation: 401, dn, ...request }], { files: stateFile('vtxclient', state) });
    same(answers[0], settingsOf(state, names), JSON.stringify(request));
    const asked = (names ?? ['Security']).includes('Security');
    assert.deepEqual(journal.map((j) => j.call), ['VtxlibGetServerConfig', ...(asked ? ['VtxlibGetSecurityDetails'] : [])]);
  }
});

test('section words refused with their rows: empty, unknown (case matters), not a list, not a text', () => {
  const key = 'sectionNames';
  const cases = [
    [[], fail(401, 40018, 'sectionNames array is empty', '@@array-is-empty', key)],
    [['caching'], fail(401, 40018, 'Received invalid/unsupported section name', '@@invalid-section-name')],
    [['Caching', 'Disks'], fail(401, 40018, 'Received invalid/unsupported section name', '@@invalid-section-name')],
    ['Caching', fail(401, 40022, 'Failed to get array length of sectionNames, napi status: 8', '@@failed-to-get-array-length-of-devicenames', key)],
    [[3], fail(401, 40004, 'sectionNames value could not be converted 0.', '@@failed-to-get-an-element-from-list', key)],
  ];
  const { answers, journal } = vtx(cases.map(([sectionNames]) => ({ operation: 401, dn, sectionNames })));
  cases.forEach(([, expected], i) => same(answers[i], expected, JSON.stringify(cases[i][0])));
  assert.deepEqual(journal, [], 'nothing asked of the library');
});

test('a library failure fails the read with its code; the lock is released either way', () => {
  const fault = (entry, result) => stateFile('vtxclient', { faults: { [entry]: { result } } });
  const cases = [
    [fault('VtxlibGetServerConfig', 5), fail(401, 5, 'Unable to get vtx server settings', '@@unable-to-get-vtx-server-settings')],
    [fault('VtxlibGetSecurityDetails', 13), fail(401, 13, 'Failed to get the vtx security details', '@@unable-to-fetch-security-details-of-the-vtx-server')],
  ];
  for (const [files, expected] of cases) {
    const { answers, syslog } = vtx([{ operation: 401, dn }, { operation: 401, dn, sectionNames: ['Caching'] }], { files });
    same(answers[0], expected);
    assert.equal(answers[1].status, expected.error.errorCode === 5 ? 'failure' : 'success');
    assert.equal(syslog.filter((l) => l.includes('VTX server setting read lock acquired')).length, 2);
    assert.equal(syslog.filter((l) => l.includes('VTX server setting read-write lock released')).length, 2);
  }
});

test('a change: each setting by its number or its own call, in request order; failures listed with their reason, the request still a success', () => {
  const request = { operation: 402, dn, vtxKeepAlive: 5, vtxKeepAliveInterval: 10, broadcastMessage: 1, firstWatchdogPacket: 2,
    firstWatchdogPacketInterval: 3, oplockSupportLevel: 'exclusive', logLevelVtxCon: 'debug', logLevelVtxPvf: 'loud',
    uidUpdatePeriod: '2.5', encryption: 'enforce', encGraceTime: 3, enforceMFA: 'Yes', MFAGraceTime: 1, cipherStrength: 'HIGHEST' };
  const { answers, journal } = vtx([request, { operation: 401, dn, sectionNames: ['Security', 'Communications', 'Locks'] }]);
  const failed = (confName, errorCode) => ({ confName, error: { errorCode, description: 'Unable to set vtx server settings', errorID: '@@unable-to-set-vtx-server-settings' } });
  same(answers[0], ok(402, {
    successList: ['oplockSupportLevel', 'firstWatchdogPacketInterval', 'broadcastMessage', 'vtxKeepAlive', 'vtxKeepAliveInterval',
      'logLevelVtxCon', 'uidUpdatePeriod', 'encryption', 'enforceMFA'],
    failureList: [failed('firstWatchdogPacket', -1), failed('logLevelVtxPvf', 22), failed('cipherStrength', 22)],
  }));
  const calls = journal.filter((j) => j.call !== 'VtxlibGetServerConfig' && j.call !== 'VtxlibGetSecurityDetails').map(({ call, args }) => [call, args]);
  assert.deepStrictEqual(calls, [
    ['VtxlibSetServerConfig', { number: 9, value: '1' }],
    ['VtxlibSetServerConfig', { number: 17, value: '3' }],
    ['VtxlibSetServerConfig', { number: 18, value: '0' }],
    ['VtxlibSetServerConfig', { number: 34, value: '10' }],
    ['VtxlibSetVtx2PvfLogLevel', { level: 'loud' }],
    ['VtxlibSetVtxconLoglevel', { level: 'debug' }],
    ['VtxlibSetServerConfig', { number: 36, value: '2.5' }],
    ['VtxlibChangeVtxServerEncryptSetting', { encryption: 'enforce', graceTime: 3 }],
    ['VtxlibChangeVtxServerMFASetting', { mfa: 'Yes', graceTime: 1 }],
    ['VtxlibChangeVtxServerCipherStrength', { strength: 'HIGHEST' }],
  ]);
  // read back
  const back = answers[1].vtxServerSettings;
  same([back.encryption, back.encGraceTime, back.enforceMFA, back.MFAGraceTime, back.oplockSupportLevel, back.firstWatchdogPacketInterval,
    back.broadcastMessage, back.vtxKeepAliveInterval], ['ENFORCED', '3 days', 'Yes', '1 day', 'exclusive', 3, 1, 10]);
});

test('change requests refused whole before any call: a switch without its interval, a grace time missing, an oplock level of no word, a wrong type, a text too long', () => {
  const missing = (key) => fail(402, 40016, `Data received does not contain ${key}`, '@@data-received-does-not-contain', key);
  const unreadable = (code, key) => fail(402, code, `Failed to extract/convert ${key}`, '@@failed-to-extract-convert', key);
  const cases = [
    [{ vtxKeepAlive: 5 }, missing('vtxKeepAliveInterval')],
    [{ firstWatchdogPacket: 1 }, missing('firstWatchdogPacketInterval')],
    [{ encryption: 'enforce' }, missing('encGraceTime')],
    [{ enforceMFA: 'Yes' }, missing('MFAGraceTime')],
    [{ oplockSupportLevel: 'Shared' }, unreadable(40018, 'oplockSupportLevel')],
    [{ commitFile: 'yes' }, unreadable(40007, 'commitFile')],
    [{ localCodePage: 'x'.repeat(128) }, unreadable(40004, 'localCodePage')],
    [{ cipherStrength: 'x'.repeat(10) }, unreadable(40004, 'cipherStrength')],
    [{ encryption: 'enforce', encGraceTime: -1 }, unreadable(40005, 'encGraceTime')],
  ];
  const { answers, journal } = vtx(cases.map(([r]) => ({ operation: 402, dn, ...r })));
  cases.forEach(([request, expected], i) => same(answers[i], expected, JSON.stringify(request)));
  assert.deepEqual(journal, []);
  // no setting at all: nothing applied, nothing failed
  same(vtx([{ operation: 402, dn }]).answers[0], ok(402, { successList: [], failureList: [] }));
});

test('reads share the lock, a change holds it alone', () => {
  // each library call takes 150 ms: overlapping reads, and a change that overlaps none
  const state = { ...VTX, faults: { '*': { delayMs: 150 } } };
  const { journal } = harness('servers', 'vtx_server_setting_sphere', {
    journals: { journal: 'vtxclient' },
    finish: async (ctx) => {
      const call = (r) => ctx.m.vtx_server_setting_sphere({ dn: 'cn=admin,o=tarvik', ...r });
      const answers = await Promise.all([call({ operation: 401, sectionNames: ['Caching'] }), call({ operation: 401, sectionNames: ['Caching'] }),
        call({ operation: 402, commitFile: 1, sendfileSupport: 0 }), call({ operation: 401, sectionNames: ['Caching'] })]);
      return { statuses: answers.map((a) => a.status) };
    },
  })([], { files: stateFile('vtxclient', state), env: { UV_THREADPOOL_SIZE: '4' } });
  const reads = journal.filter((j) => j.call === 'VtxlibGetServerConfig');
  const changes = journal.filter((j) => j.call === 'VtxlibSetServerConfig');
  assert.equal(reads.length, 3);
  assert.equal(changes.length, 2);
  const overlap = (a, b) => a.start < b.end && b.start < a.end;
  const span = { start: Math.min(...changes.map((c) => c.start)), end: Math.max(...changes.map((c) => c.end)) };
  assert.ok(reads.every((r) => !overlap(r, span)), 'a read ran during the change');
  assert.ok(reads.some((r, i) => reads.some((q, k) => k !== i && overlap(r, q))), 'no two reads ran together');
});
