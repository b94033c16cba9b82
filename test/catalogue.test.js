'use strict';
// The operation catalogue the build writes from the add-ons' own row
// descriptions (catalogue.json, index.d.ts): every built row is in it, each
// reader looks up exactly the keys its row describes, the declarations
// compile strictly under a typed client, and `vra ops` shows it. (The sweep
// and the fuzzer hold every answer they get to the same descriptions.)
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { run, ROOT, BUILD } = require('./lib/testbed');
const { discoverRows, rowKey } = require('./lib/rows');
const { loadSamples } = require('./lib/sweep');
const { loadCatalogue, indexCatalogue, requestKeys, ANY_KEY } = require('./lib/catalogue');

const RELEASE = path.join(BUILD, 'Release');
const catalogue = loadCatalogue();
const described = indexCatalogue(catalogue);

test('the catalogue holds every row the add-ons answer, and only those', () => {
  const { rows } = discoverRows();
  const listed = catalogue.addons.flatMap((a) =>
    a.spheres.flatMap((s) => (s.operations ?? []).map((o) => ({ deliverable: a.name, sphere: s.name, code: o.code, operation: o.name }))));
  const key = (r) => `${rowKey(r)} ${r.operation}`;
  assert.deepEqual(listed.map(key).sort(), rows.map(key).sort());
});

test('every key the catalogue names is a key of the key lists', () => {
  // The lists of runtime/keys.h: X(name), a trailing underscore dropped.
  const lists = fs.readFileSync(path.join(ROOT, 'runtime/keys.h'), 'utf8');
  const known = new Set([...lists.matchAll(/^\s+X\((\w+)\)/gm)].map((m) => m[1].replace(/_$/, '')));
  // and the keys spelt out: S(name, "text")
  for (const m of lists.matchAll(/^\s+S\(\w+, "([^"]+)"\)/gm)) known.add(m[1]);
  known.add(ANY_KEY);
  const strays = new Set();
  const walk = (fields, where) => {
    for (const f of fields ?? []) {
      if (!known.has(f.key)) strays.add(`${where}: ${f.key}`);
      walk(f.fields, `${where}.${f.key}`);
    }
  };
  for (const a of catalogue.addons) {
    for (const s of a.spheres) {
      walk(s.identity, `${a.name}.${s.name}`);
      walk(s.request, `${a.name}.${s.name}`);
      walk(s.failureKeys, `${a.name}.${s.name}`);
      for (const o of s.operations ?? []) for (const list of [o.request, o.answer, o.failureAnswer]) walk(list, `${a.name}.${s.name}:${o.code}`);
    }
  }
  assert.deepEqual([...strays], []);
});

// A value of every described key: the value another sample gives a key of
// that name, an address for an address, the first of a key's words (all of
// them in a list of words), objects with all their keys; a bigint travels as
// {$bigint} (revived in the sandbox).
const SAMPLE_VALUES = new Map();
(function gather(v) {
  if (Array.isArray(v)) v.forEach(gather);
  else if (v && typeof v === 'object') {
    for (const [k, w] of Object.entries(v)) {
      if (typeof w === 'string' && !SAMPLE_VALUES.has(k)) SAMPLE_VALUES.set(k, w);
      gather(w);
    }
  }
})(loadSamples().map((s) => s.request));
const ADDRESS = /^ip$|IP$|ipAddress$/;

function wholeRequest(fields) {
  const value = (f, t = f.type[0]) => {
    if (t === 'string' && !f.words?.length) return SAMPLE_VALUES.get(f.key) ?? (ADDRESS.test(f.key) ? '192.0.2.10' : 'x');
    if (t === 'object') return wholeRequest(f.fields ?? []);
    if (t === 'array') return f.words?.length ? [...f.words] : [value({ ...f, type: f.element })];
    if (t === 'string') return f.words?.[0] ?? 'x';
    if (t === 'number') return f.min || 1;
    if (t === 'bigint') return { $bigint: '1' };
    if (t === 'boolean') return true;
    return null;
  };
  return Object.fromEntries(fields.map((f) => [f.key, value(f)]));
}

test("each row's reader looks up exactly the keys its description names", () => {
  // The keys a reader looks up, seen through a recording Proxy: while the
  // fuzzer's discovery learns a request it accepts, on the row's sample
  // request, and on the sample with every key its description names added
  // (each flag word sent, each object whole), which takes the branches
  // neither of the others may.
  const samples = loadSamples().map(({ deliverable, sphere, code, request }) => {
    const { sphere: s, row } = described(deliverable, sphere, code);
    return { deliverable, sphere, code, request, whole: wholeRequest([...(s?.identity ?? []), ...(row?.request ?? [])]) };
  });
  const found = run(async (h, { names, samples }) => {
    const path = require('node:path');
    const spheres = require(path.join(process.cwd(), 'test/lib/spheres.js'));
    const { revive } = require(path.join(process.cwd(), 'test/lib/sweep.js'));
    const dict = spheres.dictionary();
    const keys = {};
    for (const deliverable of names) {
      for (const s of await spheres.discover(deliverable, { dict })) {
        for (const op of s.operations) keys[`${deliverable}.${s.name}:${op.code}`] = { name: op.name, keys: op.keys };
      }
    }
    for (const { deliverable, sphere, code, request, whole } of samples) {
      // the sample's values over the whole request's, object by object; each
      // element of a list of objects laid over the whole one, a list of words
      // joined
      const merge = (a, b) => {
        if (Array.isArray(a) && Array.isArray(b)) {
          if (a.length && typeof a[0] === 'string') return [...new Set([...b, ...a])];
          return a.length ? b.map((e) => merge(a[0], e)) : b;
        }
        if (b && typeof b === 'object' && '$answer' in b) return a; // a value taken from an earlier answer
        if (!a || !b || typeof a !== 'object' || typeof b !== 'object' || Array.isArray(a) || Array.isArray(b)) return b;
        const out = { ...a };
        for (const [k, v] of Object.entries(b)) out[k] = k in a ? merge(a[k], v) : v;
        return out;
      };
      // ... and the sample with each key it lacks added alone, so that one
      // refused key does not hide the next
      const full = revive(whole);
      const alone = Object.keys(full).filter((k) => !(k in request)).map((k) => merge({ [k]: full[k] }, revive(request)));
      for (const given of [revive(request), merge(full, revive(request)), ...alone]) {
        const seen = new Set();
        await spheres.load(deliverable)[sphere](spheres.recording(given, seen));
        seen.delete('then');
        seen.delete('operation');
        const row = keys[`${deliverable}.${sphere}:${code}`];
        if (row) row.keys = [...new Set([...row.keys, ...seen])];
      }
    }
    return keys;
  }, { args: { names: catalogue.addons.map((a) => a.name), samples } });
  const problems = [];
  for (const [key, op] of Object.entries(found)) {
    const [, deliverable, sphereName, code] = key.match(/^(\w+)\.(\w+):(-?\d+)$/);
    const { sphere, row } = described(deliverable, sphereName, Number(code));
    const want = requestKeys(sphere, row);
    const read = new Set(op.keys);
    const label = `${key} (${op.name})`;
    const unnamed = [...read].filter((k) => !want.has(k));
    const unread = [...want].filter((k) => !read.has(k));
    if (unnamed.length) problems.push(`${label}: reads ${unnamed.join(', ')}, which its description does not name`);
    if (unread.length) problems.push(`${label}: describes ${unread.join(', ')}, which its reader never looks up`);
  }
  assert.deepEqual(problems, [], problems.join('\n'));
});

test('the declarations compile strictly under a typed client of every sphere, and refuse what the readers refuse', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vra-types-'));
  try {
    fs.copyFileSync(path.join(RELEASE, 'index.d.ts'), path.join(dir, 'index.d.ts'));
    fs.copyFileSync(path.join(__dirname, 'types/client.ts'), path.join(dir, 'client.ts'));
    const tsc = path.join(ROOT, 'node_modules/typescript/bin/tsc');
    const args = ['--noEmit', '--strict', '--target', 'es2022', '--module', 'commonjs', 'client.ts'];
    const r = spawnSync(process.execPath, [tsc, ...args], { cwd: dir, encoding: 'utf8' });
    assert.equal(r.status, 0, r.stdout + r.stderr);
    // Without its expected errors the client must not compile: each
    // @ts-expect-error line is a request the declarations refuse.
    const client = fs.readFileSync(path.join(dir, 'client.ts'), 'utf8');
    const expected = client.match(/\/\/ @ts-expect-error/g).length;
    fs.writeFileSync(path.join(dir, 'client.ts'), client.replace(/\/\/ @ts-expect-error.*\n/g, ''));
    const r2 = spawnSync(process.execPath, [tsc, ...args], { cwd: dir, encoding: 'utf8' });
    const errors = r2.stdout.split('\n').filter((l) => /error TS/.test(l));
    assert.equal(errors.length, expected, r2.stdout);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('vra ops shows every built operation with its keys, as a table or as JSON', () => {
  const vra = (...args) => spawnSync(process.execPath, [path.join(ROOT, 'bin/vra'), 'ops', ...args], {
    encoding: 'utf8', env: { ...process.env, VRA_BUILD_DIR: BUILD },
  });
  const json = vra('--json');
  assert.equal(json.status, 0, json.stderr);
  const ops = JSON.parse(json.stdout);
  const all = catalogue.addons.flatMap((a) => a.spheres.flatMap((s) => s.operations ?? []));
  assert.equal(ops.length, all.length);
  const init = ops.find((o) => o.addon === 'pvf_volumes' && o.code === 403);
  assert.equal(init.sphere, 'pvf_device_sphere');
  assert.equal(init.operation, 'InitializeDevice');
  assert.ok(init.supervisor);
  assert.deepEqual(init.request.find((k) => k.key === 'format').words, ['GPT', 'MSDOS']);
  assert.ok(init.failures.some((f) => f.code === 40800 && f.tag === '@@invalid-device-format-type'));

  const table = vra('pvf_volumes', 'pvf_device_sphere');
  assert.equal(table.status, 0, table.stderr);
  assert.match(table.stdout, /403 +InitializeDevice/);
  assert.match(table.stdout, /format: "GPT" \| "MSDOS"/);
  assert.doesNotMatch(table.stdout, /FetchVolumeDetails|GetVersionDetails/);
  const bad = vra('pvf_volumes', 'no_such_sphere');
  assert.equal(bad.status, 2);
  assert.match(bad.stderr, /unknown sphere 'no_such_sphere'/);
});
