'use strict';
// A short run of the request fuzzer (npm run fuzz runs the long one): every
// sphere of every built add-on, found from the add-ons themselves, called
// with a few hundred generated requests from a fixed seed on the build the
// suite runs, each answer checked (an envelope or undefined, never a throw,
// a crash, a hang, a leak, or a library call by a request refused on the JS
// thread).
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { fuzz, command } = require('./fuzz/run.js');
const { ROOT } = require('./lib/testbed');
const { build } = require('./fuzz/requests.js');

const SEED = 25;
const REQUESTS = 300;

test('every sphere of every built add-on answers generated requests as it should', async () => {
  const lines = [];
  const failures = await fuzz({ seed: SEED, requests: REQUESTS, concurrency: 8 }, (l) => lines.push(l));
  const found = lines.filter((l) => / operations/.test(l));
  assert.ok(found.length > 0, `no sphere found:\n${lines.join('\n')}`);
  // A sphere that answers (all but the log-level setter) has its rows found.
  for (const l of found) if (!/native_config_sphere/.test(l)) assert.doesNotMatch(l, /: 0 operations/, l);
  assert.deepEqual(
    failures.map((f) => `${f.deliverable}.${f.sphere}: ${f.message}${f.command ? `\n  ${f.command}` : ''}`),
    [],
    lines.join('\n'),
  );
});

test('a failure is printed as a command that makes the same request', () => {
  // Requests JSON can say go as JSON; the others as an expression for --js.
  const plain = { t: 'req', code: 1001, operation: { t: 'num', v: 1001 }, base: {}, keys: [], extra: [['storageVersion', { t: 'bool', v: true }]], wrap: 'plain' };
  const odd = { ...plain, operation: { t: 'big', v: '1001' }, wrap: 'proxy' };
  const cases = [
    [plain, /call versions version_sphere '\{"operation":1001,"storageVersion":true\}'$/, 0, /"storageVersion": "1\.0\.0"/],
    [odd, /call --js versions version_sphere 'new Proxy\(\{"operation": 1001n, "storageVersion": true\}, \{\}\)'$/, 2, /^undefined\n$/],
    [{ t: 'noarg' }, /call versions version_sphere$/, 1, /"errorCode": 40002/],
  ];
  for (const [recipe, shape, status, out] of cases) {
    assert.doesNotThrow(() => build(recipe));
    const line = command('versions', 'version_sphere', recipe);
    assert.match(line, shape);
    const r = spawnSync('bash', ['-c', line], { cwd: ROOT, encoding: 'utf8', input: '', timeout: 60000 });
    assert.equal(r.status, status, `${line}\n${r.stderr}`);
    assert.match(r.stdout, out, line);
  }
});
