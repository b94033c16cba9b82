'use strict';
// The rows of every sphere of every built add-on, found at run time by
// calling the spheres themselves: a sphere answers an operation code it does
// not know with undefined (no Promise), and a code of its handler table with
// a Promise. The probe sends each code with a supervisor's identity keys, so
// that the sphere's pre-check and identity step pass and the code alone
// decides; a sphere that answers a code no table can hold with a Promise
// cannot be probed that way, and the discovery says so.
const fs = require('node:fs');
const path = require('node:path');
const { run, BUILD } = require('./testbed');

// Codes probed: every code a handler table uses lies in this range.
const CODES = { first: 0, last: 4095 };
// Codes no table holds: each must answer undefined.
const CONTROLS = [-1, 65536, 2147483647];
const IDENTITY = { guid: '5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f', dn: 'cn=admin,o=tarvik', volumeName: 'VOL1', path: 'VOL1:' };

function deliverables() {
  return fs.readdirSync(path.join(BUILD, 'Release')).filter((f) => f.endsWith('.node')).map((f) => f.slice(0, -5)).sort();
}

// Runs inside a sandbox: [{deliverable, sphere, code, operation}] and the
// spheres that could not be probed, with the reason.
async function probe({ addon }, { names, codes, controls, identity }) {
  const rows = [];
  const unprobed = [];
  const spheres = [];
  for (const deliverable of names) {
    const exports = addon(deliverable);
    for (const sphere of Object.getOwnPropertyNames(exports).filter((n) => typeof exports[n] === 'function')) {
      spheres.push({ deliverable, sphere });
      const fn = exports[sphere];
      const answersControl = controls.filter((code) => fn({ operation: code, ...identity }) !== undefined);
      if (answersControl.length) {
        unprobed.push({ deliverable, sphere, reason: `answers codes ${answersControl.join(', ')} with a Promise` });
        continue;
      }
      const pending = [];
      for (let code = codes.first; code <= codes.last; ++code) {
        const answer = fn({ operation: code, ...identity });
        if (answer !== undefined) pending.push(Promise.resolve(answer).then((a) => rows.push({ deliverable, sphere, code, operation: a?.operation })));
      }
      await Promise.all(pending);
    }
  }
  rows.sort((a, b) => a.deliverable.localeCompare(b.deliverable) || a.sphere.localeCompare(b.sphere) || a.code - b.code);
  return { rows, unprobed, spheres };
}

// The rows of every built add-on: {rows, unprobed, spheres}.
function discoverRows() {
  return run(`(h, a) => require(${JSON.stringify(__filename)}).probe(h, a)`, {
    args: { names: deliverables(), codes: CODES, controls: CONTROLS, identity: IDENTITY },
  });
}

const rowKey = (r) => `${r.deliverable}.${r.sphere}:${r.code}`;

module.exports = { discoverRows, probe, rowKey, deliverables };
