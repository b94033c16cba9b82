'use strict';
// What every benchmark times with: the median of repeated runs, in
// milliseconds from the monotonic clock.
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const now = () => Number(process.hrtime.bigint()) / 1e6;

// The median time of `repeats` runs of fn (awaited one after the other).
async function timed(repeats, fn) {
  const times = [];
  for (let i = 0; i < repeats; i++) {
    const t0 = now();
    await fn();
    times.push(now() - t0);
  }
  return median(times);
}

module.exports = { median, now, timed };
