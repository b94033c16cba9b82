#pragma once

#include <node_api.h>

napi_value ff_properties_sphere(napi_env env, napi_callback_info info);
