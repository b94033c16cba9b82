'use strict';
// The privilege table: every row of the built add-ons (test/lib/rows.js)
// that the catalogue marks as reserved for supervisors (its row's
// description) is called with its sample request
// (test/fixtures/row-samples.json) as an ordinary directory user and as a
// user the directory does not know. Each answers the refusal of the storage
// privilege switch (error index 10) and makes no library call after the
// identity lookup; a row the catalogue leaves open to anyone never answers
// an ordinary user that refusal.
const test = require('node:test');
const assert = require('node:assert/strict');
const { run } = require('./lib/testbed');
const { discoverRows, rowKey } = require('./lib/rows');
const { loadSamples } = require('./lib/sweep');
const { JDOE } = require('./lib/users');
const { loadCatalogue, indexCatalogue } = require('./lib/catalogue');

const described = indexCatalogue(loadCatalogue());
const reserved = (row) => described(row.deliverable, row.sphere, row.code).row?.supervisor === true;

const CALLERS = {
  'an ordinary directory user': JDOE,
  'an unknown user': { guid: '0badc0de-0000-4000-8000-000000000001', dn: 'cn=nobody,o=tarvik' },
};
// The identity lookup: the identity library, and the volume manager's
// supervisor query.
const IDENTITY_CALL = (library, call) => library === 'vru' || call === 'HRPT_GetUserSupervisorPrivilegeData';
// The pairing support library and engine build a request's records on the
// JS thread, before the work authorises the caller (the readers), and
// release them once it is answered: they ask nothing of the server.
const RECORD_CALL = (library) => library === 'dwvlib' || library === 'dwveng';
const REFUSAL_TAG = '@@failed-to-validate-credentials-or-authorize-user';

test('every supervisor operation refuses an ordinary and an unknown user, asking no library anything after who they are; no other refuses an ordinary user so', () => {
  const { rows } = discoverRows();
  const samples = new Map(loadSamples().map((s) => [rowKey(s), s]));
  const table = rows.filter(reserved);
  const unsampled = table.filter((r) => !samples.has(rowKey(r))).map(rowKey);
  assert.deepEqual(unsampled, [], 'supervisor rows without a sample request');
  const requests = [];
  const open = rows.filter((r) => !reserved(r) && samples.has(rowKey(r)));
  for (const [who, identity] of [...Object.entries(CALLERS), ['an ordinary user, on a row open to anyone', JDOE]]) {
    for (const row of who.endsWith('anyone') ? open : table) {
      const { request, deliverable, sphere } = samples.get(rowKey(row));
      const keys = Object.fromEntries(Object.keys(identity).filter((k) => k in request).map((k) => [k, identity[k]]));
      requests.push({ who, key: rowKey(row), deliverable, sphere, request: { ...request, ...keys } });
    }
  }
  const results = run(async ({ addon, sandbox }, requests) => {
    const fs = require('node:fs');
    const path = require('node:path');
    const { revive } = require(path.join(process.cwd(), 'test/lib/sweep.js'));
    const dir = path.join(sandbox, 'journal');
    const out = [];
    for (const r of requests) {
      for (const f of fs.existsSync(dir) ? fs.readdirSync(dir) : []) if (f.endsWith('.jsonl')) fs.rmSync(path.join(dir, f));
      const answer = await addon(r.deliverable)[r.sphere](revive(r.request));
      const calls = [];
      for (const f of fs.existsSync(dir) ? fs.readdirSync(dir) : []) {
        if (!f.endsWith('.jsonl')) continue;
        for (const line of fs.readFileSync(path.join(dir, f), 'utf8').split('\n').filter(Boolean)) {
          const j = JSON.parse(line);
          if ('injected' in j) calls.push([f.slice(0, -6), j.call, j.result]);
        }
      }
      out.push({ answer, calls });
    }
    return out;
  }, { args: requests });
  const problems = [];
  results.forEach(({ answer, calls }, i) => {
    const { who, key, request } = requests[i];
    const say = (text) => problems.push(`${key} as ${who}: ${text}`);
    if (who.endsWith('anyone')) {
      if (answer?.error?.errorID === REFUSAL_TAG && answer.error.errorCode === 40031) say('refused as for a supervisor row');
      return;
    }
    if (answer?.status !== 'failure' || answer.error?.errorID !== REFUSAL_TAG) say(`answered ${JSON.stringify(answer)}`);
    else if (who === 'an ordinary directory user' && answer.error.errorCode !== 40031) say(`errorCode ${answer.error.errorCode}, not 40031`);
    else if (who === 'an unknown user') {
      // the identity library's own answer for a user it does not know
      const refused = calls.find(([library, , result]) => library === 'vru' && result !== 0);
      if (!refused || answer.error.errorCode !== refused[2]) say(`errorCode ${answer.error.errorCode}, not the lookup's ${refused?.[2]}`);
    }
    const after = calls.filter(([library, call]) => !IDENTITY_CALL(library, call) && !RECORD_CALL(library));
    if (after.length) say(`called ${after.map(([library, call]) => `${library}.${call}`).join(', ')} (${JSON.stringify(request).slice(0, 120)})`);
  });
  assert.deepEqual(problems, [], problems.join('\n'));
  assert.ok(table.length > 0 && open.length > 0);
});
