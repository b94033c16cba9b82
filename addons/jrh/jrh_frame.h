// What the three spheres of the distributed file service share: the JRH
// management library bound by path, the checks every call makes before
// anything is queued, the caller's DN, and the descriptions of the
// library's statuses.
//
// Before a sphere reads its request, the file-system service must be
// installed and configured and the library bound; a call that fails either
// check is answered at once, without a Promise, by a plain object
// {status: "failure", errorDescription, errorCode}.
#pragma once

#include <node_api.h>

#include <atomic>
#include <cstdint>

#include "identity.h"
#include "platform/jrhapi.h"
#include "sphere.h"

// Set once the library is bound; never cleared.
extern std::atomic<uint8_t> are_jrh_sharedlibs_loaded;
extern void* jrhapiLibHandle;

// Opens the library and binds its 25 entry points, all or none: 0, -1 when
// one is missing (the library is closed again), JRH_LIBRARY_NOT_OPENED
// when the file cannot be opened.
int InitJrhFuncPtrs();
void DeInitJrhFuncPtrs();
// Binds the library unless it is bound: 0 once bound.
int load_pvf_shared_libraries_functions();

// The callback of every JRH sphere: the checks, then run_sphere.
napi_value call_jrh_sphere(napi_env env, napi_callback_info info);

// The caller's DN of a JRH request (row 2 and the key as args on failure).
template <class Data>
int read_jrh_dn(napi_env env, napi_value request, InstanceData* base) {
  auto* data = static_cast<Data*>(base);
  return read_identity_key(env, request, data, get_dn_data, "dn", data->dn);
}

// The description of a library status for the operation (formats of their
// own for the statuses the library documents; 20424 names source instead).
void describe_jrh_status(InstanceData* data, int32_t status, const char* operation, const char* source = "");

// A failed library call: the status as code, its description, the row.
void record_jrh_failure(InstanceData* data, int32_t status, int index, const char* operation,
                        const char* source = "");
