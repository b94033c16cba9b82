// Partition records as the storage spheres answer them.
#pragma once

#include <node_api.h>

#include <cstdint>

#include "describe.h"
#include "json_text.h"
#include "platform/hrpt.h"

// The partition type's name from the volume manager into a zero-filled
// buffer of HRPT_PART_TYPE_SIZE bytes; the code in decimal when the library
// lacks the entry point.
void partition_type_text(uint32_t type, char* text);

// The partition object: name, device, pool, RAID, label, GUID, type, mirror,
// flags, start, size in bytes, numbers, provisioning and sharing.
void partition_info_json(napi_env env, napi_value object, const hrpt_partition_record& record);
void partition_info_text(JsonText& out, const hrpt_partition_record& record);
// The keys both write, as the catalogue describes them.
extern const Field partition_record[17];
