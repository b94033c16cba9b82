'use strict';
// DownloadFile and UploadFile of a 64 MiB file in 64 KiB requests, in one
// process inside the testbed, each as a ratio to the plain-JS way on the
// same ranges run alongside: fs.promises reads (or writes) of the same
// ranges through one open handle, with the base64 encoding (or decoding)
// the requests carry. Medians of 3 passes over the file, then the process's
// peak RSS.
//
//   node bench/transfer.js [MIB]   (npm run bench runs it too)
const path = require('node:path');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.resolve(ROOT, process.env.VRA_BUILD_DIR || 'build');
const MIB = Number(process.argv[2] && process.argv[2] !== '--trial' ? process.argv[2] : process.env.VRA_BENCH_MIB || 64);
const CHUNK = 65536;
const REPEATS = 3;
const FILE = '/media/pvf/VOL1/big.bin';
const COPY = '/media/pvf/VOL1/copy.bin';

const { timed } = require('./timing');


async function trial() {
  const size = MIB * 1024 * 1024;
  const chunks = size / CHUNK;
  fs.writeFileSync(FILE, Buffer.alloc(size, 0x5a));
  const { ff_operations_sphere: sphere } = require(path.join(BUILD, 'Release', 'fsobjects.node'));
  const dn = 'cn=admin,o=tarvik';
  const payload = Buffer.alloc(CHUNK, 0xa5).toString('base64');
  const download = () => (async () => {
    for (let i = 0; i < chunks; i++) {
      const r = await sphere({ operation: 204, dn, path: FILE, offset: BigInt(i * CHUNK), length: BigInt(CHUNK) });
      if (r.status !== 'success' || r.data.length !== payload.length) throw new Error(JSON.stringify(r).slice(0, 300));
    }
  })();
  const upload = () => (async () => {
    for (let i = 0; i < chunks; i++) {
      const r = await sphere({ operation: 205, dn, path: COPY, requestFlags: [i === 0 ? 'replace' : 'append'], offset: BigInt(i * CHUNK), length: BigInt(CHUNK), data: payload });
      if (r.status !== 'success') throw new Error(JSON.stringify(r).slice(0, 300));
    }
  })();
  const jsDownload = async () => {
    const h = await fs.promises.open(FILE, 'r');
    try {
      for (let i = 0; i < chunks; i++) {
        const buffer = Buffer.alloc(CHUNK);
        const { bytesRead } = await h.read(buffer, 0, CHUNK, i * CHUNK);
        if (buffer.subarray(0, bytesRead).toString('base64').length !== payload.length) throw new Error('short read');
      }
    } finally { await h.close(); }
  };
  const jsUpload = async () => {
    const h = await fs.promises.open(COPY, 'w');
    try {
      for (let i = 0; i < chunks; i++) await h.write(Buffer.from(payload, 'base64'), 0, CHUNK, i * CHUNK);
    } finally { await h.close(); }
  };
  const r = {
    downloadMs: await timed(REPEATS, download), jsDownloadMs: await timed(REPEATS, jsDownload),
    uploadMs: await timed(REPEATS, upload), jsUploadMs: await timed(REPEATS, jsUpload),
  };
  return { ...r, maxRssKiB: process.resourceUsage().maxRSS };
}

function main() {
  const { makeFixture } = require(path.join(ROOT, 'test/lib/testbed'));
  const dir = makeFixture({ 'journal/OFF': '' });
  let r;
  try {
    const child = spawnSync(path.join(ROOT, 'testbed/run'), ['--root', dir, '--', process.execPath, __filename, '--trial'], {
      encoding: 'utf8', timeout: 900000, env: { ...process.env, VRA_BENCH_MIB: String(MIB) },
    });
    if (child.status !== 0) throw new Error(`transfer trial failed: ${child.stderr}`);
    r = JSON.parse(child.stdout.trim().split('\n').pop());
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const col = (v, w, d = 0) => v.toFixed(d).padStart(w);
  console.log(`\nDownloadFile and UploadFile of ${MIB} MiB in ${CHUNK / 1024} KiB requests, medians of ${REPEATS}; against fs.promises on the same ranges with base64`);
  console.log(['operation', 'request ms', 'JS ms', 'ratio', 'MiB/s'].map((h, i) => h.padStart([13, 11, 9, 7, 8][i])).join(' '));
  for (const [name, ms, js] of [['DownloadFile', r.downloadMs, r.jsDownloadMs], ['UploadFile', r.uploadMs, r.jsUploadMs]])
    console.log([name.padStart(13), col(ms, 11, 1), col(js, 9, 1), col(ms / js, 7, 2), col(MIB / (ms / 1000), 8, 1)].join(' '));
  console.log(`peak RSS ${col(r.maxRssKiB / 1024, 0, 1)} MiB`);
}

if (process.argv[2] === '--trial') {
  trial().then((r) => process.stdout.write(`${JSON.stringify(r)}\n`));
} else {
  main();
}
