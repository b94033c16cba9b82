// The storage add-on's spheres, in registration order.
#pragma once

#include <node_api.h>

#include "sphere.h"

extern const Sphere pvf_device_sphere;
extern const Sphere pvf_partition_sphere;
extern const Sphere pvf_pool_sphere;
extern const Sphere pvf_volume_sphere;
extern const Sphere pvf_raid_sphere;
extern const Sphere pvf_snapshot_sphere;
extern const Sphere pvf_userquota_sphere;
