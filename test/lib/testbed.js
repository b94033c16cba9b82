'use strict';
// Runs code in a fresh testbed sandbox (testbed/run) and brings back what it
// returns. The code runs in its own node process, so add-on globals never
// leak between runs.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const v8 = require('node:v8');
const assert = require('node:assert/strict');

const ROOT = path.resolve(__dirname, '../..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const SAMPLE = path.join(ROOT, 'testbed/sample');
const MARK = '\u0000vra-result:';

// A fixture directory: the sample server with `files` laid over it
// ({relative path: text, or null to remove, or {symlink: target}, or
// {text, mode}}).
function makeFixture(files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vra-fixture-'));
  fs.cpSync(SAMPLE, dir, { recursive: true });
  for (const [rel, content] of Object.entries(files)) {
    const file = path.join(dir, rel);
    fs.rmSync(file, { force: true, recursive: true });
    if (content === null) continue;
    fs.mkdirSync(path.dirname(file), { recursive: true });
    if (typeof content === 'object' && 'symlink' in content) fs.symlinkSync(content.symlink, file);
    else if (typeof content === 'object') fs.writeFileSync(file, content.text, { mode: content.mode });
    else fs.writeFileSync(file, content);
  }
  return dir;
}

// Helpers handed to the code that runs inside the sandbox.
const PRELUDE = `const helpers = require(${JSON.stringify(path.join(__dirname, 'helpers.js'))});`;

// A command prefix that takes CAP_SYS_BOOT away: a restart
// or power-off the command asks for fails with EPERM instead of ending its
// sandbox. The fuzzer, the fault sweep and every run()
// (unless a test of the actions asks for `boot`) run so.
const WITHOUT_REBOOT = ['setpriv', '--bounding-set', '-sys_boot', '--inh-caps', '-sys_boot', '--'];

// run(fn, {files, args, env, wrap, boot}): fn(helpers, args) runs inside a sandbox
// made from the sample server and `files` (in a node process started with
// `env` added, under the `wrap` command if given); its (awaited) result is
// returned, undefined and key order included. The run must exit cleanly (a sanitizer report
// fails it).
function run(fn, { files, args, env, wrap = [], boot = false } = {}) {
  const fixture = makeFixture(files);
  const code = `${PRELUDE}
Promise.resolve((${fn})(helpers, ${JSON.stringify(args ?? null)})).then((r) => {
  process.stdout.write(${JSON.stringify(MARK)} + require('node:v8').serialize(r).toString('base64') + '\\n');
});`;
  try {
    const child = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', fixture, '--', ...(boot ? [] : WITHOUT_REBOOT), ...wrap, process.execPath, '-e', code], {
      encoding: 'utf8',
      env: { ...process.env, ...env },
      timeout: 120000,
      maxBuffer: 64 * 1024 * 1024,
    });
    const detail = `status ${child.status} signal ${child.signal}\n--- stderr ---\n${child.stderr}\n--- stdout ---\n${child.stdout?.slice(0, 4000)}`;
    assert.equal(child.status, 0, `sandboxed run failed: ${detail}`);
    const line = child.stdout.split('\n').find((l) => l.startsWith(MARK));
    assert.ok(line, `sandboxed run reported nothing: ${detail}`);
    return v8.deserialize(Buffer.from(line.slice(MARK.length), 'base64'));
  } finally {
    fs.rmSync(fixture, { recursive: true, force: true });
  }
}

// The stand-in libraries, by the name each keeps its state and journal
// under (state/<name>.json, journal/<name>.jsonl): the folders testbed/<name>/
// whose sources declare that library, as kLibrary = "<name>" or, for a
// stand-in of stubs only, TESTBED_STUB("<name>").
function standins() {
  const dir = path.join(ROOT, 'testbed');
  return fs.readdirSync(dir, { withFileTypes: true }).filter((e) => e.isDirectory()).map((e) => e.name).filter((name) => {
    const declares = new RegExp(`(kLibrary\\s*=\\s*|TESTBED_STUB\\()"${name}"`);
    return fs.readdirSync(path.join(dir, name)).some((f) => /\.(cpp|h)$/.test(f) && declares.test(fs.readFileSync(path.join(dir, name, f), 'utf8')));
  }).sort();
}

// Whole-envelope comparison, key order included.
function assertEnvelope(actual, expected, message) {
  assert.deepStrictEqual(actual, expected, message);
  assert.equal(JSON.stringify(actual), JSON.stringify(expected), `${message ?? ''} (key order)`);
}

module.exports = { run, assertEnvelope, makeFixture, standins, WITHOUT_REBOOT, ROOT, BUILD };
