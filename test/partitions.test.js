'use strict';
// pvf_partition_sphere: listing, showing, deleting, expanding and relabelling
// the partitions the volume manager knows.
const test = require('node:test');
const assert = require('node:assert/strict');
const { assertEnvelope } = require('./lib/testbed');
const { harness, sampleState, stateFile } = require('./lib/harness');
const { ADMIN, JDOE } = require('./lib/users');

const PARTITION_CALLS = /^HRPT_(GetPartition|DeletePartition|ExpandPartition|ModifyLabel)/;

// Calls pvf_partition_sphere with each request ('<no argument>' for a call
// without one); returns the answers, the volume manager's journal and the
// captured syslog.
const partition = harness('pvf_volumes', 'pvf_partition_sphere', { journals: { journal: 'hrpt' }, syslog: true });

const sample = sampleState('hrpt');
const withState = (extra) => stateFile('hrpt', extra);
const faults = (entry, result) => withState({ faults: { [entry]: { result } } });
const calls = (journal) => journal.filter((j) => PARTITION_CALLS.test(j.call));
const success = (operation, keys) => ({ operation, status: 'success', ...keys });
const failure = (operation, error, keys) => ({ operation, status: 'failure', error, ...keys });

const SDB2 = {
  name: 'sdb2', device: 'sdb', pool: '', raid: '', label: 'snapshot-store', guid: '1e2d3c4b-5a69-4788-96a5-b4c3d2e1f002',
  type: 'Linux', mirrorID: 'None', flags: ['SHARED', 'ACTIVE'], start: '41940992', size: String(20973568 * 512),
  major: 8, minor: 18, logicalSectorSize: 512, restripePercent: 0, provisionType: 'Thick', shared: 'Yes',
};

test('listing: every partition of every device, each object whole and in key order', () => {
  const { answers, journal } = partition([{ operation: 601, ...ADMIN, filter: '' }]);
  const [answer] = answers;
  assert.deepEqual(Object.keys(answer), ['operation', 'status', 'partitions']);
  assert.deepEqual(answer.partitions.map((p) => p.name), ['sda1', 'sda2', 'sdb1.1', 'sdb2', 'sdb3', 'sdd1', 'sdd2', 'sdd3', 'sde1', 'sdf1', 'md2.1']);
  assertEnvelope(answer.partitions[3], SDB2);
  const member = answer.partitions[4];
  assert.deepEqual([member.raid, member.mirrorID, member.type, member.flags], ['md0', 'md0', 'Linux raid autodetect', ['SHARED', 'RAID', 'ACTIVE', 'INSYNC']]);
  assert.deepEqual([answer.partitions[2].pool, answer.partitions[2].provisionType], ['POOL1', 'Thin']);
  assert.deepEqual(calls(journal).map((j) => [j.call, j.args, j.locked]), [['HRPT_GetPartitionListAndMetadata', { filter: 3, options: 0 }, true]]);
});

test('listing filter: tokens in any case, other values list everything', () => {
  // [filter, bits passed to the volume manager]
  const cases = [
    ['', 3],
    [7, 3],
    [null, 3],
    ['FreeSpace,RAID5', 0xe],
    ['raid0', 0x8],
    ['freespace', 0x6],
    ['bogus', 0],
    ['raid5,bogus,,FREESPACE', 0xe],
    [' raid5', 0],
    // read whole: a token beyond the first 127 characters still counts
    [`${'x'.repeat(140)},raid5`, 0x8],
  ];
  const { answers, journal } = partition(cases.map(([filter]) => ({ operation: 601, ...ADMIN, filter })));
  answers.forEach((a, i) => assert.equal(a.status, 'success', `case ${i}`));
  assert.deepEqual(calls(journal).map((j) => j.args.filter), cases.map(([, bits]) => bits));
});

test('partition information, deletion, expansion and relabelling change the volume manager\'s state', () => {
  const { answers, journal } = partition([
    { operation: 602, ...ADMIN, partitionName: 'sdb2' },
    { operation: 605, ...ADMIN, partitionName: 'sdb2', label: 'cache' },
    { operation: 604, ...ADMIN, partitionName: 'sdb2', size: '21474836480' },
    { operation: 602, ...ADMIN, partitionName: 'sdb2' },
    { operation: 603, ...ADMIN, partitionName: 'sda2' },
    { operation: 601, ...ADMIN, filter: 'bogus' },
  ]);
  assertEnvelope(answers[0], success('FetchPartitionInfo', { partition: SDB2 }));
  assertEnvelope(answers[1], success('ModifyPartitionLabel', { partitionName: 'sdb2' }));
  assertEnvelope(answers[2], success('ExpandPartition', { partitionName: 'sdb2' }));
  assertEnvelope(answers[3], success('FetchPartitionInfo', { partition: { ...SDB2, label: 'cache', size: '21474836480' } }));
  assertEnvelope(answers[4], success('DeletePartition', { partitionName: 'sda2' }));
  assert.deepEqual(answers[5].partitions.map((p) => p.name), ['sda1', 'sdb1.1', 'sdb2', 'sdb3', 'sdd1', 'sdd2', 'sdd3', 'sde1', 'sdf1', 'md2.1']);
  assert.deepEqual(calls(journal).map((j) => [j.call, j.args, j.locked]), [
    ['HRPT_GetPartitionInfo', { name: 'sdb2' }, true],
    ['HRPT_ModifyLabel', { name: 'sdb2', label: 'cache', options: 0 }, true],
    ['HRPT_ExpandPartition', { name: 'sdb2', sectors: 41943040, options: 0 }, true],
    ['HRPT_GetPartitionInfo', { name: 'sdb2' }, true],
    ['HRPT_DeletePartition', { name: 'sda2', options: 0x1000000 }, true],
    ['HRPT_GetPartitionListAndMetadata', { filter: 0, options: 0 }, true],
  ]);
});

test('a partition of type 463 names no mirror, whatever RAID it names', () => {
  const sdc = sample.devices.find((d) => d.name === 'sdc');
  const typed = { name: 'sdc1', raid: 'md0', type: 463, flags: 4, size: 8, logicalSectorSize: 4096 };
  const devices = sample.devices.map((d) => (d === sdc ? { ...sdc, partitions: [typed] } : d));
  const { answers } = partition([{ operation: 602, ...ADMIN, partitionName: 'sdc1' }], { files: withState({ devices }) });
  const p = answers[0].partition;
  assert.deepEqual([p.raid, p.mirrorID, p.size, p.shared, p.guid], ['md0', 'None', '32768', 'No', '00000000-0000-0000-0000-000000000000']);
});

test('deleting and expanding: the volume manager\'s refusals get rows of their own', () => {
  const { answers, syslog } = partition([
    { operation: 603, ...ADMIN, partitionName: 'sdb3' },
    { operation: 604, ...ADMIN, partitionName: 'sdb3', size: '1073741824' },
    { operation: 604, ...ADMIN, partitionName: 'sdb1.1', size: '1073741824' },
    { operation: 604, ...ADMIN, partitionName: 'nosuch', size: '1073741824' },
    { operation: 603, ...ADMIN, partitionName: 'nosuch' },
  ]);
  const refused = (operation, partitionName, errorCode, description, errorID) =>
    failure(operation, { errorCode, description, errorID }, { partitionName });
  assertEnvelope(answers[0], refused('DeletePartition', 'sdb3', 23302, 'zERR_HRPT_DEVICE_HAS_RAID', '@@partition-has-raid-device-cannot-be-deleted'));
  assertEnvelope(answers[1], refused('ExpandPartition', 'sdb3', 23302, 'zERR_HRPT_DEVICE_HAS_RAID', '@@partition-has-raid-expansion-is-prohibited'));
  assertEnvelope(answers[2], refused('ExpandPartition', 'sdb1.1', 23350, 'zERR_HRPT_HAS_POOL', '@@partition-has-pool-use-pool-expand-options'));
  assertEnvelope(answers[3], refused('ExpandPartition', 'nosuch', 23301, 'zERR_UNKNOWN_ERROR', '@@failed-to-expand-partition'));
  assertEnvelope(answers[4], refused('DeletePartition', 'nosuch', 23301, 'zERR_UNKNOWN_ERROR', '@@failed-to-delete-partition'));
  const logged = syslog.filter((l) => /due to error/.test(l)).map((l) => l.replace(/^3 VRA-REST: <[^>]*> /, ''));
  assert.deepEqual(logged, [
    'Partition has RAID device. Cannot be deleted. sdb3 due to error 23302',
    'Partition has RAID. Expansion is prohibited. sdb3 due to error 23302',
    'Partition has Pool. Use pool expand options. sdb1.1 due to error 23350',
    'Failed to expand partition nosuch due to error 23301',
    'Failed to delete partition nosuch due to error 23301',
  ]);
});

// [operation, request keys, entry point, catalogue tag, operation name]
const OPERATIONS = [
  [601, { dn: ADMIN.dn, filter: 'raid5' }, 'HRPT_GetPartitionListAndMetadata', '@@failed-to-fetch-partition-list', 'FetchPartitionList'],
  [602, { partitionName: 'sdb2' }, 'HRPT_GetPartitionInfo', '@@failed-to-fetch-partition-info', 'FetchPartitionInfo'],
  [603, { partitionName: 'sdb2' }, 'HRPT_DeletePartition', '@@failed-to-delete-partition', 'DeletePartition'],
  [604, { partitionName: 'sdb2', size: '1024' }, 'HRPT_ExpandPartition', '@@failed-to-expand-partition', 'ExpandPartition'],
  [605, { partitionName: 'sdb2', label: 'x' }, 'HRPT_ModifyLabel', '@@failed-to-modify-partition-label', 'ModifyPartitionLabel'],
];

test('library failures: the file-system name as description, the operation\'s tag, the partition named', () => {
  for (const [operation, keys, entry, errorID, name] of OPERATIONS) {
    const { answers } = partition([{ operation, guid: ADMIN.guid, ...keys }], { files: faults(entry, 23316) });
    assertEnvelope(answers[0], failure(name, { errorCode: 23316, description: 'zERR_HRPT_SIZE_TOO_SMALL', errorID },
      keys.partitionName && { partitionName: keys.partitionName }), name);
  }
  // a number without a file-system name keeps the catalogue message
  const { answers } = partition([{ operation: 605, ...ADMIN, partitionName: 'sdb2', label: 'x' }], { files: faults('HRPT_ModifyLabel', -5) });
  assert.equal(answers[0].error.description, 'Failed to modify partition label');
});

test('callers without supervisor rights are refused on every operation, before any partition call', () => {
  const { answers, journal } = partition(OPERATIONS.map(([operation, keys]) => ({ operation, guid: JDOE.guid, ...keys, ...(keys.dn && { dn: JDOE.dn }) })));
  answers.forEach((a, i) => {
    assert.deepEqual(Object.keys(a).slice(0, 3), ['operation', 'status', 'error']);
    assert.deepEqual(a.error, { errorCode: 40031, description: 'Logged in user has insufficient privilege', errorID: '@@failed-to-validate-credentials-or-authorize-user' }, OPERATIONS[i][4]);
  });
  assert.deepEqual(journal.filter((j) => PARTITION_CALLS.test(j.call) || /Lock|Open/.test(j.call)), []);
});

test('expansion size: bytes to whole sectors; other texts refused before anything is queued', () => {
  const expand = (size) => ({ operation: 604, ...ADMIN, partitionName: 'sdb2', size });
  // [size, sectors sent, or the refusal (code, row, description)]
  const invalid = (description) => [40019, '@@received-invalid-data-for', description];
  const cases = [
    ['1023', 1],
    ['1024', 2],
    ['0', 0],
    ['00000000001073741824', 2097152],
    ['10GB', invalid('Received invalid data for size as 10GB')],
    ['', invalid('Received invalid data for size as ')],
    ['-1', invalid('Received negative value for size as -1')],
    ['9223372036854775808', invalid('Received invalid data for size as 9223372036854775808, errno: 34')],
    // longer than the longest 64-bit number: refused whole, never cut into another size
    ['0000000000000000000001073741824', [40004, '@@failed-to-extract-convert', 'Failed to extract/convert size']],
    ['1024\u0000', [40004, '@@failed-to-extract-convert', 'Failed to extract/convert size']],
    [1024, [40011, '@@failed-to-extract-convert', 'Failed to extract/convert size']],
    [undefined, [40016, '@@data-received-does-not-contain', 'Data received does not contain size']],
  ];
  const { answers, journal } = partition(cases.map(([size]) => expand(size)));
  const sent = [];
  answers.forEach((a, i) => {
    const [, expected] = cases[i];
    if (typeof expected === 'number') {
      assertEnvelope(a, success('ExpandPartition', { partitionName: 'sdb2' }), `case ${i}`);
      return sent.push(expected);
    }
    const [errorCode, errorID, description] = expected;
    assertEnvelope(a, failure('ExpandPartition', { errorCode, description, errorID, args: 'size' }, { partitionName: 'sdb2' }), `case ${i}`);
  });
  assert.deepEqual(calls(journal).map((j) => j.args.sectors), sent);
});

test('request checks: names whole, labels cut to 127 bytes, required keys', () => {
  const label200 = 'l'.repeat(200);
  const { answers, journal } = partition([
    { operation: 605, ...ADMIN, partitionName: 'sdb2', label: label200 },
    { operation: 605, ...ADMIN, partitionName: 'sdb2' },
    { operation: 605, ...ADMIN, partitionName: 'sdb2', label: 'a\u0000b' },
    { operation: 603, ...ADMIN, partitionName: 'p'.repeat(64) },
    { operation: 602, ...ADMIN, partitionName: 'sdb2\u0000' },
    { operation: 603, ...ADMIN },
    { operation: 601, guid: ADMIN.guid, filter: '' },
    { operation: 601, ...ADMIN },
    { operation: 601, ...ADMIN, filter: 'raid5\u0000' },
    { operation: 602, dn: ADMIN.dn, partitionName: 'sdb2' },
  ]);
  assertEnvelope(answers[0], success('ModifyPartitionLabel', { partitionName: 'sdb2' }));
  const refused = (operation, errorCode, description, errorID, args, keys) => failure(operation, { errorCode, description, errorID, args }, keys);
  const sdb2 = { partitionName: 'sdb2' };
  assertEnvelope(answers[1], refused('ModifyPartitionLabel', 40016, 'Data received does not contain label', '@@data-received-does-not-contain', 'label', sdb2));
  assertEnvelope(answers[2], refused('ModifyPartitionLabel', 40004, 'Failed to extract/convert label', '@@failed-to-extract-convert', 'label', sdb2));
  assertEnvelope(answers[3], refused('DeletePartition', 40004, 'Failed to extract/convert partitionName', '@@failed-to-extract-convert', 'partitionName'));
  assertEnvelope(answers[4], refused('FetchPartitionInfo', 40004, 'Failed to extract/convert partitionName', '@@failed-to-extract-convert', 'partitionName'));
  assertEnvelope(answers[5], refused('DeletePartition', 40016, 'Data received does not contain partitionName', '@@data-received-does-not-contain', 'partitionName'));
  assertEnvelope(answers[6], refused('FetchPartitionList', 40016, 'Data received does not contain dn', '@@failed-to-extract-convert', 'dn'));
  assertEnvelope(answers[7], refused('FetchPartitionList', 40016, 'Data received does not contain filter', '@@data-received-does-not-contain', 'filter'));
  assertEnvelope(answers[8], refused('FetchPartitionList', 40004, 'Failed to extract/convert filter', '@@failed-to-extract-convert', 'filter'));
  // before an operation is selected the answer still begins with `operation`
  assertEnvelope(answers[9], refused('', 40016, 'Data received does not contain guid', '@@failed-to-extract-convert', 'guid'));
  assert.deepEqual(calls(journal).map((j) => [j.call, j.args.label]), [['HRPT_ModifyLabel', label200.slice(0, 127)]]);
});

test('the operation: unknown codes get no Promise and are logged with their code; an unreadable one is answered', () => {
  const { answers, syslog } = partition([{ operation: 606, ...ADMIN }, { operation: 401, ...ADMIN }, '<no argument>']);
  assert.deepEqual(answers.slice(0, 2), [undefined, undefined]);
  assertEnvelope(answers[2], failure('', { errorCode: 40002, description: 'Failed to extract/convert operation. Retry.', errorID: '@@failed-to-extract-convert', args: 'operation' }));
  const logged = syslog.filter((l) => l.includes('unknown operation'));
  assert.deepEqual(logged.map((l) => l.replace(/<[^>]*>/, '<>')), [
    '3 VRA-REST: <> A request has been received for an unknown operation: 606.',
    '3 VRA-REST: <> A request has been received for an unknown operation: 401.',
  ]);
});
