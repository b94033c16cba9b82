// The storage add-on's spheres, in registration order.
#pragma once

#include <node_api.h>

napi_value pvf_device_sphere(napi_env env, napi_callback_info info);
napi_value pvf_partition_sphere(napi_env env, napi_callback_info info);
napi_value pvf_pool_sphere(napi_env env, napi_callback_info info);
napi_value pvf_volume_sphere(napi_env env, napi_callback_info info);
napi_value pvf_raid_sphere(napi_env env, napi_callback_info info);
napi_value pvf_snapshot_sphere(napi_env env, napi_callback_info info);
napi_value pvf_userquota_sphere(napi_env env, napi_callback_info info);
