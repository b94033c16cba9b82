'use strict';
// FetchUserQuotaList of a full first-layout quota attribute: 2,047 GUID
// entries (a 64 KiB value, the most an extended attribute holds), each user
// known to the identity library. The time is a median, shown as a ratio to
// JSON.parse of the same answer's text measured in the same process, with
// the process's peak RSS. The identity stand-in's share is the difference
// to a second run in which every lookup is answered at once by an injected
// result (no search of the users database).
//
//   node bench/userquotas.js        (npm run bench runs it too)
const path = require('node:path');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const ENTRIES = 2047;
const REPEATS = 11;
const ADMIN = { guid: '5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f', dn: 'cn=admin,o=tarvik' };
const ATTRIBUTE = 'bench.userquota.1';
const guidOf = (k) => `b0000000-0000-4000-8000-${k.toString(16).padStart(12, '0')}`;

function fixture(injectLookups) {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const header = Buffer.alloc(16);
  header.writeInt32LE(ENTRIES, 4);
  const entries = Array.from({ length: ENTRIES }, (_, k) => {
    const b = Buffer.alloc(32);
    Buffer.from(guidOf(k).replace(/-/g, ''), 'hex').copy(b, 0);
    b.writeBigInt64LE(BigInt(1073741824 + k), 16);
    b.writeBigInt64LE(BigInt(k * 4096), 24);
    return b;
  });
  const hex = Buffer.concat([header, ...entries]).toString('hex');
  const volumes = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/volumes.json'), 'utf8'));
  volumes.VOL1[''].quotaAttributes = [{ name: ATTRIBUTE, hex }];
  const users = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/state/users.json'), 'utf8'));
  for (let k = 0; k < ENTRIES; k++) users.users.push({ dn: `cn=user${k},ou=bench,o=tarvik`, guid: guidOf(k), sid: '', type: 'directory', objectClass: 'User' });
  return makeFixture({
    'volumes.json': JSON.stringify(volumes), 'state/users.json': JSON.stringify(users),
    ...(injectLookups && { 'state/vru.json': JSON.stringify({ faults: { vrulib_get_userinfo_from_guid_v2: { result: -9001 } } }) }),
    'journal/OFF': '',
  });
}

const { median, now, timed } = require('./timing');

async function trial() {
  const { pvf_userquota_sphere: sphere } = require(path.join(BUILD, 'Release', 'pvf_volumes.node'));
  const request = { operation: 702, guid: ADMIN.guid, volumeName: 'VOL1', userQuotaName: ATTRIBUTE };
  const answer = await sphere(request);
  if (answer.status !== 'success' || answer.userQuotas.length !== ENTRIES) throw new Error(JSON.stringify(answer).slice(0, 400));
  const ms = await timed(REPEATS, () => sphere(request));
  const text = JSON.stringify(answer);
  const parseMs = await timed(21, () => JSON.parse(text));
  return { ms, parseMs, bytes: Buffer.byteLength(text), maxRssKiB: process.resourceUsage().maxRSS };
}

function run(dir) {
  const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial'], {
    encoding: 'utf8', timeout: 900000,
  });
  if (r.status !== 0) throw new Error(`user quota trial failed: ${r.stderr}`);
  return JSON.parse(r.stdout.trim().split('\n').pop());
}

function main() {
  const rows = [];
  for (const inject of [false, true]) {
    const dir = fixture(inject);
    try {
      rows.push({ inject, ...run(dir) });
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  const [whole, injected] = rows;
  const col = (v, w, d = 0) => (typeof v === 'number' ? v.toFixed(d) : v).padStart(w);
  console.log(`\nFetchUserQuotaList of ${ENTRIES} GUID entries (64 KiB attribute), medians; ratio = time against JSON.parse of the answer's text\n`);
  console.log(['lookups', 'answer KiB', 'parse ms', 'whole ms', 'ratio', 'peak RSS MiB'].map((h, i) => h.padStart([10, 11, 9, 10, 8, 13][i])).join(' '));
  for (const r of rows)
    console.log([col(r.inject ? 'injected' : 'searched', 10), col(r.bytes / 1024, 11, 1), col(r.parseMs, 9, 2), col(r.ms, 10, 1),
      col(r.ms / r.parseMs, 8, 1), col(r.maxRssKiB / 1024, 13, 1)].join(' '));
  const share = (whole.ms - injected.ms) / whole.ms;
  console.log(`identity stand-in's lookups: ${(whole.ms - injected.ms).toFixed(1)} ms, ${(100 * share).toFixed(0)}% of the whole`);
}

if (process.argv[2] === '--trial') {
  trial().then((r) => process.stdout.write(`${JSON.stringify(r)}\n`));
} else {
  main();
}
