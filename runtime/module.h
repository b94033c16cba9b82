// Module registration: the two symbols a Node-API add-on exports (every other
// symbol of an add-on is hidden), and what each load of the add-on does.
//
// Node loads an add-on's shared object once per process but registers it
// once per context: the main thread and every worker thread that requires
// it. Process-wide state (log level, library bindings, hrpt_mutex, service
// probe) is therefore set up once, by the first registration; every
// registration then gives its context its own ContextData and defines the
// spheres on its own exports.
#pragma once

#include <node_api.h>

#include <span>
#include <string>

#include "sphere.h"

// What belongs to one context (the main thread or one worker): references to
// JS values and anything else that must never be used from another context.
// Released by its finaliser when the context ends.
struct ContextData {
  napi_ref json_parse = nullptr;  // JSON.parse as it was at load, for answers written as text
};

// The context's own data, or null when it could not be made.
ContextData* context_data(napi_env env);

// One registration: start_up (may be null) runs once per process under
// std::call_once, then the context's data is made and the spheres defined.
napi_value init_module(napi_env env, napi_value exports, void (*start_up)(), std::span<const SphereExport> spheres);

// The add-on's catalogue: each export with, for a sphere, its rows and what
// each reads, answers and fails with (describe.h), as JSON text. A loaded
// add-on hands it out through the function its exports hold under
// Symbol.for("vra.catalogue") (not enumerable, so that no caller mistakes it
// for a sphere); the build writes the catalogue of the built add-ons from it.
std::string describe_exports(std::span<const SphereExport> exports);

#define VRA_MODULE(init)                                                                                  \
  extern "C" __attribute__((visibility("default"))) int32_t node_api_module_get_api_version_v1(void) {  \
    return 8;                                                                                             \
  }                                                                                                       \
  extern "C" __attribute__((visibility("default"))) napi_value napi_register_module_v1(napi_env env,    \
                                                                                        napi_value exports) { \
    return init(env, exports);                                                                            \
  }
