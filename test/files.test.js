'use strict';
// ff_operations_sphere: Create, DownloadFile, UploadFile, Rename and Delete
// on the volumes' local folders, with the caller's file-system user and
// group (the kernel's own checks), and their refused input.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness } = require('./lib/harness');
const { admin, jdoe, alice } = require('./lib/users');

const ADMIN = admin.dn; // uid 0, supervisor
const JDOE = jdoe.dn; // uid 1001, group 1001, no supervisor
const ALICE = alice.dn; // uid 3000000000, supervisor, no passwd entry
const V = '/media/pvf/VOL1';
const SHARED = `${V}/shared`; // jdoe:users 0775 in the sample

// Runs the requests in one sandbox after the setup steps ({dirs: [path],
// write: {path: text}, symlink: {path: target}, chown: {path: [uid, gid]},
// chmod: {path: mode}}, in that order), as the caller `dn` unless a
// request names its own; offsets and lengths given as strings are sent as
// BigInts. Answers the answers, what `look` paths hold after each request
// (`after`) and at the end (`seen`), and the
// file-system user and group ids of every thread.
const files = harness('fsobjects', 'ff_operations_sphere', {
  args: { setup: {}, look: [], dn: JDOE },
  prepare: (ctx) => {
    const fs = require('node:fs');
    const { setup, look } = ctx.args;
    process.on('SIGXFSZ', () => {});
    for (const p of setup.dirs ?? []) fs.mkdirSync(p, { recursive: true });
    for (const [p, text] of Object.entries(setup.write ?? {})) fs.writeFileSync(p, text);
    for (const [p, target] of Object.entries(setup.symlink ?? {})) fs.symlinkSync(target, p);
    for (const [p, [uid, gid]] of Object.entries(setup.chown ?? {})) fs.lchownSync(p, uid, gid);
    for (const [p, mode] of Object.entries(setup.chmod ?? {})) fs.chmodSync(p, mode);
    ctx.after = [];
    ctx.snapshot = () => {
      const seen = {};
      for (const p of look) {
        let s;
        try { s = fs.lstatSync(p); } catch { seen[p] = null; continue; }
        seen[p] = { type: s.isSymbolicLink() ? 'link' : s.isDirectory() ? 'dir' : 'file', uid: s.uid, gid: s.gid, mode: s.mode & 0o7777,
          ...(s.isFile() && { text: fs.readFileSync(p, 'latin1') }) };
      }
      return seen;
    };
  },
  request: ({ args: { dn } }, r) => {
    const request = { dn, ...r };
    for (const k of ['offset', 'length']) if (typeof request[k] === 'string') request[k] = BigInt(request[k]);
    return request;
  },
  after: (ctx) => { ctx.after.push(ctx.snapshot()); },
  finish: ({ after, snapshot, fsIds }) => ({ seen: after.at(-1) ?? snapshot(), after, fsuids: fsIds('Uid'), fsgids: fsIds('Gid') }),
});

const fail = (operation, errorCode, description, errorID, args) => ({
  status: 'failure', operation, error: { errorCode, description, ...(errorID && { errorID }), ...(args && { args }) },
});
const ok = (operation, keys = {}) => ({ status: 'success', operation, ...keys });
const b64 = (text) => Buffer.from(text, 'latin1').toString('base64');

test('Create: file, folder, neither, existing; the kernel checks the caller, whose user and primary group own what is made', () => {
  const locked = `${V}/locked`; // bsmith:root 0070: rights through root's group only
  const team = `${V}/team`; // bsmith:jdoe 0070: rights through jdoe's own group
  // [request keys, expected answer (beyond the envelope's operation)]
  const cases = [
    [{ path: `${SHARED}/new.txt`, requestFlags: ['file'] }, ok('Create')],
    [{ path: `${SHARED}/newdir`, requestFlags: ['Directory', 'file'] }, ok('Create')],
    [{ path: `${SHARED}/nothing`, requestFlags: ['append'] }, ok('Create')],
    [{ path: `${SHARED}/README.txt`, requestFlags: ['file'] }, fail('Create', 17, 'Failed to create file, error: File exists', '@@failed-to-create-file', `${SHARED}/README.txt`)],
    [{ path: `${V}/docs`, requestFlags: ['directory'] }, fail('Create', 17, 'Failed to create directory, error: File exists', '@@failed-to-create-dir', `${V}/docs`)],
    [{ path: `${V}/docs/mine.txt`, requestFlags: ['file'] }, fail('Create', 13, 'Failed to create file, error: Permission denied', '@@failed-to-create-file', `${V}/docs/mine.txt`)],
    [{ path: `${locked}/x`, requestFlags: ['file'] }, fail('Create', 13, 'Failed to create file, error: Permission denied', '@@failed-to-create-file', `${locked}/x`)],
    [{ path: `${team}/x`, requestFlags: ['file'] }, ok('Create')],
    [{ path: `${V}/open/by-alice`, requestFlags: ['file'], dn: ALICE }, ok('Create')],
  ];
  const { answers, seen, fsuids, fsgids } = files(cases.map(([r]) => ({ operation: 203, ...r })), {
    setup: { dirs: [locked, team, `${V}/open`], chown: { [locked]: [1002, 0], [team]: [1002, 1001] }, chmod: { [locked]: 0o070, [team]: 0o070, [`${V}/open`]: 0o777 } },
    look: [`${SHARED}/new.txt`, `${SHARED}/newdir`, `${SHARED}/nothing`, `${V}/docs/mine.txt`, `${team}/x`, `${V}/open/by-alice`],
  });
  cases.forEach(([r, expected], i) => assertEnvelope(answers[i], expected, JSON.stringify(r)));
  assert.deepEqual(seen, {
    [`${SHARED}/new.txt`]: { type: 'file', uid: 1001, gid: 1001, mode: 0o644, text: '' },
    [`${SHARED}/newdir`]: { type: 'dir', uid: 1001, gid: 1001, mode: 0o755 },
    [`${SHARED}/nothing`]: null,
    [`${V}/docs/mine.txt`]: null,
    [`${team}/x`]: { type: 'file', uid: 1001, gid: 1001, mode: 0o644, text: '' },
    // a caller the user database does not know works with the overflow group
    [`${V}/open/by-alice`]: { type: 'file', uid: 3000000000, gid: 65534, mode: 0o644, text: '' },
  });
  assert.deepEqual([fsuids, fsgids], [['0'], ['0']], 'every thread is back to root\'s user and group');
});

test('UploadFile: append, replace, both (truncates first), neither; the bytes are base64 of exactly `length`', () => {
  const f = `${SHARED}/up.txt`;
  const up = (flags, offset, text, extra = {}) => ({ operation: 205, path: f, requestFlags: flags, offset: String(offset), length: String(Buffer.byteLength(text, 'latin1')), data: b64(text), ...extra });
  const steps = [
    [up(['append'], 0, 'abc'), ok('UploadFile'), 'hello world\nabc'],
    [up(['replace'], 2, 'XY'), ok('UploadFile'), '\0\0XY'],
    [up(['append', 'replace'], 0, 'new'), ok('UploadFile'), 'new'],
    [up([], 0, 'zzz'), fail('UploadFile', 40018, 'Invalid options specified for uploading', '@@invalid-options-to-upload', f), 'new'],
    [up(['replace'], 1, '\u00ff\u0000\u0080'), ok('UploadFile'), '\0\u00ff\u0000\u0080'],
    [up(['replace'], 0, ''), ok('UploadFile'), ''],
  ];
  const { answers, after } = files(steps.map(([r]) => r), { setup: { write: { [f]: 'hello world\n' }, chown: { [f]: [1001, 1001] } }, look: [f] });
  steps.forEach(([r, expected, text], i) => {
    assertEnvelope(answers[i], expected, JSON.stringify(r));
    assert.equal(after[i][f].text, text, `the file after ${JSON.stringify(r)}`);
  });
  // a new file is made for the caller, writable only by its owner
  const made = files([up(['replace'], 0, 'hi', { path: `${SHARED}/fresh` })], { look: [`${SHARED}/fresh`] });
  assert.deepEqual(made.seen[`${SHARED}/fresh`], { type: 'file', uid: 1001, gid: 1001, mode: 0o200, text: 'hi' });
});

test('DownloadFile: ranges, past the end, a missing file; only supervisors, reading as root', () => {
  const f = `${V}/docs/private.bin`;
  const bytes = Buffer.from([...Array(70000).keys()].map((i) => (i * 7) % 256));
  const down = (offset, length, extra = {}) => ({ operation: 204, path: f, offset: String(offset), length: String(length), dn: ADMIN, ...extra });
  const cases = [
    [down(0, 10), ok('DownloadFile', { data: bytes.subarray(0, 10).toString('base64') })],
    [down(1000, 65536), ok('DownloadFile', { data: bytes.subarray(1000, 66536).toString('base64') })],
    [down(69990, 100), ok('DownloadFile', { data: bytes.subarray(69990).toString('base64') })],
    [down(80000, 5), ok('DownloadFile', { data: '' })],
    [down(0, 0), ok('DownloadFile', { data: '' })],
    [down(0, 4, { dn: ALICE }), ok('DownloadFile', { data: bytes.subarray(0, 4).toString('base64') })],
    [down(0, 4, { dn: JDOE }), fail('DownloadFile', 40031, "Failed to validate user DN for 'DownloadFile'", '@@failed-to-validate-credentials-or-authorize-user', 'DownloadFile')],
    [down(0, 4, { path: `${V}/docs/none` }), fail('DownloadFile', 2, 'Failed to open file, error: No such file or directory', '@@failed-to-open', `${V}/docs/none`)],
    [down(0, 4, { path: `${V}/docs` }), fail('DownloadFile', 21, 'Failed to read 4 bytes of data from file, error: Is a directory', '@@failed-to-read', `${V}/docs`)],
  ];
  // the file written in the sandbox: 0600, root's
  const download = harness('fsobjects', 'ff_operations_sphere', {
    prepare: ({ args: { f, size } }) => {
      const fs = require('node:fs');
      fs.writeFileSync(f, Buffer.from([...Array(size).keys()].map((i) => (i * 7) % 256)));
      fs.chmodSync(f, 0o600);
    },
    request: (ctx, r) => ({ ...r, offset: BigInt(r.offset), length: BigInt(r.length) }),
    finish: ({ fsIds }) => ({ fsuids: fsIds('Uid'), fsgids: fsIds('Gid') }),
  });
  const { answers, fsuids, fsgids } = download(cases.map(([r]) => r), { f, size: bytes.length });
  cases.forEach(([r, expected], i) => assertEnvelope(answers[i], expected, JSON.stringify({ ...r, dn: undefined })));
  assert.deepEqual([fsuids, fsgids], [['0'], ['0']]);
});

test('Rename: with and without "replace", relative paths, one element failing or several', () => {
  const a = `${SHARED}/a`, b = `${SHARED}/b`, c = `${SHARED}/c`;
  const setup = { write: { [a]: 'A', [b]: 'B', [c]: 'C' }, chown: { [a]: [1001, 1001], [b]: [1001, 1001], [c]: [1001, 1001] } };
  const rename = (...elements) => ({ operation: 206, rename: elements });
  const { answers, seen } = files([
    rename({ path: a, newPath: b }),
    rename({ path: a, newPath: b, requestFlags: ['replace'] }, { path: `${V}/docs/notes.md`, newPath: `${SHARED}/notes.md` }),
    rename({ path: 'shared/c', newPath: `${SHARED}/d` }, { path: c, newPath: `${SHARED}/d` }, { path: `${SHARED}/gone`, newPath: `${SHARED}/e` }),
  ], { setup, look: [a, b, c, `${SHARED}/d`, `${V}/docs/notes.md`] });
  assertEnvelope(answers[0], {
    ...fail('Rename', -1, 'Failed to rename/move file object', '@@failed-to-rename'),
    failedCount: '1', failedList: [{ errorCode: 17, path: a, newPath: b }],
  });
  assertEnvelope(answers[1], {
    ...fail('Rename', -1, 'Failed to rename/move file object', '@@failed-to-rename'),
    successfulCount: '1', successfulList: [{ path: a, newPath: b }],
    failedCount: '1', failedList: [{ errorCode: 13, path: `${V}/docs/notes.md`, newPath: `${SHARED}/notes.md` }],
  });
  assertEnvelope(answers[2], {
    ...fail('Rename', -1, 'Failed to rename/move all file objects', '@@failed-to-rename'),
    successfulCount: '1', successfulList: [{ path: c, newPath: `${SHARED}/d` }],
    failedCount: '2', failedList: [{ errorCode: 9, path: 'shared/c', newPath: `${SHARED}/d` }, { errorCode: 2, path: `${SHARED}/gone`, newPath: `${SHARED}/e` }],
  });
  assert.deepEqual(Object.fromEntries(Object.entries(seen).map(([p, s]) => [p, s?.text ?? null])),
    { [a]: null, [b]: 'A', [c]: null, [`${SHARED}/d`]: 'C', [`${V}/docs/notes.md`]: 'Notes\n' });
  const all = files([rename({ path: a, newPath: `${SHARED}/a2` }, { path: b, newPath: `${SHARED}/b2` })], { setup });
  assertEnvelope(all.answers[0], ok('Rename', { successfulCount: '2', successfulList: [{ path: a, newPath: `${SHARED}/a2` }, { path: b, newPath: `${SHARED}/b2` }] }));
});

test('Delete: a file, a full folder with and without "recursive", a link to a folder, a walk stopped by its first failure', () => {
  const tree = `${SHARED}/tree`, kept = `${SHARED}/kept`, link = `${SHARED}/link`, stuck = `${SHARED}/stuck`;
  const setup = {
    dirs: [`${tree}/sub/deeper`, `${kept}/inside`, `${stuck}/ro`],
    write: { [`${tree}/sub/deeper/f`]: 'x', [`${tree}/g`]: 'y', [`${kept}/inside/h`]: 'z', [`${SHARED}/plain`]: 'p', [`${stuck}/ro/file`]: 'q' },
    symlink: { [link]: kept },
    chown: Object.fromEntries([tree, `${tree}/sub`, `${tree}/sub/deeper`, `${tree}/sub/deeper/f`, `${tree}/g`, kept, `${kept}/inside`, `${kept}/inside/h`,
      `${SHARED}/plain`, stuck, `${stuck}/ro`, `${stuck}/ro/file`].map((p) => [p, [1001, 1001]])),
    chmod: { [`${stuck}/ro`]: 0o555 },
  };
  const del = (...elements) => ({ operation: 207, delete: elements });
  const { answers, seen } = files([
    del({ path: `${SHARED}/plain` }, { path: tree }),
    del({ path: tree, requestFlags: ['recursive'] }, { path: link, requestFlags: ['recursive'] }),
    del({ path: stuck, requestFlags: ['recursive'] }),
  ], { setup, look: [`${SHARED}/plain`, tree, link, `${kept}/inside/h`, stuck, `${stuck}/ro/file`] });
  assertEnvelope(answers[0], {
    ...fail('Delete', -1, 'Failed to delete file object', '@@failed-to-delete'),
    successfulCount: '1', successfulList: [{ path: `${SHARED}/plain` }],
    failedCount: '1', failedList: [{ errorCode: 39, path: tree }],
  });
  assertEnvelope(answers[1], ok('Delete', { successfulCount: '2', successfulList: [{ path: tree }, { path: link }] }));
  assertEnvelope(answers[2], {
    ...fail('Delete', -1, 'Failed to delete file object', '@@failed-to-delete'),
    failedCount: '1', failedList: [{ errorCode: 13, path: stuck }],
  });
  assert.deepEqual(Object.fromEntries(Object.entries(seen).map(([p, s]) => [p, s?.type ?? null])), {
    [`${SHARED}/plain`]: null, [tree]: null, [link]: null, [`${kept}/inside/h`]: 'file', [stuck]: 'dir', [`${stuck}/ro/file`]: 'file',
  });
});

test('refused input: the reader\'s code, row and args, nothing changed and no element kept', () => {
  const f = `${SHARED}/README.txt`;
  const long = `${SHARED}/${'x'.repeat(4096 - SHARED.length - 1)}`; // 4096 bytes
  const upload = { operation: 205, path: f, requestFlags: ['replace'], offset: '0', length: '2', data: b64('hi') };
  const cases = [
    [{ operation: 203, requestFlags: ['file'] }, fail('Create', 40016, "The data received doesn't contain 'path'", '@@data-received-does-not-contain', 'path')],
    [{ operation: 203, path: `${SHARED}/n`, requestFlags: ['file', 'sideways'] }, fail('Create', -1, 'Failed to convert request flag to internal value', '@@failed-to-convert-request-flags', 'requestFlags')],
    [{ operation: 203, path: `${SHARED}/n`, requestFlags: 'file' }, fail('Create', 40022, 'Failed to get array length of requestFlags list', '@@failed-to-get-array-length-of-requestflags', 'requestFlags')],
    [{ operation: 203, path: `${SHARED}/n`, requestFlags: [7] }, fail('Create', 40004, 'Failed to convert/extract requestFlags values', '@@failed-to-extract-convert', 'requestFlags')],
    [{ ...upload, path: long }, fail('UploadFile', 40004, "Failed to extract/convert 'path'", '@@failed-to-extract-convert', 'path')],
    [{ ...upload, offset: 0 }, fail('UploadFile', 40007, "Failed to extract/convert 'offset'", '@@failed-to-extract-convert', 'offset')],
    [{ ...upload, length: 2 }, fail('UploadFile', 40007, "Failed to extract/convert 'length'", '@@failed-to-extract-convert', 'length')],
    [{ ...upload, length: '3' }, fail('UploadFile', 40018, 'Received invalid data for data', '@@received-invalid-data-for', 'data')],
    [{ ...upload, data: 'h!==' }, fail('UploadFile', 40018, 'Received invalid data for data', '@@received-invalid-data-for', 'data')],
    [{ ...upload, data: undefined }, fail('UploadFile', 40016, "The data received doesn't contain 'data'", '@@data-received-does-not-contain', 'data')],
    [{ ...upload, length: '65537', data: b64('x'.repeat(65537)) }, fail('UploadFile', 40020, 'Received invalid data for length', '@@received-invalid-data-for', 'length')],
    [{ operation: 204, path: f, offset: '0', length: '65537', dn: ADMIN }, fail('DownloadFile', 40020, 'Received invalid data for length', '@@received-invalid-data-for', 'length')],
    [{ operation: 204, path: f, offset: 0, length: '4', dn: ADMIN }, fail('DownloadFile', 40007, "Failed to extract/convert 'offset'", '@@failed-to-extract-convert', 'offset')],
    [{ operation: 206 }, fail('Rename', 40016, "The data received doesn't contain 'rename'", '@@data-received-does-not-contain', 'rename')],
    [{ operation: 206, rename: {} }, fail('Rename', 40022, 'Failed to get array length of rename list', '@@failed-to-get-array-length-of-requestflags', 'rename')],
    [{ operation: 206, rename: [{ path: f, newPath: `${SHARED}/r1` }, { path: 5, newPath: `${SHARED}/r2` }] }, fail('Rename', 1, "Failed to extract/convert 'path'", '@@failed-to-extract-convert', 'path')],
    [{ operation: 206, rename: [{ path: f, newPath: `${SHARED}/r1` }, { path: f }] }, fail('Rename', 40016, "The data received doesn't contain 'newPath'", '@@data-received-does-not-contain', 'newPath')],
    [{ operation: 206, rename: [{ path: f, newPath: `${SHARED}/r1`, requestFlags: ['again'] }] }, fail('Rename', -1, 'Failed to convert request flag to internal value', '@@failed-to-convert-request-flags', 'requestFlags')],
    [{ operation: 206, nameSpace: 'klingon', rename: [] }, fail('Rename', 20700, 'zERR_UNKNOWN_ERROR', '@@failed-to-extract-convert', 'nameSpace')],
    [{ operation: 207, delete: [{ path: f }, { requestFlags: ['recursive'] }] }, fail('Delete', 40016, "The data received doesn't contain 'path'", '@@data-received-does-not-contain', 'path')],
  ];
  const { answers, seen } = files(cases.map(([r]) => r), { look: [f, `${SHARED}/n`, `${SHARED}/r1`] });
  cases.forEach(([r, expected], i) => assertEnvelope(answers[i], expected, JSON.stringify(r).slice(0, 200)));
  assert.deepEqual(Object.fromEntries(Object.entries(seen).map(([p, s]) => [p, s?.text ?? null])),
    { [f]: 'Welcome to the shared folder\n', [`${SHARED}/n`]: null, [`${SHARED}/r1`]: null });
});

test('UploadFile: a short write goes on, and a write that cannot progress fails with its errno instead of answering success', () => {
  const f = `${SHARED}/limited`;
  const data = 'y'.repeat(300);
  // the file-size limit stops the write after 100 of its 300 bytes
  const { answers, seen } = files([
    { operation: 205, path: f, requestFlags: ['replace'], offset: '900', length: '300', data: b64(data) },
    { operation: 205, path: `${SHARED}/small`, requestFlags: ['replace'], offset: '0', length: '300', data: b64(data) },
  ], { wrap: ['prlimit', '--fsize=1000', '--'], look: [f, `${SHARED}/small`] });
  assertEnvelope(answers[0], fail('UploadFile', 27, 'Failed to write 300 bytes of data from file, error: File too large', '@@failed-to-create-file', f));
  assert.equal(seen[f].text.length, 1000);
  assertEnvelope(answers[1], ok('UploadFile'));
  assert.equal(seen[`${SHARED}/small`].text, data);
});
