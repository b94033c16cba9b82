// A typed client of every built sphere, compiled (never run) against the
// declarations the build writes (index.d.ts): a request is checked against
// its operation's keys, and an answer narrows on `status`.
import type { Addons } from './index';

declare const addons: Addons;
const guid = '5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f';
const dn = 'cn=admin,o=tarvik';

export async function client(): Promise<string[]> {
  const seen: string[] = [];
  const { versions, pvf_volumes, fsobjects, uidmap, adbind, cluster } = addons;

  const v = await versions.version_sphere({ operation: 1001, storageVersion: true });
  if (v.status === 'success') seen.push(v.vra.version, v.vraRest.storageVersion ?? '');
  else seen.push(v.error.description);

  const list = await pvf_volumes.pvf_device_sphere({ operation: 401, guid, dn, bootDevice: false });
  if (list.status === 'success') for (const d of list.devices) seen.push(d.deviceName, d.format, ...d.flags);
  else seen.push(list.error.errorID ?? '', list.deviceName ?? '');
  const sector = await pvf_volumes.pvf_device_sphere({ operation: 405, guid, deviceName: 'sdb' });
  if (sector.status === 'success') seen.push(String(sector.sectorSize));
  await pvf_volumes.pvf_device_sphere({ operation: 403, guid, deviceName: 'sdg', format: 'GPT', shared: false });
  // @ts-expect-error a format is "GPT" or "MSDOS"
  await pvf_volumes.pvf_device_sphere({ operation: 403, guid, deviceName: 'sdg', format: 'ZFS', shared: false });
  // @ts-expect-error InitializeDevice needs `shared`
  await pvf_volumes.pvf_device_sphere({ operation: 403, guid, deviceName: 'sdg', format: 'GPT' });
  // An operation the sphere does not know answers undefined, not a Promise.
  const unknown: undefined = pvf_volumes.pvf_device_sphere({ operation: 9999 });
  seen.push(String(unknown));

  seen.push(String(pvf_volumes.pvf_partition_sphere({ operation: 9999 })));
  seen.push(String(pvf_volumes.pvf_pool_sphere({ operation: 9999 })));
  seen.push(String(pvf_volumes.pvf_volume_sphere({ operation: 9999 })));
  seen.push(String(pvf_volumes.pvf_raid_sphere({ operation: 9999 })));
  seen.push(String(pvf_volumes.pvf_snapshot_sphere({ operation: 9999 })));
  seen.push(String(pvf_volumes.pvf_userquota_sphere({ operation: 9999 })));
  seen.push(String(fsobjects.ff_properties_sphere({ operation: 9999 })));
  seen.push(String(fsobjects.ff_operations_sphere({ operation: 9999 })));

  const me = await uidmap.uidmap_sphere({ operation: 101, dn });
  if (me.status === 'success') seen.push(String(me.uid), String(me.isSupervisor));
  seen.push(String(adbind.adutil_sphere({ operation: 9999 })));

  const policies = await cluster.qlm_sphere({ operation: 2, dn });
  if (policies.status === 'success') {
    const p = policies.policiesConfiguration;
    seen.push(p.name, p.ipAddress, String(p.port), ...p.notificationsEmailIDs, p.notificationsMsgsType ?? '');
  }
  const groups = await cluster.qlm_sphere({ operation: 5, dn });
  if (groups.status === 'success') for (const [resource, g] of Object.entries(groups.rmeGroupsConfiguration)) seen.push(resource, ...g);
  await cluster.qlm_sphere({ operation: 15, dn, clusterConfiguration: { protocolConfiguration: { heartbeat: 2 } } });
  await cluster.qlm_sphere({ operation: 14, dn, rmeGroupsConfiguration: { POOL1_SERVER: ['Group-A'] } });
  const listed = await cluster.qlm_sphere({ operation: 7, dn });
  if (listed.status === 'success') for (const r of listed.resources) seen.push(r.name, r.state ?? '', ...(r.actionsAllowed ?? []), String(r.nodeID ?? ''));
  const whole = await cluster.qlm_sphere({ operation: 22, dn, resourceName: 'POOL1_SERVER' });
  if (whole.status === 'success') seen.push(whole.resourceConfiguration.monitoringConfiguration.failureMode ?? '');
  await cluster.qlm_sphere({ operation: 9, dn, resourceName: 'WEB_SERVER', action: 'online', targetNodeName: 'vra-node2' });
  await cluster.qlm_sphere({ operation: 29, dn, resourceName: 'X', resourceType: 'pool', resourceConfiguration: {} });
  // @ts-expect-error a policy names its three modes
  await cluster.qlm_sphere({ operation: 24, dn, resourceName: 'X', policyConfiguration: { startMode: 'auto' } });
  // @ts-expect-error a failure action is "comatose", "migrate" or "reboot"
  await cluster.qlm_sphere({ operation: 27, dn, resourceName: 'X', monitoringConfiguration: { failureAction: 'restart' } });
  // @ts-expect-error a port is a number
  await cluster.qlm_sphere({ operation: 10, dn, basicConfiguration: { port: '80' } });
  // @ts-expect-error the RME groups are "Group-A" to "Group-D"
  await cluster.qlm_sphere({ operation: 14, dn, rmeGroupsConfiguration: { POOL1_SERVER: ['Group-E'] } });
  // @ts-expect-error a change sends "enable" or "disable"; "enabled" is what the policies answer
  await cluster.qlm_sphere({ operation: 11, dn, policiesConfiguration: { notificationsXMLMsgs: 'enabled' } });

  const level: undefined = pvf_volumes.native_config_sphere({ logLevel: 'debug' });
  // @ts-expect-error the log levels are words of their own
  uidmap.native_config_sphere({ logLevel: 'verbose' });
  seen.push(String(level));
  return seen;
}
