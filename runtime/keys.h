// Key tables: the JSON vocabulary of every request and answer. Code names a
// key by its table and position, e.g. comn_keys[comn_key::operation]; the
// positions are fixed and shared by every add-on.
//
// Each table is one list, VRA_<TABLE>_KEYS(X), with one X(name) per key in
// position order: the list generates the enumerators (namespace <table>_key),
// the texts (<table>_keys) and the size. A key's text is its name;
// a key whose name is a C++ keyword is written with a trailing underscore,
// which its text drops (operations_key::delete_ is "delete"). Adding a key is
// one line at the end of its list.
#pragma once

#include <cstddef>

// Positions count from 0 in list order, so comn_key::description is 0 and comn_key::operation is
// 3, the index of "operation" in comn_keys. Inserting a line mid-list shifts every later
// enumerator, and so every later index; appending a line leaves them all in place.
#define VRA_COMN_KEYS(X) \
  X(description) \
  X(error) \
  X(errorCode) \
  X(operation) \
  X(status) \
  X(flags) \
  X(guid) \
  X(errorID) \
  X(args) \
  X(dn) \
  X(path) \
  X(nameSpace) \
  X(requestFlags) \
  X(dirQuota) \
  X(advancedFiltersInfo) \
  X(matchType) \
  X(filters) \
  X(filterBy) \
  X(patterns) \
  X(resourceName) \
  X(ipAddress) \
  X(port) \
  X(virtualServerName) \
  X(resource) \
  X(resources) \
  X(ignoreCount) \
  X(returnCount) \
  X(authToken) \
  X(name) \
  X(type) \
  X(volumeName) \
  X(count) \
  X(cookie) \
  X(names) \
  X(userName) \
  X(files) \
  X(openFiles) \
  X(openFilesCount) \
  X(successfulList) \
  X(successfulCount) \
  X(failedList) \
  X(failedCount) \
  X(connection) \
  X(connectionNumber) \
  X(shareName) \
  X(list) \
  X(password) \
  X(value) \
  X(action) \
  X(logLevel)

// Each table numbers its own list from 0. deviceName is 1 here and also 1 in partition_key and
// raid_key, only because of each list's order; an enumerator indexes its own table alone.
#define VRA_DEVICE_KEYS(X) \
  X(bootDevice) \
  X(deviceName) \
  X(devices) \
  X(format) \
  X(force) \
  X(sectorSize) \
  X(shared) \
  X(shareOverride)

// partitionName (9) comes before partition (10). Order here is list order, not alphabetical, and
// the enumerators follow exactly that order.
#define VRA_PARTITION_KEYS(X) \
  X(device) \
  X(deviceName) \
  X(filter) \
  X(guid) \
  X(label) \
  X(logicalSectorSize) \
  X(major) \
  X(minor) \
  X(mirrorID) \
  X(partitionName) \
  X(partition) \
  X(partitions) \
  X(pool) \
  X(poolName) \
  X(provisionType) \
  X(raid) \
  X(restripePercent) \
  X(shared) \
  X(size) \
  X(start)

// Names that differ by a suffix, such as raid (29), raids (30) and raidFlags (31), are separate
// keys. A name repeated within one list would redeclare its enumerator and fail to compile.
#define VRA_RAID_KEYS(X) \
  X(command) \
  X(deviceName) \
  X(deviceNames) \
  X(devices) \
  X(deviceType) \
  X(elementSize) \
  X(format) \
  X(freeSize) \
  X(groupSync) \
  X(guid) \
  X(heads) \
  X(inactiveMap) \
  X(loadedSegments) \
  X(logicalSectorSize) \
  X(major) \
  X(memberMap) \
  X(minor) \
  X(missingSegments) \
  X(newRaidName) \
  X(numberOfSegments) \
  X(oldSegments) \
  X(partitionName) \
  X(partitionCount) \
  X(physicalSectorSize) \
  X(poolCount) \
  X(poolName) \
  X(provisionType) \
  X(raidName) \
  X(raidType) \
  X(raid) \
  X(raids) \
  X(raidFlags) \
  X(restripePercent) \
  X(sectors) \
  X(shared) \
  X(size) \
  X(sizeNative) \
  X(state) \
  X(stripeSize) \
  X(syncMap) \
  X(usedSize)

// poolName is 0 here and in volume_key, but 2 in snapshot_key and 6 in vtx_key. Indexing one table
// with another table's enumerator therefore reads a different key, or reads past a shorter table.
#define VRA_POOL_KEYS(X) \
  X(poolName) \
  X(fetchContainer) \
  X(domain) \
  X(netBIOS) \
  X(container) \
  X(usePrecreatedObject) \
  X(poolCurrentName) \
  X(poolNewName) \
  X(force) \
  X(poolReferenceName) \
  X(from) \
  X(to) \
  X(size) \
  X(totalBlocks) \
  X(doneBlocks) \
  X(major) \
  X(minor) \
  X(percent) \
  X(fromStatus) \
  X(toStatus) \
  X(devices) \
  X(deviceName) \
  X(pools) \
  X(sectorSize) \
  X(fstrimState) \
  X(ADEnabled) \
  X(ADServerIP) \
  X(autoDiscard) \
  X(autoDiscardStatus) \
  X(bytesTrimmed) \
  X(CIFSProtocolEnabled) \
  X(CIFSServiceRunning) \
  X(clusterServiceRunning) \
  X(enableCluster) \
  X(finishedTime) \
  X(freeSize) \
  X(logicalSectorSize) \
  X(mountedVolume) \
  X(physicalSectorSize) \
  X(poolActive) \
  X(poolShared) \
  X(poolSize) \
  X(serverJoinedToAD) \
  X(shareOverride) \
  X(volumes) \
  X(partition) \
  X(clusterOptions) \
  X(ip) \
  X(cifsVirtualServerName) \
  X(state) \
  X(highWaterMarkFlag) \
  X(watermarkValue) \
  X(mediaType) \
  X(newVolumeName) \
  X(partialData) \
  X(mountpoint) \
  X(originName) \
  X(totalSpace) \
  X(freeSpace) \
  X(usedSpace) \
  X(purgeableSpace) \
  X(creationTime) \
  X(lastUpdated) \
  X(blockSize) \
  X(numberOfVolumes) \
  X(percentFull) \
  X(listCount) \
  X(numberOfSnapshots) \
  X(snapshots) \
  X(numberOfDeletedVolumes) \
  X(numberOfDevices) \
  X(discardSupported) \
  X(scsiLbaSupported) \
  X(yqrName) \
  X(lowWaterMark) \
  X(highWaterMark) \
  X(LSSType) \
  X(lastRebuildTime) \
  X(ClusterNode) \
  X(volumeReferenceName) \
  X(deleteTime) \
  X(purgeTime) \
  X(poolState)

// A text keeps its name's case exactly. mountPoint here and mountpoint in pool_keys are distinct
// JSON keys, as are ADEnable here and ADEnabled there.
#define VRA_VOLUME_KEYS(X) \
  X(poolName) \
  X(keytype) \
  X(ADEnable) \
  X(newVolumeName) \
  X(compression) \
  X(backup) \
  X(dataShred) \
  X(shredCount) \
  X(MFL) \
  X(salvage) \
  X(userspaceRestriction) \
  X(migration) \
  X(allowMountPointRename) \
  X(mountPoint) \
  X(readAhead) \
  X(quota) \
  X(force) \
  X(state) \
  X(serverIP) \
  X(volume) \
  X(mounted) \
  X(purgeSize) \
  X(nonPurgeableSize) \
  X(totalSize) \
  X(objects) \
  X(compressedFiles) \
  X(uncompressFiles) \
  X(blockSize) \
  X(compressedSize) \
  X(supportedNameSpace) \
  X(attributes) \
  X(authModelID) \
  X(createTime) \
  X(modTime) \
  X(archiveTime) \
  X(accessTime) \
  X(volumeID) \
  X(lastCompressionRatio) \
  X(averageCompressionRatio) \
  X(usedCompressionActivities) \
  X(usedDecompressionActivities) \
  X(queuedCompressionActivities) \
  X(queuedBackgroundCompressionActivities) \
  X(compressionEnabled) \
  X(compressDeletedFiles) \
  X(spaceSaved) \
  X(mrqPairCount) \
  X(mrqVolumePairs) \
  X(primaryVolName) \
  X(primaryPool) \
  X(shadowVolName) \
  X(shadowPool)

// Twelve keys: snapshotName is 0 and snapshotState, at 11, is the last valid index into
// snapshot_keys.
#define VRA_SNAPSHOT_KEYS(X) \
  X(snapshotName) \
  X(snapshotStatus) \
  X(poolName) \
  X(partition) \
  X(device) \
  X(size) \
  X(snapshots) \
  X(mountpoint) \
  X(partitionSize) \
  X(chunkSize) \
  X(percentFull) \
  X(snapshotState)

// quota is 0 here but 15 in volume_key; the same text sits in a separate slot in each table.
#define VRA_UQ_KEYS(X) \
  X(quota) \
  X(userQuotaName) \
  X(totalUsers) \
  X(userQuotaNames) \
  X(users) \
  X(userQuotas) \
  X(used) \
  X(available) \
  X(identitySource) \
  X(objectClass)

// Keys shared with operations_keys sit at other positions there: size is 4 here and 13 in
// operations_key.
#define VRA_PROPERTIES_KEYS(X) \
  X(attributes) \
  X(fdn) \
  X(rights) \
  X(trustees) \
  X(size) \
  X(usedAmount) \
  X(createdTime) \
  X(owner) \
  X(ownerObjectClass) \
  X(archivedTime) \
  X(archiver) \
  X(archiverObjectClass) \
  X(modifiedTime) \
  X(modifier) \
  X(modifierObjectClass) \
  X(lastAccessedTime) \
  X(objectClass) \
  X(source) \
  X(irm) \
  X(effectiveRights)

// delete_ carries the underscore because delete is a C++ keyword. operations_key::delete_ is 9,
// and operations_keys[9] is "delete".
#define VRA_OPERATIONS_KEYS(X) \
  X(deletedPathInfo) \
  X(inodes) \
  X(nextINode) \
  X(pattern) \
  X(length) \
  X(offset) \
  X(newPath) \
  X(inode) \
  X(rename) \
  X(delete_) \
  X(recover) \
  X(purge) \
  X(modifiedTime) \
  X(size) \
  X(owner) \
  X(objectClass) \
  X(source) \
  X(deletedTime) \
  X(deletor) \
  X(salvagedList) \
  X(jrhTargets) \
  X(server) \
  X(volume) \
  X(subdirectory) \
  X(data)

// The table is flat. Section names such as basicConfiguration are keys like any other, and nothing
// here says which key nests inside which object.
#define VRA_QLM_KEYS(X) \
  X(targetNodeName) \
  X(basicConfiguration) \
  X(policiesConfiguration) \
  X(quorumTimeout) \
  X(quorumMembers) \
  X(notificationsEmailIDs) \
  X(notificationsMsgsType) \
  X(notificationsXMLMsgs) \
  X(priorityConfiguration) \
  X(protocolConfiguration) \
  X(heartbeat) \
  X(tolerance) \
  X(masterWatchdog) \
  X(slaveWatchdog) \
  X(maxRetransmits) \
  X(rmeGroupsConfiguration) \
  X(clusterConfiguration) \
  X(cifsServerName) \
  X(advertisedProtocols) \
  X(policyConfiguration) \
  X(followsMaster) \
  X(ignoreQuorum) \
  X(startMode) \
  X(failoverMode) \
  X(failbackMode) \
  X(monitoringConfiguration) \
  X(enableMonitoring) \
  X(pollingIntervalInSeconds) \
  X(maxFailuresCount) \
  X(failuresPeriodInSeconds) \
  X(failureAction) \
  X(preferredNodesConfiguration) \
  X(preferredNodes) \
  X(unassignedNodes) \
  X(scriptsConfiguration) \
  X(loadScript) \
  X(loadScriptTimeoutInSeconds) \
  X(unloadScript) \
  X(unloadScriptTimeoutInSeconds) \
  X(monitorScript) \
  X(monitorScriptTimeoutInSeconds) \
  X(resourceConfiguration) \
  X(resourceType) \
  X(onlineAfterCreation) \
  X(poolDistinguishedName) \
  X(eventLogsFilters) \
  X(severity) \
  X(node) \
  X(timeStamp) \
  X(eventTypes) \
  X(masterNodeName) \
  X(masterNodeIPAddress) \
  X(memberNodes) \
  X(nodesJoined) \
  X(resourcesCount) \
  X(epoch) \
  X(maxSlots) \
  X(state) \
  X(actionsAllowed) \
  X(nodeName) \
  X(nodeID) \
  X(nodeIPAddress) \
  X(lives) \
  X(upSince) \
  X(failureMode) \
  X(id) \
  X(nodes) \
  X(templates) \
  X(fqdn) \
  X(createdTime) \
  X(modifiedTime) \
  X(clusterReport) \
  X(configurationInformation) \
  X(nodesInformation) \
  X(resourcesInformation) \
  X(rmeGroups) \
  X(eventLogs) \
  X(numberOfLogs) \
  X(logs)

// clusterfdn keeps its lowercase letters as written. Because a text is its identifier verbatim, a
// key's JSON spelling changes only by renaming its enumerator, which touches every use.
#define VRA_DWV_KEYS(X) \
  X(clusterName) \
  X(clusterfdn) \
  X(dwvFlag) \
  X(afFlag) \
  X(revision) \
  X(peerClusterName) \
  X(peerClusterAddress) \
  X(searchValue) \
  X(replacementValue) \
  X(useRegex) \
  X(dwvPeers) \
  X(dwvXforms) \
  X(sourceCluster) \
  X(targetCluster) \
  X(preferredNode) \
  X(connections) \
  X(connectionState) \
  X(location) \
  X(dwvState) \
  X(ruleType) \
  X(monitorName) \
  X(ruleOperation) \
  X(monitorValue) \
  X(maxIndication) \
  X(looksAlive) \
  X(isAlive) \
  X(platform) \
  X(monitorEnabled) \
  X(rules) \
  X(monitors) \
  X(synchronous) \
  X(verboseLogging) \
  X(cimEnabled) \
  X(secure) \
  X(script) \
  X(loadScriptsCount) \
  X(unloadScriptsCount) \
  X(resourceReplacementScripts) \
  X(dwvScripts) \
  X(loadScripts) \
  X(unloadScripts) \
  X(scriptParameters) \
  X(assigned) \
  X(unassigned) \
  X(preferredClusters) \
  X(resourceData) \
  X(optionalParameter) \
  X(clusterInfo)

// The pairing answers' keys that dwv_keys lacks. One is no identifier, so
// each is spelt out: S(name, "text").
#define VRA_DWV_ANSWER_KEYS(S) \
  S(ClusterInfo, "ClusterInfo") \
  S(Status, "Status") \
  S(DWV_Enabled, "DWV Enabled") \
  S(dwvPeerStatus, "dwvPeerStatus") \
  S(dwvResStatus, "dwvResStatus") \
  S(cimomInfo, "cimomInfo")

// volume_scan_status keeps its underscores, since only an underscore in the last position is
// dropped; Jobs and SkippedFiles keep their capitals.
#define VRA_JRH_KEYS(X) \
  X(source) \
  X(target) \
  X(targetType) \
  X(newJuncName) \
  X(targetLookupType) \
  X(username) \
  X(numberOfEntries) \
  X(managementContext) \
  X(status) \
  X(targetPath) \
  X(targetvolName) \
  X(targetServer) \
  X(lastModifiedTime) \
  X(junctionCount) \
  X(updatedIgnoreCount) \
  X(pageNumber) \
  X(pageSize) \
  X(serverName) \
  X(serverCount) \
  X(dbPath) \
  X(newMc) \
  X(replicaServerName) \
  X(firstReplicaServerName) \
  X(secondReplicaServerName) \
  X(repairLevel) \
  X(jobType) \
  X(objectName) \
  X(treeName) \
  X(vldbState) \
  X(vldbBuildDate) \
  X(vldbLoadTime) \
  X(configThreads) \
  X(runningThreads) \
  X(dbLocation) \
  X(autoLoad) \
  X(createCount) \
  X(deleteCount) \
  X(modifyCount) \
  X(lookupCount) \
  X(totalRequests) \
  X(errorCount) \
  X(authErrors) \
  X(repairState) \
  X(pctComplete) \
  X(repairStartTime) \
  X(repairEndTime) \
  X(repairStatus) \
  X(repairCompletionCode) \
  X(infoType) \
  X(state) \
  X(backendName) \
  X(volumeNames) \
  X(numberOfPages) \
  X(scanStatus) \
  X(jobID) \
  X(startTime) \
  X(skippedCount) \
  X(fileCount) \
  X(eflAttempt) \
  X(comment) \
  X(actionType) \
  X(pauseComment) \
  X(VraJunctionsCount) \
  X(nonvraJunctionsCount) \
  X(volume_scan_status) \
  X(junctions) \
  X(errorDescription) \
  X(Jobs) \
  X(SkippedFiles)

// No name here ends in an underscore, so each text is the name unchanged, starting with
// requiredData at 0.
#define VRA_SERVERS_KEYS(X) \
  X(requiredData) \
  X(actions) \
  X(vtxFileServerName) \
  X(localCodePage) \
  X(maximumCachedFilesPerSubdirectory) \
  X(maximumCachedFilesPerVolume) \
  X(maximumCachedSubdirectoriesPerVolume) \
  X(maximumLazyCloseFiles) \
  X(logCacheStatistics) \
  X(logMemoryStatistics) \
  X(logLockStatistics) \
  X(logIdBrokerErrors) \
  X(oplockSupportLevel) \
  X(keepPvfFileDeletorIds) \
  X(crossProtocolLocks) \
  X(executeAttributeSupport) \
  X(sendfileSupport) \
  X(shiftModifiedShadowFiles) \
  X(shiftAccessedShadowFiles) \
  X(shiftDaysSinceLastAccess) \
  X(firstWatchdogPacket) \
  X(firstWatchdogPacketInterval) \
  X(broadcastMessage) \
  X(syncTrusteesToPvfAtVolumeMount) \
  X(warnUsersVolumeFull) \
  X(warnUsersVolumeLow) \
  X(lowVolumeWarningThreshold) \
  X(lowVolumeWarningResetThreshold) \
  X(warnUsersVolumeUnavailable) \
  X(commitFile) \
  X(duplicateShadowFileAction) \
  X(duplicateShadowFileBroadcast) \
  X(replicatePrimaryTreeToShadow) \
  X(auditingSupport) \
  X(concurrentAsyncRequests) \
  X(additionalSsgThreads) \
  X(lockRangeMask) \
  X(vtxTcpKeepAliveInterval) \
  X(vtxKeepAliveInterval) \
  X(vtxKeepAlive) \
  X(uidUpdateEnabled) \
  X(uidUpdatePeriod) \
  X(logQbelObjectHistory) \
  X(connLbufPoolSize) \
  X(trusteeBuildWaitTime) \
  X(vtxCpuAffinity) \
  X(byteRangeLockSpinTime) \
  X(logLevelVtxServ) \
  X(logLevelVtxCon) \
  X(logLevelVtxPvf) \
  X(sectionNames) \
  X(settings) \
  X(confName) \
  X(confValue) \
  X(vtxServerSettings) \
  X(testUsage) \
  X(configurationDetails) \
  X(hostName) \
  X(domainName) \
  X(osName) \
  X(osVersion) \
  X(vraVersion) \
  X(machineType) \
  X(realTimeData) \
  X(cpu) \
  X(totalProcessors) \
  X(threadsPerCore) \
  X(coresPerSocket) \
  X(frequencyScalingPercentage) \
  X(minFrequencyInGHz) \
  X(maxFrequencyInGHz) \
  X(ram) \
  X(memoryUsedInBytes) \
  X(memoryFreeInBytes) \
  X(storage) \
  X(diskSpaceUsedInBytes) \
  X(diskSpaceFreeInBytes) \
  X(swapSpaceUsedInBytes) \
  X(swapSpaceFreeInBytes) \
  X(tasks) \
  X(total) \
  X(running) \
  X(sleeping) \
  X(stopped) \
  X(zombie) \
  X(cpuUtilizationInPercentage) \
  X(loadAverages) \
  X(uptimeSinceEpochInSeconds) \
  X(vraData) \
  X(qlmResourcesCount) \
  X(cifsConnectionsCount) \
  X(vtxConnectionsCount)

// Here mountPoint is 5 and poolName 6. updatedIgnoreCount also appears in jrh_keys, and each
// table's enumerator for it indexes only that table.
#define VRA_VTX_KEYS(X) \
  X(shares) \
  X(share) \
  X(shareNames) \
  X(mounted) \
  X(volumeID) \
  X(mountPoint) \
  X(poolName) \
  X(capacity) \
  X(used) \
  X(free) \
  X(salvageable) \
  X(vtxAccessible) \
  X(path) \
  X(shadowPath) \
  X(inheritPosix) \
  X(dontMoveFiles) \
  X(ignoreMoveError) \
  X(failureList) \
  X(filesMovedCount) \
  X(moveFailedCount) \
  X(rightsDiffCount) \
  X(irmDiffCount) \
  X(resyncReport) \
  X(trusteeDotXmlEntries) \
  X(missingXmlTags) \
  X(trustees) \
  X(irms) \
  X(requestsFailed) \
  X(xmlReadSize) \
  X(elapsedTime) \
  X(dataTransferTime) \
  X(trusteeAvgCompletionTime) \
  X(irmAvgCompletionTime) \
  X(connectionCount) \
  X(totalOpenFilesCount) \
  X(openFilesByConnection) \
  X(enableWrite) \
  X(connectionsList) \
  X(vtxRequestsCount) \
  X(bytesRead) \
  X(bytesWritten) \
  X(dn) \
  X(loginTime) \
  X(licensedState) \
  X(encrypted) \
  X(mfa) \
  X(networkAddress) \
  X(status) \
  X(privileges) \
  X(authenticationMethod) \
  X(connectionType) \
  X(secEqualsCount) \
  X(secEquals) \
  X(message) \
  X(encryption) \
  X(cipherStrength) \
  X(encGraceTime) \
  X(MFAGraceTime) \
  X(serverSecuritySetting) \
  X(resourceCount) \
  X(enforceFlags) \
  X(shareCount) \
  X(pathCount) \
  X(paths) \
  X(pathInfo) \
  X(enforceMFA) \
  X(enforce) \
  X(shadowVolName) \
  X(shadowFlag) \
  X(fileSystemType) \
  X(pageNum) \
  X(itemsPerPage) \
  X(totalEntries) \
  X(successList) \
  X(fileNames) \
  X(fileName) \
  X(openFilesList) \
  X(updatedIgnoreCount) \
  X(resyncPercent)

// usePreCreatedObject (7) differs in case from pool_keys' usePrecreatedObject, so the two write
// different JSON keys.
#define VRA_ADUTIL_KEYS(X) \
  X(ADSupervisorGroup) \
  X(container) \
  X(dnsIP) \
  X(domain) \
  X(endUID) \
  X(generateADUID) \
  X(startUID) \
  X(usePreCreatedObject)

// Seven keys, from adbindVersion at 0 to version at 6.
#define VRA_VERSION_KEYS(X) \
  X(adbindVersion) \
  X(vra) \
  X(vraRest) \
  X(vraRestVersion) \
  X(patch) \
  X(storageVersion) \
  X(version)

// uid is 0 and isSupervisor 1, so uidmap_keys has two entries.
#define VRA_UIDMAP_KEYS(X) \
  X(uid) \
  X(isSupervisor)

// Every key table: its namespace, its array and its list.
#define VRA_KEY_TABLES(T) \
  T(comn_key, comn_keys, VRA_COMN_KEYS) \
  T(device_key, device_keys, VRA_DEVICE_KEYS) \
  T(partition_key, partition_keys, VRA_PARTITION_KEYS) \
  T(raid_key, raid_keys, VRA_RAID_KEYS) \
  T(pool_key, pool_keys, VRA_POOL_KEYS) \
  T(volume_key, volume_keys, VRA_VOLUME_KEYS) \
  T(snapshot_key, snapshot_keys, VRA_SNAPSHOT_KEYS) \
  T(uq_key, uq_keys, VRA_UQ_KEYS) \
  T(properties_key, properties_keys, VRA_PROPERTIES_KEYS) \
  T(operations_key, operations_keys, VRA_OPERATIONS_KEYS) \
  T(qlm_key, qlm_keys, VRA_QLM_KEYS) \
  T(dwv_key, dwv_keys, VRA_DWV_KEYS) \
  T(jrh_key, jrh_keys, VRA_JRH_KEYS) \
  T(servers_key, servers_keys, VRA_SERVERS_KEYS) \
  T(vtx_key, vtx_keys, VRA_VTX_KEYS) \
  T(adutil_key, adutil_keys, VRA_ADUTIL_KEYS) \
  T(version_key, version_keys, VRA_VERSION_KEYS) \
  T(uidmap_key, uidmap_keys, VRA_UIDMAP_KEYS)


// A key's text: its name as written in the list, less the trailing
// underscore that a name colliding with a C++ keyword carries. The texts are
// constant expressions, so that an operation's description names its keys
// with the same expressions as its reader and its answer writer.
namespace vra_keys {
// Built from a string literal at compile time.
template <size_t N>
struct KeyText {
  // Zero-initialised, so bytes after a dropped underscore read as NUL and the text stays
  // terminated.
  char text[N] = {};
  // N is deduced from the literal and counts its terminating NUL, so KeyText("dn") is KeyText<3>.
  constexpr KeyText(const char (&name)[N]) {
    // Copies every byte, the terminator included.
    for (size_t i = 0; i < N; ++i) text[i] = name[i];
    // text[N - 2] is the name's last character. For "delete_" N is 8, and text[6] is '_', which
    // becomes NUL and leaves "delete". The N >= 2 test keeps an empty literal (N = 1) from
    // indexing before the array.
    if (N >= 2 && text[N - 2] == '_') text[N - 2] = '\0';
  }
};
// A class-type template argument gives each distinct text one object with static storage. Its
// array decays to a pointer that can initialise a constexpr table, and equal names in different
// tables yield the same specialisation, and so the same pointer.
template <KeyText K>
inline constexpr KeyText<sizeof K.text> key_text = K;
// Compares two NUL-terminated strings inside a constant expression. The walk stops at the first
// difference or at a's end, and the texts match only if both end there; "dn" against "dns" stops
// at '\0' against 's' and gives false.
constexpr bool same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}
}  // namespace vra_keys

// Each enumerator indexes its own text: the enumerators and the texts come
// from the same list, and the check below holds the generation to it.
#define VRA_KEY_ENUMERATOR(name) name,
// #name turns the list's identifier into the literal that KeyText trims.
#define VRA_KEY_TEXT(name) vra_keys::key_text<vra_keys::KeyText(#name)>.text,
// Begins with && so each expansion chains onto the true that opens the static_assert;
// vra_texts_[name] reads the slot that the enumerator indexes.
#define VRA_KEY_CHECK(name) &&vra_keys::same_text(vra_texts_[name], vra_keys::key_text<vra_keys::KeyText(#name)>.text)
// The enumerators sit in an unnamed, unscoped enum inside the table's namespace, so
// comn_key::operation converts to an int index. The array sits outside, under the table's own
// name, and vra_texts_ aliases it inside the namespace so the check can name table and enumerators
// unqualified. inline gives every including translation unit one shared definition.
#define VRA_KEY_DEFINE(space, table, LIST)                                     \
  namespace space {                                                            \
  enum : int { LIST(VRA_KEY_ENUMERATOR) };                                     \
  }                                                                            \
  inline constexpr const char* const table[] = {LIST(VRA_KEY_TEXT)};           \
  namespace space {                                                            \
  inline constexpr const char* const* vra_texts_ = table;                      \
  static_assert(true LIST(VRA_KEY_CHECK), #table " disagrees with its list"); \
  }
// Expands VRA_KEY_DEFINE once per row of VRA_KEY_TABLES, giving each table its enumerators, its
// array and its compile-time check; a new table needs both a list and a row there.
VRA_KEY_TABLES(VRA_KEY_DEFINE)
#undef VRA_KEY_DEFINE

#define VRA_SPELT_KEY_ENUMERATOR(name, text) name,
#define VRA_SPELT_KEY_TEXT(name, text) text,
namespace dwv_answer_key {
// Enumerators come from the first column in list order: ClusterInfo is 0, Status 1 and DWV_Enabled
// 2.
enum : int { VRA_DWV_ANSWER_KEYS(VRA_SPELT_KEY_ENUMERATOR) };
}
// Texts come from the second column, so dwv_answer_keys[dwv_answer_key::DWV_Enabled] is "DWV
// Enabled". No static_assert ties these texts to their names, since a text here need not match its
// identifier.
inline constexpr const char* const dwv_answer_keys[] = {VRA_DWV_ANSWER_KEYS(VRA_SPELT_KEY_TEXT)};
#undef VRA_SPELT_KEY_TEXT
#undef VRA_SPELT_KEY_ENUMERATOR
#undef VRA_KEY_CHECK
#undef VRA_KEY_TEXT
#undef VRA_KEY_ENUMERATOR
