// Row 106: the junctions of volumes, filtered and windowed.
#pragma once

#include "junction_filters.h"
#include "rows.h"

namespace jrh_listing {

// The listing's failure category, held as a uint32_t.
constexpr uint32_t kListFailed = cat::failed_to_list_jrh_junction;

// A volume's scan status as the answer words it; any other status is
// "Unknown".
inline constexpr NamedValue kScanStatuses[] = {
    {0, "Scanned"}, {JRH_NOT_SCANNED, "Not Scanned"}, {JRH_SCAN_IN_PROGRESS, "Scan is in Progress"}, {1, "Unknown"}};
// The words of a junction's status, as jrh_broken decides it: 1 means "Broken" and 0 means
// "Available".
inline constexpr NamedValue kJunctionStatuses[] = {{1, "Broken"}, {0, "Available"}};
// The target type words, as jrh_non_vra decides them: 1 means "non-vra".
inline constexpr NamedValue kTargetTypes[] = {{0, "vra"}, {1, "non-vra"}};

// `volumeNames` and its refusals.
inline constexpr ArrayTexts kVolumesTexts = {
    kListTexts,
    {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert %s, napi status: %d"},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_devicenames,
     "Failed to get array length of %s, napi status: %d", false},
    {VRA_ERR_ELEMENT, cat::failed_to_get_an_element_from_list, "Failed to get an element from %s list, napi status: %d",
     false},
};
// Used when volumeNames has no elements; %s receives the key.
inline constexpr Refusal kVolumesEmpty = {VRA_ERR_INVALID_DATA, cat::array_is_empty, "%s array is empty", false};
// The %d receives the nonzero code from get_named_value_to_string_ext.
inline constexpr Refusal kVolumeUnreadable = {VRA_ERR_STRING, cat::failed_to_get_an_element_from_list,
                                              "%s value could not be converted %d.", false};
// Used when the volume vector cannot be resized to the array's length.
inline constexpr Refusal kVolumesNoMemory = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure,
                                             "Failed to allocate memory for volume list", false};

// Each volume name is limited to JRH_VOLUME_SIZE - 1 bytes, leaving room for the terminator in its
// buffer. pageNumber's range matches its uint32_t field, and pageSize and numberOfPages take the
// int32 range of theirs.
inline constexpr Field kRequest[] = {
    {.key = jrh_keys[jrh_key::volumeNames], .type = type::array, .max_bytes = JRH_VOLUME_SIZE - 1,
     .element = type::string},
    field::number(jrh_keys[jrh_key::pageNumber], Need::required, 0, UINT32_MAX),
    field::number(jrh_keys[jrh_key::pageSize], Need::required, INT32_MIN, INT32_MAX),
    field::number(jrh_keys[jrh_key::numberOfPages], Need::required, INT32_MIN, INT32_MAX),
    FilterDescription<jrh_filter_kinds>::info,
};
// The shape of each volume_scan_status object, whose word comes from kScanStatuses.
inline constexpr Field kScanFields[] = {field::text(comn_keys[comn_key::volumeName]),
                                        field::word(jrh_keys[jrh_key::scanStatus], kScanStatuses)};
// Lists the keys in the same order that write_junction writes them.
inline constexpr Field kJunctionFields[] = {
    field::word(comn_keys[comn_key::status], kJunctionStatuses),
    field::word(jrh_keys[jrh_key::targetType], kTargetTypes),
    field::text(comn_keys[comn_key::name]),
    field::text(jrh_keys[jrh_key::managementContext]),
    field::text(properties_keys[properties_key::source]),
    field::text(jrh_keys[jrh_key::targetServer]),
    field::text(jrh_keys[jrh_key::target]),
    field::text(jrh_keys[jrh_key::lastModifiedTime]),
};
// Both counts are declared non-negative, and the two arrays follow the counts as
// list_jrh_junctions writes them.
inline constexpr Field kAnswer[] = {
    field::number(jrh_keys[jrh_key::VraJunctionsCount], Need::required, 0, INT64_MAX),
    field::number(jrh_keys[jrh_key::nonvraJunctionsCount], Need::required, 0, INT64_MAX),
    field::objects(jrh_keys[jrh_key::volume_scan_status], kScanFields),
    field::objects(jrh_keys[jrh_key::junctions], kJunctionFields),
};
// Gathers every failure row 106 can answer: the volume array reader's, the empty, unreadable and
// out-of-memory refusals, the filter readers', a missing management context, and the library
// status of a failed listing.
inline constexpr auto kFailures = failure_list(
    std::to_array<Failure>({failure_of(kVolumesTexts.unreadable), failure_of(kVolumesTexts.length),
                            failure_of(kVolumesTexts.element), failure_of(kVolumesEmpty),
                            failure_of(kVolumeUnreadable), failure_of(kVolumesNoMemory),
                            failure_of(jrh_filter_texts.info_unreadable), failure_of(*jrh_filter_texts.match_type),
                            failure_of(jrh_filter_texts.filter_by_unreadable),
                            failure_of(jrh_filter_texts.unconvertible),
                            Failure{JRH_NO_MANAGEMENT_CONTEXT, cat::no_management_context_found},
                            Failure{0, cat::failed_to_list_jrh_junction}}),
    filter_read_failures(jrh_filter_texts));

}  // namespace jrh_listing
