'use strict';
// The testbed itself, which every other test relies on: the stand-ins' state
// files (read afresh on every call, consistent under threads and
// processes), their call counts, fault and delay tables and journals, the
// volume manager's model of the changes it is asked for, and the
// file-system module's own conduct (working as root, giving the calling
// thread its file-system user back). Checked through the add-ons and the
// runtime probe, as the other tests reach the stand-ins.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { run, ROOT, BUILD, WITHOUT_REBOOT } = require('./lib/testbed');
const { harness } = require('./lib/harness');
const users = require('./lib/users');

// A supervisor's device listing.
const ADMIN = { operation: 401, ...users.ADMIN, bootDevice: true };

// ---- state, call counts, faults, delays and journals ---------------------------------------

test('stand-in state stays consistent under concurrent threads and processes', () => {
  const counts = run(async ({ sandbox }, { helpers }) => {
    const { spawn } = require('node:child_process');
    const fs = require('node:fs');
    const child = `
      const h = require(${JSON.stringify(helpers)});
      const p = h.probe(); p.bind('hrpt');
      Promise.all(Array.from({ length: 25 }, () => p.probe_sphere({ operation: 3, count: 0 })));`;
    await Promise.all([0, 1, 2].map(() => new Promise((resolve, reject) => {
      spawn(process.execPath, ['-e', child], { stdio: 'inherit' }).on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`child ${code}`))));
    })));
    return JSON.parse(fs.readFileSync(`${sandbox}/state/hrpt.json`, 'utf8')).calls;
  }, { args: { helpers: require.resolve('./lib/helpers.js') } });
  assert.deepEqual(counts, { HRPT_Open: 75, HRPT_Lock: 75, HRPT_Close: 75 });
});

test('a state file changed between two calls is seen by the second, also within one clock tick', () => {
  const seen = run(async ({ addon, sandbox, users: { jdoe } }, { admin }) => {
    const fs = require('node:fs');
    const devices = addon('pvf_volumes');
    const uidmap = addon('uidmap');
    const hrpt = JSON.parse(fs.readFileSync(`${sandbox}/state/hrpt.json`, 'utf8'));
    const users = JSON.parse(fs.readFileSync(`${sandbox}/state/users.json`, 'utf8'));
    const out = [];
    // Values of one length, written in place in quick succession: the files
    // keep their inode and size, and often their time stamps too.
    for (const [sectorSize, uid] of [[1024, 1101], [2048, 1102], [4096, 1103], [1024, 1104], [2048, 1105], [4096, 1106]]) {
      hrpt.devices.find((d) => d.name === 'sdb').logicalSectorSize = sectorSize;
      users.users.find((u) => u.dn === jdoe.dn).uid = uid;
      fs.writeFileSync(`${sandbox}/state/hrpt.json`, JSON.stringify(hrpt));
      fs.writeFileSync(`${sandbox}/state/users.json`, JSON.stringify(users));
      const size = await devices.pvf_device_sphere({ ...admin, operation: 405, deviceName: 'sdb' });
      const user = await uidmap.uidmap_sphere({ operation: 101, dn: jdoe.dn });
      // The listing, whose records the stand-in keeps until the state changes.
      const list = await devices.pvf_device_sphere({ ...admin, operation: 401, bootDevice: true });
      assert.equal(list.devices.find((d) => d.deviceName === 'sdb').logicalSectorSize, sectorSize);
      out.push([size.sectorSize, user.uid]);
    }
    // A fault table that appears between two calls.
    fs.writeFileSync(`${sandbox}/state/vru.json`, JSON.stringify({ faults: { vrulib_get_userinfo_from_name: { result: -71 } } }));
    out.push((await uidmap.uidmap_sphere({ operation: 101, dn: jdoe.dn })).error.errorCode);
    return out;
  }, { args: { admin: ADMIN } });
  assert.deepEqual(seen, [[1024, 1101], [2048, 1102], [4096, 1103], [1024, 1104], [2048, 1105], [4096, 1106], -71]);
});

test('call counts and call-numbered faults hold across processes', () => {
  const seen = run(async ({ sandbox }, { helpers }) => {
    const { spawn } = require('node:child_process');
    const fs = require('node:fs');
    const child = `
      const h = require(${JSON.stringify(helpers)});
      const p = h.probe(); p.bind('hrpt');
      Promise.all(Array.from({ length: 25 }, () => p.probe_sphere({ operation: 3, count: 0 })))
        .then((answers) => process.stdout.write(String(answers.filter((a) => a.status === 'failure').length)));`;
    const failures = await Promise.all([0, 1, 2].map(() => new Promise((resolve, reject) => {
      let out = '';
      const c = spawn(process.execPath, ['-e', child], { stdio: ['ignore', 'pipe', 'inherit'] });
      c.stdout.on('data', (d) => { out += d; });
      c.on('exit', (code) => (code === 0 ? resolve(Number(out)) : reject(new Error(`child ${code}`))));
    })));
    const state = JSON.parse(fs.readFileSync(`${sandbox}/state/hrpt.json`, 'utf8'));
    return { failures: failures.reduce((a, b) => a + b, 0), calls: state.calls };
  }, {
    args: { helpers: require.resolve('./lib/helpers.js') },
    files: { 'state/hrpt.json': JSON.stringify({ faults: { HRPT_Lock: { result: 23001, call: 40 }, HRPT_Close: { result: 0, call: 75 } } }) },
  });
  // Exactly one HRPT_Lock, the 40th of all processes, failed; the 75th
  // HRPT_Close was reached.
  assert.deepEqual(seen, { failures: 1, calls: { HRPT_Open: 75, HRPT_Lock: 75, HRPT_Close: 75 } });
});

test('journal/OFF in a fixture switches the libraries\' journals off, not the stub commands\'', () => {
  const seen = run(async ({ addon, journal }, { request }) => {
    const answer = await addon('pvf_volumes').pvf_device_sphere(request);
    return { status: answer.status, hrpt: journal('hrpt').length, vru: journal('vru').length, systemctl: journal('systemctl').length };
  }, { args: { request: ADMIN }, files: { 'journal/OFF': '' } });
  assert.deepEqual(seen, { status: 'success', hrpt: 0, vru: 0, systemctl: 2 });
});

test('an injected delay holds the call back', () => {
  const elapsed = run(async ({ probe }) => {
    const p = probe();
    p.bind('hrpt');
    const t0 = Date.now();
    await p.probe_sphere({ operation: 3, count: 0 });
    return Date.now() - t0;
  }, { files: { 'state/hrpt.json': JSON.stringify({ faults: { HRPT_Open: { delayMs: 300 } } }) } });
  assert.ok(elapsed >= 290, `the request took ${elapsed} ms`);
});

// ---- the volume manager's model ------------------------------------------------------------

// Calls pvf_pool_sphere with each request; returns the answers and the
// volume manager's state afterwards. The pool sphere names its caller by
// GUID alone.
const pool = harness('pvf_volumes', 'pvf_pool_sphere', { state: { hrpt: 'hrpt' } });
const SUPERVISOR = { guid: users.admin.guid };
const sdg = (size) => [{ deviceName: 'sdg', size }];

test('the stand-in keeps what was changed: a pool made on sdg, grown, moved, deactivated, deleted', () => {
  const { answers, hrpt } = pool([
    { operation: 104, ...SUPERVISOR, poolName: 'NEW', devices: sdg('1073741824') },
    { operation: 110, ...SUPERVISOR, poolName: 'NEW', devices: sdg('10485760') },
    { operation: 102, ...SUPERVISOR, poolName: 'NEW' },
    { operation: 119, ...SUPERVISOR, poolName: 'NEW', devices: [{ deviceName: 'sdc', size: '1084227584' }] },
    { operation: 120, ...SUPERVISOR, poolName: 'NEW' },
    { operation: 121, ...SUPERVISOR, poolName: 'NEW' },
    { operation: 106, ...SUPERVISOR, poolName: 'LOCAL', state: 'deactivate' },
    { operation: 105, ...SUPERVISOR, poolName: 'ARCHIVE' },
    { operation: 102, ...SUPERVISOR, poolName: 'ARCHIVE' },
  ]);
  const info = answers[2].pool;
  assert.deepEqual([info.totalSpace, info.state, info.partitions.map((p) => [p.name, p.size]), info.devices.map((d) => d.deviceName)],
    [String(1073741824 + 10485760), 'Active', [['sdg1', '1073741824'], ['sdg2', '10485760']], ['sdg']]);
  assert.deepEqual([answers[4].from, answers[4].to, answers[4].toStatus], ['sdg1', 'sdc', 'Copying']);
  assert.equal(answers[5].error.errorCode, 40205);
  const local = hrpt.pools.find((p) => p.name === 'LOCAL');
  assert.deepEqual([local.state, local.volumesMounted, local.flags & 0x4], [2, false, 0]);
  assert.equal(answers[8].error.errorCode, 23301);
  assert.equal(hrpt.devices.find((d) => d.name === 'sdd').partitions.find((p) => p.name === 'sdd2').pool, '');
});

// ---- the file-system module ---------------------------------------------------------------

test('the module works as root and gives the thread its file-system user id back', () => {
  const r = run(({ probe }) => {
    const p = probe();
    const root = p.zRootKey(1001);
    const before = p.fsuid(1001);
    const info = p.zGetInfoByName(root.key, 0x40000000, 'VOL1:/docs/notes.md', 0x51, 1588);
    const during = p.fsuid(-1);
    p.fsuid(before);
    p.zClose(root.key);
    return { status: info.status, during };
  });
  assert.deepEqual(r, { status: 0, during: 1001 });
});

test('an injected status reaches the caller', () => {
  const r = run(({ probe }) => {
    const p = probe();
    const root = p.zRootKey(0);
    return p.zOpen(root.key, 0x40000000, 'VOL1:/docs', 16).status;
  }, { files: { 'state/zapi.json': JSON.stringify({ faults: { zOpen: { result: 20012 } } }) } });
  assert.equal(r, 20012);
});

// ---- the sandbox: host name, network, processor files, commands, restart -------------------

const SAMPLE = path.join(ROOT, 'testbed/sample');
const TESTBED_CALL = path.join(BUILD, 'test/testbed_call');

test('the sandbox has the fixture\'s host name, resolves it from etc/hosts, and a network of loopback only', () => {
  const seen = run(async () => {
    const { execFileSync } = require('node:child_process');
    const net = require('node:net');
    const links = execFileSync('ip', ['-o', 'link'], { encoding: 'utf8' }).trim().split('\n').map((l) => l.split(': ')[1]);
    // getaddrinfo with the canonical-name flag, as the server add-on asks.
    const [address, , canonical] = execFileSync('getent', ['ahosts', 'vra-node1'], { encoding: 'utf8' }).split('\n')[0].split(/\s+/);
    // The domain controller of etc/hosts: no route leads out.
    const connect = await new Promise((resolve) => {
      net.connect(389, '192.0.2.53').on('connect', () => resolve('connected')).on('error', (e) => resolve(e.code));
    });
    return { hostname: require('node:os').hostname(), address, canonical, links, connect };
  });
  assert.deepEqual(seen, { hostname: 'vra-node1', address: '192.0.2.11', canonical: 'vra-node1.example.com', links: ['lo'], connect: 'ENETUNREACH' });
});

test('/proc/stat and /proc/cpuinfo are the fixture\'s, and a rewrite of the sandbox\'s file in place shows through', () => {
  const seen = run(({ sandbox }) => {
    const fs = require('node:fs');
    const out = {};
    for (const name of ['stat', 'cpuinfo']) {
      const before = fs.readFileSync(`/proc/${name}`, 'utf8');
      fs.writeFileSync(`${sandbox}/proc/${name}`, `rewritten ${name}\n`);
      out[name] = [before, fs.readFileSync(`/proc/${name}`, 'utf8')];
    }
    return out;
  });
  for (const name of ['stat', 'cpuinfo'])
    assert.deepEqual(seen[name], [fs.readFileSync(path.join(SAMPLE, 'proc', name), 'utf8'), `rewritten ${name}\n`], name);
});

test('/usr/bin/lscpu is the fixture\'s: the sample\'s runs, a 0644 one cannot be run', () => {
  const cases = [
    // fixture files, whether it can be run, what it prints
    [{}, true, ['CPU(s):                          2', 'Thread(s) per core:              1', 'Core(s) per socket:              2',
      'Socket(s):                       1', 'CPU max MHz:                     3400.0000', 'CPU min MHz:                     800.0000']],
    [{ 'usr/bin/lscpu': '#!/bin/sh\necho never\n' }, false, null],
  ];
  for (const [files, executable, lines] of cases) {
    const seen = run(() => {
      const fs = require('node:fs');
      const { execFileSync } = require('node:child_process');
      let runs = true;
      try { fs.accessSync('/usr/bin/lscpu', fs.constants.X_OK); } catch { runs = false; }
      return { runs, out: runs ? execFileSync('/usr/bin/lscpu', { encoding: 'utf8' }) : null };
    }, { files });
    assert.equal(seen.runs, executable, JSON.stringify(files));
    if (lines) assert.deepEqual(seen.out.split('\n').filter((l) => lines.includes(l)), lines);
  }
});

test('the server counts: resources on this node, CIFS and file-protocol connections, from the state, journaled, faulted', () => {
  const COUNTS = [
    // library, entry point, the sample's count
    ['qlmsdk', 'QLM_MyNodeResourcesCount', 1], // POOL1_SERVER; BACKUP_SERVER runs on vra-node2, WEB_SERVER nowhere
    ['cifsmgmtclient', 'CIFSLIB_GetConnectionsCount', 7],
    ['vtxclient', 'VtxlibGetConnectionsCount', 4],
  ];
  for (const [library, entry, count] of COUNTS) {
    const state = JSON.parse(fs.readFileSync(path.join(SAMPLE, 'state', `${library}.json`), 'utf8'));
    state.faults = { [entry]: { result: 23, call: 2 } };
    const seen = run(({ journal }, { call, library }) => {
      const { execFileSync } = require('node:child_process');
      const calls = [[], [], ['null']].map((extra) => JSON.parse(execFileSync(call, ['count', library, ...extra], { encoding: 'utf8' })));
      return { calls, journal: journal(library) };
    }, { args: { call: TESTBED_CALL, library }, files: { [`state/${library}.json`]: JSON.stringify(state) } });
    // A plain call, the second failed by the fault, a null count refused.
    assert.deepEqual(seen.calls.map((c) => [c.result, c.count]), [[0, count], [23, 0], [22, 0]], library);
    assert.deepEqual(seen.journal.map((l) => [l.call, l.result, l.injected, l.args]),
      seen.calls.map((c, i) => [entry, [0, 23, 22][i], i === 1, library === 'qlmsdk' ? { pid: c.pid } : {}]), library);
  }
  // Over 255 resources on this node give 255; no state gives 0 connections.
  const many = { node: { number: 1, name: 'vra-node1' },
    resources: [...Array.from({ length: 300 }, (_, i) => ({ name: `R${i}`, node: 'vra-node1' })), 'PLAIN', { name: 'ELSEWHERE', node: 'vra-node2' }] };
  const edges = run((_, { call }) => {
    const { execFileSync } = require('node:child_process');
    return ['qlmsdk', 'vtxclient'].map((library) => JSON.parse(execFileSync(call, ['count', library], { encoding: 'utf8' })).count);
  }, { args: { call: TESTBED_CALL }, files: { 'state/qlmsdk.json': JSON.stringify(many), 'state/vtxclient.json': null } });
  assert.deepEqual(edges, [255, 0]);
});

test('a restart or power-off ends only the sandbox (129, 130); without CAP_SYS_BOOT it is refused and the sandbox lives on', () => {
  // reboot() is made only inside the sandbox's PID namespace: testbed_call
  // compares its own with this one, read here, outside, and refuses when
  // they are the same.
  const outside = fs.readlinkSync('/proc/self/ns/pid');
  assert.match(outside, /^pid:\[\d+\]$/);
  const cases = [
    // command prefix, action, status, what testbed_call printed
    [[], 'restart', 129, ''],
    [[], 'power-off', 130, ''],
    [WITHOUT_REBOOT, 'restart', 0, '{"result": -1, "errno": "EPERM"}'],
    [WITHOUT_REBOOT, 'power-off', 0, '{"result": -1, "errno": "EPERM"}'],
  ];
  for (const [prefix, action, status, out] of cases) {
    const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--', ...prefix, TESTBED_CALL, 'reboot', action, outside], { encoding: 'utf8', timeout: 60000 });
    assert.deepEqual([r.status, r.stdout.trim()], [status, out], `${prefix.join(' ')} ${action}: ${r.stderr}`);
  }
});

// ---- the file-protocol client's settings -----------------------------------------------------

// Runs `testbed_call vtx ...` calls inside one sandbox: steps are
// [state to write first (or undefined), ...arguments]; answers their
// printed results, the journal and the state afterwards.
function vtxCalls(steps, files = {}) {
  return run(({ sandbox, journal }, { call, steps }) => {
    const { execFileSync } = require('node:child_process');
    const fs = require('node:fs');
    const results = steps.map(([state, ...args]) => {
      if (state !== null) fs.writeFileSync(`${sandbox}/state/vtxclient.json`, JSON.stringify(state));
      return JSON.parse(execFileSync(call, ['vtx', ...args], { encoding: 'utf8' }));
    });
    return { results, journal: journal('vtxclient'), state: JSON.parse(fs.readFileSync(`${sandbox}/state/vtxclient.json`, 'utf8')) };
  }, { args: { call: TESTBED_CALL, steps: steps.map((s) => (s[0] === undefined ? [null, ...s.slice(1)] : s)) }, files });
}

// The fields of the configuration block and the security details, read at
// their documented offsets.
const int64At = (bytes, offset) => Number(bytes.readBigInt64LE(offset));
const textAt = (bytes, offset, size) => {
  const field = bytes.subarray(offset, offset + size);
  const end = field.indexOf(0);
  return end < 0 ? { unterminated: field.toString('latin1') } : field.subarray(0, end).toString('latin1');
};
const block = (r) => Buffer.from(r.block, 'hex');
const security = (r) => {
  const b = Buffer.from(r.record, 'hex');
  return [b.readUInt32LE(0), b.readUInt32LE(4), b.readUInt32LE(8), textAt(b, 12, 256), textAt(b, 268, 256)];
};

test('the file-protocol client hands out each setting in its documented field, texts terminated; a state it cannot carry is refused', () => {
  // Each integer setting at the byte offset of its field, holding 1000 plus
  // that offset; the six settings without a field of their own in the
  // reserved words between their neighbours.
  const INTEGERS = {
    maximumCachedFilesPerSubdirectory: 0, maximumCachedFilesPerVolume: 8, maximumCachedSubdirectoriesPerVolume: 16,
    maximumLazyCloseFiles: 24, logCacheStatistics: 32, logMemoryStatistics: 40, logLockStatistics: 48, logIdBrokerErrors: 56,
    oplockSupportLevel: 64, keepPvfFileDeletorIds: 72, crossProtocolLocks: 80, executeAttributeSupport: 88, sendfileSupport: 96,
    shiftModifiedShadowFiles: 104, shiftAccessedShadowFiles: 112, shiftDaysSinceLastAccess: 120,
    firstWatchdogPacketInterval: 128, broadcast: 136, syncTrusteesToPvfAtVolumeMount: 144, warnUsersVolumeFull: 152,
    warnUsersVolumeLow: 160, lowVolumeWarningThreshold: 168, lowVolumeWarningResetThreshold: 176, warnUsersVolumeUnavailable: 184,
    commitFile: 192, duplicateShadowFileAction: 200, duplicateShadowFileBroadcast: 208, replicatePrimaryTreeToShadow: 216,
    auditingSupport: 224, concurrentAsyncRequests: 232, additionalSsgThreads: 240, lockRangeMask: 248, vtxTcpKeepAliveInterval: 256,
    vtxKeepAliveInterval: 264, uidUpdateEnabled: 272, logQbelObjectHistory: 288, connLbufPoolSize: 296, trusteeBuildWaitTime: 304,
    vtxCpuAffinity: 312, byteRangeLockSpinTime: 320,
  };
  // Texts as long as their fields allow: offset, size, letter.
  const TEXTS = { localCodePage: [328, 64, 'c'], vtxFileServerName: [392, 64, 'n'], logLevelVtxServ: [456, 32, 's'],
    logLevelVtxPvf: [488, 32, 'p'], logLevelVtxCon: [520, 32, 'k'] };
  const settings = { ...Object.fromEntries(Object.entries(INTEGERS).map(([key, offset]) => [key, 1000 + offset])),
    ...Object.fromEntries(Object.entries(TEXTS).map(([key, [, size, letter]]) => [key, letter.repeat(size - 1)])), uidUpdatePeriod: 2.5 };
  const full = { settings, security: { encryption: 7, mfa: 5, cipherStrength: 9, encGraceTime: 'e'.repeat(255), mfaGraceTime: 'm'.repeat(255) } };
  const long = (key, by = 1) => ({ settings: { [key]: settings[key] + 'x'.repeat(by) } });
  const steps = [
    // state, call, its result
    [full, ['config'], 0],
    [undefined, ['security'], 0],
    [{}, ['config'], 0],
    [undefined, ['security'], 0],
    [undefined, ['config', 'null'], 22],
    [undefined, ['security', '2'], 22],
    ...Object.keys(TEXTS).map((key) => [long(key), ['config'], 75]),
    [{ settings: { maximumLazyCloseFiles: 1.5 } }, ['config'], 75],
    [{ settings: { maximumLazyCloseFiles: '5' } }, ['config'], 75],
    [{ settings: { maximumLazyCloseFiles: 2 ** 63 } }, ['config'], 75],
    [{ settings: { uidUpdatePeriod: '1.5' } }, ['config'], 75],
    [{ settings: [] }, ['config'], 75],
    [{ security: { encGraceTime: 'e'.repeat(256) } }, ['security'], 75],
    [{ security: { mfaGraceTime: 7 } }, ['security'], 75],
    [{ security: { encryption: -1 } }, ['security'], 75],
    [{ security: { cipherStrength: 2 ** 32 } }, ['security'], 75],
    [{ security: 'on' }, ['security'], 75],
  ];
  const { results } = vtxCalls(steps.map(([state, args]) => [state, ...args]));
  assert.deepEqual(results.map((r) => r.result), steps.map((s) => s[2]));

  const [filled, details, empty, none] = results.slice(0, 4).map((r, i) => (i % 2 ? r : block(r)));
  for (const [key, offset] of Object.entries(INTEGERS)) assert.equal(int64At(filled, offset), 1000 + offset, key);
  assert.equal(filled.readDoubleLE(280), 2.5);
  for (const [key, [offset, size, letter]] of Object.entries(TEXTS)) assert.equal(textAt(filled, offset, size), letter.repeat(size - 1), key);
  assert.deepEqual(security(details), [7, 5, 9, 'e'.repeat(255), 'm'.repeat(255)]);
  assert.equal(details.same, true, 'both calls hand out the library\'s own record');
  // An empty state: a block of zeros, states 0 and no grace times.
  assert.ok(empty.equals(Buffer.alloc(552)));
  assert.deepEqual(security(none), [0, 0, 0, '', '']);
  // A refused call leaves the caller's block as it was (testbed_call fills it with 0xee).
  for (const r of results.filter((r, i) => steps[i][1][0] === 'config' && r.result !== 0)) assert.ok(block(r).equals(Buffer.alloc(552, 0xee)));
});

test('the file-protocol server\'s settings changed: kept in the state and handed out, or refused with the library\'s code; each call journaled', () => {
  const CHANGES = [
    // call, result
    [['set', '9', '3'], 22], // an oplock level beyond shared
    [['set', '9', '1'], 0],
    [['set', '43', '1'], 2], // no such setting
    [['set', '0', '1'], 2],
    [['set', '45', '1'], 2],
    [['set', '1', '12x'], 22],
    [['set', '1', ' 12'], 22],
    [['set', '1', ''], 22],
    [['set', '1', '9223372036854775808'], 22], // beyond 64 bits
    [['set', '1', '4096'], 0],
    [['set', '34', '60'], 0],
    [['set', '17', '-5'], 0],
    [['set', '18', '1'], 0],
    [['set', '36', 'inf'], 22],
    [['set', '36', '0x10'], 22],
    [['set', '36', '2.25'], 0],
    [['set', '42', 'x'.repeat(64)], 22],
    [['set', '42', 'CP850'], 0],
    [['set', '44', 'loud'], 22],
    [['set', '44', 'Debug'], 0],
    [['set', '14', '3'], 0], // kept in the reserved word at 104
    [['pvf', 'verbose'], 22],
    [['pvf', 'all'], 0],
    [['con', 'NONE'], 0],
    [['encrypt', 'Enforce', '1'], 22],
    [['encrypt', 'enforce', '30'], 0],
    [['mfa', 'yes', '1'], 22],
    [['mfa', 'Yes', '1'], 0],
    [['cipher', 'medium'], 22],
    [['cipher', 'MEDIUM'], 0],
  ];
  const { results, journal, state } = vtxCalls([...CHANGES.map(([args]) => [undefined, ...args]), [undefined, 'config'], [undefined, 'security']]);
  assert.deepEqual(results.slice(0, CHANGES.length).map((r) => r.result), CHANGES.map((c) => c[1]));
  const b = block(results.at(-2));
  assert.deepEqual([int64At(b, 0), int64At(b, 64), int64At(b, 104), int64At(b, 128), int64At(b, 136), int64At(b, 264), b.readDoubleLE(280),
    textAt(b, 328, 64), textAt(b, 392, 64), textAt(b, 456, 32), textAt(b, 488, 32), textAt(b, 520, 32)],
  [4096, 1, 3, -5, 1, 60, 2.25, 'CP850', 'VRA-NODE1-VTX', 'Debug', 'all', 'NONE']);
  assert.deepEqual(security(results.at(-1)), [2, 1, 1, '30 days', '1 day']);
  const { maximumCachedFilesPerSubdirectory, oplockSupportLevel, uidUpdatePeriod, logLevelVtxPvf } = state.settings;
  assert.deepEqual([maximumCachedFilesPerSubdirectory, oplockSupportLevel, uidUpdatePeriod, logLevelVtxPvf], [4096, 1, 2.25, 'all']);
  assert.deepEqual(state.security, { encryption: 2, mfa: 1, cipherStrength: 1, encGraceTime: '30 days', mfaGraceTime: '1 day' });
  // Enabling encryption or turning MFA off clears the grace time.
  const after = vtxCalls([[undefined, 'encrypt', 'enable', '30'], [undefined, 'mfa', 'No', '9']],
    { 'state/vtxclient.json': JSON.stringify({ security: { encryption: 2, mfa: 1, encGraceTime: '30 days', mfaGraceTime: '1 day' } }) }).state.security;
  assert.deepEqual(after, { encryption: 1, mfa: 0, encGraceTime: '', mfaGraceTime: '' });
  // The journal: each change with its arguments, and when it ran.
  assert.deepEqual(journal.slice(0, 3).map((j) => [j.call, j.args, j.result]), [
    ['VtxlibSetServerConfig', { number: 9, value: '3' }, 22],
    ['VtxlibSetServerConfig', { number: 9, value: '1' }, 0],
    ['VtxlibSetServerConfig', { number: 43, value: '1' }, 2],
  ]);
  assert.deepEqual(journal.slice(21, 30).map((j) => [j.call, j.args]), [
    ['VtxlibSetVtx2PvfLogLevel', { level: 'verbose' }], ['VtxlibSetVtx2PvfLogLevel', { level: 'all' }],
    ['VtxlibSetVtxconLoglevel', { level: 'NONE' }],
    ['VtxlibChangeVtxServerEncryptSetting', { encryption: 'Enforce', graceTime: 1 }],
    ['VtxlibChangeVtxServerEncryptSetting', { encryption: 'enforce', graceTime: 30 }],
    ['VtxlibChangeVtxServerMFASetting', { mfa: 'yes', graceTime: 1 }], ['VtxlibChangeVtxServerMFASetting', { mfa: 'Yes', graceTime: 1 }],
    ['VtxlibChangeVtxServerCipherStrength', { strength: 'medium' }], ['VtxlibChangeVtxServerCipherStrength', { strength: 'MEDIUM' }],
  ]);
  assert.deepEqual(journal.slice(-3).map((j) => [j.call, j.args]), [['VtxlibGetServerConfig', {}], ['VtxlibGetSecurityDetails', { what: 1 }], ['VtxlibGetSecurityDetails', { what: 1 }]]);
  for (const [i, j] of journal.entries()) {
    assert.ok(Number.isInteger(j.start) && j.start <= j.end, JSON.stringify(j));
    if (i > 0) assert.ok(journal[i - 1].end <= j.start, 'one process after the other: no overlap');
  }
});
