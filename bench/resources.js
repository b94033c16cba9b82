'use strict';
// The resource listing at scale: ListResources of 10,000 resources on a
// cluster of 32 node slots (each resource's node is found among the slots by
// name), as a ratio to JSON.parse of the same answer's text in the same
// process, with peak RSS. The stand-in's share (the SDK calls one listing
// makes, timed apart in a process of its own) is subtracted to give the
// add-on's own share. Every trial runs in a fresh process on its own sandbox.
//
//   node bench/resources.js [RESOURCES]      (npm run bench runs it too)
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const RESOURCES = Number((require.main === module && process.argv[2] !== '--trial' && process.argv[2]) || 10000);
const REPEATS = 5;
const REQUEST = { operation: 7, dn: 'cn=admin,o=tarvik' };
const STATES = ['online', 'offline', 'comatose', 'alert', 'unassigned'];

// The sandbox: the sample server with 32 nodes in its slots and n
// resources spread over them (the last slot's node runs none: a resource
// offline names no node), its journals off.
function fixture(n) {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const qlm = JSON.parse(fs.readFileSync(path.join(ROOT, 'testbed/sample/state/qlmsdk.json'), 'utf8'));
  qlm.nodes = Array.from({ length: 32 }, (_, slot) => ({ slot, number: slot + 1, name: `vra-node${slot + 1}`, address: `192.0.2.${slot + 11}` }));
  qlm.resources = Array.from({ length: n }, (_, i) => {
    const state = STATES[i % STATES.length];
    return { name: `R${String(i).padStart(5, '0')}_SERVER`, type: 'resource', address: `10.${(i >> 16) & 255}.${(i >> 8) & 255}.${i & 255}`,
      lives: i % 7, state, node: state === 'offline' ? '' : `vra-node${(i % 31) + 1}`, upSince: 1765000000 + i };
  });
  return makeFixture({ 'state/qlmsdk.json': JSON.stringify(qlm), 'journal/OFF': '' });
}

const { median, now, timed } = require('./timing');

// In the sandbox. addon: the listing, then JSON.parse of its answer's text;
// standin: the stand-in's calls alone.
async function trial(mode) {
  const out = {};
  if (mode === 'addon') {
    const { qlm_sphere: sphere } = require(path.join(BUILD, 'Release', 'cluster.node'));
    const answer = await sphere(REQUEST);  // warm-up, and the answer whose text is parsed
    if (answer.status !== 'success') throw new Error(JSON.stringify(answer));
    out.ms = await timed(REPEATS, () => sphere(REQUEST));
    out.maxRssKiB = process.resourceUsage().maxRSS;
    const text = JSON.stringify(answer);
    out.resources = answer.resources.length;
    out.bytes = Buffer.byteLength(text);
    out.parseMs = await timed(21, () => JSON.parse(text));
  } else {
    const { listResources } = require(path.join(BUILD, 'bench', 'standin_cluster.node'));
    if (listResources() < 0) throw new Error('the cluster SDK stand-in could not be loaded');
    out.standinMs = await timed(REPEATS, () => listResources());
  }
  return out;
}

function run(dir, mode) {
  const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial', mode], {
    encoding: 'utf8', timeout: 600000,
  });
  if (r.status !== 0) throw new Error(`resource trial ${mode} failed: ${r.stderr}`);
  return JSON.parse(r.stdout.trim().split('\n').pop());
}

function main(n) {
  const dir = fixture(n);
  try {
    const addon = run(dir, 'addon');
    const { standinMs } = run(dir, 'standin');
    const own = addon.ms - standinMs;
    const fmt = (v, d = 1) => v.toFixed(d).padStart(10);
    console.log(`\nListResources of ${addon.resources} resources on 32 node slots (answer ${(addon.bytes / 1048576).toFixed(1)} MiB as JSON text), medians; ratio = time against JSON.parse of the answer's text\n`);
    console.log(`${'trial'.padEnd(44)} ${'ms'.padStart(10)} ${'ratio'.padStart(10)} ${'peak RSS MiB'.padStart(13)}`);
    console.log(`${'JSON.parse of the answer text'.padEnd(44)} ${fmt(addon.parseMs, 2)} ${fmt(1, 3)}`);
    console.log(`${'ListResources, whole request'.padEnd(44)} ${fmt(addon.ms, 2)} ${fmt(addon.ms / addon.parseMs, 3)} ${fmt(addon.maxRssKiB / 1024).padStart(13)}`);
    console.log(`${"  the stand-in's share (its calls alone)".padEnd(44)} ${fmt(standinMs, 2)} ${fmt(standinMs / addon.parseMs, 3)}`);
    console.log(`${"  the add-on's own share".padEnd(44)} ${fmt(own, 2)} ${fmt(own / addon.parseMs, 3)}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (require.main !== module) {
  main(RESOURCES);
} else if (process.argv[2] === '--trial') {
  trial(process.argv[3]).then((r) => process.stdout.write(`${JSON.stringify(r)}\n`));
} else {
  main(RESOURCES);
}
