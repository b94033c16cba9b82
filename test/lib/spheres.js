'use strict';
// The fuzzer's view of the add-ons: their spheres and each sphere's
// operation codes (found by test/lib/rows.js, as the sweep finds them), the
// identity keys a sphere reads before selecting the operation and, per
// operation, the keys its reader looks at (seen through a recording Proxy)
// and a value of each that the reader accepts. Nothing here knows a sphere
// or a row by name: an operation is found the day its row is registered.
//
// Runs inside a testbed sandbox (it calls the add-ons).
const asyncHooks = require('node:async_hooks');
const fs = require('node:fs');
const path = require('node:path');
const rows = require('./rows');
const { loadCatalogue, ANY_KEY } = require('./catalogue');

const ROOT = path.resolve(__dirname, '../..');

const MISSING = 40016; // a required key is absent
const ERROR_RESOURCE = 'Deferred promise from async work item for NAPI'; // the lifecycle's error path
// A code no sphere has: the identity keys are learned on it.
const UNKNOWN_CODE = rows.CONTROLS[0];

// Whether a call was refused on the JS thread (by a reader): its Promise
// comes from the error path's work item.
let created = null;
const hook = asyncHooks.createHook({ init(id, type) { if (created) created.push(type); } });

// Words of the system's own vocabulary: the catalogue gives key names (every
// key a request or an answer of a built add-on can carry); every short
// string literal of the runtime and the add-ons, with the sample server's
// names and identities, gives values.
function dictionary() {
  const literals = (file) => {
    const text = fs.readFileSync(file, 'utf8');
    return [...text.matchAll(/"((?:[^"\\\n]|\\.){1,80})"/g)].map((m) => m[1]);
  };
  const sources = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (/\.(cpp|h)$/.test(e.name)) sources.push(p);
    }
  };
  walk(path.join(ROOT, 'addons'));
  walk(path.join(ROOT, 'runtime'));
  const keys = new Set();
  const values = new Set();
  const fields = (list) => {
    for (const f of list ?? []) {
      keys.add(f.key);
      fields(f.fields);
    }
  };
  for (const addon of loadCatalogue().addons) {
    for (const sphere of addon.spheres) {
      fields(sphere.identity);
      fields(sphere.request);
      for (const op of sphere.operations ?? []) [op.request, op.answer].forEach(fields);
    }
  }
  for (const file of sources) {
    for (const s of literals(file)) {
      if (/^[A-Za-z_@.[][\w .:@=,\]\\/-]{0,60}$/.test(s) && !s.includes('%')) values.add(s);
    }
  }
  // The sample server's names and identities: strings of its state files.
  const sample = path.join(ROOT, 'testbed/sample');
  const strings = (v, out) => {
    if (typeof v === 'string' && v.length <= 120) out.add(v);
    else if (v && typeof v === 'object') for (const [k, w] of Object.entries(v)) (out.add(k), strings(w, out));
  };
  for (const f of [...fs.readdirSync(path.join(sample, 'state')).map((f) => `state/${f}`), 'volumes.json']) {
    if (!f.endsWith('.json')) continue;
    try {
      strings(JSON.parse(fs.readFileSync(path.join(sample, f), 'utf8')), values);
    } catch {
      // a state file that is not JSON holds no names
    }
  }
  for (const v of fs.readdirSync(path.join(sample, 'volumes'))) values.add(v);
  for (const p of samplePaths()) values.add(p);
  return { keys: [...keys].sort(), values: [...values].sort() };
}

// A request object that records every key looked up on it (and on the
// objects and arrays it hands out) into `seen`.
function recording(target, seen) {
  if (target === null || typeof target !== 'object') return target;
  // An array stays an array (a Proxy of one is not), its elements recorded.
  if (Array.isArray(target)) return target.map((e) => recording(e, seen));
  // An object whose keys the reader enumerates is one whose keys the request
  // chooses: the keys it then looks up are recorded as any key.
  let enumerated = false;
  const note = (t, k) => {
    if (typeof k === 'string') seen.add(enumerated && Object.hasOwn(t, k) ? ANY_KEY : k);
  };
  return new Proxy(target, {
    get(t, k, r) {
      note(t, k);
      return recording(Reflect.get(t, k, r), seen);
    },
    has(t, k) {
      note(t, k);
      return Reflect.has(t, k);
    },
    getOwnPropertyDescriptor(t, k) {
      note(t, k);
      return Reflect.getOwnPropertyDescriptor(t, k);
    },
    ownKeys(t) {
      enumerated = true;
      return Reflect.ownKeys(t);
    },
  });
}

// One call: undefined, or the envelope the Promise resolves with (its
// `refused` property says whether the JS thread refused it).
async function answer(fn, request) {
  hook.enable();
  created = [];
  let r;
  try {
    r = request === undefined ? fn() : fn(request);
  } finally {
    hook.disable();
  }
  const refused = created.includes(ERROR_RESOURCE);
  created = null;
  if (r === undefined) return undefined;
  const env = await r;
  if (env && typeof env === 'object') Object.defineProperty(env, 'refused', { value: refused });
  return env;
}

// Values to try for a key a reader wants, in order: the sample's values for
// that key name, then one of each type.
// that key name, then one of each type, then the words of the system's
// vocabulary, alone and as a one-element list (flag names, states, types).
function candidates(key, dict, sampleValues) {
  const named = [...(/path/i.test(key) ? samplePaths() : []), ...(sampleValues.get(key) ?? [])];
  const words = dict.values.filter((v) => v.length <= 40 && !v.startsWith('@@'));
  return [...named, 'x', dict.values.find((v) => v.startsWith('cn=')) ?? 'cn=x', 1, true, 1n, 0, 1000, 60000, 2 ** 31 - 1,
    ['x'], [{}], {}, '1', ...words.flatMap((w) => [w, [w]])];
}

// Paths into the sample server's volumes, in the forms requests give them.
function samplePaths() {
  const volumes = path.join(ROOT, 'testbed/sample/volumes');
  const out = [];
  for (const v of fs.readdirSync(volumes)) {
    for (const e of fs.readdirSync(path.join(volumes, v)).slice(0, 2)) out.push(`${v}:\\${e}`, `/media/pvf/${v}/${e}`);
    out.push(`${v}:`);
  }
  return out;
}

// Names in the sample's state by the key that holds them ({"dn": [...]}).
function sampleValuesByKey() {
  const out = new Map();
  const add = (k, v) => {
    if (!out.has(k)) out.set(k, []);
    if (!out.get(k).includes(v)) out.get(k).push(v);
  };
  // The supervisor's record first: requests that get past identity reach
  // the work.
  const isAdmin = (o) => Object.values(o).some((w) => typeof w === 'string' && /admin/i.test(w));
  const records = [];
  const walk = (v) => {
    if (Array.isArray(v)) v.forEach(walk);
    else if (v && typeof v === 'object') {
      records.push(v);
      for (const w of Object.values(v)) if (w && typeof w === 'object') walk(w);
    }
  };
  const state = path.join(ROOT, 'testbed/sample/state');
  for (const f of fs.readdirSync(state)) {
    if (f.endsWith('.json')) walk(JSON.parse(fs.readFileSync(path.join(state, f), 'utf8')));
  }
  records.sort((a, b) => isAdmin(b) - isAdmin(a));
  for (const o of records)
    for (const [k, w] of Object.entries(o)) if (typeof w === 'string' || typeof w === 'boolean') add(k, w);
  return out;
}

// Learns the keys a request must carry for its reader to accept it: each
// "required key missing" failure names the key (or, in a sphere that words
// it without args, the last key looked up), and a failure naming a present
// key asks for the next candidate value. Returns {request, seen}.
async function learnRequest(fn, base, dict, sampleValues, { budget = 1500 } = {}) {
  const request = { ...base };
  const seen = new Set();
  const tried = new Map();
  const lists = new Map();
  for (let i = 0; i < budget; ++i) {
    const order = [];
    const env = await answer(fn, recording(request, { add: (k) => (seen.add(k), order.push(k)) }));
    if (env === undefined || env.status !== 'failure' || !env.error) break;
    // The key the failure names, or else the last one the reader looked up
    // (a sphere may word a failure without args); only a key the reader
    // looked up (args may name the object instead).
    let key = env.error.args;
    if (!key && env.refused)
      key = order.filter((k) => (env.error.errorCode === MISSING) !== k in request).pop();
    if (typeof key !== 'string' || key === 'operation' || !order.includes(key)) break;
    let list = lists.get(key) ?? lists.set(key, candidates(key, dict, sampleValues)).get(key);
    // A failure of the work itself: a few values, not the whole vocabulary.
    if (!env.refused) list = list.slice(0, 12);
    const n = tried.get(key) ?? (key in request ? 1 : 0);
    if (n >= list.length) break;
    tried.set(key, n + 1);
    request[key] = list[n];
  }
  seen.delete('then'); // looked up by await, not by the reader
  return { request, seen: [...seen].filter((k) => k !== 'operation').sort() };
}

// The spheres of one add-on with their operation codes and learned
// requests:
// [{name, identity: {...}, operations: [{code, name, request, keys}]}]
async function discover(deliverable, { dict = dictionary(), only } = {}) {
  const addon = rows.load(deliverable);
  const sampleValues = sampleValuesByKey();
  const spheres = [];
  for (const name of rows.spheresOf(addon)) {
    const fn = addon[name];
    if (only && only !== name) continue;
    // The identity keys are read before the operation is selected: learn
    // them on a code the sphere does not know.
    const { request: identity } = await learnRequest(fn, { operation: UNKNOWN_CODE }, dict, sampleValues, {
      budget: 16,
    });
    delete identity.operation;
    const operations = [];
    for (const { code, operation } of (await rows.sphereRows(fn, identity)).rows) {
      const learned = await learnRequest(fn, { ...identity, operation: code }, dict, sampleValues);
      operations.push({ code, name: operation ?? '', request: learned.request, keys: learned.seen });
    }
    spheres.push({ name, identity, operations });
  }
  return spheres;
}

module.exports = { deliverables: rows.deliverables, load: rows.load, dictionary, discover, recording };
