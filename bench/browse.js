'use strict';
// BrowseDirectory of a folder of 100,000 files (no metadata, so every owner
// is a fixed identity and the figure is the add-on's and the file-system
// stand-in's). Medians, in one process inside the testbed:
//   - pages of 100 at offsets 0, 50,000 and 99,900 (ignoreCount: each page
//     reads the folder from its beginning), each as a ratio to the plain-JS
//     way on the same tree: fs.promises.readdir, lstat of every entry,
//     filter, slice;
//   - the whole folder (returnCount 0): the event-loop delay while the
//     answer is built (the longest delay the loop saw during the request;
//     the work runs on a worker) against JSON.parse of the answer's text;
//   - the process's peak RSS.
//
//   node bench/browse.js [FILES]   (npm run bench runs it too)
const path = require('node:path');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const FILES = Number(process.argv[2] && process.argv[2] !== '--trial' ? process.argv[2] : process.env.VRA_BENCH_FILES || 100000);
const PAGE = 100;
const REPEATS = 3;
const FOLDER = '/media/pvf/VOL1/big';

const { median, now } = require('./timing');

async function timed(fn) {
  const times = [];
  let last;
  for (let i = 0; i < REPEATS; i++) {
    const t0 = now();
    last = await fn();
    times.push(now() - t0);
  }
  return { ms: median(times), last };
}

// The plain-JS page: every entry's lstat, files only, then the page.
async function jsPage(offset) {
  const names = await fs.promises.readdir(FOLDER);
  const stats = await Promise.all(names.map((n) => fs.promises.lstat(`${FOLDER}/${n}`)));
  return names.filter((_, i) => stats[i].isFile()).slice(offset, offset + PAGE);
}

async function trial() {
  const { monitorEventLoopDelay } = require('node:perf_hooks');
  fs.mkdirSync(FOLDER);
  for (let i = 0; i < FILES; i++) fs.writeFileSync(`${FOLDER}/file-${String(i).padStart(6, '0')}.dat`, '');
  const { ff_operations_sphere: sphere } = require(path.join(BUILD, 'Release', 'fsobjects.node'));
  const request = (ignoreCount, returnCount) => ({ operation: 201, dn: 'cn=admin,o=tarvik', path: 'VOL1:big', nextINode: 0n, ignoreCount, returnCount });
  const pages = [];
  for (const offset of [0, Math.floor(FILES / 2), FILES - PAGE]) {
    const addon = await timed(() => sphere(request(offset, PAGE)));
    if (addon.last.status !== 'success' || addon.last.list.length !== PAGE) throw new Error(JSON.stringify(addon.last).slice(0, 400));
    const js = await timed(() => jsPage(offset));
    pages.push({ offset, ms: addon.ms, jsMs: js.ms });
  }
  const delays = [];
  const times = [];
  let answer;
  for (let i = 0; i < REPEATS; i++) {
    const h = monitorEventLoopDelay({ resolution: 1 });
    h.enable();
    const t0 = now();
    answer = await sphere(request(0, 0));
    times.push(now() - t0);
    h.disable();
    delays.push(h.max / 1e6);
  }
  if (answer.status !== 'success' || answer.list.length !== FILES) throw new Error(JSON.stringify(answer).slice(0, 400));
  const text = JSON.stringify(answer);
  const parses = [];
  for (let i = 0; i < 11; i++) {
    const t0 = now();
    JSON.parse(text);
    parses.push(now() - t0);
  }
  return { pages, allMs: median(times), delayMs: median(delays), parseMs: median(parses), bytes: Buffer.byteLength(text),
    maxRssKiB: process.resourceUsage().maxRSS };
}

function main() {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const dir = makeFixture({ 'journal/OFF': '' });
  let r;
  try {
    const child = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial'], {
      encoding: 'utf8', timeout: 900000, env: { ...process.env, VRA_BENCH_FILES: String(FILES) },
    });
    if (child.status !== 0) throw new Error(`BrowseDirectory trial failed: ${child.stderr}`);
    r = JSON.parse(child.stdout.trim().split('\n').pop());
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const col = (v, w, d = 0) => v.toFixed(d).padStart(w);
  console.log(`\nBrowseDirectory of a folder of ${FILES} files, medians of ${REPEATS}; pages of ${PAGE} against readdir + lstat + filter + slice in JS`);
  console.log(['page at', 'request ms', 'JS ms', 'ratio'].map((h, i) => h.padStart([9, 11, 9, 9][i])).join(' '));
  for (const p of r.pages) console.log([col(p.offset, 9), col(p.ms, 11, 1), col(p.jsMs, 9, 1), col(p.ms / p.jsMs, 9, 2)].join(' '));
  console.log('\nthe whole folder (returnCount 0): event-loop delay during the request against JSON.parse of the answer\'s text');
  console.log(['answer KiB', 'request ms', 'loop delay ms', 'parse ms', 'delay/parse', 'peak RSS MiB']
    .map((h, i) => h.padStart([11, 11, 14, 9, 12, 13][i])).join(' '));
  console.log([col(r.bytes / 1024, 11, 1), col(r.allMs, 11, 1), col(r.delayMs, 14, 2), col(r.parseMs, 9, 2),
    col(r.delayMs / r.parseMs, 12, 2), col(r.maxRssKiB / 1024, 13, 1)].join(' '));
}

if (process.argv[2] === '--trial') {
  trial().then((r) => process.stdout.write(`${JSON.stringify(r)}\n`));
} else {
  main();
}
