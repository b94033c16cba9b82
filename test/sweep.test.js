'use strict';
// The fault sweep over every row of every sphere of every built add-on: the
// rows are found by calling the spheres (test/lib/rows.js), each has one
// valid sample request (test/fixtures/row-samples.json), and every platform
// call the sample makes is failed once, and every time when the operation
// makes it more than once (its retries and polls). Each faulted answer must be
// a failure envelope with the library's code (or the system's own code for
// that step) and the operation's catalogue tag, and match the row's
// description in the catalogue as the clean answer does; the volume-manager lock must
// be released and every file-system key closed. Under the sanitizer build the
// sandboxed processes exit with a report on any leak, which fails the row.
const test = require('node:test');
const assert = require('node:assert/strict');
const { discoverRows, rowKey } = require('./lib/rows');
const { loadSamples, sweepRow, checkRun, pool } = require('./lib/sweep');
const { loadCatalogue, indexCatalogue, checkAnswer } = require('./lib/catalogue');

const discovered = discoverRows();
const samples = loadSamples();

test('every row of every sphere has one sample request, and every sample names a row', () => {
  assert.deepEqual(discovered.unprobed, [], 'spheres whose rows could not be probed');
  const have = new Map(samples.map((s) => [rowKey(s), s]));
  const missing = discovered.rows.filter((r) => !have.has(rowKey(r))).map((r) => `${rowKey(r)} (${r.operation})`);
  assert.deepEqual(missing, [], `rows without a sample request in test/fixtures/row-samples.json:\n${missing.join('\n')}`);
  const rows = new Set(discovered.rows.map(rowKey));
  const stale = samples.filter((s) => !rows.has(rowKey(s))).map(rowKey);
  assert.deepEqual(stale, [], 'samples of rows no sphere registers');
  assert.equal(have.size, samples.length, 'one sample per row');
});

test('every platform call of every row, failed: a failure envelope, the lock released, every key closed', async (t) => {
  const rows = new Set(discovered.rows.map(rowKey));
  const todo = samples.filter((s) => rows.has(rowKey(s)));
  const described = indexCatalogue(loadCatalogue());
  const problems = [];
  let runs = 0;
  const pairs = new Set();
  await pool(todo, 2, async (sample) => {
    let result;
    try {
      result = await sweepRow(sample);
    } catch (e) {
      problems.push(e.message);
      return;
    }
    const { clean } = result;
    if (clean.answer?.status !== 'success') problems.push(`${rowKey(sample)}: the sample request itself failed: ${JSON.stringify(clean.answer)}`);
    const { sphere, row } = described(sample.deliverable, sample.sphere, sample.code);
    const against = (answer, label) => checkAnswer(sphere, row, answer).map((p) => `${rowKey(sample)} ${label}: ${p}`);
    problems.push(...against(clean.answer, 'answered'));
    runs += result.runs.length;
    for (const run of result.runs) {
      pairs.add(`${rowKey(sample)} ${run.plan.library}.${run.plan.entry}`);
      problems.push(...checkRun(sample, clean, run));
      problems.push(...against(run.answer, `with ${run.plan.library}.${run.plan.entry} failed`));
    }
  });
  t.diagnostic(`${todo.length} rows, ${pairs.size} operation and entry point pairs, ${runs} faulted runs`);
  assert.deepEqual(problems, [], problems.join('\n'));
  // every row that calls the platform was faulted at least once
  assert.ok(runs >= todo.length - 1, `${runs} faulted runs for ${todo.length} rows`);
});
