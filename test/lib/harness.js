'use strict';
// The call harness of the sphere tests: one sandbox (testbed.js run()), one
// add-on loaded, one sphere called with a list of requests in turn, each
// answer awaited; back come the answers and, as the test asks, journals,
// the captured syslog, stand-in state and the async work items made.
//
//   const device = harness('pvf_volumes', 'pvf_device_sphere', { journals: { journal: 'hrpt' } });
//   const { answers, journal } = device([request, ...], { files });
//
// The shape (third argument) says what to bring back and how to call:
//   logLevel   native_config_sphere({logLevel}) once the add-on is loaded
//   journals   {result key: library}: that stand-in's journal, parsed
//   syslog     true: the captured syslog lines
//   state      {result key: library}: that stand-in's state afterwards
//   works      true: the resource names of the async work items each call made
//   args       defaults of the options below that the hooks read
// and hooks, each run inside the sandbox (written as arrow functions or
// function expressions: they are sent as source, so they see only their
// arguments and `require`), with `ctx`: the sandbox helpers (addon,
// journal, syslog, probe, sandbox), `args`, `call(request)` and, once
// loaded, `m` (the add-on); a hook may keep its own values on ctx:
//   prepare(ctx)          before the add-on is loaded (files, modes, links)
//   start(ctx)            once the log level is set, before any request
//   request(ctx, r, i)    the request to send as request i (and what to
//                         change first)
//   after(ctx, answer, i) once request i is answered
//   finish(ctx)           once all are answered: keys added to the result;
//                         journals, syslog and state are read after it.
// The options of a call: files, env and wrap go to run(); before (requests
// sent first, their answers dropped); every other option is handed to the
// hooks in ctx.args, over the shape's defaults. A request given as
// '<no argument>' calls the sphere without one.
const path = require('node:path');
const fs = require('node:fs');
const { run, ROOT } = require('./testbed');

const HOOKS = ['prepare', 'start', 'request', 'after', 'finish'];
const NO_ARGUMENT = '<no argument>';
// Async resources that are not work items.
const NOT_WORK = /^(PROMISE|TickObject|Immediate|Timeout)$/;

// A hook's source, checked on this side: a method written in shorthand
// would not be an expression there.
function source(name, fn) {
  if (fn === undefined) return 'undefined';
  if (typeof fn !== 'function') throw new TypeError(`harness hook ${name} is not a function`);
  const text = String(fn);
  try {
    // eslint-disable-next-line no-new-func
    new Function(`return (${text});`);
  } catch {
    throw new SyntaxError(`harness hook ${name} must be an arrow function or a function expression`);
  }
  return text;
}

// Runs inside the sandbox: the calls, then what the shape asks for.
async function inside(helpers, { deliverable, sphere, shape, before, args }, hooks) {
  const ctx = { ...helpers, args };
  ctx.call = (r) => (r === NO_ARGUMENT ? ctx.m[sphere]() : ctx.m[sphere](r));
  if (hooks.prepare) await hooks.prepare(ctx);
  ctx.m = helpers.addon(deliverable);
  if (shape.logLevel) ctx.m.native_config_sphere({ logLevel: shape.logLevel });
  if (hooks.start) await hooks.start(ctx);
  for (const r of before) await ctx.call(r);
  let works = null;
  let hook = null;
  if (shape.works) {
    works = [];
    hook = require('node:async_hooks').createHook({ init(id, type) { if (!NOT_WORK.test(type)) works.push(type); } });
  }
  const answers = [];
  for (const [i, r] of shape.requests.entries()) {
    const request = hooks.request && r !== NO_ARGUMENT ? await hooks.request(ctx, r, i) : r;
    hook?.enable();
    const answer = await ctx.call(request);
    hook?.disable();
    answers.push(answer);
    if (hooks.after) await hooks.after(ctx, answer, i);
  }
  const result = { answers };
  const extra = hooks.finish ? await hooks.finish(ctx) : {};
  for (const [key, library] of Object.entries(shape.journals ?? {})) result[key] = helpers.journal(library);
  if (shape.syslog) result.syslog = helpers.syslog();
  if (works) result.works = works;
  for (const [key, library] of Object.entries(shape.state ?? {}))
    result[key] = JSON.parse(fs.readFileSync(path.join(helpers.sandbox, 'state', `${library}.json`), 'utf8'));
  return Object.assign(result, extra);
}

// A caller of one sphere: (requests, options) => {answers, ...}.
function harness(deliverable, sphere, shape = {}) {
  const { args: defaults = {}, ...rest } = shape;
  const hooks = HOOKS.map((h) => `${h}: ${source(h, rest[h])}`).join(',\n');
  const data = Object.fromEntries(Object.entries(rest).filter(([k]) => !HOOKS.includes(k)));
  const code = `(h, a) => require(${JSON.stringify(__filename)}).inside(h, a, {\n${hooks}\n})`;
  return (requests, { files, env, wrap, before = [], ...args } = {}) =>
    run(code, {
      files,
      env,
      wrap,
      args: { deliverable, sphere, shape: { ...data, requests }, before, args: { ...defaults, ...args } },
    });
}

// A caller of one sphere in one sandbox whose every request starts from the
// state the sandbox began with: `library`'s state file is written back
// before each request, laid over with the top-level keys of the request's
// own `$state` when it has one (faults, say). Back come the answers and
// `journals`, the library's journal lines of each request apart. Many cases
// then cost one sandbox.
function fromStart(deliverable, sphere, library, shape = {}) {
  const call = harness(deliverable, sphere, {
    ...shape,
    args: { library },
    prepare: (ctx) => {
      const fs = require('node:fs');
      ctx.stateFile = require('node:path').join(ctx.sandbox, 'state', `${ctx.args.library}.json`);
      ctx.initial = JSON.parse(fs.readFileSync(ctx.stateFile, 'utf8'));
      ctx.marks = [0];
    },
    request: (ctx, r) => {
      const { $state, ...request } = r;
      require('node:fs').writeFileSync(ctx.stateFile, JSON.stringify({ ...ctx.initial, ...$state }));
      return request;
    },
    after: (ctx) => { ctx.marks.push(ctx.journal(ctx.args.library).length); },
    finish: (ctx) => ({ marks: ctx.marks, whole: ctx.journal(ctx.args.library) }),
  });
  return (requests, options) => {
    const { marks, whole, ...rest } = call(requests, options);
    return { ...rest, journals: marks.slice(1).map((end, i) => whole.slice(marks[i], end)) };
  };
}

// Calls one sphere with each request in turn; the answers.
const callAll = (deliverable, sphere, requests, options = {}) => harness(deliverable, sphere)(requests, options).answers;

// ---- fixture files -------------------------------------------------------------------------

// A file of the sample server (relative to testbed/sample), parsed afresh.
const sample = (rel) => JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample', rel), 'utf8'));

// A stand-in's state as the sample server has it ({} when it has none).
function sampleState(library) {
  const file = path.join(ROOT, 'testbed/sample/state', `${library}.json`);
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : {};
}

// Fixture files: the sample's state of `library` with `extra` laid over
// its top-level keys.
const stateFile = (library, extra = {}) => ({ [`state/${library}.json`]: JSON.stringify({ ...sampleState(library), ...extra }) });

// The volume manager's state with one pool of the sample changed (and other
// top-level keys laid over).
const changedPool = (name, change, extra = {}) =>
  stateFile('hrpt', { pools: sampleState('hrpt').pools.map((p) => (p.name === name ? { ...p, ...change } : p)), ...extra });

module.exports = { harness, fromStart, callAll, inside, sample, sampleState, stateFile, changedPool };
