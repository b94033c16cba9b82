'use strict';
// ListSalvaged (208), RecoverSalvaged (209) and PurgeSalvaged (210): deleted
// entries of a folder, through the file-system stand-in with the caller's
// rights. The sample server's VOL1\docs holds two deleted plan.txt (deleted
// by jdoe, by GUID, then by alice, by SID), and a deleted folder archive
// holding a deleted folder 2019 (with summary.txt) and index.txt.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sample } = require('./lib/harness');
const { admin, jdoe, alice } = require('./lib/users');

const ADMIN = admin.dn;
const JDOE = jdoe.dn;
const ALICE = alice.dn;
const sampleVolumes = sample('volumes.json');

// Calls ff_operations_sphere with each request in one sandbox. Before the
// first request the deleted entries below each of `folders` are looked up
// (by listing, as the supervisor), so that an element of an `inodes` array
// may be written 'Z:<deleted path>\<name>' (a second entry of one name:
// '#2' added; 'Z:none' names no entry); those become the entries' ZIDs as
// BigInts. Answers come back with the number of open keys after each one,
// the journal, the syslog, the live tree below VOL1\docs and what is left
// deleted there.
const salvage = harness('fsobjects', 'ff_operations_sphere', {
  logLevel: 'info', args: { folders: ['VOL1:\\docs'], shallow: false, chmod: {}, admin: ADMIN },
  prepare: ({ args: { chmod } }) => {
    const fs = require('node:fs');
    for (const [p, mode] of Object.entries(chmod)) fs.chmodSync(`/media/pvf/${p}`, mode);
  },
  start: async (ctx) => {
    const { folders, shallow, admin } = ctx.args;
    // every deleted entry below a folder: key -> ZID, in listing order
    ctx.deleted = async (folder) => {
      const out = {};
      const walk = async (dpath, inodes) => {
        const answer = await ctx.call({ operation: 208, dn: admin, path: folder, nextINode: 0n, returnCount: 0,
          ...(inodes.length && { deletedPathInfo: { path: dpath, inodes } }) });
        for (const e of answer.salvagedList ?? []) {
          let key = `${dpath}\\${e.name}`;
          if (key in out) key += '#2';
          out[key] = e.inode;
          if (e.type === 'Folder' && !shallow) await walk(`${dpath}\\${e.name}`, [...inodes, BigInt(e.inode)]);
        }
      };
      await walk('', []);
      return out;
    };
    ctx.zids = {};
    for (const f of folders) Object.assign(ctx.zids, await ctx.deleted(f));
    ctx.mark = ctx.journal('zapi').length;
    ctx.openKeys = [];
  },
  request: ({ zids }, r) => {
    const resolve = (v) => {
      if (Array.isArray(v)) return v.map(resolve);
      if (typeof v === 'string' && v.startsWith('Z:')) return v === 'Z:none' ? 999999n : BigInt(zids[v.slice(2)]);
      if (typeof v === 'string' && /^-?\d+n$/.test(v)) return BigInt(v.slice(0, -1));
      if (v && typeof v === 'object') return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, resolve(x)]));
      return v;
    };
    return resolve(r);
  },
  after: ({ sandbox, openKeys }) => {
    openKeys.push(JSON.parse(require('node:fs').readFileSync(`${sandbox}/state/zapi.json`, 'utf8')).openKeys);
  },
  finish: async ({ openKeys, zids, journal, syslog, mark, deleted, args: { shallow } }) => {
    const fs = require('node:fs');
    const tree = fs.readdirSync('/media/pvf/VOL1/docs', { recursive: true }).map((p) => p.replaceAll('/', '\\')).sort();
    const zapi = journal('zapi').slice(mark);
    return { openKeys, zids, zapi, syslog: syslog(), tree, left: shallow ? [] : Object.keys(await deleted('VOL1:\\docs')).sort() };
  },
});

const list = (keys) => ({ operation: 208, dn: ADMIN, path: 'VOL1:\\docs', nextINode: '0n', returnCount: 0, ...keys });
const recover = (...elements) => ({ operation: 209, dn: ADMIN, recover: elements });
const purge = (...elements) => ({ operation: 210, dn: ADMIN, purge: elements });
const element = (deletedPath, names, inodes, more = {}) => ({ path: 'VOL1:\\docs', deletedPathInfo: { path: deletedPath, ...(names && { names }), inodes }, ...more });
const failure = (operation, errorCode, description, errorID, args) => ({
  status: 'failure', operation, error: { errorCode, description, ...(errorID && { errorID }), ...(args && { args }) },
});
const SAMPLE_DELETED = ['\\archive', '\\archive\\2019', '\\archive\\2019\\summary.txt', '\\archive\\index.txt', '\\plan.txt', '\\plan.txt#2'];
const zfs = (r, call) => r.zapi.filter((j) => j.call === call);

test('listing: the deleted entries of a folder or of a deleted folder, with deletor and deletion time, paged and filtered', () => {
  const af = (...filters) => ({ advancedFiltersInfo: { matchType: 'all', filters: filters.map(([filterBy, patterns]) => ({ filterBy, patterns })) } });
  const r = salvage([
    list(),
    list({ deletedPathInfo: { path: '\\archive', inodes: ['Z:\\archive'] } }),
    list({ path: 'VOL1:docs\\', deletedPathInfo: { path: 'archive\\\\2019\\', inodes: ['Z:\\archive', 'Z:\\archive\\2019'] } }),
    list({ ignoreCount: 1, returnCount: 1 }),
    list({ ...af(['deletor', [ALICE]]) }),
    list({ ...af(['deletedTime', ['1700000500', '0']]) }),
    list({ ...af(['type', ['Folder']]) }),
    list({ ...af(['name', ['plan']], ['size', ['0', '15']]) }),
  ]);
  const [all, archive, y2019, page, ...filtered] = r.answers;
  assertEnvelope(all, { status: 'success', operation: 'ListSalvaged', nextINode: '0', salvagedList: [
    { name: 'plan.txt', type: 'File', inode: r.zids['\\plan.txt'], size: '11', deletedTime: '1700000000', deletor: JDOE, objectClass: 'User' },
    { name: 'plan.txt', type: 'File', inode: r.zids['\\plan.txt#2'], size: '20', deletedTime: '1700000500', deletor: ALICE, objectClass: 'User' },
    { name: 'archive', type: 'Folder', inode: r.zids['\\archive'], size: '0', deletedTime: '1700001000', deletor: ADMIN, objectClass: 'User' },
  ] });
  assert.deepEqual(archive.salvagedList.map((e) => [e.name, e.type]), [['2019', 'Folder'], ['index.txt', 'File']]);
  assert.deepEqual(y2019.salvagedList.map((e) => [e.name, e.size]), [['summary.txt', '13']]);
  // the cookie is the page's last entry's ZID
  assertEnvelope(page, { status: 'success', operation: 'ListSalvaged', nextINode: r.zids['\\plan.txt#2'], salvagedList: [all.salvagedList[1]] });
  assert.deepEqual(filtered.map((a) => a.salvagedList.map((e) => e.inode)), [
    [r.zids['\\plan.txt#2']], [r.zids['\\plan.txt#2'], r.zids['\\archive']], [r.zids['\\archive']], [r.zids['\\plan.txt']],
  ]);
  // the folder by path (rights 17), deleted folders by ZID with the deleted bit, records of 1588 bytes
  const opens = zfs(r, 'zZIDOpen');
  assert.ok(zfs(r, 'zOpen').every((j) => j.args.nameSpace === 0x50000004 && j.args.rights === 17));
  assert.ok(opens.length > 0 && opens.every((j) => j.args.nameSpace === 0x70000004 && j.args.rights === 17));
  assert.ok(zfs(r, 'zEnumerate').every((j) => j.args.entries === 3 && j.args.size === 1588));
  assert.deepEqual([...new Set(r.openKeys)], [0]);
});

test('listing failures: the path, the deleted path\'s ZIDs and names, a deleted file, rights, an unnameable deletor', () => {
  const files = {
    'volumes.json': JSON.stringify({ ...sampleVolumes, VOL1: { ...sampleVolumes.VOL1,
      odd: { deleted: [{ name: 'x', deletor: { sid: 'S-1-5-32-544' } }] } } }),
    'volumes/VOL1/odd/.keep': '',
  };
  const l = (keys) => list(keys);
  // [request, expected envelope, whether the file system was reached]
  const cases = [
    [l({ path: 'VOL1docs' }), failure('ListSalvaged', 40018, "Invalid path received for: 'ListSalvaged'", '@@invalid-input-path', 'ListSalvaged'), false],
    // inodes shorter than the deleted path: refused before anything is read past it
    [l({ deletedPathInfo: { path: '\\archive\\2019', inodes: ['Z:\\archive'] } }), failure('ListSalvaged', 40018, 'Received invalid data for inodes', '@@received-invalid-data-for', 'inodes'), false],
    [l({ deletedPathInfo: { path: '\\archive' } }), failure('ListSalvaged', 40016, "The data received doesn't contain 'inodes'", '@@data-received-does-not-contain', 'inodes'), false],
    [l({ deletedPathInfo: { path: '\\archive', inodes: [15] } }), failure('ListSalvaged', 17, "Failed to extract/convert 'inodes'", '@@failed-to-extract-convert', 'inodes'), false],
    [l({ deletedPathInfo: { path: '\\archive', inodes: ['Z:\\plan.txt'] } }), failure('ListSalvaged', -1, "Directory with specified name doesn't exist for the given zid/inode", '@@no-fileobject-with-zid'), true],
    [l({ deletedPathInfo: { path: '\\plan.txt', inodes: ['Z:\\plan.txt'] } }), failure('ListSalvaged', 40201, "Path doesn't correspond to directory for: ListSalvaged", '@@failed-to-list-salvaged', 'VOL1:\\docs'), true],
    [l({ deletedPathInfo: { path: '\\archive', inodes: ['Z:none'] } }), failure('ListSalvaged', 20407, 'zERR_UNKNOWN_ERROR', '@@failed-to-open', 'archive'), true],
    [l({ path: 'VOL1:\\', dn: JDOE }), failure('ListSalvaged', 20026, 'zERR_UNKNOWN_ERROR', '@@failed-to-list-salvaged', 'VOL1:\\'), true],
    [l({ path: 'VOL1:\\odd' }), failure('ListSalvaged', -9008, "Failed to get deletor's FDN from VRU using SID", '@@failed-to-fetch-deletor-fdn-from-vru-by-sid', 'VOL1:\\odd'), true],
    [l({ returnCount: '5' }), failure('ListSalvaged', 40005, "Failed to extract/convert 'returnCount'", '@@failed-to-extract-convert', 'returnCount'), false],
    [l({ path: 'NOVOL:\\docs' }), failure('ListSalvaged', 41112, 'No volume exists with the specified name in mounted entries list', '@@volume-not-found-in-mtab'), false],
  ];
  for (const [request, expected, reached] of cases) {
    const r = salvage([request], { files });
    assertEnvelope(r.answers[0], expected, JSON.stringify(request));
    assert.equal(r.zapi.some((j) => j.call === 'zOpen'), reached, JSON.stringify(request));
    assert.equal(r.openKeys[0], 0);
  }
});

test('listing: a live plain link of the same name hides no deleted entry', () => {
  const r = salvage([list()], { files: { 'volumes/VOL1/docs/plan.txt': { symlink: 'notes.md' }, 'volumes/VOL1/docs/archive': { symlink: '/nowhere' } } });
  assert.deepEqual(r.answers[0].salvagedList.map((e) => e.name), ['plan.txt', 'plan.txt', 'archive']);
});

test('recovery: in place with the ZID kept, onto a taken name, deleted folders first, recursive level by level', () => {
  const r = salvage([
    recover(element('', ['plan.txt'], ['Z:\\plan.txt#2'])),
    recover(element('', ['plan.txt'], ['Z:\\plan.txt'])),
    // the deleted path's folder first, then the names in request order
    recover(element('\\archive', ['index.txt', '2019'], ['Z:\\archive', 'Z:\\archive\\index.txt', 'Z:\\archive\\2019'])),
  ]);
  assertEnvelope(r.answers[0], { status: 'success', operation: 'RecoverSalvaged', successfulCount: '1', successfulList: [{ path: 'VOL1:\\docs\\plan.txt' }] });
  assertEnvelope(r.answers[1], { ...failure('RecoverSalvaged', -1, 'Failed to recover file object', '@@failed-to-recover'),
    failedCount: '1', failedList: [{ errorCode: 20401, path: 'VOL1:\\docs\\plan.txt' }] });
  assertEnvelope(r.answers[2], { status: 'success', operation: 'RecoverSalvaged', successfulCount: '2',
    successfulList: [{ path: 'VOL1:\\docs\\archive\\index.txt' }, { path: 'VOL1:\\docs\\archive\\2019' }] });
  assert.deepEqual(zfs(r, 'zZIDRename2').filter((j) => j.result === 0).map((j) => [j.args.path, String(j.args.zid)]), [
    ['VOL1:\\docs\\plan.txt', r.zids['\\plan.txt#2']],
    ['VOL1:\\docs\\archive', r.zids['\\archive']],
    ['VOL1:\\docs\\archive\\index.txt', r.zids['\\archive\\index.txt']],
    ['VOL1:\\docs\\archive\\2019', r.zids['\\archive\\2019']],
  ]);
  assert.ok(zfs(r, 'zZIDRename2').every((j) => j.args.nameSpace === 0x40000004));
  assert.ok(zfs(r, 'zOpen').every((j) => j.args.nameSpace === 0x40000004 && j.args.rights === 17));
  assert.ok(zfs(r, 'zZIDOpen').every((j) => j.args.nameSpace === 0x60000004));
  assert.ok(r.tree.includes('plan.txt') && r.tree.includes('archive\\index.txt') && r.tree.includes('archive\\2019'));
  assert.deepEqual(r.left, ['\\plan.txt'], 'the other plan.txt (2019\'s contents, without "recursive", are deleted entries of the live 2019)');
  assert.ok(!r.tree.includes('archive\\2019\\summary.txt'));
  assert.deepEqual([...new Set(r.openKeys)], [0]);

  const rec = salvage([recover(element('', ['archive'], ['Z:\\archive'], { requestFlags: ['Recursive'] }))]);
  assertEnvelope(rec.answers[0], { status: 'success', operation: 'RecoverSalvaged', successfulCount: '1', successfulList: [{ path: 'VOL1:\\docs\\archive' }] });
  // the first level whole, then the folders it recovered
  assert.deepEqual(zfs(rec, 'zZIDRename2').map((j) => j.args.path), [
    'VOL1:\\docs\\archive', 'VOL1:\\docs\\archive\\2019', 'VOL1:\\docs\\archive\\index.txt', 'VOL1:\\docs\\archive\\2019\\summary.txt',
  ]);
  assert.deepEqual(rec.left, ['\\plan.txt', '\\plan.txt#2']);
  assert.ok(rec.tree.includes('archive\\2019\\summary.txt'));
  assert.equal(rec.openKeys[0], 0);
});

test('recovery: a deep tree is recovered whole; a target beyond 4095 bytes fails alone (ENAMETOOLONG) and the walk goes on', () => {
  // 300 nested deleted folders ending in a file; 20 levels of 200-byte
  // names holding a short name that fits and a long one that would not
  const chain = (levels, leaves) => levels.reduceRight((inside, name) => [{ name, attributes: 16, deleted: inside }], leaves);
  const deep = [{ name: 'deep', attributes: 16, deleted: [
    ...chain(Array(300).fill('d'), [{ name: 'leaf.txt', content: 'bottom' }]),
    ...chain(Array(20).fill(0).map((_, i) => `${i}`.padEnd(200, 'x')), [{ name: 'a.txt' }, { name: 'n'.repeat(100) }]),
  ] }];
  const files = { 'volumes.json': JSON.stringify({ ...sampleVolumes, VOL1: { ...sampleVolumes.VOL1, docs: { ...sampleVolumes.VOL1.docs, deleted: deep } } }) };
  const long = Array(20).fill(0).map((_, i) => `${i}`.padEnd(200, 'x')).join('\\');
  const r = salvage([
    recover(element('', ['deep'], ['Z:\\deep'], { requestFlags: ['recursive'] })),
    list({ path: `VOL1:\\docs\\deep\\${long}` }),
  ], { files, shallow: true });
  assertEnvelope(r.answers[0], { ...failure('RecoverSalvaged', -1, 'Failed to recover file object', '@@failed-to-recover'),
    failedCount: '1', failedList: [{ errorCode: 36, path: 'VOL1:\\docs\\deep' }] });
  assert.ok(r.tree.includes(`deep\\${Array(300).fill('d').join('\\')}\\leaf.txt`));
  assert.ok(r.tree.includes(`deep\\${long}\\a.txt`));
  assert.ok(!r.tree.includes(`deep\\${long}\\${'n'.repeat(100)}`));
  assert.deepEqual(r.answers[1].salvagedList.map((e) => e.name), ['n'.repeat(100)], 'the entry too long to recover is still deleted');
  assert.ok(r.syslog.some((l) => /Failed to recover file objects under: VOL1:\\docs\\deep, error: 36$/.test(l)));
  assert.deepEqual(r.openKeys, [0, 0]);
});

test('recovery failures are per entry: counts, statuses and descriptions; nothing is listed when the caller is unknown', () => {
  const files = {
    'volumes.json': JSON.stringify({ ...sampleVolumes, VOL1: { ...sampleVolumes.VOL1,
      private: { trustees: [{ sid: alice.sid, rights: 3 }], deleted: [{ name: 'secret.txt' }] } } }),
    'volumes/VOL1/private/.keep': '',
  };
  const r = salvage([
    recover(),
    // two elements, one failing with one name (an unknown ZID)
    recover(element('', ['plan.txt'], ['Z:\\plan.txt#2']), element('', ['plan.txt'], ['Z:none'])),
    // an element whose path cannot be opened: every name fails with its status
    recover({ path: 'VOL1:\\nothing', deletedPathInfo: { path: '', names: ['a', 'b'], inodes: ['1n', '2n'] } }),
    // a ZID whose entry has another name
    recover(element('', ['index.txt'], ['Z:\\archive'])),
    // no right on the folder the entry was deleted from
    { ...recover({ path: 'VOL1:\\private', deletedPathInfo: { path: '', names: ['secret.txt'], inodes: ['Z:\\secret.txt'] } }), dn: JDOE },
    { ...recover(element('', ['archive'], ['Z:\\archive'])), dn: 'cn=nobody,o=tarvik' },
    // an element without names stands for one entry: its deleted folder
    recover(element('\\archive\\2019', [], ['Z:\\archive', 'Z:\\archive\\2019'])),
  ], { files, folders: ['VOL1:\\docs', 'VOL1:\\private'] });
  const failed = (description, failedCount, failedList, successful) => ({ ...failure('RecoverSalvaged', -1, description, '@@failed-to-recover'),
    ...(successful && { successfulCount: String(successful.length), successfulList: successful }), failedCount, failedList });
  assertEnvelope(r.answers[0], { status: 'success', operation: 'RecoverSalvaged' });
  assertEnvelope(r.answers[1], failed('Failed to recover file object', '1', [{ errorCode: 20407, path: 'VOL1:\\docs\\plan.txt' }], [{ path: 'VOL1:\\docs\\plan.txt' }]));
  assertEnvelope(r.answers[2], failed('Failed to recover all file objects', '2', [{ errorCode: 20407, path: 'VOL1:\\nothing\\a' }, { errorCode: 20407, path: 'VOL1:\\nothing\\b' }]));
  assertEnvelope(r.answers[3], failed('Failed to recover file object', '1', [{ errorCode: -1, path: 'VOL1:\\docs\\index.txt' }]));
  assertEnvelope(r.answers[4], failed('Failed to recover file object', '1', [{ errorCode: 20026, path: 'VOL1:\\private\\secret.txt' }]));
  assertEnvelope(r.answers[5], failure('RecoverSalvaged', -9011, "Failed to validate user DN for 'RecoverSalvaged'", '@@failed-to-validate-credentials-or-authorize-user', 'RecoverSalvaged'));
  assertEnvelope(r.answers[6], { status: 'success', operation: 'RecoverSalvaged', successfulCount: '1', successfulList: [{ path: 'VOL1:\\docs\\archive\\2019' }] });
  assert.ok(r.tree.includes('archive\\2019') && !r.tree.includes('archive\\2019\\summary.txt'));
  assert.ok(r.syslog.some((l) => /Specified name doesn't exist for the given zid\/inode: index\.txt - archive, zid\/inode: \d+$/.test(l)));
  assert.deepEqual([...new Set(r.openKeys)], [0]);
});

test('purging: one, several, a deleted folder with its contents, a whole folder; purged entries never come back', () => {
  const r = salvage([
    purge(element('', ['plan.txt'], ['Z:\\plan.txt'])),
    purge(element('\\archive', ['index.txt', '2019'], ['Z:\\archive', 'Z:\\archive\\index.txt', 'Z:\\archive\\2019'])),
    purge(element('', ['plan.txt'], ['Z:\\plan.txt'])),
    list(),
  ]);
  assertEnvelope(r.answers[0], { status: 'success', operation: 'PurgeSalvaged', successfulCount: '1', successfulList: [{ path: 'VOL1:\\docs\\plan.txt' }] });
  assertEnvelope(r.answers[1], { status: 'success', operation: 'PurgeSalvaged', successfulCount: '2',
    successfulList: [{ path: 'VOL1:\\docs\\archive\\index.txt' }, { path: 'VOL1:\\docs\\archive\\2019' }] });
  assertEnvelope(r.answers[2], { ...failure('PurgeSalvaged', -1, 'Failed to purge file object', '@@failed-to-purge'),
    failedCount: '1', failedList: [{ errorCode: 20407, path: 'VOL1:\\docs\\plan.txt' }] });
  assert.deepEqual(r.answers[3].salvagedList.map((e) => e.name), ['plan.txt', 'archive']);
  assert.deepEqual(r.left, ['\\archive', '\\plan.txt']);
  assert.ok(zfs(r, 'zZIDDelete2').every((j) => j.args.nameSpace === 0x20000000));
  assert.ok(!r.tree.some((p) => p.includes('archive')), 'purging recovers nothing');

  const whole = salvage([
    purge(element('\\archive', [], ['Z:\\archive'])),
    // no ZIDs, names or deleted path: every deleted entry of the folder, none skipped as the walk removes them
    purge({ path: 'VOL1:\\docs\\', deletedPathInfo: { path: '', inodes: [] } }),
    purge({ path: 'VOL1:\\docs', deletedPathInfo: { path: '', inodes: [] } }),
  ]);
  assertEnvelope(whole.answers[0], { status: 'success', operation: 'PurgeSalvaged', successfulCount: '1', successfulList: [{ path: 'VOL1:\\docs\\archive' }] });
  assertEnvelope(whole.answers[1], { status: 'success', operation: 'PurgeSalvaged', successfulCount: '1', successfulList: [{ path: 'VOL1:\\docs' }] });
  assertEnvelope(whole.answers[2], { status: 'success', operation: 'PurgeSalvaged', successfulCount: '1', successfulList: [{ path: 'VOL1:\\docs' }] });
  assert.deepEqual(whole.left, []);
  assert.equal(zfs(whole, 'zZIDDelete2').length, 3);
  assert.deepEqual([...new Set([...r.openKeys, ...whole.openKeys])], [0]);
});

test('a fault of the file system is that entry\'s status; the rest of the request goes on', () => {
  const r = salvage([
    recover(element('', ['plan.txt', 'archive'], ['Z:\\plan.txt', 'Z:\\archive'])),
    purge(element('', ['plan.txt'], ['Z:\\plan.txt#2'])),
  ], { files: { 'state/zapi.json': JSON.stringify({ faults: { zZIDRename2: { result: 20012, call: 1 }, zZIDDelete2: { result: 20013 } } }) } });
  assert.deepEqual(r.answers[0].failedList, [{ errorCode: 20012, path: 'VOL1:\\docs\\plan.txt' }]);
  assert.deepEqual(r.answers[0].successfulList, [{ path: 'VOL1:\\docs\\archive' }]);
  assert.deepEqual(r.answers[1].failedList, [{ errorCode: 20013, path: 'VOL1:\\docs\\plan.txt' }]);
  assert.deepEqual(r.left, ['\\plan.txt', '\\plan.txt#2']);
  assert.deepEqual([...new Set(r.openKeys)], [0]);
});

test('bad input of recovery and purging is refused whole: nothing opened, nothing changed', () => {
  const inv = (operation, key) => failure(operation, 40018, `Received invalid data for ${key}`, '@@received-invalid-data-for', key);
  const R = 'RecoverSalvaged';
  const P = 'PurgeSalvaged';
  const deepPath = `\\${'d'.repeat(4000)}`;
  // [request, expected envelope]
  const cases = [
    [{ operation: 209, dn: ADMIN }, failure(R, 40016, "The data received doesn't contain 'recover'", '@@data-received-does-not-contain', 'recover')],
    [{ operation: 210, dn: ADMIN, purge: 'x' }, failure(P, 40022, 'Failed to get array length of purge list', '@@failed-to-get-array-length-of-requestflags', 'purge')],
    [recover({ deletedPathInfo: { path: '', inodes: [] } }), failure(R, 40016, "The data received doesn't contain 'path'", '@@data-received-does-not-contain', 'path')],
    [recover({ path: 5, deletedPathInfo: { path: '', inodes: [] } }), failure(R, 1, "Failed to extract/convert 'path'", '@@failed-to-extract-convert', 'path')],
    [recover({ path: 'VOL1:\\docs' }), failure(R, 40016, "The data received doesn't contain 'deletedPathInfo'", '@@data-received-does-not-contain', 'deletedPathInfo')],
    [recover({ path: 'VOL1:\\docs', deletedPathInfo: 'x' }), failure(R, 2, "Failed to extract/convert 'deletedPathInfo'", '@@failed-to-extract-convert', 'deletedPathInfo')],
    [recover({ path: 'VOL1:\\docs', deletedPathInfo: { inodes: [] } }), failure(R, 40016, "The data received doesn't contain 'path'", '@@data-received-does-not-contain', 'path')],
    [recover({ path: 'VOL1:\\docs', deletedPathInfo: { path: '' } }), failure(R, 40016, "The data received doesn't contain 'inodes'", '@@data-received-does-not-contain', 'inodes')],
    [recover(element('', ['a'], 'x')), failure(R, 40022, 'Failed to get array length of inodes list', '@@failed-to-get-array-length-of-inodes', 'inodes')],
    [recover(element('', ['a'], [1])), failure(R, 17, "Failed to extract/convert 'inodes'", '@@failed-to-extract-convert', 'inodes')],
    [recover(element('', ['a'], ['-1n'])), failure(R, 1, "Failed to extract/convert 'inodes'", '@@failed-to-extract-convert', 'inodes')],
    [recover(element('', 'a', ['1n'])), failure(R, 40022, 'Failed to get array length of names list', '@@failed-to-get-array-length-of-names', 'names')],
    [recover(element('', [1], ['1n'])), failure(R, 40004, 'Failed to convert/extract names values', '@@failed-to-extract-convert', 'names')],
    [recover(element('', ['a'], ['1n'], { requestFlags: ['deep'] })), failure(R, -1, 'Failed to convert request flag to internal value', '@@failed-to-convert-request-flags', 'requestFlags')],
    [recover(element('', ['a'], ['1n'], { requestFlags: 'recursive' })), failure(R, 40022, 'Failed to get array length of requestFlags list', '@@failed-to-get-array-length-of-requestflags', 'requestFlags')],
    [{ ...recover(), nameSpace: 'ntfs' }, failure(R, 20700, 'zERR_UNKNOWN_ERROR', '@@failed-to-extract-convert', 'nameSpace')],
    // a ZID for every folder of the deleted path and every name
    [recover(element('', ['plan.txt'], [])), inv(R, 'inodes')],
    [recover(element('\\archive', ['index.txt'], ['Z:\\archive'])), inv(R, 'inodes')],
    [purge(element('', ['plan.txt'], [])), inv(P, 'inodes')],
    [purge(element('\\archive\\2019', [], ['Z:\\archive'])), inv(P, 'inodes')],
    // a purge with ZIDs names what it purges
    [purge(element('', [], ['Z:\\archive'])), inv(P, 'inodes')],
    // every path an element builds fits 4095 bytes
    [recover(element(deepPath, ['x'.repeat(90)], ['1n', '2n'])), failure(R, 40018, "Invalid path received for: 'RecoverSalvaged'", '@@invalid-input-path', 'RecoverSalvaged')],
    [purge(element('', ['x'.repeat(4085)], ['1n'])), failure(P, 40018, "Invalid path received for: 'PurgeSalvaged'", '@@invalid-input-path', 'PurgeSalvaged')],
    // the second element is bad: the first is not acted on either
    [recover(element('', ['plan.txt'], ['Z:\\plan.txt#2']), element('', ['plan.txt'], [])), inv(R, 'inodes')],
  ];
  const r = salvage([...cases.map(([request]) => request), purge(element('', ['x'.repeat(4084)], ['1n']))]);
  cases.forEach(([request, expected], i) => assertEnvelope(r.answers[i], expected, JSON.stringify(request).slice(0, 300)));
  assert.equal(r.answers.at(-1).failedList[0].errorCode, 20407, 'a path of exactly 4095 bytes is taken');
  assert.deepEqual(r.zapi.filter((j) => j.call !== 'zClose').map((j) => j.call), ['zRootKey', 'zOpen', 'zGetInfo', 'zZIDOpen'], 'only the last request reached the file system');
  assert.deepEqual(r.left, SAMPLE_DELETED);
  assert.equal(r.syslog.filter((l) => /Failed to get data for recovering salvaged\.$/.test(l)).length, cases.filter(([q]) => q.operation === 209).length);
  assert.equal(r.syslog.filter((l) => /Failed to get data for purging\.$/.test(l)).length, cases.filter(([q]) => q.operation === 210).length);
});
