// Device records as the storage spheres answer them.
#pragma once

#include <node_api.h>

#include <cstdint>

#include "describe.h"
#include "json_text.h"
#include "names.h"
#include "platform/hrpt.h"

// The label format a device's flags (or a RAID device's) show: "GPT" or
// "MSDOS" when initialised, else "CSM", "LVM" or "None": a word of
// device_formats.
extern const NamedValue device_formats[5];
const char* device_format(uint32_t flags);

// The device object, as answer text: names, sizes in bytes, numbers,
// provisioning or RAID type, geometry, format, type, flags and GUID.
void device_list_text(JsonText& out, const hrpt_device_record& record);
// Its keys, as the catalogue describes them.
extern const Field device_record[30];
