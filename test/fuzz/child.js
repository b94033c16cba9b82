'use strict';
// The fuzzer's inside: runs in a testbed sandbox, loads one add-on, finds
// its spheres and their operations (test/lib/rows.js) and the keys each
// operation reads (test/lib/spheres.js), and calls each sphere with
// generated requests, several in flight at once, checking every answer. It
// reports on standard output, one line per event, each line the marker and
// a JSON object:
//   {event: "spheres", spheres: [...]}            what was found
//   {event: "call", sphere, i, recipe}              request i sent
//   {event: "done", sphere, i}                    request i answered as it should
//   {event: "failure", sphere, i, recipe, message}  request i broke an invariant (recipe shrunk)
//   {event: "end", sphere, requests, ms, slowest} the sphere's run is over
// A crash or a leak ends the process: the parent sees it in the exit status
// and on standard error.
//
//   node child.js '{"deliverable": D, "sphere": S?, "seed": N, "requests": N, "concurrency": N}'
//   node child.js '{"deliverable": D, "replay": [{"sphere": S, "recipe": {...}}, ...]}'
const asyncHooks = require('node:async_hooks');
const fs = require('node:fs');
const path = require('node:path');
const fc = require('fast-check');
const spheres = require('../lib/spheres.js');
const { request, build, toJSON } = require('./requests.js');
const { loadCatalogue, indexCatalogue, checkAnswer } = require('../lib/catalogue.js');

const MARK = '\u0000vra-fuzz:';
const ERROR_RESOURCE = 'Deferred promise from async work item for NAPI'; // the lifecycle's error path
const HANG_MS = Number(process.env.VRA_FUZZ_HANG_MS || 180000);
const SHRINK_MS = Number(process.env.VRA_FUZZ_SHRINK_MS || 120000);

const emit = (event) => fs.writeSync(1, `${MARK}${JSON.stringify(event, toJSON)}\n`);

// Async resources created while a sphere's synchronous part runs: their
// types are the work items' resource names.
let created = null;
asyncHooks.createHook({ init(id, type) { if (created) created.push(type); } }).enable();

// ---- the stand-ins' journals --------------------------------------------------------------

const sandbox = process.env.VRA_SANDBOX;
const journalDir = path.join(sandbox, 'journal');
// Stub commands journal beside the libraries; they are commands, not library calls.
const commands = new Set(
  ['bin', 'sbin'].flatMap((d) => (fs.existsSync(path.join(sandbox, d)) ? fs.readdirSync(path.join(sandbox, d)) : [])),
);
function journalSizes() {
  const sizes = new Map();
  if (!fs.existsSync(journalDir)) return sizes;
  for (const f of fs.readdirSync(journalDir)) {
    if (!f.endsWith('.jsonl') || commands.has(f.slice(0, -6))) continue;
    sizes.set(f, fs.statSync(path.join(journalDir, f)).size);
  }
  return sizes;
}
// The pairing support library and engine: a reader builds its records with
// them on this thread before it can refuse (and a refusal releases them),
// without asking the server anything.
const RECORD_LIBRARIES = new Set(['dwvlib.jsonl', 'dwveng.jsonl']);
// Library calls journaled between two snapshots, made on this (the JS) thread.
function callsOnThisThread(before, after) {
  const calls = [];
  for (const [f, size] of after) {
    if (RECORD_LIBRARIES.has(f)) continue;
    const from = before.get(f) ?? 0;
    if (size <= from) continue;
    const fd = fs.openSync(path.join(journalDir, f), 'r');
    const buf = Buffer.alloc(size - from);
    fs.readSync(fd, buf, 0, buf.length, from);
    fs.closeSync(fd);
    const text = buf.toString('utf8');
    for (const line of text.slice(0, text.lastIndexOf('\n') + 1).split('\n')) {
      if (!line) continue;
      try {
        const entry = JSON.parse(line);
        if (entry.thread === process.pid) calls.push(`${f.slice(0, -6)}:${entry.call}`);
      } catch {
        // a line being written by another thread
      }
    }
  }
  return calls;
}

// ---- the invariants -----------------------------------------------------------------------

function malformed(env) {
  if (env === null || typeof env !== 'object' || Array.isArray(env)) return `resolved with ${typeof env}, not an envelope`;
  if (env.status !== 'success' && env.status !== 'failure') return `status ${JSON.stringify(env.status)}`;
  if (typeof env.operation !== 'string') return `operation ${typeof env.operation}`;
  if (env.status === 'success') return 'error' in env ? 'a success envelope with an error' : null;
  const e = env.error;
  if (e === null || typeof e !== 'object') return 'a failure envelope without error';
  if (typeof e.errorCode !== 'number' || !Number.isInteger(e.errorCode) || e.errorCode === 0)
    return `errorCode ${JSON.stringify(e.errorCode)}`;
  if (typeof e.description !== 'string') return 'error.description is not a string';
  // (whether the tag is the row's is the catalogue's to say: two rows' tags
  // have no "@@")
  if ('errorID' in e && (typeof e.errorID !== 'string' || e.errorID === '')) return `errorID ${JSON.stringify(e.errorID)}`;
  if ('args' in e && (typeof e.args !== 'string' || !('errorID' in e))) return 'error.args without errorID';
  return null;
}

function timeout(promise, ms) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(Object.assign(new Error('hang'), { hang: true })), ms);
    }),
  ]);
}

// How the calls were answered, per sphere: no Promise, refused on the JS
// thread, failed in the work, succeeded.
const outcomes = { undefined: 0, refused: 0, failed: 0, succeeded: 0 };

// One call of a sphere with the request a recipe describes: null when every
// invariant holds, else what broke.
async function check(fn, recipe, known = new Set(), described = null) {
  let value;
  try {
    value = build(recipe);
  } catch (e) {
    return null; // not a request (the recipe cannot be built): nothing to check
  }
  const before = journalSizes();
  created = [];
  let r;
  let threw;
  try {
    r = recipe.t === 'noarg' ? fn() : fn(value);
  } catch (e) {
    threw = e;
  }
  const types = created;
  created = null;
  const calls = callsOnThisThread(before, journalSizes());
  if (threw !== undefined) return `threw into JS: ${threw && threw.stack ? threw.stack.split('\n')[0] : String(threw)}`;
  if (r === undefined) {
    // Only an operation the sphere does not know goes without a Promise.
    if (recipe.t === 'req' && recipe.operation.t === 'num' && known.has(recipe.operation.v))
      return `operation ${recipe.operation.v}, which the sphere knows, answered undefined`;
    if (types.length) return `answered undefined after creating work (${types.join(', ')})`;
    if (calls.length) return `answered undefined after library calls: ${calls.join(', ')}`;
    ++outcomes.undefined;
    return null;
  }
  if (!(r instanceof Promise)) return `returned ${typeof r}, neither undefined nor a Promise`;
  let env;
  try {
    env = await timeout(r, HANG_MS);
  } catch (e) {
    return e && e.hang ? `no answer within ${HANG_MS} ms` : `Promise rejected: ${e}`;
  }
  const bad = malformed(env);
  if (bad) return bad;
  // The answer as its row's description says. The row is the one the
  // answer names, by its name or one of its other names (the sphere reads
  // the code as a 32-bit integer, whatever the request's number or getter);
  // a failure before a row was chosen is held to the sphere's own failures.
  if (described) {
    const ops = described.sphere.operations;
    const code = recipe.t === 'req' && recipe.operation.t === 'num' ? recipe.operation.v | 0 : undefined;
    const named = ops.filter((o) => o.name === env.operation || (o.names ?? []).includes(env.operation));
    const rows = named.length ? [...named.filter((o) => o.code === code), ...named] : [undefined];
    const verdicts = rows.map((row) => checkAnswer(described.sphere, row, env));
    if (verdicts.every((p) => p.length)) return `answer unlike its description: ${verdicts[0].join('; ')}`;
  }
  if (types.includes(ERROR_RESOURCE)) {
    if (env.status !== 'failure') return 'refused on the JS thread, yet answered success';
    if (calls.length) return `refused (${env.error.errorCode}) after library calls: ${calls.join(', ')}`;
    ++outcomes.refused;
  } else ++outcomes[env.status === 'success' ? 'succeeded' : 'failed'];
  return null;
}

// ---- the runs -----------------------------------------------------------------------------

let unexpected = null;
process.on('unhandledRejection', (e) => { unexpected = `unhandled rejection: ${e}`; });

async function fuzzSphere(fn, sphere, dict, { deliverable, seed, requests, concurrency }) {
  const arb = request(sphere, dict);
  const known = new Set(sphere.operations.map((o) => o.code));
  const described = { sphere: indexCatalogue(loadCatalogue())(deliverable, sphere.name).sphere };
  const recipes = fc.sample(arb, { seed, numRuns: requests });
  for (const k of Object.keys(outcomes)) outcomes[k] = 0;
  const started = Date.now();
  const failures = [];
  const slowest = { ms: 0, i: -1 };
  let next = 0;
  const lane = async () => {
    while (next < recipes.length) {
      const i = next++;
      emit({ event: 'call', sphere: sphere.name, i, recipe: recipes[i] });
      const t = Date.now();
      const message = await check(fn, recipes[i], known, described);
      const ms = Date.now() - t;
      if (ms > slowest.ms) Object.assign(slowest, { ms, i });
      if (message) failures.push({ i, message });
      else emit({ event: 'done', sphere: sphere.name, i });
    }
  };
  await Promise.all(Array.from({ length: concurrency }, lane));
  // Each kind of failure shrunk once, one request at a time.
  const kinds = new Set();
  for (const { i, message } of failures) {
    const kind = message.replace(/\d+/g, 'N');
    if (kinds.has(kind)) continue;
    kinds.add(kind);
    const result = await fc.check(
      fc.asyncProperty(arb, async (recipe) => (await check(fn, recipe, known, described)) === null),
      { seed, path: String(i), interruptAfterTimeLimit: SHRINK_MS, markInterruptAsFailure: false },
    );
    const shrunk = result.counterexample ? result.counterexample[0] : recipes[i];
    emit({ event: 'failure', sphere: sphere.name, i, recipe: shrunk, message: (await check(fn, shrunk, known, described)) ?? message, original: message });
  }
  emit({ event: 'end', sphere: sphere.name, requests: recipes.length, failures: failures.length, ms: Date.now() - started, slowest, outcomes: { ...outcomes } });
}

async function main() {
  const job = JSON.parse(process.argv[2]);
  const addon = spheres.load(job.deliverable);
  if (job.replay) {
    for (const { sphere, recipe } of job.replay) {
      const message = await check(addon[sphere], recipe);
      emit({ event: message ? 'failure' : 'done', sphere, recipe, message });
    }
    return;
  }
  const dict = spheres.dictionary();
  const found = await spheres.discover(job.deliverable, { dict, only: job.sphere });
  emit({ event: 'spheres', spheres: found, dict });
  for (const sphere of found) await fuzzSphere(addon[sphere.name], sphere, dict, job);
  if (unexpected) emit({ event: 'failure', sphere: '', i: -1, message: unexpected });
}

main().catch((e) => {
  emit({ event: 'failure', sphere: '', i: -1, message: `the fuzzer itself failed: ${e && e.stack}` });
  process.exitCode = 1;
});
