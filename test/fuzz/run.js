#!/usr/bin/env node
'use strict';
// The request fuzzer: every sphere of every built add-on called with
// generated requests, inside the testbed, one sandboxed process per add-on
// (test/fuzz/child.js does the calling and checks each answer). Here: the
// processes' exit status and standard error (a crash, a sanitizer report, a
// leak at exit), the failures they report, and for a process that died, the
// request that kills it, found again in fresh sandboxes and shrunk.
//
//   node test/fuzz/run.js [--seed N] [--requests N] [--sphere NAME] [--concurrency N]
//
// Exit status 0 when every sphere ran clean, 1 otherwise.
const { spawn } = require('node:child_process');
const path = require('node:path');
const fc = require('fast-check');
const { deliverables } = require('../lib/rows.js');
const { WITHOUT_REBOOT } = require('../lib/testbed.js');
const { request, source, jsonOf, fromJSON } = require('./requests.js');

const ROOT = path.resolve(__dirname, '../..');
const CHILD = path.join(__dirname, 'child.js');
const MARK = '\u0000vra-fuzz:';
const SANITIZER = /ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|SUMMARY: \w+Sanitizer/;

// Runs one child in a fresh sandbox; resolves with its events, exit status
// and standard error. onEvent sees each event as it comes.
function child(job, onEvent = () => {}) {
  return new Promise((resolve) => {
    // Without CAP_SYS_BOOT: a restart request is answered, not carried out.
    const p = spawn(path.join(ROOT, 'testbed/run'), ['--', ...WITHOUT_REBOOT, process.execPath, CHILD, JSON.stringify(job)], {
      cwd: ROOT,
      env: { UV_THREADPOOL_SIZE: '16', ...process.env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const events = [];
    let out = '';
    let err = '';
    p.stdout.setEncoding('utf8');
    p.stdout.on('data', (chunk) => {
      out += chunk;
      let nl;
      while ((nl = out.indexOf('\n')) >= 0) {
        const line = out.slice(0, nl);
        out = out.slice(nl + 1);
        if (!line.startsWith(MARK)) continue;
        const event = JSON.parse(line.slice(MARK.length), fromJSON);
        events.push(event);
        onEvent(event);
      }
    });
    p.stderr.setEncoding('utf8');
    p.stderr.on('data', (chunk) => {
      if (err.length < 1 << 20) err += chunk;
    });
    p.on('close', (status, signal) => resolve({ events, status, signal, stderr: err }));
  });
}

const died = (r) => r.status !== 0 || r.signal !== null || SANITIZER.test(r.stderr);
const firstReport = (stderr) => {
  const lines = stderr.split('\n');
  const at = lines.findIndex((l) => SANITIZER.test(l));
  return (at >= 0 ? lines.slice(at, at + 30) : lines.slice(-30)).join('\n');
};

// Whether these requests, replayed in order in a fresh sandbox, kill the
// process (a crash, a sanitizer report or a leak at exit).
async function kills(deliverable, replay) {
  return died(await child({ deliverable, replay }));
}

// The one request among `requests` ({sphere, i, recipe}) that kills the process
// alone, found by halving; undefined when it takes more than one.
async function culprit(deliverable, requests) {
  let list = requests;
  while (list.length > 1) {
    const half = list.slice(0, Math.ceil(list.length / 2));
    const rest = list.slice(half.length);
    if (await kills(deliverable, half)) list = half;
    else if (await kills(deliverable, rest)) list = rest;
    else return undefined;
  }
  return list.length === 1 && (await kills(deliverable, list)) ? list[0] : undefined;
}

// The shell command that repeats one request.
function command(deliverable, sphere, recipe) {
  const q = (s) => `'${s.replace(/'/g, "'\\''")}'`;
  const env = process.env.VRA_BUILD_DIR ? `VRA_BUILD_DIR=${process.env.VRA_BUILD_DIR} ` : '';
  const json = jsonOf(recipe);
  const call = json !== undefined ? `call ${deliverable} ${sphere}${json === '' ? '' : ` ${q(json)}`}`
    : `call --js ${deliverable} ${sphere} ${q(source(recipe))}`;
  return `${env}testbed/run -- node bin/vra ${call}`;
}

async function fuzzDeliverable(deliverable, options, log) {
  const job = { deliverable, sphere: options.sphere, seed: options.seed, requests: options.requests, concurrency: options.concurrency };
  const failures = [];
  const ran = new Map(); // sphere -> [{sphere, i, recipe}] in the order sent
  let found = [];
  let dict;
  const result = await child(job, (e) => {
    if (e.event === 'spheres') {
      found = e.spheres;
      dict = e.dict;
      for (const s of found) log(`${deliverable}.${s.name}: ${s.operations.length} operations${s.operations.length ? ` (${s.operations.map((o) => o.code).join(' ')})` : ''}`);
    } else if (e.event === 'call') {
      if (!ran.has(e.sphere)) ran.set(e.sphere, []);
      ran.get(e.sphere).push({ sphere: e.sphere, i: e.i, recipe: e.recipe });
    } else if (e.event === 'failure') {
      failures.push({ deliverable, sphere: e.sphere, message: e.message, recipe: e.recipe });
    } else if (e.event === 'end') {
      const o = e.outcomes;
      log(`${deliverable}.${e.sphere}: ${e.requests} requests in ${(e.ms / 1000).toFixed(1)} s (${o.undefined} undefined, ${o.refused} refused on the JS thread, ${o.failed} failed in the work, ${o.succeeded} succeeded), ${e.failures} broke an invariant, slowest ${e.slowest.ms} ms`);
    }
  });
  if (died(result)) {
    const report = firstReport(result.stderr);
    log(`${deliverable}: the process ended with status ${result.status}${result.signal ? ` (${result.signal})` : ''}:\n${report}`);
    // The request that does it: among those of the sphere running last
    // (a crash), else among all (a leak found at exit).
    const spheresRun = [...ran.keys()];
    const last = spheresRun[spheresRun.length - 1];
    const ended = result.events.some((e) => e.event === 'end' && e.sphere === last);
    const pool = ended ? spheresRun.flatMap((s) => ran.get(s)) : ran.get(last) ?? [];
    const found1 = pool.length ? await culprit(deliverable, pool) : undefined;
    const failure = { deliverable, sphere: found1?.sphere ?? last ?? '', message: `process died: ${report.split('\n')[0]}`, report };
    if (found1) {
      const sphere = found.find((s) => s.name === found1.sphere);
      const arb = request(sphere, dict);
      const shrunk = await fc.check(
        fc.asyncProperty(arb, async (recipe) => !(await kills(deliverable, [{ sphere: sphere.name, recipe }]))),
        { seed: options.seed, path: String(found1.i), interruptAfterTimeLimit: 300000, markInterruptAsFailure: false },
      );
      failure.recipe = shrunk.counterexample ? shrunk.counterexample[0] : found1.recipe;
    }
    failures.push(failure);
  }
  return failures;
}

function parse(argv) {
  const options = { seed: Date.now() % 2 ** 31, requests: 10000, concurrency: 8 };
  for (let i = 0; i < argv.length; ++i) {
    const [flag, value] = argv[i].includes('=') ? argv[i].split(/=(.*)/) : [argv[i], argv[i + 1]];
    if (!argv[i].includes('=')) ++i;
    if (flag === '--seed') options.seed = Number(value);
    else if (flag === '--requests') options.requests = Number(value);
    else if (flag === '--concurrency') options.concurrency = Number(value);
    else if (flag === '--sphere') options.sphere = value;
    else throw new Error(`unknown option ${flag} (options: --seed N --requests N --sphere NAME --concurrency N)`);
  }
  for (const k of ['seed', 'requests', 'concurrency'])
    if (!Number.isInteger(options[k]) || options[k] < (k === 'seed' ? 0 : 1)) throw new Error(`--${k} takes a whole number`);
  return options;
}

// Fuzzes every built add-on (or the one holding options.sphere); resolves
// with the failures, each with the command that repeats it.
async function fuzz(options, log = () => {}) {
  const failures = [];
  for (const deliverable of deliverables()) {
    if (options.sphere && options.sphere === deliverable) {
      failures.push(...(await fuzzDeliverable(deliverable, { ...options, sphere: undefined }, log)));
      continue;
    }
    failures.push(...(await fuzzDeliverable(deliverable, options, log)));
  }
  for (const f of failures) if (f.recipe) f.command = command(f.deliverable, f.sphere, f.recipe);
  return failures;
}

module.exports = { fuzz, parse, command };

if (require.main === module) {
  let options;
  try {
    options = parse(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`fuzz: ${e.message}\n`);
    process.exit(2);
  }
  const log = (line) => process.stdout.write(`${line}\n`);
  log(`fuzz: seed ${options.seed}, ${options.requests} requests per sphere (replay: npm run fuzz -- --seed ${options.seed}${options.sphere ? ` --sphere ${options.sphere}` : ''})`);
  fuzz(options, log).then((failures) => {
    for (const f of failures) {
      log(`\nFAILED ${f.deliverable}.${f.sphere}: ${f.message}`);
      if (f.report) log(f.report);
      if (f.command) log(`  repeat: ${f.command}`);
    }
    log(failures.length ? `\nfuzz: ${failures.length} failures (seed ${options.seed})` : `\nfuzz: clean (seed ${options.seed})`);
    process.exitCode = failures.length ? 1 : 0;
  });
}
