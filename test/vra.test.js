'use strict';
// The command-line tool, as an administrator runs it on the sample server.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ROOT } = require('./lib/testbed');

function vra(args, input) {
  const r = spawnSync(path.join(ROOT, 'testbed/run'), ['--', process.execPath, path.join(ROOT, 'bin/vra'), ...args], {
    encoding: 'utf8', input: input ?? '', timeout: 60000,
  });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

test('vra call: answers, exit status and messages', () => {
  const cases = [
    { args: ['call', 'versions', 'version_sphere', '{"operation":1001}'], status: 0, out: /"status": "success"[\s\S]*"version": "2023"/ },
    { args: ['call', 'versions', 'version_sphere'], input: '{"operation":1001,"storageVersion":true}', status: 0, out: /"storageVersion": "1.0.0"/ },
    { args: ['call', 'versions', 'version_sphere'], input: '', status: 1, out: /"errorCode": 40002/ },
    { args: ['call', 'versions', 'version_sphere', '{"operation":1002}'], status: 2, out: /^undefined\n$/ },
    { args: ['call', 'versions', 'version_sphere', '{"operation":1001'], status: 2, err: /not valid JSON: .*position 17/ },
    { args: ['call', 'versions', 'no_sphere', '{}'], status: 2, err: /unknown sphere 'no_sphere' of versions \(spheres: version_sphere\)/ },
    { args: ['call', 'nothing', 'version_sphere', '{}'], status: 2, err: /unknown deliverable 'nothing' \(built: .*versions/ },
    { args: ['call', '../build/Release/versions', 'version_sphere', '{}'], status: 2, err: /unknown deliverable/ },
    // --js: requests JSON cannot say (a BigInt operation is no number: the row is not chosen)
    { args: ['call', '--js', 'versions', 'version_sphere', '{operation: 1001, storageVersion: new Boolean(true)}'], status: 0, out: /"operation": "GetVersionDetails"/ },
    { args: ['call', '--js', 'versions', 'version_sphere', '{operation: 1001n}'], status: 2, out: /^undefined\n$/ },
    { args: ['call', '--js', 'versions', 'version_sphere', "new Proxy({}, {get() { throw new Error('trap'); }})"], status: 1, out: /"errorCode": 40002/ },
    { args: ['call', '--js', 'versions', 'version_sphere', '{operation: '], status: 2, err: /request expression does not evaluate/ },
    { args: ['call', '--js', 'versions', 'version_sphere'], status: 2, err: /--js <deliverable> <sphere> EXPRESSION/ },
    { args: ['frobnicate'], status: 2, err: /unknown command 'frobnicate'/ },
    { args: [], status: 2, err: /usage: vra call/ },
  ];
  for (const c of cases) {
    const r = vra(c.args, c.input);
    const label = `vra ${c.args.join(' ')}: ${r.stderr}`;
    assert.equal(r.status, c.status, label);
    if (c.out) assert.match(r.stdout, c.out, label);
    if (c.err) assert.match(r.stderr, c.err, label);
  }
});

test('vra tour: every add-on built so far answers', () => {
  const r = vra(['tour']);
  assert.equal(r.status, 0, r.stderr);
  for (const sphere of ['versions.version_sphere', 'pvf_volumes.pvf_device_sphere', 'pvf_volumes.pvf_partition_sphere', 'pvf_volumes.pvf_pool_sphere', 'pvf_volumes.pvf_volume_sphere', 'pvf_volumes.pvf_raid_sphere', 'pvf_volumes.pvf_snapshot_sphere', 'uidmap.uidmap_sphere', 'adbind.adutil_sphere']) assert.match(r.stdout, new RegExp(`# ${sphere}: `));
  // the pools are listed, and one of them shown whole
  assert.match(r.stdout, /"operation": "FetchPoolsOnServer",\n  "pools": \[\n    \{\n      "poolName": "POOL1"/);
  assert.match(r.stdout, /"operation": "FetchPoolInfo",\n  "pool": \{\n    "poolName": "LOCAL"/);
  assert.match(r.stdout, /"operation": "FetchRaidList",\n  "status": "success",\n  "raids": \[\n    \{\n      "raidName": "md0"/);
  // a pool's AD domain, with the server's container
  assert.match(r.stdout, /"operation": "GetADDomainDetails",\n  "poolName": "POOL1",\n  "ADServerIP": "192\.0\.2\.53",\n  "domain": "example\.com",\n  "netBIOS": "EXAMPLE",\n  "container": "ou=VRA Servers,dc=example,dc=com"\n/);
  // the only failures shown are the four the tour announces
  assert.equal(r.stdout.match(/"status": "failure"/g)?.length, 4);
  // the file operations: a rename with one element refused, the downloaded bytes, the folder deleted
  assert.match(r.stdout, /"operation": "Rename",\n  "error": \{\n    "errorCode": -1,\n    "description": "Failed to rename\/move file object",\n    "errorID": "@@failed-to-rename"\n  \},\n  "successfulCount": "1",/);
  assert.match(r.stdout, /"operation": "DownloadFile",\n  "data": "Rmlyc3QgZHJhZnQuCg=="/);
  assert.match(r.stdout, /"operation": "Delete",\n  "successfulCount": "1",/);
  // the deleted entries of VOL1:\docs listed, and one recovered by its ZID
  assert.match(r.stdout, /"operation": "ListSalvaged",\n  "nextINode": "0",\n  "salvagedList": \[\n    \{\n      "name": "plan\.txt",/);
  assert.match(r.stdout, /"operation": "RecoverSalvaged",\n  "successfulCount": "1",\n  "successfulList": \[\n    \{\n      "path": "VOL1:\\\\docs\\\\plan\.txt"/);
  assert.match(r.stdout, /"errorCode": 40031/);
  assert.match(r.stdout, /"operation": "PoolADJoin",\n  "error": \{\n    "errorCode": 40906,\n    "description": "AD_Util: Already Joined to Domain"/);
  assert.match(r.stdout, /"errorID": "@@not-a-raid1-mirror-device-command-cannot-be-performed",\n    "args": "5"/);
  assert.doesNotMatch(r.stdout, /^undefined$/m);
  // a volume is created, then only its compression changed
  // the server's configuration, figures and service counts
  assert.match(r.stdout, /"operation": "GetConfigurationDetails",\n  "configurationDetails": \{\n    "hostName": "vra-node1",\n    "domainName": "example\.com"/);
  assert.match(r.stdout, /"operation": "GetRealTimeData",\n  "realTimeData": \{\n    "cpu": \{\n      "totalProcessors": 2,/);
  assert.match(r.stdout, /"operation": "GetDataFromVRAServices",\n  "vraData": \{\n    "qlmResourcesCount": 1,\n    "cifsConnectionsCount": 7,\n    "vtxConnectionsCount": 4\n/);
  // the file-protocol server's settings: keep-alive off, turned on, read back
  assert.match(r.stdout, /"operation": "FetchVtxServerSettings",\n  "vtxServerSettings": \{\n    "encryption": "ENABLED",[^]*"vtxKeepAlive": 0\n/);
  assert.match(r.stdout, /"operation": "SetVtxServerSettings",\n  "successList": \[\n    "vtxKeepAlive",\n    "vtxKeepAliveInterval"\n  \],\n  "failureList": \[\]/);
  assert.match(r.stdout, /"vtxKeepAlive": 1,\n    "vtxKeepAliveInterval": 300\n/);
  assert.match(r.stdout, /"operation": "CreateVolume",\n  "volumeName": "TOUR"/);
  assert.match(r.stdout, /"operation": "UpdateVolume",\n  "volume": \{\n    "volumeName": "TOUR"[^]*"attributes": \[\n      "Compression",\n      "Salvage",\n      "Backup"\n    \]/);
});
