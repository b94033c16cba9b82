'use strict';
// pvf_raid_sphere: creating, listing, reading, deleting, expanding, renaming,
// restriping and commanding the volume manager's software RAID devices.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sampleState, stateFile } = require('./lib/harness');
const { ADMIN, JDOE } = require('./lib/users');

const RAID_CALLS = /Raid|PoolsOnRaid/;

// Calls pvf_raid_sphere with each request; returns the answers, the volume
// manager's journal and the captured syslog.
const raid = harness('pvf_volumes', 'pvf_raid_sphere', { journals: { journal: 'hrpt' }, syslog: true });

const sample = sampleState('hrpt');
const withState = (extra) => stateFile('hrpt', extra);
const calls = (journal) => journal.filter((j) => RAID_CALLS.test(j.call));
const success = (operation, keys) => ({ operation, status: 'success', ...keys });
const failure = (operation, error, keys) => ({ operation, status: 'failure', error, ...keys });

const SDE1 = {
  partitionName: 'sde1', deviceName: 'sde', poolName: '', type: 'Linux raid autodetect', flags: ['RAID', 'ACTIVE', 'INSYNC'],
  start: '2048', size: String(20969472 * 512), logicalSectorSize: 512, restripePercent: 0, provisionType: 'Thick',
};
const MIRROR_POOL = { poolName: 'MIRROR', size: '10735321088', state: 'Active', shared: 'no', flags: ['MOUNTED', '64BIT'], sectorSize: 512 };
const MD2 = {
  raidName: 'md2', raidType: 'RAID1', path: '/dev/md2', size: String(20969472 * 512), sizeNative: String(20969472 * 512),
  freeSize: '0', usedSize: String(20969472 * 512), elementSize: '65536', stripeSize: '0', memberMap: 3, inactiveMap: 0,
  syncMap: 3, logicalSectorSize: '512', physicalSectorSize: '4096', provisionType: 'NA', major: 9, minor: 1, sectors: 0,
  heads: 0, numberOfSegments: 2, loadedSegments: 2, oldSegments: 0, restripePercent: 0, groupSync: 0, missingSegments: 0,
  format: 'GPT', shared: 'No', raidFlags: ['ENABLED'], flags: ['INITIALIZED', 'RAID', 'MIRROR', 'ENABLED', 'GPT'],
  guid: 'c0ffee00-1234-4abc-9def-0123456789ac', poolCount: 1, partitionCount: 2, pools: [MIRROR_POOL],
  partitions: [SDE1, { ...SDE1, partitionName: 'sdf1', deviceName: 'sdf' }],
};

test('listing and reading: RAID objects whole and in key order, members and pools with them', () => {
  // a shared RAID of an unknown type whose missing segments are unknown,
  // with 4096-byte sectors; its member has none
  const odd = {
    name: 'md7', path: '/dev/md7', size: 4, flags: 0x800 | 0x2 | 0x4, raidType: 3, stripeSize: 16, elementSize: 2,
    missingSegments: 0xFFFFFFFF, raidFlags: 0x28, logicalSectorSize: 4096, physicalSectorSize: 4096, provisioning: 1,
  };
  const { answers, journal } = raid([
    { operation: 502, ...ADMIN },
    { operation: 509, ...ADMIN, raidName: 'md7' },
    { operation: 508, ...ADMIN, raidName: 'md2' },
    { operation: 510, ...ADMIN, raidName: 'md2' },
    { operation: 510, ...ADMIN, raidName: 'md0' },
  ], { files: withState({ devices: [...sample.devices, odd] }) });
  const [list, info, members, pools, none] = answers;
  assert.deepEqual(Object.keys(list), ['operation', 'status', 'raids']);
  assert.deepEqual(list.raids.map((r) => [r.raidName, r.raidType, r.partitions.map((p) => p.partitionName)]),
    [['md0', 'RAID5', ['sdb3']], ['md2', 'RAID1', ['sde1', 'sdf1']], ['md7', undefined, []]]);
  assert.equal(list.raids[0].stripeSize, String(128 * 512));
  assertEnvelope(list.raids[1], MD2);
  const md7 = info.raid;
  assert.equal('raidType' in md7, false);
  assert.deepEqual([md7.missingSegments, md7.stripeSize, md7.size, md7.elementSize, md7.format, md7.shared, md7.raidFlags],
    [0, String(16 * 512), String(4 * 4096), String(2 * 4096), 'CSM', 'Yes', ['SHARED', 'PAUSED']]);
  assert.deepEqual(Object.keys(info), ['operation', 'status', 'raid']);
  assertEnvelope(members, success('GetRaidPartitionList', { raidName: 'md2', partitions: MD2.partitions }));
  assertEnvelope(pools, success('GetRaidPoolList', { raidName: 'md2', pools: [MIRROR_POOL] }));
  assertEnvelope(none, success('GetRaidPoolList', { raidName: 'md0', pools: [] }));
  assert.deepEqual(calls(journal).map((j) => [j.call, j.args, j.locked]), [
    ['HRPT_GetRaidListWithPoolandPartList', {}, true],
    ['HRPT_GetRaidInfoWithPoolandPartList', { name: 'md7' }, true],
    ['HRPT_GetRaidPartitionList', { name: 'md2' }, true],
    ['HRPT_GetPoolsOnRaid', { name: 'md2' }, true],
    ['HRPT_GetPoolsOnRaid', { name: 'md0' }, true],
  ]);
  // the member types are named outside the volume manager's lock
  assert.ok(journal.filter((j) => j.call === 'HRPT_PartTypeToString').every((j) => !j.locked));
});

test('creating: every reader check, and the nine arguments in order for what passes', () => {
  const create = (keys, i) => ({ operation: 501, ...ADMIN, raidName: `r${i}`, raidType: 1, deviceNames: ['sdc'], ...keys });
  // sent: the arguments after the name, [type, stripe, sectors, partition type, partition, given, devices, count]
  const sent = (change = {}) => ({ sent: Object.values({ type: 1, stripe: 0, sectors: 0, ptype: 0, partition: null, given: 0, devices: ['sdc'], count: 1, ...change }) });
  const refused = (errorCode, errorID, description, args) => ({ error: { errorCode, description, errorID, args } });
  const invalid = (key, text) => refused(40019, '@@received-invalid-data-for', `Received invalid data for ${key} as ${text}`, key);
  const long = '0'.repeat(17) + '1024';
  const cases = [
    [{ raidType: 2 }, refused(40500, '@@invalid-raid-type', 'Invalid raid type (must be 0, 1, or 5)', 'raidType')],
    // not a number: refused, not read as the RAID0 it would leave
    [{ raidType: '1' }, refused(40006, '@@failed-to-extract-convert', 'Failed to extract/convert raidType', 'raidType')],
    [{ raidType: 1.5 }, refused(40006, '@@failed-to-extract-convert', 'Failed to extract/convert raidType', 'raidType')],
    [{ raidType: undefined }, refused(40016, '@@data-received-does-not-contain', 'Data received does not contain raidType', 'raidType')],
    [{ raidType: 0, stripeSize: '65536' }, sent({ type: 0, stripe: 65536 })],
    [{ size: '12582912' }, sent({ sectors: 24576 })],
    [{ size: '12582911' }, refused(23316, '@@size-received-is-lesser-than-the-minimum-required-size', 'zERR_HRPT_SIZE_TOO_SMALL', 'size')],
    [{ size: '12MB' }, invalid('size', '12MB')],
    [{ size: '-1' }, refused(40019, '@@received-invalid-data-for', 'Received size(-1) is negative', 'size')],
    [{ size: '9223372036854775808' }, refused(40019, '@@received-invalid-data-for', 'Received invalid data for size as 9223372036854775808, errno: 34', 'size')],
    // a minus sign or more than 32 bits would reach the library as another stripe
    [{ stripeSize: '-512' }, invalid('stripeSize', '-512')],
    [{ stripeSize: '4294967808' }, invalid('stripeSize', '4294967808')],
    [{ stripeSize: '4294967295' }, sent({ stripe: 4294967295 })],
    [{ stripeSize: '18446744073709551616' }, refused(40019, '@@received-invalid-data-for', 'Received invalid data for stripeSize as 18446744073709551616, errno: 34', 'stripeSize')],
    // longer than any 64-bit number: refused whole, never cut into another number
    [{ stripeSize: long }, invalid('stripeSize', long)],
    [{ size: `000000${long}` }, invalid('size', `000000${long}`)],
    [{ stripeSize: 512 }, refused(40011, '@@failed-to-extract-convert', 'Failed to extract/convert stripeSize', 'stripeSize')],
    [{ type: 'SBD' }, sent({ ptype: 429 })],
    [{ type: 'pvf' }, sent({ ptype: 361 })],
    [{ type: 'ext4' }, refused(40700, '@@unknown-partition-type', "Unknown partition type. Please use 'pvf' or 'sbd'", 'type')],
    [{ deviceNames: [], partitionName: 'sdb2' }, sent({ partition: 'sdb2', given: 1, devices: [], count: 0 })],
    [{ deviceNames: undefined }, refused(40016, '@@data-received-does-not-contain', 'JS input does not have deviceNames', 'deviceNames')],
    [{ deviceNames: 'sdc' }, refused(40022, '@@failed-to-get-array-length-of-devicenames', 'Failed to get array length of deviceNames, napi status: 8', 'deviceNames')],
    [{ deviceNames: ['sdc', 7] }, refused(40004, '@@failed-to-get-an-element-from-list', 'deviceNames values could not be converted 0.', 'deviceNames')],
    [{ deviceNames: ['d'.repeat(64)] }, refused(40004, '@@failed-to-get-an-element-from-list', 'deviceNames values could not be converted 64.', 'deviceNames')],
    [{ deviceNames: ['sdc'], partitionName: 'p'.repeat(64) }, refused(40004, '@@failed-to-extract-convert', 'Failed to extract/convert partitionName', 'partitionName')],
  ];
  const { answers, journal } = raid(cases.map(([keys], i) => create(keys, i)));
  const expected = [];
  answers.forEach((a, i) => {
    const [, outcome] = cases[i];
    if (outcome.sent) {
      assertEnvelope(a, success('CreateRaid', { raidName: `r${i}` }), `case ${i}`);
      return expected.push([`r${i}`, ...outcome.sent]);
    }
    assertEnvelope(a, failure('CreateRaid', outcome.error, { raidName: `r${i}` }), `case ${i}`);
  });
  assert.deepEqual(calls(journal).map((j) => j.args.ordered), expected);
});

test('changing RAIDs: create, expand, rename, restripe, command, delete', () => {
  const { answers, journal } = raid([
    { operation: 501, ...ADMIN, raidType: 0, deviceNames: ['sdc'], stripeSize: '65536' },
    { operation: 504, ...ADMIN, raidName: 'md1', deviceNames: ['sdb'] },
    { operation: 505, ...ADMIN, raidName: 'md1', newRaidName: 'stripes' },
    { operation: 506, ...ADMIN, raidName: 'stripes' },
    { operation: 507, ...ADMIN, raidName: 'md2', command: 'Pause' },
    { operation: 503, ...ADMIN, raidName: 'md2' },
    { operation: 509, ...ADMIN, raidName: 'stripes' },
    { operation: 503, ...ADMIN, raidName: 'stripes' },
    { operation: 502, ...ADMIN },
  ]);
  // a RAID created without a name gets the volume manager's, which the answer leaves out
  assertEnvelope(answers[0], success('CreateRaid', { raidName: '' }));
  assertEnvelope(answers[1], success('ExpandRaid', { raidName: 'md1' }));
  assertEnvelope(answers[2], success('RenameRaid', { raidName: 'md1', newRaidName: 'stripes' }));
  assertEnvelope(answers[3], success('RestripeRaid', { raidName: 'stripes' }));
  assertEnvelope(answers[4], success('RaidCommand', { raidName: 'md2' }));
  assertEnvelope(answers[5], failure('DeleteRaid', { errorCode: 23350, description: 'zERR_HRPT_HAS_POOL', errorID: '@@failed-to-delete-raid-device' }, { raidName: 'md2' }));
  const stripes = answers[6].raid;
  assert.deepEqual([stripes.raidType, stripes.numberOfSegments, stripes.raidFlags, stripes.partitions.map((p) => p.deviceName)],
    ['RAID0', 2, ['ENABLED', 'RESTRIPING'], ['sdb', 'sdc']]);
  assertEnvelope(answers[7], success('DeleteRaid', { raidName: 'stripes' }));
  assert.deepEqual(answers[8].raids.map((r) => [r.raidName, r.raidFlags]), [['md0', ['ENABLED']], ['md2', ['ENABLED', 'PAUSED']]]);
  assert.deepEqual(calls(journal).filter((j) => !/^HRPT_Get/.test(j.call)).map((j) => [j.call, j.args, j.locked]), [
    ['HRPT_CreateRaidWithPartition', { ordered: ['', 0, 65536, 0, 0, null, 0, ['sdc'], 1] }, true],
    ['HRPT_ValidateDeviceAndExpandRaid', { name: 'md1', devices: ['sdb'], count: 1 }, true],
    ['HRPT_RenameRaid', { name: 'md1', newName: 'stripes' }, true],
    ['HRPT_RestripeRaid', { name: 'stripes' }, true],
    ['HRPT_RaidCommand', { name: 'md2', command: 5 }, true],
    ['HRPT_DeleteRaidV2', { name: 'md2' }, true],
    ['HRPT_DeleteRaidV2', { name: 'stripes' }, true],
  ]);
});

test('commands, expansion and renaming: words, arrays and names checked before anything is queued', () => {
  const command = (text, raidName = 'md2') => ({ operation: 507, ...ADMIN, raidName, command: text });
  const words = ['enable', 'DISABLE', 'restripe', 'Abort', 'pause', 'resume', 'force'];
  const { answers, journal } = raid([
    ...words.map((w) => command(w)),
    command('stop'),
    command('pause\u0000'),
    command('pause', 'md0'),
    { operation: 504, ...ADMIN, raidName: 'md2', deviceNames: [] },
    { operation: 504, ...ADMIN, raidName: 'md2' },
    { operation: 505, ...ADMIN, raidName: 'md2', newRaidName: 'n'.repeat(64) },
    { operation: 503, ...ADMIN, raidName: 'md2\u0000' },
  ]);
  words.forEach((w, i) => assertEnvelope(answers[i], success('RaidCommand', { raidName: 'md2' }), w));
  const md2 = { raidName: 'md2' };
  const at = words.length;
  assertEnvelope(answers[at], failure('RaidCommand', {
    errorCode: 40501, description: 'Invalid command value: stop. \nValid raid command values: enable, disable, restripe, abort, pause, resume, force',
    errorID: '@@invalid-raid-command', args: 'stop',
  }, md2));
  assertEnvelope(answers[at + 1], failure('RaidCommand', { errorCode: 40004, description: 'Failed to extract/convert command', errorID: '@@failed-to-extract-convert', args: 'command' }, md2));
  // not a mirror: the command's code fills the catalogue message
  assertEnvelope(answers[at + 2], failure('RaidCommand', { errorCode: 23375, description: 'zERR_HRPT_NOT_A_MIRROR', errorID: '@@not-a-raid1-mirror-device-command-cannot-be-performed', args: '5' }, { raidName: 'md0' }));
  assertEnvelope(answers[at + 3], failure('ExpandRaid', { errorCode: 40018, description: 'deviceNames array is empty', errorID: '@@array-is-empty', args: 'deviceNames' }, md2));
  assertEnvelope(answers[at + 4], failure('ExpandRaid', { errorCode: 40016, description: 'Data received does not contain deviceNames', errorID: '@@data-received-does-not-contain', args: 'deviceNames' }, md2));
  assertEnvelope(answers[at + 5], failure('RenameRaid', { errorCode: 40004, description: 'Failed to extract/convert newRaidName', errorID: '@@failed-to-extract-convert', args: 'newRaidName' }, md2));
  assertEnvelope(answers[at + 6], failure('DeleteRaid', { errorCode: 40004, description: 'Failed to extract/convert raidName', errorID: '@@failed-to-extract-convert', args: 'raidName' }));
  assert.deepEqual(calls(journal).map((j) => [j.args.name, j.args.command]), [...[1, 2, 3, 4, 5, 6, 7].map((c) => ['md2', c]), ['md0', 5]]);
});

// [operation, request keys, entry point, catalogue tag, description, operation name]
const OPERATIONS = [
  [501, { raidName: 'r', raidType: 5, deviceNames: ['sdc'] }, 'HRPT_CreateRaidWithPartition', '@@failed-to-create-raid', 'Failed to create RAID with partition', 'CreateRaid'],
  [502, { dn: ADMIN.dn }, 'HRPT_GetRaidListWithPoolandPartList', '@@failed-to-fetch-raid-device-list', 'Failed to fetch RAID device list', 'FetchRaidList'],
  [503, { raidName: 'md2' }, 'HRPT_DeleteRaidV2', '@@failed-to-delete-raid-device', 'Failed to delete RAID device', 'DeleteRaid'],
  [504, { raidName: 'md2', deviceNames: ['sdc'] }, 'HRPT_ValidateDeviceAndExpandRaid', '@@failed-to-expand-raid-device', 'Failed to expand RAID device', 'ExpandRaid'],
  [505, { raidName: 'md2', newRaidName: 'm' }, 'HRPT_RenameRaid', '@@failed-to-rename-raid-device', 'Failed to rename RAID device', 'RenameRaid'],
  [506, { raidName: 'md2' }, 'HRPT_RestripeRaid', '@@failed-to-restripe-raid-device', 'Failed to restripe RAID device', 'RestripeRaid'],
  [507, { raidName: 'md2', command: 'force' }, 'HRPT_RaidCommand', '@@failed-to-perform-command-to-raid-device', 'Failed to perform this command to RAID device', 'RaidCommand'],
  [508, { raidName: 'md2' }, 'HRPT_GetRaidPartitionList', '@@failed-to-get-raid-partition-list', 'Failed to get RAID partition list', 'GetRaidPartitionList'],
  [509, { raidName: 'md2' }, 'HRPT_GetRaidInfoWithPoolandPartList', '@@failed-to-fetch-raid-device-info', 'Failed to fetch RAID device info', 'FetchRaidInfo'],
  [510, { raidName: 'md2' }, 'HRPT_GetPoolsOnRaid', '@@failed-to-get-raid-pool-list', 'Failed to get RAID pool list', 'GetRaidPoolList'],
];

test('library failures: the operation\'s row and description, the RAID named, the command\'s code', () => {
  const faults = Object.fromEntries(OPERATIONS.map(([, , entry]) => [entry, { result: -5 }]));
  const { answers, syslog } = raid(OPERATIONS.map(([operation, keys]) => ({ operation, guid: ADMIN.guid, ...keys })), { files: withState({ faults }) });
  OPERATIONS.forEach(([operation, keys, , errorID, description, name], i) => {
    const args = operation === 507 ? { args: '7' } : {};
    assertEnvelope(answers[i], failure(name, { errorCode: -5, description, errorID, ...args }, keys.raidName && { raidName: keys.raidName }), name);
  });
  assert.deepEqual(syslog.filter((l) => /return code/.test(l)).map((l) => l.replace(/<[^>]*>/, '<>')),
    Array(OPERATIONS.length).fill('3 VRA-REST: <> raid_work_complete_ext: return code: -5'));
});

test('callers without supervisor rights are refused on every operation, before any RAID call', () => {
  const { answers, journal } = raid(OPERATIONS.map(([operation, keys]) => ({ operation, guid: JDOE.guid, ...keys, ...(keys.dn && { dn: JDOE.dn }) })));
  answers.forEach((a, i) => {
    assert.deepEqual(Object.keys(a).slice(0, 3), ['operation', 'status', 'error'], OPERATIONS[i][5]);
    assert.deepEqual(a.error, { errorCode: 40031, description: 'Logged in user has insufficient privilege', errorID: '@@failed-to-validate-credentials-or-authorize-user' }, OPERATIONS[i][5]);
  });
  assert.deepEqual(journal.filter((j) => RAID_CALLS.test(j.call) || /Lock|Open/.test(j.call)), []);
});

test('the operation: unknown codes get no Promise and are logged with their code', () => {
  const { answers, syslog } = raid([{ operation: 511, ...ADMIN }, { operation: 601, ...ADMIN }]);
  assert.deepEqual(answers, [undefined, undefined]);
  assert.deepEqual(syslog.filter((l) => l.includes('unknown operation')).map((l) => l.replace(/<[^>]*>/, '<>')), [
    '3 VRA-REST: <> A request has been received for an unknown operation: 511.',
    '3 VRA-REST: <> A request has been received for an unknown operation: 601.',
  ]);
});
