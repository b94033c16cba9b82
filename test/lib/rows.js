'use strict';
// The spheres and rows of the built add-ons, found at run time from the
// add-ons themselves, for the sweep, the privilege table and the fuzzer
// alike: a sphere is a function on an add-on's exports; it answers an
// operation code it does not know with undefined (no Promise), and a code of
// its handler table with a Promise. Each code is sent with identity keys (a
// supervisor's, or those the fuzzer learned) so that the sphere's pre-check
// and identity step pass and the code alone decides. A sphere that answers a
// code no table can hold with a Promise (a pre-check refusing every request)
// cannot be probed that way: its rows are then the codes whose answers name
// an operation, and the discovery says which codes gave it away.
const fs = require('node:fs');
const path = require('node:path');
const { run, BUILD } = require('./testbed');
const { ADMIN } = require('./users');

// Codes probed: every code a handler table uses lies in this range.
const CODES = { first: 0, last: 4095 };
// Codes no table holds: each must answer undefined.
const CONTROLS = [-1, CODES.last + 1, 65536, 2147483647, -(2 ** 31)];
// The sweep's caller: the sample's supervisor, on a volume of the sample.
const SUPERVISOR = { ...ADMIN, volumeName: 'VOL1', path: 'VOL1:' };

// The built add-ons, by name.
function deliverables() {
  const dir = path.join(BUILD, 'Release');
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir).filter((f) => f.endsWith('.node')).map((f) => f.slice(0, -5)).sort();
}

const load = (deliverable) => require(path.join(BUILD, 'Release', `${deliverable}.node`));

// The spheres of an add-on, by name, in the order it registers them.
const spheresOf = (exports) => Object.getOwnPropertyNames(exports).filter((n) => typeof exports[n] === 'function');

// Runs inside a sandbox: the rows of one sphere called with `identity`,
// {rows: [{code, operation}], answersControls: [codes]}.
async function sphereRows(fn, identity) {
  const controls = CONTROLS.map((code) => [code, fn({ ...identity, operation: code })]).filter(([, a]) => a !== undefined);
  const pending = [];
  for (let code = CODES.first; code <= CODES.last; ++code) {
    const answer = fn({ ...identity, operation: code });
    if (answer !== undefined) pending.push(Promise.resolve(answer).then((a) => ({ code, operation: a?.operation })));
  }
  await Promise.all(controls.map(([, a]) => a));
  const rows = await Promise.all(pending);
  // Every code answered: a known code is one whose answer names its operation.
  return { rows: controls.length ? rows.filter((r) => r.operation) : rows, answersControls: controls.map(([code]) => code) };
}

// Runs inside a sandbox: [{deliverable, sphere, code, operation}] of every
// built add-on called as the supervisor, the spheres that could not be
// probed, with the reason, and every sphere.
async function probe(helpers, { names }) {
  const rows = [];
  const unprobed = [];
  const spheres = [];
  for (const deliverable of names) {
    const exports = load(deliverable);
    for (const sphere of spheresOf(exports)) {
      spheres.push({ deliverable, sphere });
      const found = await sphereRows(exports[sphere], SUPERVISOR);
      if (found.answersControls.length) {
        unprobed.push({ deliverable, sphere, reason: `answers codes ${found.answersControls.join(', ')} with a Promise` });
        continue;
      }
      for (const { code, operation } of found.rows) rows.push({ deliverable, sphere, code, operation });
    }
  }
  rows.sort((a, b) => a.deliverable.localeCompare(b.deliverable) || a.sphere.localeCompare(b.sphere) || a.code - b.code);
  return { rows, unprobed, spheres };
}

// The rows of every built add-on: {rows, unprobed, spheres}.
function discoverRows() {
  return run(`(h, a) => require(${JSON.stringify(__filename)}).probe(h, a)`, { args: { names: deliverables() } });
}

const rowKey = (r) => `${r.deliverable}.${r.sphere}:${r.code}`;

module.exports = { discoverRows, probe, sphereRows, spheresOf, rowKey, deliverables, load, CODES, CONTROLS };
