'use strict';
// The catalogue the build wrote (build/Release/catalogue.json), and the check
// of an answer against it: what the sweep's clean and faulted runs and the
// fuzzer's requests get back must be what the row's description says.
const fs = require('node:fs');
const path = require('node:path');
const { BUILD } = require('./testbed');

function loadCatalogue(dir = path.join(BUILD, 'Release')) {
  return JSON.parse(fs.readFileSync(path.join(dir, 'catalogue.json'), 'utf8'));
}

// {sphere, row} of deliverable.sphere:code (row undefined for a code the
// sphere does not know).
function indexCatalogue(catalogue) {
  const spheres = new Map();
  for (const addon of catalogue.addons)
    for (const sphere of addon.spheres) spheres.set(`${addon.name}.${sphere.name}`, sphere);
  return (deliverable, sphere, code) => {
    const s = spheres.get(`${deliverable}.${sphere}`);
    return { sphere: s, row: s?.operations?.find((o) => o.code === code) };
  };
}

// The JS type of a value as the catalogue names types.
function typeName(v) {
  if (v === null) return 'null';
  if (Array.isArray(v)) return 'array';
  return typeof v;
}

// Problems of value against a described field, each "path: what".
function checkValue(value, field, where, out) {
  const t = typeName(value);
  if (!field.type.includes(t)) return out.push(`${where}: ${t}, described as ${field.type.join(' | ')}`);
  if (t === 'string') {
    if (field.words && !field.words.includes(value)) out.push(`${where}: "${value}" is none of ${field.words.join(', ')}`);
  } else if (t === 'object') {
    checkKeys(value, field.fields ?? [], where, out);
  } else if (t === 'array') {
    value.forEach((e, i) =>
      checkValue(e, { type: field.element, fields: field.fields, words: field.words }, `${where}[${i}]`, out));
  }
  return out;
}

// The key of the one field of an object whose keys the request or the
// answer chooses (resource names, say): it describes every key's value.
const ANY_KEY = '*';

// An object's keys against the fields that describe them.
function checkKeys(object, fields, where, out, { skip = [] } = {}) {
  const byKey = new Map(fields.map((f) => [f.key, f]));
  for (const [k, v] of Object.entries(object)) {
    if (skip.includes(k)) continue;
    const f = byKey.get(k) ?? byKey.get(ANY_KEY);
    if (!f) out.push(`${where}.${k}: not described`);
    else checkValue(v, f, `${where}.${k}`, out);
  }
  for (const f of fields) if (f.required && f.key !== ANY_KEY && !(f.key in object)) out.push(`${where}.${f.key}: missing`);
  return out;
}

const ERROR_FIELDS = [
  { key: 'errorCode', type: ['number'], required: true },
  { key: 'description', type: ['string'], required: true },
  { key: 'errorID', type: ['string'], required: false },
  { key: 'args', type: ['string'], required: false },
];

// Problems of one answer of a sphere (described by `sphere`) to a request of
// `row` (undefined when the request named no row of the sphere).
function checkAnswer(sphere, row, answer) {
  const out = [];
  if (answer === undefined) return out;
  if (typeName(answer) !== 'object') return [`answer: ${typeName(answer)}, not an envelope`];
  if (typeof answer.operation !== 'string') out.push('answer.operation: not a string');
  if (answer.status === 'success') {
    if (!row) return [...out, 'a success for a code the sphere does not describe'];
    const names = [row.name, ...(row.names ?? [])];
    if (!names.includes(answer.operation))
      out.push(`answer.operation: "${answer.operation}", not ${names.map((n) => `"${n}"`).join(' or ')}`);
    return checkKeys(answer, row.answer, 'answer', out, { skip: ['status', 'operation'] });
  }
  if (answer.status !== 'failure') return [...out, `answer.status: ${JSON.stringify(answer.status)}`];
  const failureKeys = [...sphere.failureKeys, ...(row?.failureAnswer ?? [])].map((f) => ({ ...f, required: false }));
  checkKeys(answer, [{ key: 'error', type: ['object'], required: true, fields: ERROR_FIELDS }, ...failureKeys],
    'answer', out, { skip: ['status', 'operation'] });
  const { errorCode, errorID } = answer.error ?? {};
  // A failure before the row was chosen (the operation code, the pre-check,
  // the identity step) is one of the sphere's; after, one of the row's.
  const failures = row?.failures ?? sphere.failures ?? [];
  const listed = failures.some((f) => (f.code === undefined || f.code === errorCode) && f.tag === errorID);
  if (!listed) out.push(`failure ${errorCode} ${errorID ?? '(no errorID)'} is not among the row's failures`);
  return out;
}

// Every key name a described request can carry (the identity's and the
// row's, nested ones too).
function requestKeys(sphere, row) {
  const keys = new Set();
  const walk = (fields) => {
    for (const f of fields) {
      keys.add(f.key);
      if (f.fields) walk(f.fields);
    }
  };
  walk(sphere.identity ?? []);
  walk(row?.request ?? sphere.request ?? []);
  return keys;
}

module.exports = { loadCatalogue, indexCatalogue, checkAnswer, requestKeys, ANY_KEY };
