'use strict';
// The fault sweep: every row of every sphere, with a valid sample request
// (test/fixtures/row-samples.json), is run once clean in a sandbox; the
// journals say which platform entry points it called and in which order.
// Then the same request is run again once per call, the stand-in failing
// that call (and, for an entry point called more than once, failing every
// call of it as well: the retries and polls). Each faulted run reports its
// answer, the journals and the file-system module's open keys.
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const v8 = require('node:v8');
const { makeFixture, standins, WITHOUT_REBOOT, ROOT } = require('./testbed');

const SAMPLES = path.join(ROOT, 'test/fixtures/row-samples.json');

// What a failing call of a library answers: a failure number of the
// library's own kind, -5 unless named here (errno for the extended-attribute
// calls). The libraries armed are the testbed's stand-ins (testbed.js
// standins()).
const FAULT_RESULT = { vru: -9002, zapi: 20000, dwvlib: -5, dwveng: -5, dwvipc_client: -5, jrhapi: -5, vtxclient: -5 };
const XATTR_CALLS = new Set(['listxattr', 'getxattr', 'setxattr']);
const faultResult = (library, entry) => (library === 'zapi' && XATTR_CALLS.has(entry) ? 5 : FAULT_RESULT[library] ?? -5);

// The testbed's services (separate processes, as on a server): they journal
// what they receive, and the libraries that reach them are the ones armed.
const SERVICES = ['dwv'];

// BigInts travel in JSON as {"$bigint": "<decimal>"}.
const revive = (value) => {
  if (Array.isArray(value)) return value.map(revive);
  if (value && typeof value === 'object') {
    if (typeof value.$bigint === 'string' && Object.keys(value).length === 1) return BigInt(value.$bigint);
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, revive(v)]));
  }
  return value;
};

// A sample's `state` changes the sample server's state for its request:
// [{library, at: [key or {field: value} selecting an array element, ...],
// merge: {...}}], laid over testbed/sample/state/<library>.json.
function stateFiles(changes = []) {
  const files = {};
  for (const { library, at, merge } of changes) {
    const file = `state/${library}.json`;
    files[file] ??= JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample', file), 'utf8'));
    let node = files[file];
    for (const step of at) {
      node = typeof step === 'object' ? node.find((e) => Object.entries(step).every(([k, v]) => e[k] === v)) : node[step];
      if (node === undefined) throw new Error(`row sample state: nothing at ${JSON.stringify(at)} in ${file}`);
    }
    Object.assign(node, merge);
  }
  return Object.fromEntries(Object.entries(files).map(([f, v]) => [f, JSON.stringify(v)]));
}

// The samples, each with the fixture files its request needs.
function loadSamples() {
  return JSON.parse(fs.readFileSync(SAMPLES, 'utf8')).map((s) => ({ ...s, files: { ...stateFiles(s.state), ...s.files } }));
}

// The faulted runs of a clean run's journals: one per call, and one failing
// every call of an entry point called more than once; `extra` adds the
// sample's own (a result the operation retries on, say).
function planFaults(journals, extra = []) {
  const plans = [];
  const counts = new Map();
  for (const [library, lines] of Object.entries(journals)) {
    for (const line of lines) {
      const key = `${library}\u0000${line.call}`;
      const call = (counts.get(key) ?? 0) + 1;
      counts.set(key, call);
      plans.push({ library, entry: line.call, call, result: faultResult(library, line.call) });
    }
  }
  for (const [key, n] of counts) {
    if (n < 2) continue;
    const [library, entry] = key.split('\u0000');
    plans.push({ library, entry, every: true, result: faultResult(library, entry) });
  }
  for (const e of extra) plans.push({ ...e, every: true });
  return plans;
}

// Runs inside the sandbox: the clean run, then each plan (derived from the
// clean run when none are given), every run from the state the sandbox
// started with.
async function runBatch({ addon, sandbox }, { sample, plans, clean: wantClean }) {
  const stateDir = path.join(sandbox, 'state');
  const journalDir = path.join(sandbox, 'journal');
  const libraries = standins();
  // The stub commands and the services journal beside the libraries; they
  // are not armed.
  const commands = [...SERVICES, ...['bin', 'sbin'].flatMap((d) => (fs.existsSync(path.join(sandbox, d)) ? fs.readdirSync(path.join(sandbox, d)) : []))];
  const initial = {};
  for (const lib of libraries) {
    const file = path.join(stateDir, `${lib}.json`);
    initial[lib] = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '{}';
  }
  const readJson = (file, fallback) => {
    try { return JSON.parse(fs.readFileSync(file, 'utf8')); } catch { return fallback; }
  };
  const fn = addon(sample.deliverable)[sample.sphere];
  // Each stand-in's state as the sandbox started, with the plan's fault (if
  // any) and every call counted from 0.
  function arm(plan) {
    for (const lib of libraries) {
      const file = path.join(stateDir, `${lib}.json`);
      // The file-system module's state holds its open keys: kept as it is.
      const start = JSON.parse(initial[lib] || '{}');
      const state = lib === 'zapi' ? readJson(file, {}) : start;
      const faults = { ...(start.faults ?? {}), '*': { call: 0 } };
      if (plan && plan.library === lib) faults[plan.entry] = plan.every ? { result: plan.result } : { result: plan.result, call: plan.call };
      state.faults = faults;
      delete state.calls;
      fs.writeFileSync(file, JSON.stringify(state));
    }
  }
  // Requests made first, whose answers give values the sample's request
  // names with {"$answer": [request number, key or {field: value}, ...]}
  // (made a BigInt with "bigint": true): the ZIDs of a listing, say.
  // Every call of theirs is counted in the state, as in the runs: a count
  // kept in a stand-in's memory would carry over into the runs' call numbers.
  const earlier = [];
  if (sample.before?.length) arm(null);
  for (const r of sample.before ?? []) earlier.push(await fn(revive(r)));
  const fill = (value) => {
    if (Array.isArray(value)) return value.map(fill);
    if (value && typeof value === 'object') {
      if (Array.isArray(value.$answer)) {
        const [n, ...at] = value.$answer;
        let node = earlier[n];
        for (const step of at) node = typeof step === 'object' ? node?.find?.((e) => Object.entries(step).every(([k, v]) => e[k] === v)) : node?.[step];
        if (node === undefined) throw new Error(`row sample ${sample.sphere} ${sample.code}: no answer at ${JSON.stringify(value.$answer)}`);
        return value.bigint ? BigInt(node) : node;
      }
      return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, fill(v)]));
    }
    return value;
  };
  const request = fill(revive(sample.request));
  const once = async (plan) => {
    arm(plan);
    for (const f of fs.existsSync(journalDir) ? fs.readdirSync(journalDir) : []) if (f.endsWith('.jsonl')) fs.rmSync(path.join(journalDir, f));
    const openBefore = readJson(path.join(stateDir, 'zapi.json'), {}).openKeys ?? 0;
    const answer = await fn(request);
    const journals = {};
    for (const lib of libraries) {
      const file = path.join(journalDir, `${lib}.jsonl`);
      if (!fs.existsSync(file)) continue;
      journals[lib] = fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
    }
    // A library called that is not armed would go unswept.
    const unarmed = (fs.existsSync(journalDir) ? fs.readdirSync(journalDir) : []).filter((f) => f.endsWith('.jsonl')).map((f) => f.slice(0, -6))
      .filter((name) => !libraries.includes(name) && !commands.includes(name));
    if (unarmed.length) throw new Error(`the sweep arms no stand-in named ${unarmed.join(', ')} (testbed.js standins())`);
    const openAfter = readJson(path.join(stateDir, 'zapi.json'), {}).openKeys ?? 0;
    // threads left with another file-system user or group than root's
    const notRoot = [];
    for (const task of fs.readdirSync('/proc/self/task')) {
      let status;
      try { status = fs.readFileSync(`/proc/self/task/${task}/status`, 'utf8'); } catch { continue; }
      const fsid = (name) => Number(status.match(new RegExp(`^${name}:\\s+(.*)$`, 'm'))[1].split(/\s+/)[3]);
      if (fsid('Uid') !== 0 || fsid('Gid') !== 0) notRoot.push({ task: Number(task), fsuid: fsid('Uid'), fsgid: fsid('Gid') });
    }
    return { plan, answer, journals, openBefore, openAfter, notRoot };
  };
  const clean = wantClean === false ? null : await once(null);
  const todo = plans ?? planFaults(clean.journals, sample.everyTime);
  const runs = [];
  for (const plan of todo) runs.push(await once(plan));
  return { clean, runs };
}

const MARK = '\u0000vra-sweep:';

// Runs runBatch in a fresh sandbox, asynchronously (so that batches run side
// by side), without CAP_SYS_BOOT (a restart row is answered, not carried
// out); resolves with its result, or rejects with the run's output.
function sandboxBatch(args, { env } = {}) {
  const fixture = makeFixture(args.sample.files ?? {});
  const code = `const helpers = require(${JSON.stringify(path.join(__dirname, 'helpers.js'))});
require(${JSON.stringify(__filename)}).runBatch(helpers, ${JSON.stringify(args)}).then((r) => {
  process.stdout.write(${JSON.stringify(MARK)} + require('node:v8').serialize(r).toString('base64') + '\\n');
});`;
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(ROOT, 'testbed/run'), ['--root', fixture, '--', ...WITHOUT_REBOOT, process.execPath, '-e', code], {
      env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    const timer = setTimeout(() => child.kill('SIGTERM'), 300000);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      fs.rmSync(fixture, { recursive: true, force: true });
      const line = out.split('\n').find((l) => l.startsWith(MARK));
      if (status !== 0 || !line) {
        reject(new Error(`sandboxed sweep of ${args.sample.sphere} ${args.sample.code} failed: status ${status} signal ${signal}\n--- stderr ---\n${err.slice(-6000)}`));
        return;
      }
      resolve(v8.deserialize(Buffer.from(line.slice(MARK.length), 'base64')));
    });
  });
}

// Runs the sweep of one sample: one sandbox for every run, or, for a sample
// whose request changes files (`fresh`), one sandbox per run.
async function sweepRow(sample) {
  if (!sample.fresh) return sandboxBatch({ sample });
  const { clean } = await sandboxBatch({ sample, plans: [] });
  const plans = planFaults(clean.journals, sample.everyTime);
  const runs = [];
  for (const plan of plans) runs.push(...(await sandboxBatch({ sample, plans: [plan], clean: false })).runs);
  return { clean, runs };
}

// Runs tasks with at most `width` at a time.
async function pool(items, width, task) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await task(items[i], i);
    }
  };
  await Promise.all(Array.from({ length: Math.min(width, items.length) }, worker));
  return results;
}

module.exports = { loadSamples, planFaults, runBatch, sandboxBatch, sweepRow, pool, revive, FAULT_RESULT, SERVICES };

// Entry points whose result no operation examines (a failure there changes
// nothing in the answer, or only a value in it), with the reason. A faulted
// run of one of them must still release the lock and close every key. A
// sample adds its own under `unexamined` ("entry" or "entry#call").
const UNEXAMINED = {
  HRPT_Open: 'opening the volume manager: its result is not examined, the lock that follows decides',
  HRPT_Close: 'closing the volume manager on the way out: the work is done',
  zClose: 'closing a key on the way out: the work is done',
  VLDB_Disconnect: 'closing the VLDB connection on the way out: the lookup is done',
  HRPT_PartTypeToString: 'the type text of an answer, written after the work',
  vrulib_guid_to_string: "a volume id's text in an answer: empty when it cannot be written",
  DWVLIB_GuidToString: "a transform key's text in a log line: left out when it cannot be written",
  DWVENG_CreateGuid: "writes a new key and answers nothing",
  DWVLIB_Free: 'a release: nothing answers it',
  DWVLIB_FreeCluster: 'a release: nothing answers it',
  DWVLIB_FreeXform: 'a release: nothing answers it',
  DWVLIB_FreeStatus: 'a release: nothing answers it',
  DWVLIB_FreeMigrateData: 'a release: nothing answers it',
  DWVSDK_FreePeerConnections: 'a release: nothing answers it',
  DWVLIB_FreeMonitorRule: 'a release: nothing answers it',
  DWVLIB_FreeResource: 'a release: nothing answers it',
  DWVLIB_FreeNVPairForIPC: 'a release: nothing answers it',
};

// Entry points whose failure answers a code of the system's own instead of
// the library's; a sample adds its own under `codes`.
const OWN_CODES = {
  vrulib_string_to_guid: 40024, // the caller's GUID text could not be converted
  QLM_FindResource: 40602, // cluster SDK results above 30 or negative
  QLM_NodeNumber: 40602,
  QLM_NodeNumToName: 40602,
  QLM_GetBasicClusterConfiguration: 40602,
  QLM_GetClusterConfigurationByType: 40602,
  QLM_NumNodesJoined: 40602,
  QLM_SetClusterConfigurationByType: 40602,
  QLM_NumberResources: 40602,
  QLM_GetResourcesInformation: 40602,
  QLM_ListNodes: 40602,
  QLM_GetResourceConfigurationByType: 40602,
  QLM_SetResourceConfigurationByType: 40602,
  QLM_CreateResource: 40602,
  QLM_ListNodesAndGetStatusFromSBD: 40602,
  QLM_ListTemplates: 40602,
  QLM_AutoRepairCluster: 40602,
  QLM_RunReport: 40602,
  QLM_GetEventLogs: 40602,
  QLM_MyNodeResourcesCount: 40602,
  HRPT_PerformKinit: 40907, // a failed AD connection test, whatever the library said
  VLDB_Connect: 41110,
  VLDB_LookupVolume: 41111,
  // the pairing support library: a record, entry or text it cannot allocate
  DWVLIB_Alloc: 40017,
  DWVLIB_AllocCluster: 40017,
  DWVLIB_AllocXform: 40017,
  DWVLIB_AllocStatus: 40017,
  DWVLIB_AllocMigrateData: 40017,
  DWVSDK_AllocPeerConnections: 40017,
  DWVLIB_AllocMonitorRule: 40017,
  DWVLIB_AllocMonitor: 40017,
  DWVLIB_AllocRuleForIPC: 40017,
  DWVLIB_AllocResource: 40017,
  DWVLIB_AllocScriptData: 40017,
  DWVLIB_AllocNVPair: 40017,
  DWVLIB_AllocNVPairForIPC: 40017,
  DWVSDK_AllocResourcePeer: 40017,
  listxattr: 40013,
  getxattr: 40012,
  setxattr: 40014,
};

// What is wrong with one faulted run: [] when it is clean.
function checkRun(sample, clean, run) {
  const problems = [];
  const { plan, answer, journals } = run;
  const label = `${sample.deliverable}.${sample.sphere} ${sample.code} with ${plan.library}.${plan.entry} ${plan.every ? 'failing every call' : `failing call ${plan.call}`}`;
  const say = (text) => problems.push(`${label}: ${text}`);
  const lines = journals[plan.library] ?? [];
  const hit = lines.filter((j) => j.call === plan.entry && j.injected);
  if (!hit.length) say('the fault was never reached (the run called other entry points than the clean one)');
  // (the extended-attribute calls fail with -1, the fault being their errno)
  else if (hit.some((j) => j.result !== (XATTR_CALLS.has(plan.entry) ? -1 : plan.result))) say(`the stand-in answered ${hit.map((j) => j.result)} instead of the fault's ${plan.result}`);
  else if (!(plan.entry in UNEXAMINED) && !(plan.entry in (sample.unexamined ?? {})) &&
           !(!plan.every && `${plan.entry}#${plan.call}` in (sample.unexamined ?? {}))) {
    const code = sample.codes?.[plan.entry] ?? OWN_CODES[plan.entry] ?? plan.result;
    const ok = answer && typeof answer === 'object' && answer.status === 'failure' && answer.error && Number.isInteger(answer.error.errorCode);
    if (!ok) say(`answered ${JSON.stringify(answer)?.slice(0, 160)}`);
    else {
      if (answer.operation !== clean.answer.operation) say(`answered operation ${JSON.stringify(answer.operation)}, not ${JSON.stringify(clean.answer.operation)}`);
      if (answer.error.errorCode !== code) say(`errorCode ${answer.error.errorCode}, not ${code} (${JSON.stringify(answer.error)})`);
      // (the catalogue check says whether it is the row's tag: two rows'
      // tags have no "@@")
      if (typeof answer.error.errorID !== 'string' || answer.error.errorID === '') say(`no catalogue tag: ${JSON.stringify(answer.error)}`);
    }
  }
  // The volume-manager lock: every open closed, by the thread that opened it.
  const open = new Map();
  for (const j of journals.hrpt ?? []) {
    if (j.call === 'HRPT_Open') {
      if (open.size) say(`HRPT_Open by thread ${j.thread} while thread ${[...open.keys()]} is inside`);
      open.set(j.thread, true);
    } else if (j.call === 'HRPT_Close') {
      if (!open.delete(j.thread)) say(`HRPT_Close by thread ${j.thread} that did not open`);
    }
  }
  if (open.size) say('the volume manager was left open (the lock not released)');
  if (run.notRoot?.length) say(`threads left with another file-system user or group: ${JSON.stringify(run.notRoot)}`);
  // A close that fails leaves its key open in the stand-in: only those.
  const failedCloses = (journals.zapi ?? []).filter((j) => j.call === 'zClose' && j.injected).length;
  if (run.openAfter - run.openBefore > failedCloses) say(`${run.openAfter - run.openBefore - failedCloses} file-system key(s) left open`);
  return problems;
}

module.exports.checkRun = checkRun;
module.exports.UNEXAMINED = UNEXAMINED;
module.exports.OWN_CODES = OWN_CODES;
