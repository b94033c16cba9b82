// The error catalogue's rows, one X(index, name, tag, message) each, in
// index order: the list generates the table (catalogue.cpp) and the names
// code refers to a row by (cat::name, catalogue.h). A row's name is its tag
// without "@@", with '_' for '-'; where two rows share a tag (191 and 193,
// 198 and 199, 273 and 401), the names tell them apart by what each row is
// about. Rows 345 and 346 carry their tags without "@@".
#pragma once

// Each row is handed to whatever macro the caller passes as X. With catalogue.h's
// VRA_CATALOGUE_NAME, X(7, memory_allocation_failure, ...) becomes "memory_allocation_failure =
// 7," inside the cat enum, and the last row's trailing comma is legal there. Indexes run 0 to 465
// and then 467; there is no row 466, which is why find_error_row answers null for it. errorTagMap
// is declared with 468 entries, so any index above 467 would also need that bound raised. The last
// row has no trailing backslash, so adding a row after it means putting one on the line before.
#define VRA_CATALOGUE_ROWS(X) \
  X(0, success, "@@success", "Operation executed successfully") \
  X(1, failed_to_join_server_to_ad, "@@failed-to-join-server-to-ad", "Failed to join server to AD") \
  X(2, failed_to_extract_convert, "@@failed-to-extract-convert", "Failed to extract/convert %s") \
  X(3, invalid_ip_received, "@@invalid-ip-received", "Invalid IP received") \
  X(4, data_received_does_not_contain, "@@data-received-does-not-contain", "Data received does not contain %s") \
  X(5, invalid_uid_range_provided, "@@invalid-uid-range-provided", "Invalid UID range provided") \
  X(6, hrpt_library_not_available, "@@hrpt-library-not-available", "HRPT library not available") \
  X(7, memory_allocation_failure, "@@memory-allocation-failure", "Memory allocation failure") \
  X(8, failed_to_get_an_element_from_list, "@@failed-to-get-an-element-from-list", "Failed to get an element from %s list") \
  X(9, array_is_empty, "@@array-is-empty", "%s array is empty") \
  X(10, failed_to_validate_credentials_or_authorize_user, "@@failed-to-validate-credentials-or-authorize-user", "Failed to validate credentials or authorize user") \
  X(11, required_fields_missing, "@@required-fields-missing", "Required fields missing") \
  X(12, napi_type_check_failed, "@@napi-type-check-failed", "NAPI type check failed") \
  X(13, failed_to_get_pagesize, "@@failed-to-get-pagesize", "Failed to get pagesize") \
  X(14, failed_to_convert_guid_string, "@@failed-to-convert-guid-string", "Failed to convert GUID string") \
  X(15, failed_to_convert_utf8, "@@failed-to-convert-utf8", "Failed to convert UTF-8") \
  X(16, failed_to_convert_unicode, "@@failed-to-convert-unicode", "Failed to convert unicode") \
  X(17, failed_to_get_user_info, "@@failed-to-get-user-info", "Failed to get user info") \
  X(18, invalid_device_format_type, "@@invalid-device-format-type", "Invalid device format type") \
  X(19, received_invalid_data_for, "@@received-invalid-data-for", "Received invalid data for %s") \
  X(20, invalid_raid_type, "@@invalid-raid-type", "Invalid raid type") \
  X(21, unknown_partition_type, "@@unknown-partition-type", "Unknown partition type") \
  X(22, failed_to_get_array_length_of_devicenames, "@@failed-to-get-array-length-of-devicenames", "Failed to get array length of deviceNames") \
  X(23, invalid_raid_command, "@@invalid-raid-command", "Invalid raid command: %s") \
  X(24, failed_to_get_data_for_getting_version_information, "@@failed-to-get-data-for-getting-version-information", "Failed to get data for getting version information") \
  X(25, failed_to_get_array_length_of_devices, "@@failed-to-get-array-length-of-devices", "Failed to get array length of devices") \
  X(26, failed_to_get_device_info_from_device_list, "@@failed-to-get-device-info-from-device-list", "Failed to get device info from device list") \
  X(27, invalid_size_received, "@@invalid-size-received", "Invalid size received") \
  X(28, size_received_is_lesser_than_the_minimum_required_size, "@@size-received-is-lesser-than-the-minimum-required-size", "Size received is lesser than the minimum required size") \
  X(29, either_partition_or_devices_should_be_used_to_create_pool, "@@either-partition-or-devices-should-be-used-to-create-pool", "Either partition or devices should be used to create pool") \
  X(30, received_invalid_pool_state_in_the_request, "@@received-invalid-pool-state-in-the-request", "Received invalid pool state in the request") \
  X(31, received_invalid_pool_media_type_in_the_request, "@@received-invalid-pool-media-type-in-the-request", "Received invalid pool media type in the request") \
  X(32, either_partition_or_devices_should_be_used_to_change_pool_size, "@@either-partition-or-devices-should-be-used-to-change-pool-size", "Either partition or devices should be used to change pool size") \
  X(33, received_invalid_deleted_volume_action_in_the_request, "@@received-invalid-deleted-volume-action-in-the-request", "Received invalid deleted volume action in the request") \
  X(34, received_invalid_snapshot_status_in_the_request, "@@received-invalid-snapshot-status-in-the-request", "Received invalid snapshot status in the request") \
  X(35, either_partition_or_device_should_be_used_to_create_snapshot, "@@either-partition-or-device-should-be-used-to-create-snapshot", "Either partition or device should be used to create snapshot") \
  X(36, unable_to_acquire_the_hrpt_lock, "@@unable-to-acquire-the-hrpt-lock", "Unable to acquire the HRPT lock") \
  X(37, failed_to_get_the_list_of_devices, "@@failed-to-get-the-list-of-devices", "Failed to get the list of devices") \
  X(38, failed_to_get_the_device_info, "@@failed-to-get-the-device-info", "Failed to get the device info") \
  X(39, failed_to_initialize_device, "@@failed-to-initialize-device", "Failed to initialize device") \
  X(40, failed_to_set_device_shared, "@@failed-to-set-device-shared", "Failed to set device shared") \
  X(41, failed_to_get_device_sector_size, "@@failed-to-get-device-sector-size", "Failed to get device sector size") \
  X(42, failed_to_get_device_partitions, "@@failed-to-get-device-partitions", "Failed to get device partitions") \
  X(43, failed_to_get_device_pools, "@@failed-to-get-device-pools", "Failed to get device pools") \
  X(44, failed_to_fetch_partition_list, "@@failed-to-fetch-partition-list", "Failed to fetch partition list") \
  X(45, failed_to_fetch_partition_info, "@@failed-to-fetch-partition-info", "Failed to fetch partition info") \
  X(46, partition_has_raid_device_cannot_be_deleted, "@@partition-has-raid-device-cannot-be-deleted", "Partition has RAID device. Cannot be deleted.") \
  X(47, failed_to_delete_partition, "@@failed-to-delete-partition", "Failed to delete partition") \
  X(48, partition_has_raid_expansion_is_prohibited, "@@partition-has-raid-expansion-is-prohibited", "Partition has RAID. Expansion is prohibited.") \
  X(49, partition_has_pool_use_pool_expand_options, "@@partition-has-pool-use-pool-expand-options", "Partition has Pool. Use pool expand options.") \
  X(50, failed_to_expand_partition, "@@failed-to-expand-partition", "Failed to expand partition") \
  X(51, failed_to_modify_partition_label, "@@failed-to-modify-partition-label", "Failed to modify partition label") \
  X(52, data_received_does_not_contain_partition_devices, "@@data-received-does-not-contain-partition-devices", "Data received does not contain partition/devices") \
  X(53, failed_to_create_raid, "@@failed-to-create-raid", "Failed to create RAID") \
  X(54, failed_to_fetch_raid_device_list, "@@failed-to-fetch-raid-device-list", "Failed to fetch RAID device list") \
  X(55, failed_to_fetch_raid_device_info, "@@failed-to-fetch-raid-device-info", "Failed to fetch RAID device info") \
  X(56, failed_to_delete_raid_device, "@@failed-to-delete-raid-device", "Failed to delete RAID device") \
  X(57, failed_to_expand_raid_device, "@@failed-to-expand-raid-device", "Failed to expand RAID device") \
  X(58, failed_to_rename_raid_device, "@@failed-to-rename-raid-device", "Failed to rename RAID device") \
  X(59, failed_to_restripe_raid_device, "@@failed-to-restripe-raid-device", "Failed to restripe RAID device") \
  X(60, failed_to_perform_command_to_raid_device, "@@failed-to-perform-command-to-raid-device", "Failed to perform %s command to RAID device") \
  X(61, failed_to_get_raid_partition_list, "@@failed-to-get-raid-partition-list", "Failed to get RAID partition list") \
  X(62, failed_to_get_raid_pool_list, "@@failed-to-get-raid-pool-list", "Failed to get RAID pool list") \
  X(63, not_a_raid1_mirror_device_command_cannot_be_performed, "@@not-a-raid1-mirror-device-command-cannot-be-performed", "Not a RAID1 (mirror) device. %s command cannot be performed.") \
  X(64, failed_to_get_device_mapper_information, "@@failed-to-get-device-mapper-information", "Failed to get device mapper information") \
  X(65, failed_to_get_list_of_snapshots, "@@failed-to-get-list-of-snapshots", "Failed to get list of snapshots") \
  X(66, failed_to_delete_snapshot, "@@failed-to-delete-snapshot", "Failed to delete snapshot") \
  X(67, failed_to_change_snapshot_status, "@@failed-to-change-snapshot-status", "Failed to change snapshot status") \
  X(68, failed_to_create_snapshot, "@@failed-to-create-snapshot", "Failed to create snapshot") \
  X(69, failed_to_get_the_list_of_userquota_for, "@@failed-to-get-the-list-of-userquota-for", "Failed to get the list of userquota for") \
  X(70, failed_to_get_the_list_of_userquota_names_for, "@@failed-to-get-the-list-of-userquota-names-for", "Failed to get the list of userquota names for") \
  X(71, failed_to_set_userquota_for_user, "@@failed-to-set-userquota-for-user", "Failed to set userquota for user") \
  X(72, failed_to_perform_delete_userquota_for_user, "@@failed-to-perform-delete-userquota-for-user", "Failed to perform delete userquota for user") \
  X(73, failed_to_create_volume, "@@failed-to-create-volume", "Failed to create volume") \
  X(74, failed_to_delete_volume, "@@failed-to-delete-volume", "Failed to delete volume") \
  X(75, failed_to_get_the_list_of_volumes, "@@failed-to-get-the-list-of-volumes", "Failed to get the list of volumes") \
  X(76, failed_to_fetch_volume_details, "@@failed-to-fetch-volume-details", "Failed to fetch volume details") \
  X(77, invalid_password_for_volume, "@@invalid-password-for-volume", "Invalid password for volume") \
  X(78, failed_to_rename_volume, "@@failed-to-rename-volume", "Failed to rename volume") \
  X(79, failed_to_fetch_volume_information_for_updating, "@@failed-to-fetch-volume-information-for-updating", "Failed to fetch volume information for updating") \
  X(80, failed_to_update_the_volume, "@@failed-to-update-the-volume", "Failed to update the volume") \
  X(81, failed_to_fetch_volume_information_after_updating, "@@failed-to-fetch-volume-information-after-updating", "Failed to fetch volume information after updating") \
  X(82, failed_to_change_volume_state, "@@failed-to-change-volume-state", "Failed to change volume state %") \
  X(83, failed_to_fetch_compression_statistics, "@@failed-to-fetch-compression-statistics", "Failed to fetch compression statistics") \
  X(84, unable_to_find_the_state_of_volume, "@@unable-to-find-the-state-of-volume", "Unable to find the state of volume") \
  X(85, volume_not_in_active_state, "@@volume-not-in-active-state", "Volume not in active state") \
  X(86, unable_to_fetch_yqr_object_of_volume, "@@unable-to-fetch-yqr-object-of-volume", "Unable to fetch YQR object of volume") \
  X(87, yqr_already_contains_an_object_name_for_volume, "@@yqr-already-contains-an-object-name-for-volume", "YQR already contains an object name for volume") \
  X(88, failed_to_update_yqr_object_for_volume, "@@failed-to-update-yqr-object-for-volume", "Failed to update YQR object for volume") \
  X(89, no_mrq_volume_pairs_found_on_pool, "@@no-mrq-volume-pairs-found-on-pool", "No MRQ volume pairs found on pool") \
  X(90, no_mrq_volume_pairs_found, "@@no-mrq-volume-pairs-found", "No MRQ volume pairs found") \
  X(91, failed_to_fetch_mrq_volumes_list, "@@failed-to-fetch-mrq-volumes-list", "Failed to fetch MRQ volumes list") \
  X(92, invalid_password_length, "@@invalid-password-length", "Invalid password length") \
  X(93, keytype_is_found_but_the_password_is_not_found, "@@keytype-is-found-but-the-password-is-not-found", "Keytype is found but the password is not found") \
  X(94, ad_disable_is_not_supported, "@@ad-disable-is-not-supported", "AD disable is not supported") \
  X(95, invalid_volume_state_received, "@@invalid-volume-state-received", "Invalid volume state received") \
  X(96, failed_to_get_the_list_of_pools, "@@failed-to-get-the-list-of-pools", "Failed to get the list of pools") \
  X(97, failed_to_get_pool_info, "@@failed-to-get-pool-info", "Failed to get pool info") \
  X(98, failed_to_get_the_cluster_pool_name, "@@failed-to-get-the-cluster-pool-name", "Failed to get the cluster pool name") \
  X(99, failed_to_create_pool, "@@failed-to-create-pool", "Failed to create pool") \
  X(100, failed_to_check_if_the_pool_is_shared_or_not, "@@failed-to-check-if-the-pool-is-shared-or-not", "Failed to check if the pool is shared or not") \
  X(101, failed_to_get_shared_pool_status_for_deletion, "@@failed-to-get-shared-pool-status-for-deletion", "Failed to get shared pool status for deletion") \
  X(102, failed_to_find_resource_for_pool, "@@failed-to-find-resource-for-pool", "Failed to find resource for pool") \
  X(103, qlmsdk_library_not_available, "@@qlmsdk-library-not-available", "QLMSDK library not available") \
  X(104, failed_to_set_pool_resource_to_offline_state, "@@failed-to-set-pool-resource-to-offline-state", "Failed to set pool resource to offline state") \
  X(105, pool_resource_failed_to_go_to_offline_state, "@@pool-resource-failed-to-go-to-offline-state", "Pool resource failed to go to offline state") \
  X(106, failed_to_delete_pool, "@@failed-to-delete-pool", "Failed to delete pool") \
  X(107, failed_to_dismount_volumes_for_deactivating_pool, "@@failed-to-dismount-volumes-for-deactivating-pool", "Failed to dismount volumes for deactivating pool") \
  X(108, failed_to_change_pool_state, "@@failed-to-change-pool-state", "Failed to change pool state") \
  X(109, failed_to_set_pool_watermark, "@@failed-to-set-pool-watermark", "Failed to set pool watermark") \
  X(110, failed_to_get_pool_extended_metadata, "@@failed-to-get-pool-extended-metadata", "Failed to get pool extended metadata") \
  X(111, failed_to_get_node_information, "@@failed-to-get-node-information", "Failed to get node information") \
  X(112, failed_to_perform_pool_fstrim, "@@failed-to-perform-pool-fstrim", "Failed to perform pool fstrim") \
  X(113, failed_to_upgrade_pool_media, "@@failed-to-upgrade-pool-media", "Failed to upgrade pool media") \
  X(114, failed_to_get_cluster_resource_status_for_renaming_pool, "@@failed-to-get-cluster-resource-status-for-renaming-pool", "Failed to get cluster resource status for renaming pool") \
  X(115, cluster_resource_not_found, "@@cluster-resource-not-found", "Cluster resource not found") \
  X(116, failed_to_change_pool_state_to_active_for, "@@failed-to-change-pool-state-to-active-for", "Failed to change pool state to active for") \
  X(117, failed_to_rename_pool, "@@failed-to-rename-pool", "Failed to rename pool") \
  X(118, failed_to_rename_resource, "@@failed-to-rename-resource", "Failed to rename resource") \
  X(119, failed_to_set_cluster_resource_to_online_state, "@@failed-to-set-cluster-resource-to-online-state", "Failed to set cluster resource to online state") \
  X(120, pool_resource_failed_to_go_to_online_state, "@@pool-resource-failed-to-go-to-online-state", "Pool resource failed to go to online state") \
  X(121, pool_not_in_active_state, "@@pool-not-in-active-state", "Pool not in active state") \
  X(122, unable_to_fetch_yqr_object, "@@unable-to-fetch-yqr-object", "Unable to fetch YQR object") \
  X(123, yqr_already_contains_an_object_name, "@@yqr-already-contains-an-object-name", "YQR already contains an object name") \
  X(124, failed_to_update_pool_yqr_object, "@@failed-to-update-pool-yqr-object", "Failed to update pool YQR object") \
  X(125, failed_to_change_pool_size, "@@failed-to-change-pool-size", "Failed to change pool size") \
  X(126, failed_to_get_deleted_volumes_on_pool, "@@failed-to-get-deleted-volumes-on-pool", "Failed to get deleted volumes on pool") \
  X(127, failed_to_perform_deleted_volume_action, "@@failed-to-perform-deleted-volume-action", "Failed to perform deleted volume action") \
  X(128, failed_to_test_ad_connection, "@@failed-to-test-ad-connection", "Failed to test AD connection") \
  X(129, failed_to_get_server_ad_context, "@@failed-to-get-server-ad-context", "Failed to get server AD context") \
  X(130, failed_to_get_domain_controller_information, "@@failed-to-get-domain-controller-information", "Failed to get domain controller information") \
  X(131, failed_to_get_domain_controller_ip_information, "@@failed-to-get-domain-controller-ip-information", "Failed to get domain controller IP information") \
  X(132, failed_to_get_domain_details, "@@failed-to-get-domain-details", "Failed to get domain details") \
  X(133, failed_to_join_pool_to_ad, "@@failed-to-join-pool-to-ad", "Failed to join pool to AD") \
  X(134, failed_to_modify_pool_auto_discard_setting, "@@failed-to-modify-pool-auto-discard-setting", "Failed to modify pool auto discard setting") \
  X(135, failed_to_move_pool, "@@failed-to-move-pool", "Failed to move pool") \
  X(136, failed_to_get_the_pool_move_info, "@@failed-to-get-the-pool-move-info", "Failed to get the pool move info") \
  X(137, pool_does_not_have_any_move, "@@pool-does-not-have-any-move", "Pool does not have any move") \
  X(138, pool_move_is_in_progress, "@@pool-move-is-in-progress", "Pool move is in progress") \
  X(139, unable_to_finailze_pool_move, "@@unable-to-finailze-pool-move", "Unable to finailze pool move") \
  X(140, failed_to_get_pool_fstrim_state, "@@failed-to-get-pool-fstrim-state", "Failed to get pool fstrim state") \
  X(141, failed_to_get_pool_auto_discard_state, "@@failed-to-get-pool-auto-discard-state", "Failed to get pool auto discard state") \
  X(142, failed_to_get_pool_device_list, "@@failed-to-get-pool-device-list", "Failed to get pool device list") \
  X(143, failed_to_check_if_pool_is_ready_for_ad_join, "@@failed-to-check-if-pool-is-ready-for-ad-join", "Failed to check if pool is ready for AD join") \
  X(144, failed_to_get_the_version_info, "@@failed-to-get-the-version-info", "Failed to get the version info") \
  X(145, failed_to_get_array_length_of_requestflags, "@@failed-to-get-array-length-of-requestflags", "Failed to get array length of requestflags") \
  X(146, failed_to_get_request_flag_from_request_flags_list, "@@failed-to-get-request-flag-from-request-flags-list", "Failed to get request flag from request flags list") \
  X(147, failed_to_convert_request_flags, "@@failed-to-convert-request-flags", "Failed to convert request flags") \
  X(148, failed_to_get_array_length_of_attributes, "@@failed-to-get-array-length-of-attributes", "Failed to get array length of attributes") \
  X(149, failed_to_get_attribute_from_attributes_list, "@@failed-to-get-attribute-from-attributes-list", "Failed to get attribute from attributes list") \
  X(150, failed_to_convert_attributes, "@@failed-to-convert-attributes", "Failed to convert attributes") \
  X(151, failed_to_get_array_length_of_flags, "@@failed-to-get-array-length-of-flags", "Failed to get array length of flags") \
  X(152, failed_to_get_flag_from_flags_list, "@@failed-to-get-flag-from-flags-list", "Failed to get flag from flags list") \
  X(153, failed_to_convert_flags, "@@failed-to-convert-flags", "Failed to convert flags") \
  X(154, failed_to_get_array_length_of_trustees, "@@failed-to-get-array-length-of-trustees", "Failed to get array length of trustees") \
  X(155, failed_to_get_trustee_from_trustees_flags_list, "@@failed-to-get-trustee-from-trustees-flags-list", "Failed to get trustee from trustees flags list") \
  X(156, failed_to_get_array_length_of_rights, "@@failed-to-get-array-length-of-rights", "Failed to get array length of rights") \
  X(157, failed_to_get_right_from_flags_list, "@@failed-to-get-right-from-flags-list", "Failed to get right from flags list") \
  X(158, failed_to_convert_rights, "@@failed-to-convert-rights", "Failed to convert rights") \
  X(159, failed_to_authenticate_connection_with_pvf, "@@failed-to-authenticate-connection-with-pvf", "Failed to authenticate connection with PVF") \
  X(160, missing_user_type_value, "@@missing-user-type-value", "Missing user type value") \
  X(161, invalid_user_type_value, "@@invalid-user-type-value", "Invalid user type value") \
  X(162, failed_to_fetch_fdn_from_vru, "@@failed-to-fetch-fdn-from-vru", "Failed to fetch FDN from VRU") \
  X(163, failed_to_fetch_sid_from_vru, "@@failed-to-fetch-sid-from-vru", "Failed to fetch SID from VRU") \
  X(164, failed_to_fetch_owner_fdn_from_vru_by_sid, "@@failed-to-fetch-owner-fdn-from-vru-by-sid", "Failed to fetch owner FDN from VRU by SID") \
  X(165, failed_to_fetch_archiver_fdn_from_vru_by_sid, "@@failed-to-fetch-archiver-fdn-from-vru-by-sid", "Failed to fetch archiver FDN from VRU by SID") \
  X(166, failed_to_fetch_modifier_fdn_from_vru_by_sid, "@@failed-to-fetch-modifier-fdn-from-vru-by-sid", "Failed to fetch modifier FDN from VRU by SID") \
  X(167, failed_to_fetch_deletor_fdn_from_vru_by_sid, "@@failed-to-fetch-deletor-fdn-from-vru-by-sid", "Failed to fetch deletor FDN from VRU by SID") \
  X(168, failed_to_fetch_guid_from_vru, "@@failed-to-fetch-guid-from-vru", "Failed to fetch GUID from VRU") \
  X(169, failed_to_fetch_owner_fdn_from_vru_by_guid, "@@failed-to-fetch-owner-fdn-from-vru-by-guid", "Failed to fetch owner FDN from VRU by GUID") \
  X(170, failed_to_fetch_archiver_fdn_from_vru_by_guid, "@@failed-to-fetch-archiver-fdn-from-vru-by-guid", "Failed to fetch archiver FDN from VRU by GUID") \
  X(171, failed_to_fetch_modifier_fdn_from_vru_by_guid, "@@failed-to-fetch-modifier-fdn-from-vru-by-guid", "Failed to fetch modifier FDN from VRU by GUID") \
  X(172, failed_to_fetch_deletor_fdn_from_vru_by_guid, "@@failed-to-fetch-deletor-fdn-from-vru-by-guid", "Failed to fetch deletor FDN from VRU by GUID") \
  X(173, failed_to_fetch_id_from_vru, "@@failed-to-fetch-id-from-vru", "Failed to fetch ID from VRU") \
  X(174, wrong_user_type_specified, "@@wrong-user-type-specified", "Wrong user type specified") \
  X(175, failed_to_get_list_of_trustees, "@@failed-to-get-list-of-trustees", "Failed to get list of trustees") \
  X(176, failed_to_remove_trustee, "@@failed-to-remove-trustee", "Failed to remove trustee") \
  X(177, failed_to_update_trustees, "@@failed-to-update-trustees", "Failed to update trustees") \
  X(178, failed_to_open_volume, "@@failed-to-open-volume", "Failed to open volume") \
  X(179, failed_to_get_volume_info, "@@failed-to-get-volume-info", "Failed to get volume info") \
  X(180, failed_to_access, "@@failed-to-access", "Failed to access") \
  X(181, failed_to_open, "@@failed-to-open", "Failed to open") \
  X(182, no_fileobject_with_zid, "@@no-fileobject-with-zid", "No fileobject with ZID") \
  X(183, failed_to_browse, "@@failed-to-browse", "Failed to browse") \
  X(184, failed_to_get_array_length_of_af, "@@failed-to-get-array-length-of-af", "Failed to get array length of AF") \
  X(185, failed_to_get_filter_from_af_list, "@@failed-to-get-filter-from-af-list", "Failed to get filter from AF list") \
  X(186, failed_to_get_array_length_of_patterns, "@@failed-to-get-array-length-of-patterns", "Failed to get array length of patterns") \
  X(187, failed_to_get_pattern_from_patterns_list, "@@failed-to-get-pattern-from-patterns-list", "Failed to get pattern from patterns list") \
  X(188, invalid_filter_type, "@@invalid-filter-type", "Invalid filter type") \
  X(189, invalid_patterns_count, "@@invalid-patterns-count", "Invalid patterns count") \
  X(190, failed_to_create_dir, "@@failed-to-create-dir", "Failed to create dir") \
  X(191, failed_to_create_file, "@@failed-to-create-file", "Failed to create file: %s") \
  X(192, failed_to_read, "@@failed-to-read", "Failed to read") \
  X(193, failed_to_write_to_file, "@@failed-to-create-file", "Failed to write to file: %s") \
  X(194, failed_to_rename, "@@failed-to-rename", "Failed to rename") \
  X(195, failed_to_delete, "@@failed-to-delete", "Failed to delete") \
  X(196, invalid_options_to_upload, "@@invalid-options-to-upload", "Invalid options to upload") \
  X(197, failed_to_get_info, "@@failed-to-get-info", "Failed to get info") \
  X(198, failed_to_get_effective_rights_of_user, "@@failed-to-get-effective-rights", "Failed to get effective rights") \
  X(199, failed_to_get_effective_rights_of_all_users, "@@failed-to-get-effective-rights", "Failed to get effective rights") \
  X(200, failed_to_get_irm, "@@failed-to-get-irm", "Failed to get IRM") \
  X(201, invalid_dir_quota_value, "@@invalid-dir-quota-value", "Invalid dir quota value") \
  X(202, failed_to_update_metadata, "@@failed-to-update-metadata", "Failed to update metadata") \
  X(203, failed_to_update_irm, "@@failed-to-update-irm", "Failed to update IRM") \
  X(204, failed_to_get_array_length_of_names, "@@failed-to-get-array-length-of-names", "Failed to get array length of names") \
  X(205, failed_to_get_name_from_list, "@@failed-to-get-name-from-list", "Failed to get name from list") \
  X(206, failed_to_get_array_length_of_inodes, "@@failed-to-get-array-length-of-inodes", "Failed to get array length of inodes") \
  X(207, failed_to_get_inode_from_list, "@@failed-to-get-inode-from-list", "Failed to get inode from list") \
  X(208, failed_to_get_unicode_name, "@@failed-to-get-unicode-name", "Failed to get unicode name") \
  X(209, failed_to_list_salvaged, "@@failed-to-list-salvaged", "Failed to list salvaged") \
  X(210, failed_to_recover, "@@failed-to-recover", "Failed to recover") \
  X(211, failed_to_purge, "@@failed-to-purge", "Failed to purge") \
  X(212, invalid_input_path, "@@invalid-input-path", "Invalid input path") \
  X(213, file_not_a_junction, "@@file-not-a-junction", "File not a junction") \
  X(214, failed_to_read_link, "@@failed-to-read-link", "Failed to read link") \
  X(215, invalid_junction_link_data, "@@invalid-junction-link-data", "Invalid junction link data") \
  X(216, invalid_non_pvf_junction_link_data, "@@invalid-non-pvf-junction-link-data", "Invalid non PVF junction link data") \
  X(217, non_pvf_junction_link_data, "@@non-pvf-junction-link-data", "Non PVF junction link data") \
  X(218, improper_junction_syntax, "@@improper-junction-syntax", "Improper junction syntax") \
  X(219, incomplete_junction_syntax, "@@incomplete-junction-syntax", "Incomplete junction syntax") \
  X(220, failed_to_connect_to_vldb_server, "@@failed-to-connect-to-vldb-server", "Failed to connect to VLDB server") \
  X(221, failed_to_lookup_volume_guid, "@@failed-to-lookup-volume-guid", "Failed to lookup volume GUID") \
  X(222, volume_not_found_in_mtab, "@@volume-not-found-in-mtab", "Volume not found in mtab") \
  X(223, unable_to_list_vtx_shares, "@@unable-to-list-vtx-shares", "Unable to list VTX shares") \
  X(224, unable_to_fetch_vtx_share_details, "@@unable-to-fetch-vtx-share-details", "Unable to fetch VTX share details") \
  X(225, unable_to_create_vtx_share, "@@unable-to-create-vtx-share", "Unable to create VTX share") \
  X(226, unable_to_remove_vtx_share, "@@unable-to-remove-vtx-share", "Unable to remove VTX share") \
  X(227, unable_to_add_shadow_volume, "@@unable-to-add-shadow-volume", "Unable to add shadow volume") \
  X(228, unable_to_remove_shadow_volume, "@@unable-to-remove-shadow-volume", "Unable to remove shadow volume") \
  X(229, unable_to_verify_trustees, "@@unable-to-verify-trustees", "Unable to verify trustees") \
  X(230, unable_to_resync_trustees, "@@unable-to-resync-trustees", "Unable to resync trustees") \
  X(231, unable_to_retrieve_resync_report, "@@unable-to-retrieve-resync-report", "Unable to retrieve resync report") \
  X(232, resync_report_is_not_available, "@@resync-report-is-not-available", "Resync report is not available") \
  X(233, volume_is_not_dismounted, "@@volume-is-not-dismounted", "Volume is not dismounted") \
  X(234, shadow_path_is_not_available_for_the_volume, "@@shadow-path-is-not-available-for-the-volume", "Shadow path is not available for the volume") \
  X(235, unable_to_retrieve_the_list_of_open_files, "@@unable-to-retrieve-the-list-of-open-files", "Unable to retrieve the list of open files") \
  X(236, unable_to_close_open_files, "@@unable-to-close-open-files", "Unable to close open files") \
  X(237, unable_to_fetch_security_details_of_the_vtx_server, "@@unable-to-fetch-security-details-of-the-vtx-server", "Unable to fetch security details of the VTX server") \
  X(238, unable_to_modify_encryption_settings_on_vtx_share, "@@unable-to-modify-encryption-settings-on-vtx-share", "Unable to modify encryption settings on VTX share") \
  X(239, unable_to_modify_mfa_settings_on_vtx_share, "@@unable-to-modify-mfa-settings-on-vtx-share", "Unable to modify MFA settings on VTX share") \
  X(240, encryption_is_already_enforced_on_vtx_share, "@@encryption-is-already-enforced-on-vtx-share", "Encryption is already enforced on VTX share") \
  X(241, mfa_is_already_enforced_on_vtx_share, "@@mfa-is-already-enforced-on-vtx-share", "MFA is already enforced on VTX share") \
  X(242, unable_to_remove_encryption_enforcement_on_vtx_share, "@@unable-to-remove-encryption-enforcement-on-vtx-share", "Unable to remove encryption enforcement on VTX share") \
  X(243, unable_to_remove_mfa_enforcement_on_vtx_share, "@@unable-to-remove-mfa-enforcement-on-vtx-share", "Unable to remove MFA enforcement on VTX share") \
  X(244, unable_to_fetch_security_details_of_vtx_shares, "@@unable-to-fetch-security-details-of-vtx-shares", "Unable to fetch security details of VTX shares") \
  X(245, invalid_value_entered_recheck_and_enter_the_correct_matchtype_value, "@@invalid-value-entered-recheck-and-enter-the-correct-matchtype-value", "Invalid value entered recheck and enter the correct matchtype value") \
  X(246, vtx_share_does_not_exist, "@@vtx-share-does-not-exist", "VTX share does not exist") \
  X(247, vtx_share_or_path_does_not_exist, "@@vtx-share-or-path-does-not-exist", "VTX share or path does not exist") \
  X(248, unable_to_modify_write_settings_on_vtx_share, "@@unable-to-modify-write-settings-on-vtx-share", "Unable to modify write settings on VTX share") \
  X(249, vtx_share_is_already_active, "@@vtx-share-is-already-active", "VTX share is already active") \
  X(250, unable_to_activate_vtx_share, "@@unable-to-activate-vtx-share", "Unable to activate VTX share") \
  X(251, vtx_share_is_already_inactive, "@@vtx-share-is-already-inactive", "VTX share is already inactive") \
  X(252, unable_to_deactivate_the_vtx_share, "@@unable-to-deactivate-the-vtx-share", "Unable to deactivate the VTX share") \
  X(253, unable_to_deactivate_vtx_share, "@@unable-to-deactivate-vtx-share", "Unable to deactivate VTX share") \
  X(254, unable_to_close_file, "@@unable-to-close-file", "Unable to close file") \
  X(255, invalid_request_shadow_path_or_shadow_volume_not_found, "@@invalid-request-shadow-path-or-shadow-volume-not-found", "Invalid request shadow path or shadow volume not found") \
  X(256, failed_to_disable_vtx_pvf_binding_of_vtx_share, "@@failed-to-disable-vtx-pvf-binding-of-vtx-share", "Failed to disable VTX PVF binding of VTX share") \
  X(257, unable_to_fetch_file_system_type_of_vtx_share, "@@unable-to-fetch-file-system-type-of-vtx-share", "Unable to fetch file system type of VTX share") \
  X(258, file_system_types_of_primary_and_secondary_vtx_shares_do_not_match, "@@file-system-types-of-primary-and-secondary-vtx-shares-do-not-match", "File system types of primary and secondary VTX shares do not match") \
  X(259, invalid_request_secondary_volume_name_is_not_found, "@@invalid-request-secondary-volume-name-is-not-found", "Invalid request secondary volume name is not found") \
  X(260, unable_to_dismount_volume, "@@unable-to-dismount-volume", "Unable to dismount volume") \
  X(261, unable_to_acquire_vtx_lock, "@@unable-to-acquire-vtx-lock", "Unable to acquire VTX lock") \
  X(262, invalid_file_name, "@@invalid-file-name", "Invalid file name") \
  X(263, no_open_files_found, "@@no-open-files-found", "No open files found") \
  X(264, vtx_share_already_in_mrq_pair, "@@vtx-share-already-in-mrq-pair", "VTX share already in MRQ pair") \
  X(265, vtx_share_name_exists, "@@vtx-share-name-exists", "VTX share name exists") \
  X(266, unable_to_list_of_vtx_connections, "@@unable-to-list-of-vtx-connections", "Unable to list of VTX connections") \
  X(267, unable_to_fetch_vtx_connection_info, "@@unable-to-fetch-vtx-connection-info", "Unable to fetch VTX connection info") \
  X(268, unable_to_clear_vtx_connection, "@@unable-to-clear-vtx-connection", "Unable to clear VTX connection") \
  X(269, unable_to_clear_the_unauthenticated_vtx_connections, "@@unable-to-clear-the-unauthenticated-vtx-connections", "Unable to clear the unauthenticated VTX connections") \
  X(270, unable_to_clear_all_the_vtx_connections, "@@unable-to-clear-all-the-vtx-connections", "Unable to clear all the VTX connections") \
  X(271, unable_to_send_message_to_vtx_connection, "@@unable-to-send-message-to-vtx-connection", "Unable to send message to VTX connection") \
  X(272, unable_to_send_broadcast_message_to_vtx_connections, "@@unable-to-send-broadcast-message-to-vtx-connections", "Unable to send broadcast message to VTX connections") \
  X(273, invalid_connection_number, "@@invalid-connection-number", "Invalid connection number") \
  X(274, failed_to_get_the_vtx_connections_count, "@@failed-to-get-the-vtx-connections-count", "Failed to get the VTX connections count") \
  X(275, unable_to_fetch_vtx_connection_open_files, "@@unable-to-fetch-vtx-connection-open-files", "Unable to fetch VTX connection open files") \
  X(276, failed_to_load_cluster_library, "@@failed-to-load-cluster-library", "QLM-SDK library might not be available to execute cluster operations") \
  X(277, failed_to_get_cluster_ip_port, "@@failed-to-get-cluster-ip-port", "Failed to get cluster IP port") \
  X(278, failed_to_get_cluster_info, "@@failed-to-get-cluster-info", "Failed to get cluster info") \
  X(279, failed_to_list_nodes_info, "@@failed-to-list-nodes-info", "Failed to list nodes info") \
  X(280, failed_to_fetch_name_from_node_id, "@@failed-to-fetch-name-from-node-id", "Failed to fetch name from node ID") \
  X(281, failed_to_get_total_resources, "@@failed-to-get-total-resources", "Failed to get total resources") \
  X(282, failed_to_list_resources_info, "@@failed-to-list-resources-info", "Failed to list resources info") \
  X(283, failed_to_list_templates_info, "@@failed-to-list-templates-info", "Failed to list templates info") \
  X(284, mismatch_in_resources_fetched, "@@mismatch-in-resources-fetched", "Mismatch in resources fetched") \
  X(285, failed_to_read_resouce_data, "@@failed-to-read-resouce-data", "Failed to read resouce data") \
  X(286, failed_to_execute_resource_action, "@@failed-to-execute-resource-action", "Failed to execute resource action") \
  X(287, invalid_ipv4_address_input, "@@invalid-ipv4-address-input", "Invalid IPv4 address input") \
  X(288, failed_to_convert_ipv4_address, "@@failed-to-convert-ipv4-address", "Failed to convert IPv4 address") \
  X(289, invalid_port_input, "@@invalid-port-input", "Invalid port input") \
  X(290, invalid_quorum_timeout_input, "@@invalid-quorum-timeout-input", "Invalid quorum timeout input") \
  X(291, invalid_quorum_membership_input, "@@invalid-quorum-membership-input", "Invalid quorum membership input") \
  X(292, failed_to_get_array_length_of_emails, "@@failed-to-get-array-length-of-emails", "Failed to get array length of emails") \
  X(293, failed_to_get_emailid_from_list, "@@failed-to-get-emailid-from-list", "Failed to get email ID from list") \
  X(294, invalid_notify_msgs_type_input, "@@invalid-notify-msgs-type-input", "Invalid notify msgs type input") \
  X(295, invalid_notify_xml_msgs_status_input, "@@invalid-notify-xml-msgs-status-input", "Invalid notify XML msgs status input") \
  X(296, invalid_heartbeat_input, "@@invalid-heartbeat-input", "Invalid heartbeat input") \
  X(297, invalid_tolerance_input, "@@invalid-tolerance-input", "Invalid tolerance input") \
  X(298, invalid_master_watchdog_input, "@@invalid-master-watchdog-input", "Invalid master watchdog input") \
  X(299, invalid_slave_watchdog_input, "@@invalid-slave-watchdog-input", "Invalid slave watchdog input") \
  X(300, invalid_retransmits_input, "@@invalid-retransmits-input", "Invalid retransmits input") \
  X(301, failed_to_get_array_length_of_resources, "@@failed-to-get-array-length-of-resources", "Failed to get array length of resources") \
  X(302, failed_to_get_resource_from_resources_list, "@@failed-to-get-resource-from-resources-list", "Failed to get resource from resources list") \
  X(303, failed_to_get_resource_objects, "@@failed-to-get-resource-objects", "Failed to get resource objects") \
  X(304, no_resources_provided, "@@no-resources-provided", "No resources provided") \
  X(305, failed_to_get_resource_from_objects_list, "@@failed-to-get-resource-from-objects-list", "Failed to get resource from objects list") \
  X(306, failed_to_get_array_length_of_rmegroups, "@@failed-to-get-array-length-of-rmegroups", "Failed to get array length of rmegroups") \
  X(307, failed_to_get_group_from_rmegroups_list, "@@failed-to-get-group-from-rmegroups-list", "Failed to get group from rmegroups list") \
  X(308, invalid_rmegroup_input, "@@invalid-rmegroup-input", "Invalid rmegroup input") \
  X(309, failed_to_set_cluster_config, "@@failed-to-set-cluster-config", "Failed to set cluster config") \
  X(310, failed_to_auto_repair_cluster, "@@failed-to-auto-repair-cluster", "Failed to auto repair cluster") \
  X(311, failed_to_get_node_resources_count, "@@failed-to-get-node-resources-count", "Failed to get node resources count") \
  X(312, failed_to_get_resource_configuration, "@@failed-to-get-resource-configuration", "Failed to get resource configuration") \
  X(313, failed_to_set_resource_configuration, "@@failed-to-set-resource-configuration", "Failed to set resource configuration") \
  X(314, failed_to_get_array_length_of_protocols, "@@failed-to-get-array-length-of-protocols", "Failed to get array length of protocols") \
  X(315, failed_to_get_protocol_from_protocols_list, "@@failed-to-get-protocol-from-protocols-list", "Failed to get protocol from protocols list") \
  X(316, invalid_advertised_protocol, "@@invalid-advertised-protocol", "Invalid advertised protocol") \
  X(317, invalid_failover_mode_input, "@@invalid-failover-mode-input", "Invalid failover mode input") \
  X(318, invalid_start_mode_input, "@@invalid-start-mode-input", "Invalid start mode input") \
  X(319, invalid_failback_mode_input, "@@invalid-failback-mode-input", "Invalid failback mode input") \
  X(320, failed_to_get_array_length_of_nodes, "@@failed-to-get-array-length-of-nodes", "Failed to get array length of nodes") \
  X(321, failed_to_get_node_from_nodes_list, "@@failed-to-get-node-from-nodes-list", "Failed to get node from nodes list") \
  X(322, invalid_failure_action_input, "@@invalid-failure-action-input", "Invalid failure action input") \
  X(323, invalid_resource_type_input, "@@invalid-resource-type-input", "Invalid resource type input") \
  X(324, failed_to_create_resource, "@@failed-to-create-resource", "Failed to create resource") \
  X(325, failed_to_run_report, "@@failed-to-run-report", "Failed to run report") \
  X(326, invalid_number_of_nodes_input, "@@invalid-number-of-nodes-input", "Invalid number of nodes input") \
  X(327, invalid_number_of_resources_input, "@@invalid-number-of-resources-input", "Invalid number of resources input") \
  X(328, no_severity_type_provided, "@@no-severity-type-provided", "No severity type provided") \
  X(329, failed_to_get_level_from_severity_list, "@@failed-to-get-level-from-severity-list", "Failed to get level from severity list") \
  X(330, invalid_event_log_type_input, "@@invalid-event-log-type-input", "Invalid event log type input") \
  X(331, no_event_type_provided, "@@no-event-type-provided", "No event type provided") \
  X(332, failed_to_get_type_from_events_list, "@@failed-to-get-type-from-events-list", "Failed to get type from events list") \
  X(333, invalid_event_type_input, "@@invalid-event-type-input", "Invalid event type input") \
  X(334, no_description_provided, "@@no-description-provided", "No description provided") \
  X(335, failed_to_get_description_sentence, "@@failed-to-get-description-sentence", "Failed to get description sentence") \
  X(336, no_timeperiod_provided, "@@no-timeperiod-provided", "No timeperiod provided") \
  X(337, failed_to_get_array_length_of_timeperiod, "@@failed-to-get-array-length-of-timeperiod", "Failed to get array length of timeperiod") \
  X(338, failed_to_get_start_time_from_timeperiod, "@@failed-to-get-start-time-from-timeperiod", "Failed to get start time from timeperiod") \
  X(339, failed_to_get_end_time_from_timeperiod, "@@failed-to-get-end-time-from-timeperiod", "Failed to get end time from timeperiod") \
  X(340, failed_to_get_event_logs, "@@failed-to-get-event-logs", "Failed to get event logs") \
  X(341, failed_to_create_jrh_junction, "@@failed-to-create-jrh-junction", "Failed to create JRH junction") \
  X(342, failed_to_delete_jrh_junction, "@@failed-to-delete-jrh-junction", "Failed to delete JRH junction") \
  X(343, failed_to_rename_jrh_junction, "@@failed-to-rename-jrh-junction", "Failed to rename JRH junction") \
  X(344, failed_to_change_target_of_jrh_junction, "@@failed-to-change-target-of-jrh-junction", "Failed to change target of JRH junction") \
  X(345, failed_to_scan_jrh_junction, "failed-to-scan-jrh-junction", "Failed to scan JRH junction") \
  X(346, failed_to_list_jrh_junction, "failed-to-list-jrh-junction", "Failed to list JRH junction") \
  X(347, failed_to_read_address_info, "@@failed-to-read-address-info", "Failed to read address info") \
  X(348, no_required_data_in_file, "@@no-required-data-in-file", "No required data in file") \
  X(349, failed_to_read_sys_info, "@@failed-to-read-sys-info", "Failed to read sys info") \
  X(350, failed_to_get_fs_stats, "@@failed-to-get-fs-stats", "Failed to get FS stats") \
  X(351, failed_to_get_array_length_of_requireddata, "@@failed-to-get-array-length-of-requireddata", "Failed to get array length of requireddata") \
  X(352, no_rtdata_requested, "@@no-rtdata-requested", "No RT data requested") \
  X(353, failed_to_get_type_from_required_list, "@@failed-to-get-type-from-required-list", "Failed to get type from required list") \
  X(354, invalid_required_rtdata_specified, "@@invalid-required-rtdata-specified", "Invalid required RT data specified") \
  X(355, no_vradata_requested, "@@no-vradata-requested", "No VRA data requested") \
  X(356, invalid_required_vradata_specified, "@@invalid-required-vradata-specified", "Invalid required VRA data specified") \
  X(357, failed_to_get_array_length_of_actions, "@@failed-to-get-array-length-of-actions", "Failed to get array length of actions") \
  X(358, no_action_requested, "@@no-action-requested", "No action requested") \
  X(359, invalid_action_specified, "@@invalid-action-specified", "Invalid action specified") \
  X(360, failed_to_get_action_from_actions_list, "@@failed-to-get-action-from-actions-list", "Failed to get action from actions list") \
  X(361, failed_to_convert_actions, "@@failed-to-convert-actions", "Failed to convert actions") \
  X(362, failed_to_execute_restart_action, "@@failed-to-execute-restart-action", "Failed to execute restart action") \
  X(363, failed_to_execute_shutdown_action, "@@failed-to-execute-shutdown-action", "Failed to execute shutdown action") \
  X(364, ip_port_already_assigned_to_cluster, "@@ip-port-already-assigned-to-cluster", "IP port already assigned to cluster") \
  X(365, failed_to_get_this_node_ip, "@@failed-to-get-this-node-ip", "Failed to get this node IP") \
  X(366, failed_to_get_configured_ips, "@@failed-to-get-configured-ips", "Failed to get configured ips") \
  X(367, ip_not_in_cluster_subnet_range, "@@ip-not-in-cluster-subnet-range", "IP not in cluster subnet range") \
  X(368, cannot_assign_as_cluster_ip, "@@cannot-assign-as-cluster-ip", "Cannot assign as cluster IP") \
  X(369, failed_to_create_socket_ip, "@@failed-to-create-socket-ip", "Failed to create socket IP") \
  X(370, failed_to_set_socket_options, "@@failed-to-set-socket-options", "Failed to set socket options") \
  X(371, failed_to_send_icmp, "@@failed-to-send-icmp", "Failed to send ICMP") \
  X(372, failed_to_receive_icmp, "@@failed-to-receive-icmp", "Failed to receive ICMP") \
  X(373, bad_check_icmp_reply, "@@bad-check-icmp-reply", "Bad check ICMP reply") \
  X(374, ip_already_in_use, "@@ip-already-in-use", "IP already in use") \
  X(375, unexpected_icmp_sequence_number, "@@unexpected-icmp-sequence-number", "Unexpected ICMP sequence number") \
  X(376, unexpected_icmp_response_code, "@@unexpected-icmp-response-code", "Unexpected ICMP response code") \
  X(377, unexpected_icmp_response_type, "@@unexpected-icmp-response-type", "Unexpected ICMP response type") \
  X(378, failed_to_create_socket_port, "@@failed-to-create-socket-port", "Failed to create socket port") \
  X(379, port_already_in_use, "@@port-already-in-use", "Port already in use") \
  X(380, unexpected_connect_error, "@@unexpected-connect-error", "Unexpected connect error") \
  X(381, failed_to_execute_command, "@@failed-to-execute-command", "Failed to execute command") \
  X(382, failed_to_read_command_output, "@@failed-to-read-command-output", "Failed to read command output") \
  X(383, unable_to_get_vtx_server_settings, "@@unable-to-get-vtx-server-settings", "Unable to get VTX server settings") \
  X(384, invalid_section_name, "@@invalid-section-name", "Invalid section name") \
  X(385, unable_to_set_vtx_server_settings, "@@unable-to-set-vtx-server-settings", "Unable to set vtx server settings") \
  X(386, failed_to_load_cifsmgmtclient_library, "@@failed-to-load-cifsmgmtclient-library", "CIFSMGMTCLIENT library might not be available to execute CIFS operations") \
  X(387, failed_to_get_cifs_connections_count, "@@failed-to-get-cifs-connections-count", "Failed to get CIFS connections count") \
  X(388, failed_to_get_the_list_of_cifs_shares, "@@failed-to-get-the-list-of-cifs-shares", "Failed to get the list of CIFS shares") \
  X(389, failed_to_create_cifs_share, "@@failed-to-create-cifs-share", "Failed to create CIFS share") \
  X(390, failed_to_change_cifs_share_configuration, "@@failed-to-change-cifs-share-configuration", "Failed to change CIFS share configuration") \
  X(391, invalid_share_feature_input, "@@invalid-share-feature-input", "Invalid share feature input") \
  X(392, failed_to_get_array_length_of_shares, "@@failed-to-get-array-length-of-shares", "Failed to get array length of shares") \
  X(393, failed_to_get_share_from_shares_list, "@@failed-to-get-share-from-shares-list", "Failed to get share from shares list") \
  X(394, failed_to_change_all_cifs_shares_configuration, "@@failed-to-change-all-cifs-shares-configuration", "Failed to change all CIFS shares configuration") \
  X(395, failed_to_remove_all_cifs_shares, "@@failed-to-remove-all-cifs-shares", "Failed to remove all CIFS shares") \
  X(396, failed_to_list_all_open_files, "@@failed-to-list-all-open-files", "Failed to list all open files") \
  X(397, failed_to_get_array_length_of_files, "@@failed-to-get-array-length-of-files", "Failed to get array length of files") \
  X(398, failed_to_get_file_from_files_list, "@@failed-to-get-file-from-files-list", "Failed to get file from files list") \
  X(399, failed_to_close_open_file, "@@failed-to-close-open-file", "Failed to close open file") \
  X(400, failed_to_close_all_open_files, "@@failed-to-close-all-open-files", "Failed to close all open files") \
  X(401, invalid_open_files_connection_number, "@@invalid-connection-number", "Invalid connection number") \
  X(402, invalid_adv_filter_match_type_entered, "@@invalid-adv-filter-match-type-entered", "Invalid adv filter match type entered") \
  X(403, failed_to_get_the_list_of_cifs_connections, "@@failed-to-get-the-list-of-cifs-connections", "Failed to get the list of CIFS connections") \
  X(404, failed_to_get_cifs_connection_details, "@@failed-to-get-cifs-connection-details", "Failed to get CIFS connection details") \
  X(405, failed_to_list_connection_open_files, "@@failed-to-list-connection-open-files", "Failed to list connection open files") \
  X(406, invalid_config_value, "@@invalid-config-value", "Invalid config value") \
  X(407, invalid_af_pattern_count, "@@invalid-af-pattern-count", "Invalid af pattern count: %s") \
  X(408, failed_to_get_cifs_connection_mapped_shares, "@@failed-to-get-cifs-connection-mapped-shares", "Failed to get CIFS connection mapped shares") \
  X(409, failed_to_list_invalid_users, "@@failed-to-list-invalid-users", "Failed to list invalid users") \
  X(410, failed_to_add_blocked_user, "@@failed-to-add-blocked-user", "Failed to add blocked user") \
  X(411, failed_to_add_invalid_user, "@@failed-to-add-invalid-user", "Failed to add invalid user") \
  X(412, failed_to_get_array_length_of_usernames, "@@failed-to-get-array-length-of-usernames", "Failed to get array length of usernames") \
  X(413, failed_to_get_username_from_names_list, "@@failed-to-get-username-from-names-list", "Failed to get username from names list") \
  X(414, failed_to_make_all_invalid_users_blocked, "@@failed-to-make-all-invalid-users-blocked", "Failed to make all invalid users blocked") \
  X(415, failed_to_make_all_invalid_users_permanent, "@@failed-to-make-all-invalid-users-permanent", "Failed to make all invalid users permanent") \
  X(416, failed_to_unblock_all_invalid_users, "@@failed-to-unblock-all-invalid-users", "Failed to unblock all invalid users") \
  X(417, failed_to_remove_all_invalid_users, "@@failed-to-remove-all-invalid-users", "Failed to remove all invalid users") \
  X(418, unable_to_list_cifs_user_contexts, "@@unable-to-list-cifs-user-contexts", "Unable to list CIFS user contexts") \
  X(419, failed_to_remove_all_cifs_user_contexts, "@@failed-to-remove-all-cifs-user-contexts", "Failed to remove all CIFS user contexts") \
  X(420, failed_to_add_all_cifs_user_contexts, "@@failed-to-add-all-cifs-user-contexts", "Failed to add all CIFS user contexts") \
  X(421, failed_to_create_vldb, "@@failed-to-create-vldb", "Failed to create VLDB") \
  X(422, failed_to_delete_vldb, "@@failed-to-delete-vldb", "Failed to delete VLDB") \
  X(423, failed_to_repair_vldb, "@@failed-to-repair-vldb", "Failed to repair VLDB") \
  X(424, failed_to_list_vldb_details, "@@failed-to-list-vldb-details", "Failed to list VLDB details") \
  X(425, failed_to_activate_vldb, "@@failed-to-activate-vldb", "Failed to activate VLDB") \
  X(426, failed_to_deactivate_vldb, "@@failed-to-deactivate-vldb", "Failed to deactivate VLDB") \
  X(427, failed_to_start_vldb, "@@failed-to-start-vldb", "Failed to start VLDB") \
  X(428, failed_to_stop_vldb, "@@failed-to-stop-vldb", "Failed to stop VLDB") \
  X(429, failed_to_configure_vldb, "@@failed-to-configure-vldb", "Failed to configure VLDB") \
  X(430, failed_to_cancel_vldb_repair, "@@failed-to-cancel-vldb-repair", "Failed to cancel VLDB repair") \
  X(431, failed_to_get_mc_info, "@@failed-to-get-mc-info", "Failed to get MC info") \
  X(432, no_management_context_found, "@@no-management-context-found", "No management context found") \
  X(433, failed_to_create_jrh_volmn_job_tag, "@@failed-to-create-jrh-volmn-job-tag", "Failed to create JRH volume move job tag") \
  X(434, failed_to_list_jrh_volmn_jobs_tag, "@@failed-to-list-jrh-volmn-jobs-tag", "Failed to list JRH volume move jobs tag") \
  X(435, failed_to_change_jrh_volmn_job_action_tag, "@@failed-to-change-jrh-volmn-job-action-tag", "Failed to change JRH volume move job action tag") \
  X(436, failed_to_list_skipped_files_tag, "@@failed-to-list-skipped-files-tag", "Failed to list skipped files tag") \
  X(437, failed_to_update_token_for_volmn_action, "@@failed-to-update-token-for-volmn-action", "Failed to update token for volume move action") \
  X(438, dwv_not_installed, "@@dwv-not-installed", "DWV not installed") \
  X(439, dwv_not_configured, "@@dwv-not-configured", "DWV not configured") \
  X(440, failed_to_load_dwv_libraries, "@@failed-to-load-dwv-libraries", "DWV libraries might not be available to execute DWV operations") \
  X(441, dwv_no_configuration_status, "@@dwv-no-configuration-status", "DWV no configuration status") \
  X(442, failed_to_get_dwv_cluster_info, "@@failed-to-get-dwv-cluster-info", "Failed to get DWV cluster info") \
  X(443, failed_to_set_dwv_cluster_info, "@@failed-to-set-dwv-cluster-info", "Failed to set DWV cluster info") \
  X(444, failed_to_dwv_migrate, "@@failed-to-dwv-migrate", "Failed to DWV migrate") \
  X(445, failed_to_get_dwv_connections, "@@failed-to-get-dwv-connections", "Failed to get DWV connections") \
  X(446, failed_to_get_dwv_status, "@@failed-to-get-dwv-status", "Failed to get DWV status") \
  X(447, failed_to_get_peer_data, "@@failed-to-get-peer-data", "Failed to get peer data") \
  X(448, failed_to_get_dwv_resource_status, "@@failed-to-get-dwv-resource-status", "Failed to get DWV resource status") \
  X(449, failed_to_get_monitor_health_af, "@@failed-to-get-monitor-health-af", "Failed to get monitor health AF") \
  X(450, failed_to_set_monitor_health_af, "@@failed-to-set-monitor-health-af", "Failed to set monitor health AF") \
  X(451, failed_to_get_resource_data, "@@failed-to-get-resource-data", "Failed to get resource data") \
  X(452, failed_to_get_array_length_of_rss, "@@failed-to-get-array-length-of-rss", "Failed to get array length of RSS") \
  X(453, failed_to_get_rss_from_rss_list, "@@failed-to-get-rss-from-rss-list", "Failed to get RSS from RSS list") \
  X(454, failed_to_get_array_length_of_ls, "@@failed-to-get-array-length-of-ls", "Failed to get array length of load script") \
  X(455, failed_to_get_load_script_from_list, "@@failed-to-get-load-script-from-list", "Failed to get load script from list") \
  X(456, failed_to_get_array_length_of_uls, "@@failed-to-get-array-length-of-uls", "Failed to get array length of unload script") \
  X(457, failed_to_get_unload_script_from_list, "@@failed-to-get-unload-script-from-list", "Failed to get unload script from list") \
  X(458, failed_to_get_array_length_of_assigned, "@@failed-to-get-array-length-of-assigned", "Failed to get array length of assigned") \
  X(459, failed_to_get_assigned_from_list, "@@failed-to-get-assigned-from-list", "Failed to get assigned from list") \
  X(460, failed_to_get_array_length_of_unassigned, "@@failed-to-get-array-length-of-unassigned", "Failed to get array length of unassigned") \
  X(461, failed_to_get_unassigned_from_list, "@@failed-to-get-unassigned-from-list", "Failed to get unassigned from list") \
  X(462, failed_to_get_array_length_of_script_params, "@@failed-to-get-array-length-of-script-params", "Failed to get array length of script params") \
  X(463, failed_to_get_script_param_from_list, "@@failed-to-get-script-param-from-list", "Failed to get script param from list") \
  X(464, failed_to_get_params_of_script, "@@failed-to-get-params-of-script", "Failed to get params of script") \
  X(465, failed_to_set_resource_data, "@@failed-to-set-resource-data", "Failed to set resource data") \
  X(467, failed_to_load_vlrpc_library, "@@failed-to-load-vlrpc-library", "VLRPC library might not be available to resolve the JRH junction")
