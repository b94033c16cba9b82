'use strict';
// One pool-listing trial in a fresh process (run inside the testbed on the
// fixture bench/pools.js makes):
//   node bench/pools_trial.js addon <repeats>     FetchPoolsOnServer, and JSON.parse of its answer's text
//   node bench/pools_trial.js standin <repeats>   the stand-in's calls alone
// Prints {...medians in ms, peak RSS} as JSON on its last line.
const path = require('node:path');

const [mode, repeatsText] = process.argv.slice(2);
const repeats = Number(repeatsText);
const BUILD = path.resolve(__dirname, '..', process.env.VRA_BUILD_DIR || 'build');
const REQUEST = { operation: 101, guid: '5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f', dn: 'cn=admin,o=tarvik' };

const { timed } = require('./timing');


(async () => {
  const out = {};
  if (mode === 'addon') {
    const { pvf_pool_sphere } = require(path.join(BUILD, 'Release', 'pvf_volumes.node'));
    const answer = await pvf_pool_sphere(REQUEST);  // warm-up, and the answer whose text is parsed
    if (answer.status !== 'success') throw new Error(JSON.stringify(answer.error));
    const text = JSON.stringify(answer);
    out.pools = answer.pools.length;
    out.textMiB = Buffer.byteLength(text) / 1048576;
    out.parseMs = await timed(repeats, () => JSON.parse(text));
    out.addonMs = await timed(repeats, () => pvf_pool_sphere(REQUEST));
  } else if (mode === 'standin') {
    const { listPools } = require(path.join(BUILD, 'bench', 'standin_pools.node'));
    if (listPools() < 0) throw new Error('the volume-manager stand-in could not be loaded');
    out.standinMs = await timed(repeats, () => listPools());
  } else {
    throw new Error(`unknown mode ${mode}`);
  }
  out.maxRssMiB = process.resourceUsage().maxRSS / 1024;
  process.stdout.write(`${JSON.stringify(out)}\n`);
})();
