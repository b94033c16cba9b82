// Device records as the storage spheres answer them.
#pragma once

#include <node_api.h>

#include "platform/hrpt.h"

// The device object: names, sizes in bytes, numbers, provisioning or RAID
// type, geometry, format, type, flags and GUID.
void device_list_json(napi_env env, napi_value object, const hrpt_device_record& record);
