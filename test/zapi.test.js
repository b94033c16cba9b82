'use strict';
// The file-system call layer against the testbed's stand-in module: real
// files and folders in the sample server's volumes, reached through the
// preload shim's /dev/zapi.
const test = require('node:test');
const assert = require('node:assert/strict');
const { run } = require('./lib/testbed');

// Inside the sandboxed functions the name-space values are written out:
// 0x40000000 UTF-8 names, 0x10000000 by path, 4 long names.
const NOT_FOUND = 20407;

// A SID in its packed 68-byte form, as hex: revision, sub-authority count,
// 48-bit big-endian authority, 32-bit little-endian sub-authorities.
function packSid(text) {
  const [revision, authority, ...subs] = text.split('-').slice(1).map(BigInt);
  const bytes = Buffer.alloc(68);
  bytes[0] = Number(revision);
  bytes[1] = subs.length;
  bytes.writeUIntBE(Number(authority), 2, 6);
  subs.forEach((v, i) => bytes.writeUInt32LE(Number(v), 8 + 4 * i));
  return bytes.toString('hex');
}

test('a folder opened, enumerated page by page, wildcard-read, queried by name; every key closed', () => {
  const r = run(({ probe, journal, sandbox }) => {
    const fs = require('node:fs');
    const p = probe();
    const out = {};
    const root = p.zRootKey(1001);
    out.root = root.status;
    const dir = p.zOpen(root.key, 0x50000004, 'VOL1:/docs', 16);
    out.open = dir.status;
    out.dirInfo = p.zGetInfo(dir.key, 0x280001, 1588); // with the trustee list
    // live entries, one page per call, until the folder is exhausted
    const pages = [];
    let cookie = 0n;
    for (;;) {
      const e = p.zEnumerate(dir.key, cookie, 0, 83, 2100);
      if (e.status !== 0) { out.enumerateEnd = e.status; break; }
      pages.push({ name: e.info.name, zid: e.info.zid, cookie: e.cookie, attributes: e.info.attributes });
      cookie = e.cookie;
    }
    out.pages = pages;
    // a cookie survives the removal of entries already returned
    const first = p.zEnumerate(dir.key, 0n, 0, 83, 2100);
    fs.unlinkSync(`/media/pvf/VOL1/docs/${first.info.name}`);
    const after = [];
    for (let c = first.cookie; ;) {
      const e = p.zEnumerate(dir.key, c, 0, 83, 2100);
      if (e.status !== 0) break;
      after.push(e.info.name);
      c = e.cookie;
    }
    out.removed = first.info.name;
    out.after = after;
    // wildcards, case-insensitive, then rewound
    const wild = (pattern) => {
      const names = [];
      for (;;) {
        const w = p.zWildRead(dir.key, pattern, 0, 83, 2100);
        if (w.status !== 0) { names.push(w.status); break; }
        names.push(w.info.name);
      }
      p.zWildRewind(dir.key);
      return names;
    };
    out.wildReports = wild('REPORT-Q?.TXT');
    out.wildAll = wild('*');
    out.wildNone = wild('*.pdf');
    // by name, UTF-8 and UTF-16, absolute from the root key
    out.byName = p.zGetInfoByName(root.key, 0x40000000, 'VOL1:\\docs\\reports\\annual.txt', 0x80051, 1588);
    out.byName16 = p.zGetInfoByName(root.key, 4, 'vol1:/docs/reports/annual.txt', 0x51, 1588);
    out.relative = p.zGetInfoByName(dir.key, 0x40000000, 'reports', 0x51, 1588);
    out.missing = p.zGetInfoByName(root.key, 0x40000000, 'VOL1:/docs/nothing-here', 0x51, 1588);
    out.noVolume = p.zOpen(root.key, 0x40000000, 'NOVOL:/', 16);
    out.escape = p.zOpen(root.key, 0x40000000, 'VOL1:/docs/../../etc', 16);
    out.tooSmall = p.zGetInfoByName(root.key, 0x40000000, 'VOL1:/docs', 0x200051, 1100);
    out.shared = p.zGetInfoByName(root.key, 0x40000000, 'VOL1:/shared', 0x51, 1588);
    out.otherVolume = p.zGetInfoByName(root.key, 0x40000000, 'DATA:/projects', 0x51, 1588);
    out.closeDir = p.zClose(dir.key).status;
    out.closeAgain = p.zClose(dir.key).status;
    out.closeRoot = p.zClose(root.key).status;
    out.openKeys = JSON.parse(fs.readFileSync(`${sandbox}/state/zapi.json`, 'utf8')).openKeys;
    out.journal = journal('zapi').map((j) => [j.call, j.args.path ?? j.args.pattern ?? null, j.result]);
    out.sizes = Object.fromEntries(['report-q2.txt', 'notes.md', 'report-q1.txt'].map((f) => [f, fs.statSync(`${sandbox}/volumes/VOL1/docs/${f}`).size]));
    return out;
  });
  assert.equal(r.root, 0);
  assert.equal(r.open, 0);
  const dir = r.dirInfo.info;
  assert.equal(dir.name, 'docs');
  assert.equal(dir.attributes & 0x10, 0x10);
  assert.equal(dir.quota, 1048576n);
  assert.equal(dir.quotaUsed, BigInt(Object.values(r.sizes).reduce((a, b) => a + b, 0) + 'Annual summary\n'.length));
  assert.deepEqual(dir.trustees, [
    { identity: '7d9e8f102a3b4c5d8e9f0a1b2c3d4e5f', form: 0, rights: 3 },
    { identity: packSid('S-1-5-21-3623811015-3361044348-30300820-1105'), form: 1, rights: 507 },
  ]);
  assert.equal(dir.owner, '5c3b1c2a0d4e4f6a9b8c1a2b3c4d5e6f');
  // pages: every entry once, in ZID order, each cookie the entry's ZID
  assert.deepEqual(r.pages.map((e) => e.name).sort(), ['notes.md', 'report-q1.txt', 'report-q2.txt', 'reports']);
  assert.deepEqual(r.pages.map((e) => e.cookie), r.pages.map((e) => e.zid));
  assert.ok(r.pages.every((e, i) => i === 0 || e.zid > r.pages[i - 1].zid));
  assert.equal(r.enumerateEnd, NOT_FOUND);
  assert.equal(r.pages.find((e) => e.name === 'reports').attributes & 0x10, 0x10);
  assert.deepEqual(r.after, r.pages.map((e) => e.name).filter((n) => n !== r.removed));
  const reports = r.wildReports.filter((n) => typeof n === 'string');
  assert.deepEqual(reports.sort(), ['report-q1.txt', 'report-q2.txt'].filter((n) => n !== r.removed));
  assert.equal(r.wildReports.at(-1), NOT_FOUND);
  assert.equal(r.wildAll.length, 4, 'three entries left, then the end');
  assert.deepEqual(r.wildNone, [NOT_FOUND]);
  for (const byName of [r.byName, r.byName16]) {
    assert.equal(byName.status, 0);
    assert.equal(byName.info.name, 'annual.txt');
    assert.equal(byName.info.size, 15n);
  }
  assert.equal(r.byName.info.quota, 0x7FFFFFFFFFFFFFFFn, 'no quota reads as none');
  assert.equal(r.byName.info.quotaUsed, 0n);
  assert.equal(r.byName.info.volumeId, r.dirInfo.info.volumeId);
  assert.notEqual(r.otherVolume.info.volumeId, r.dirInfo.info.volumeId);
  assert.equal(r.relative.info.name, 'reports');
  assert.equal(r.missing.status, NOT_FOUND);
  assert.equal(r.noVolume.status, NOT_FOUND);
  assert.equal(r.escape.status, NOT_FOUND);
  assert.equal(r.tooSmall.status, 20004);
  assert.equal(r.shared.info.identityForms & 1, 1, 'the owner is a SID');
  assert.equal(r.shared.info.inheritedRightsMask, 3);
  assert.deepEqual([r.closeDir, r.closeAgain, r.closeRoot], [0, 20011, 0]);
  assert.equal(r.openKeys, 0);
  assert.deepEqual(r.journal.slice(0, 3), [['zRootKey', null, 0], ['zOpen', 'VOL1:/docs', 0], ['zGetInfo', null, 0]]);
});

test('deleted entries: kept out of sight, listed by entry kind 3 in ZID order, deleted folders opened by ZID and walked', () => {
  const r = run(({ probe, sandbox }) => {
    const fs = require('node:fs');
    const p = probe();
    const out = {};
    const root = p.zRootKey(1001);
    const keys = [];
    const open = (key, ns, path) => { const o = p.zOpen(key, ns, path, 17); if (o.status === 0) keys.push(o.key); return o; };
    const byZid = (key, ns, volume, zid) => { const o = p.zZIDOpen(key, ns, volume, zid, 17); if (o.status === 0) keys.push(o.key); return o; };
    const walk = (key, which) => {
      const seen = [];
      for (let cookie = 0n; ;) {
        const e = p.zEnumerate(key, cookie, which, 4243, 1588);
        if (e.status !== 0) { seen.push(e.status); return seen; }
        seen.push({ name: e.info.name, zid: e.info.zid, cookie: e.cookie, size: e.info.size, attributes: e.info.attributes,
          deletedTime: e.info.deletedTime, sidDeletor: (e.info.identityForms & 0x10) !== 0, deletor: e.info.deletor, deletorSid: e.info.deletorSid });
        cookie = e.cookie;
      }
    };
    const docs = open(root.key, 0x50000004, 'VOL1:/docs');
    const docsInfo = p.zGetInfo(docs.key, 1, 1588).info;
    out.volume = docsInfo.volumeId;
    out.docsLive = walk(docs.key, 0).map((e) => e.name ?? e);
    out.docsDeleted = walk(docs.key, 3);
    // the volume's root: a supervisor sees no store there; user 1001 holds no right on it
    const admin = p.zRootKey(0);
    keys.push(admin.key);
    const volumeRoot = open(admin.key, 0x50000004, 'VOL1:/');
    out.rootLive = walk(volumeRoot.key, 0).map((e) => e.name ?? e);
    out.rootDeleted = walk(volumeRoot.key, 3);
    out.rootDeletedNoRights = walk(open(root.key, 0x50000004, 'VOL1:/').key, 3);
    out.storeByPath = ['VOL1:/.salvage', 'VOL1:\\.salvage\\x', 'VOL1:/docs/../.salvage'].map((path) => open(root.key, 0x50000004, path).status);
    const store = fs.statSync(`/media/pvf/VOL1/.salvage`);
    out.store = { mode: store.mode & 0o777, uid: store.uid };
    const zid = (name) => out.docsDeleted.find((e) => e.name === name).zid;
    const archive = byZid(docs.key, 0x70000004, out.volume, zid('archive'));
    out.archiveInfo = p.zGetInfo(archive.key, 3, 1588).info;
    out.archiveDeleted = walk(archive.key, 3);
    out.archiveLive = walk(archive.key, 0);
    const y2019 = byZid(archive.key, 0x70000004, out.volume, out.archiveDeleted.find((e) => e.name === '2019').zid);
    out.y2019Deleted = walk(y2019.key, 3);
    const summary = out.y2019Deleted[0].zid;
    const live = p.zGetInfoByName(root.key, 0x40000000, 'VOL1:/docs/notes.md', 1, 1588).info.zid;
    // [nameSpace, volume, zid, from]: what may be opened by ZID, and from where
    out.byZid = [
      ['deleted entry of the folder', 0x70000004, out.volume, zid('plan.txt'), docs.key],
      ['no volume ID', 0x60000004, null, zid('plan.txt'), docs.key],
      ['a deeper deleted entry', 0x70000004, out.volume, summary, docs.key],
      ['another volume', 0x70000004, 'ff'.repeat(16), zid('plan.txt'), docs.key],
      ['a deleted entry without the deleted bit', 0x50000004, out.volume, zid('plan.txt'), docs.key],
      ['a live entry by ZID', 0x50000004, out.volume, live, docs.key],
      ['a live entry with the deleted bit', 0x70000004, out.volume, live, docs.key],
      ['from the root key', 0x70000004, out.volume, zid('plan.txt'), root.key],
    ].map(([what, ns, volume, z, from]) => [what, byZid(from, ns, volume, z).status]);
    // a cookie survives the removal of the entry it names
    const first = p.zEnumerate(docs.key, 0n, 3, 3, 1588);
    fs.rmSync(`/media/pvf/VOL1/.salvage/${first.info.zid}`);
    const rest = [];
    for (let c = first.cookie; ;) {
      const e = p.zEnumerate(docs.key, c, 3, 3, 1588);
      if (e.status !== 0) break;
      rest.push(e.info.zid);
      c = e.cookie;
    }
    out.removed = first.info.zid;
    out.rest = rest;
    for (const k of keys) p.zClose(k);
    p.zClose(root.key);
    out.openKeys = JSON.parse(fs.readFileSync(`${sandbox}/state/zapi.json`, 'utf8')).openKeys;
    return out;
  });
  assert.deepEqual(r.docsLive.slice(0, -1).sort(), ['notes.md', 'report-q1.txt', 'report-q2.txt', 'reports']);
  assert.deepEqual(r.rootLive.slice(0, -1).sort(), ['docs', 'latest-report', 'projects', 'shared']);
  assert.deepEqual(r.rootDeleted, [NOT_FOUND]);
  assert.deepEqual(r.rootDeletedNoRights, [20026]);
  assert.deepEqual(r.storeByPath, [NOT_FOUND, NOT_FOUND, NOT_FOUND]);
  assert.deepEqual(r.store, { mode: 0o700, uid: 0 });
  const deleted = r.docsDeleted.slice(0, -1);
  assert.equal(r.docsDeleted.at(-1), NOT_FOUND);
  assert.deepEqual(deleted.map((e) => e.name).sort(), ['archive', 'plan.txt', 'plan.txt']);
  assert.deepEqual(deleted.map((e) => e.cookie), deleted.map((e) => e.zid));
  assert.ok(deleted.every((e, i) => i === 0 || e.zid > deleted[i - 1].zid), 'in ZID order');
  const plans = deleted.filter((e) => e.name === 'plan.txt').sort((a, b) => Number(a.deletedTime - b.deletedTime));
  assert.deepEqual(plans.map((e) => [e.size, e.deletedTime, e.sidDeletor, e.attributes]),
    [[11n, 1700000000n, false, 0], [20n, 1700000500n, true, 1]]);
  assert.equal(plans[0].deletor, '7d9e8f102a3b4c5d8e9f0a1b2c3d4e5f');
  assert.equal(plans[1].deletorSid, packSid('S-1-5-21-3623811015-3361044348-30300820-1105'));
  assert.equal(r.archiveInfo.name, 'archive');
  assert.equal(r.archiveInfo.attributes & 0x10, 0x10);
  assert.equal(r.archiveInfo.volumeId, r.volume);
  assert.deepEqual(r.archiveDeleted.map((e) => e.name ?? e).sort(), ['2019', NOT_FOUND, 'index.txt'].sort());
  assert.deepEqual(r.archiveLive, [NOT_FOUND]);
  assert.deepEqual(r.y2019Deleted.map((e) => e.name ?? e), ['summary.txt', NOT_FOUND]);
  assert.deepEqual(r.byZid, [
    ['deleted entry of the folder', 0],
    ['no volume ID', 0],
    ['a deeper deleted entry', NOT_FOUND],
    ['another volume', NOT_FOUND],
    ['a deleted entry without the deleted bit', NOT_FOUND],
    ['a live entry by ZID', 0],
    ['a live entry with the deleted bit', NOT_FOUND],
    ['from the root key', 20020],
  ]);
  assert.deepEqual(r.rest, deleted.map((e) => e.zid).filter((z) => z !== r.removed));
  assert.equal(r.openKeys, 0);
});
