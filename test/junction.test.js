'use strict';
// ResolveJunction (211 of ff_operations_sphere): the link read and parsed,
// the VLDB asked through the client library's stand-in, the targets answered
// in its order; the library's buffers read within their capacity.
const test = require('node:test');
const assert = require('node:assert/strict');
const { run, assertEnvelope } = require('./lib/testbed');
const { harness, sample } = require('./lib/harness');
const { admin, jdoe } = require('./lib/users');

const ADMIN = admin.dn;
const JDOE = jdoe.dn;
const JDOE_GUID = jdoe.guid;
const GUID = '00112233445566778899aabbccddeeff';
const JUNCTION = `/../junction/o=tarvik/0x${GUID}`;
const sampleVolumes = sample('volumes.json');

// Makes each link (name -> target text, or a Buffer's bytes given as an
// array) in a folder of the sandbox, then asks for each request in turn:
// `path` of a request names a link of that folder unless it starts with '/'.
const resolve = harness('fsobjects', 'ff_operations_sphere', {
  logLevel: 'info', journals: { vlrpc: 'vlrpc' }, syslog: true, args: { links: {} },
  prepare: (ctx) => {
    const fs = require('node:fs');
    ctx.dir = `${ctx.sandbox}/tmp/links`;
    fs.mkdirSync(ctx.dir, { recursive: true });
    for (const [name, target] of Object.entries(ctx.args.links)) fs.symlinkSync(Array.isArray(target) ? Buffer.from(target) : target, `${ctx.dir}/${name}`);
    fs.writeFileSync(`${ctx.dir}/plain-file`, 'x');
  },
  request: ({ dir }, r) => {
    const p = r.path;
    return typeof p === 'string' && !p.startsWith('/') ? { ...r, path: `${dir}/${p}` } : r;
  },
  finish: ({ sandbox }) => {
    const state = JSON.parse(require('node:fs').readFileSync(`${sandbox}/state/vlrpc.json`, 'utf8'));
    return { connections: state.connections ?? 0 };
  },
});

const ask = (path, keys) => ({ operation: 211, dn: ADMIN, path, ...keys });
const failure = (errorCode, description, errorID, args) => ({
  status: 'failure', operation: 'ResolveJunction', error: { errorCode, description, ...(errorID && { errorID }), ...(args && { args }) },
});
const resolved = (...targets) => ({ status: 'success', operation: 'ResolveJunction', count: targets.length, jrhTargets: targets });
const target = (server, volume, subdirectory = '') => ({ server, volume, subdirectory });
const vldb = (volumes, faults) => ({ 'state/vlrpc.json': JSON.stringify({ volumes, ...(faults && { faults }) }) });

const NOT_JUNCTION = failure(41104, 'Specified path is not a junction to resolve', '@@file-not-a-junction');
const BAD_DATA = failure(41106, 'Invalid junction link data read', '@@invalid-junction-link-data');
const NON_PVF_SHORT = failure(41106, 'Invalid non-PVF junction link data read', '@@invalid-non-pvf-junction-link-data');
const NON_PVF = failure(41107, 'Junction target points to non-VRA server/volume configuration', '@@non-pvf-junction-link-data');
const BAD_GUID = failure(40038, 'Failed to convert GUID in string format to binary format', '@@failed-to-convert-guid-string');

test('link data: each failure of its form, and the targets with and without a subdirectory', () => {
  const at529 = `${JUNCTION}/${'d'.repeat(529 - JUNCTION.length - 1)}`;
  // [link target (undefined: the path is no link), expected answer]
  const cases = {
    'plain-file': [undefined, NOT_JUNCTION],
    missing: [undefined, NOT_JUNCTION],
    prefix: ['/../junction', BAD_DATA],
    'prefix-slash': ['/../junction/', BAD_DATA],
    'foreign-14': ['/../junction_x', NON_PVF_SHORT],
    'foreign-21': [`/../junction_${'x'.repeat(8)}`, NON_PVF_SHORT],
    'foreign-22': [`/../junction_${'x'.repeat(9)}`, NON_PVF],
    'plain-short': ['docs/report-q1.txt', NON_PVF_SHORT],
    'plain-long': ['/media/pvf/VOL1/docs/notes.md', NON_PVF],
    'bad-separator': [`/../junctionX/o=tarvik/0x${GUID}`, failure(41108, 'Imporper junction syntax in the link data read', '@@improper-junction-syntax')],
    'no-guid': ['/../junction/o=tarvik', failure(41109, 'Incomplete junction syntax in the link data read', '@@incomplete-junction-syntax')],
    'short-guid': ['/../junction/o=tarvik/0x0011', BAD_GUID],
    'guid-31-digits': [`/../junction/o=tarvik/0x${GUID.slice(1)}/docs`, BAD_GUID],
    'guid-not-hex': [`/../junction/o=tarvik/0x${GUID.slice(0, 31)}g`, BAD_GUID],
    'guid-no-0x': [`/../junction/o=tarvik/${GUID}00`, BAD_GUID],
    'guid-0X': [`/../junction/o=tarvik/0X${GUID}`, BAD_GUID],
    'bad-context': [[...Buffer.from('/../junction/o='), 0xff, ...Buffer.from(`/0x${GUID}`)],
      failure(40025, 'Failed to convert management context in string format to unicode format', '@@failed-to-convert-utf8')],
    plain: [JUNCTION, resolved(target('fs2', 'PROJECTS'))],
    'upper-digits': [`/../junction/o=tarvik/0x${GUID.toUpperCase()}`, resolved(target('fs2', 'PROJECTS'))],
    'after-digits': [`${JUNCTION}zz`, resolved(target('fs2', 'PROJECTS'))],
    subdirectory: [`${JUNCTION}/docs/2024`, resolved(target('fs2', 'PROJECTS', '\\docs/2024'))],
    'unknown-volume': [`/../junction/o=tarvik/0x${'f'.repeat(32)}/docs`, resolved()],
    'link-529': [at529, resolved(target('fs2', 'PROJECTS', `\\${'d'.repeat(529 - JUNCTION.length - 1)}`))],
    // a longer link is refused, not cut to another subdirectory
    'link-530': [`${at529}e`, BAD_DATA],
  };
  const links = Object.fromEntries(Object.entries(cases).filter(([, [t]]) => t !== undefined).map(([n, [t]]) => [n, t]));
  const { answers, vlrpc, syslog, connections } = resolve([...Object.keys(cases).map((n) => ask(n)), ask('/media/pvf/VOL1/projects')], { links });
  Object.entries(cases).forEach(([name, [, expected]], i) => assertEnvelope(answers[i], expected, name));
  // the sample server's junction
  assertEnvelope(answers.at(-1), resolved(target('fs2', 'PROJECTS', '\\plans')));
  // only links that parse reach the library: connect, lookup of 16, disconnect
  const calls = vlrpc.map((j) => j.call);
  assert.equal(calls.length, 3 * 7);
  assert.deepEqual(calls.slice(0, 3), ['VLDB_Connect', 'VLDB_LookupVolume', 'VLDB_Disconnect']);
  assert.deepEqual(vlrpc[0].args, { context: 'o=tarvik', user: '', password: '' });
  assert.deepEqual(vlrpc[1].args, { guid: GUID, count: 16 });
  assert.equal(connections, 0);
  assert.ok(syslog.some((l) => /^3 VRA-REST: <\w+:\d+> Incomplete junction syntax in the link data read for: \S+\/no-guid <\/\.\.\/junction\/o=tarvik>, error: 41109$/.test(l)), syslog.join('\n'));
  assert.ok(syslog.some((l) => /^3 VRA-REST: <\w+:\d+> Specified path is not a junction to resolve: \S+\/missing, error: 2$/.test(l)));
});

test('the VLDB\'s answer: at most 16 targets whatever the count, names read within their buffers, a non-BMP context', () => {
  const guid = (n) => n.toString(16).padStart(32, '0');
  const entries = (n, server = (i) => `srv${i}`) => Array.from({ length: n }, (_, i) => ({ server: server(i), volume: `VOL${i}` }));
  const euro = '€'.repeat(256); // 256 units, 768 bytes of UTF-8
  const volumes = {
    [guid(1)]: entries(16), [guid(2)]: entries(20), [guid(3)]: entries(256), [guid(4)]: entries(257), [guid(5)]: [],
    // a server name of 257 units and a volume name of 32 fill their buffers with no terminator; the next entry follows in memory
    [guid(6)]: [{ server: 'a'.repeat(257), volume: 'v'.repeat(32) }, { server: euro, volume: 'w'.repeat(40) }, { server: '😀'.repeat(128) + 'z', volume: 'x' }],
    [guid(7)]: entries(16, (i) => 's'.repeat(300 + i)).map((e) => ({ ...e, volume: 'q'.repeat(33) })),
  };
  const links = Object.fromEntries(Object.keys(volumes).map((g) => [`g${g.slice(-1)}`, `/../junction/o=tarvik/0x${g}`]));
  links.context = `/../junction/o=🙂tarvik/0x${GUID}/docs`;
  const { answers, vlrpc, connections } = resolve([...Object.keys(links).map((n) => ask(n))], { links, files: vldb({ ...volumes, [GUID]: [{ server: 'fs2', volume: 'PROJECTS' }] }) });
  const sixteen = entries(16).map((e) => target(e.server, e.volume));
  for (const i of [0, 1, 2, 3]) assertEnvelope(answers[i], resolved(...sixteen), `entry counts, case ${i}`);
  assertEnvelope(answers[4], resolved());
  assertEnvelope(answers[5], resolved(target('a'.repeat(257), 'v'.repeat(32)), target(euro, 'w'.repeat(32)), target('😀'.repeat(128) + 'z', 'x')));
  assert.deepEqual(answers[6].jrhTargets.map((t) => [t.server.length, t.volume.length]), Array(16).fill([257, 32]));
  assertEnvelope(answers[7], resolved(target('fs2', 'PROJECTS', '\\docs')));
  assert.deepEqual(vlrpc.filter((j) => j.call === 'VLDB_Connect').at(-1).args.context, 'o=🙂tarvik');
  assert.equal(connections, 0);
});

test('library failures: a failed connection is not closed, a failed lookup is; an absent library is never called', () => {
  const links = { j: JUNCTION };
  const connect = resolve([ask('j')], { links, files: vldb({}, { VLDB_Connect: { result: 7 } }) });
  assertEnvelope(connect.answers[0], failure(41110, 'Failed to connect to VLDB server to lookup volume GUID for junction resolution', '@@failed-to-connect-to-vldb-server'));
  assert.deepEqual(connect.vlrpc.map((j) => j.call), ['VLDB_Connect']);
  assert.ok(connect.syslog.some((l) => /Failed to connect to VLDB server to lookup volume GUID for junction resolution: \S+, error: 7$/.test(l)));

  const lookup = resolve([ask('j'), ask('j')], { links, files: vldb({ [GUID]: [{ server: 'fs2', volume: 'PROJECTS' }] }, { VLDB_LookupVolume: { result: 9, call: 1 } }) });
  assertEnvelope(lookup.answers[0], failure(41111, 'Failed to lookup volume GUID in VLDB for junction resolution', '@@failed-to-lookup-volume-guid'));
  assertEnvelope(lookup.answers[1], resolved(target('fs2', 'PROJECTS')));
  assert.deepEqual(lookup.vlrpc.map((j) => [j.call, j.result]), [
    ['VLDB_Connect', 0], ['VLDB_LookupVolume', 9], ['VLDB_Disconnect', 0], ['VLDB_Connect', 0], ['VLDB_LookupVolume', 0], ['VLDB_Disconnect', 0]]);
  assert.equal(lookup.connections, 0);

  const absent = resolve([ask('j'), ask('prefix')], { links: { ...links, prefix: '/../junction' }, files: { 'lib/ABSENT': 'libvlrpc.so\n' } });
  assertEnvelope(absent.answers[0], failure(41113, 'VLRPC library might not be available to resolve the JRH junction', '@@failed-to-load-vlrpc-library'));
  assertEnvelope(absent.answers[1], BAD_DATA);
});

test('bad input is refused before any work; the link is read as the add-on, not as an earlier request\'s caller', () => {
  const cases = [
    [{ operation: 211, dn: ADMIN }, failure(40016, "The data received doesn't contain 'path'", '@@data-received-does-not-contain', 'path')],
    [ask(42), failure(40011, "Failed to extract/convert 'path'", '@@failed-to-extract-convert', 'path')],
    [ask('p'.repeat(4096)), null],
    [ask('j', { nameSpace: 'ntfs' }), failure(20700, 'zERR_UNKNOWN_ERROR', '@@failed-to-extract-convert', 'nameSpace')],
    [ask('j', { nameSpace: 'DOS' }), resolved(target('fs2', 'PROJECTS'))],
  ];
  const { answers, vlrpc, syslog } = resolve(cases.map(([r]) => r), { links: { j: JUNCTION } });
  cases.forEach(([r, expected], i) => expected && assertEnvelope(answers[i], expected, JSON.stringify(r).slice(0, 80)));
  assert.equal(answers[2].status, 'failure');
  assert.deepEqual(answers[2].error.args, 'path');
  assert.equal(syslog.filter((l) => /^3 VRA-REST: <get_resolve_junction_data:\d+> Failed to get data for resolving junction\.$/.test(l)).length, 4);
  assert.equal(vlrpc.length, 3, 'only the last request reaches the library');

  const unknown = resolve([ask('j', { dn: 'cn=nobody,o=tarvik' })], { links: { j: JUNCTION } });
  assert.deepEqual([unknown.answers[0].error.errorID, unknown.answers[0].error.args], ['@@failed-to-validate-credentials-or-authorize-user', 'ResolveJunction']);
  assert.equal(unknown.vlrpc.length, 0);

  // one worker thread: jdoe's browsing switches it to jdoe's file-system
  // user, which cannot search the private folder; the junction there is
  // still read after it
  const files = {
    'volumes.json': JSON.stringify({ ...sampleVolumes, VOL1: { ...sampleVolumes.VOL1, private: { trustees: [{ guid: JDOE_GUID, rights: 0x41 }] } } }),
    'volumes/VOL1/private/jct': { symlink: `${JUNCTION}/inner` },
  };
  const browse = { operation: 201, dn: JDOE, path: 'VOL1:private', nextINode: 0n, returnCount: 0 };
  const after = run(async ({ addon }, { browse, resolve }) => {
    require('node:fs').chmodSync('/media/pvf/VOL1/private', 0o700);
    const m = addon('fsobjects');
    const first = await m.ff_operations_sphere({ ...browse, nextINode: 0n });
    return [first, await m.ff_operations_sphere(resolve)];
  }, { files, env: { UV_THREADPOOL_SIZE: '1' }, args: { browse: { ...browse, nextINode: undefined }, resolve: ask('/media/pvf/VOL1/private/jct', { dn: JDOE }) } });
  assert.equal(after[0].error.errorCode, 41105, 'the browse reads the link as jdoe and may not');
  assertEnvelope(after[1], resolved(target('fs2', 'PROJECTS', '\\inner')));
});
