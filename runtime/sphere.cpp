/*
 * Carries each sphere call from the JS thread to a resolved Promise. run_sphere fills an
 * InstanceData step by step (pre-check, operation code, identity, row, reader) and queues the
 * row's work. Any recorded failure jumps to the error path, which queues an empty work item so
 * that the same completion function still runs. On completion, begin_answer creates the result,
 * write_envelope writes the success or failure keys, and settle_request resolves, deletes the work
 * and releases the data. define_spheres exports each sphere through call_sphere, which finds the
 * Sphere as its callback data.
 */
#include "sphere.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "catalogue.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "pvf_errors.h"
#include "text.h"

namespace {

// Descriptions are formatted within 128 bytes, so at most 127 characters and the terminator reach
// the 129-byte field.
constexpr size_t kDescriptionBound = 128;
// args keeps at most 63 characters; copy_text is given 64 bytes to leave room for the terminator.
constexpr size_t kArgsLength = 63;
constexpr const char* kErrorResource = "Deferred promise from async work item for NAPI";

// Linear scan in table order: the first row with the code wins, and null means the sphere has no
// such operation.
const Operation* find_operation(const Sphere& sphere, int32_t code) {
  for (const Operation& row : sphere.operations)
    if (row.code == code) return &row;
  return nullptr;
}

// A Promise made but not handed out must still be settled, or its deferred
// would never be released.
void abandon_promise(napi_env env, napi_deferred deferred) {
  napi_value undefined;
  if (napi_get_undefined(env, &undefined) == napi_ok) napi_resolve_deferred(env, deferred, undefined);
}

}  // namespace

namespace {

// A longer description is cut to 127 characters; a negative vsnprintf result leaves it empty.
void set_failure_v(InstanceData* data, int code, int index, const char* args, const char* format, va_list ap) {
  data->error_code = code;
  data->error_index = index;
  copy_text(data->args, kArgsLength + 1, args);
  char text[kDescriptionBound];
  int n = vsnprintf(text, sizeof text, format, ap);
  copy_text(data->description, n < 0 ? "" : text);
}

}  // namespace

void set_failure(InstanceData* data, int code, int index, const char* args, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  set_failure_v(data, code, index, args, format, ap);
  va_end(ap);
}

int record_failure(InstanceData* data, int code, int index, const char* args, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  set_failure_v(data, code, index, args, format, ap);
  va_end(ap);
  // Logged after recording, so the log line shows the description as it was cut.
  VRA_LOG_ERROR("%s", data->description);
  return -1;
}

int record_failure_as(InstanceData* data, const char* log_format, int code, int index, const char* args,
                      const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  set_failure_v(data, code, index, args, format, ap);
  va_end(ap);
  VRA_LOG_ERROR(log_format, data->description, args, data->error_code);  // args whole, not cut to 63
  return -1;
}

napi_value run_sphere(napi_env env, napi_callback_info info, const Sphere& sphere) {
  // Allocation comes first so that each later failure has somewhere to be recorded. sphere is set
  // before any step can reach the error path, which reads data->sphere->complete.
  InstanceData* data = sphere.allocate();
  if (data == nullptr) {
    VRA_LOG_ERROR("Memory allocation for %s instance data failed.", sphere.area);
    return nullptr;
  }
  data->sphere = &sphere;

  size_t argc = 2;
  napi_value argv[2];
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok) {
    VRA_LOG_ERROR("Failed to be retrieve data.");
    sphere.release(data);
    return nullptr;
  }
  napi_value request = argv[0];  // undefined when the sphere was called without argument

  int rc = 0;
  if (sphere.precheck != nullptr && sphere.precheck(env, data) != 0) goto error_path;

  {
    // An absent or non-numeric operation reads as success without a value and
    // selects no row below.
    const char* key = comn_keys[comn_key::operation];
    // INT32_MIN is the code the getter leaves unset; with no row of that code, the request ends at
    // the unknown-operation branch below.
    int32_t code = INT32_MIN;
    // A read failure takes the reader's code and the sphere's wording; row 2 and the key as args
    // are added only when tag_operation_failure holds.
    if ((rc = get_named_property_to_int32(env, request, key, &code)) != 0) {
      data->error_code = rc;
      format_text(data->description, kDescriptionBound, sphere.operation_failure, key);
      if (sphere.tag_operation_failure) {
        data->error_index = cat::failed_to_extract_convert;
        copy_text(data->args, kArgsLength + 1, key);
      }
      VRA_LOG_ERROR("%s", data->description);
      goto error_path;
    }

    if (sphere.read_identity != nullptr && sphere.read_identity(env, request, data) != 0) goto error_path;

    const Operation* row = find_operation(sphere, code);
    // An unknown code gets no answer at all: the data is released and undefined is returned
    // instead of a failure Promise.
    if (row == nullptr) {
      VRA_LOG_ERROR(sphere.unknown_operation, code);
      sphere.release(data);
      return nullptr;
    }
    // Row and name are set before the reader runs, so strictness_of can see the row's effect and a
    // reader can rename the request.
    data->operation = code;
    data->row = row;
    copy_text(data->operation_name, row->name);
    if (row->read != nullptr && row->read(env, request, data) != 0) goto error_path;

    // The operation's name may depend on the keys its reader found.
    rc = create_promise_and_async_work(env, row->resource ? row->resource : data->operation_name, &data->promise,
                                       &data->deferred, &data->work, row->work, sphere.complete, data);
    // Any Promise made inside has already been settled, so only the data is left to release.
    if (rc != 0) {
      VRA_LOG_ERROR("Failed to create promise and async work: %d", rc);
      sphere.release(data);
      return nullptr;
    }
    return data->promise;
  }

error_path:
  // Passing data->description itself makes the copy inside skip, and the code is stored again with
  // the same value.
  if ((rc = create_promise_for_error(env, data, data->description, data->error_code)) != 0) {
    VRA_LOG_ERROR("Failed to create error promise: %d", rc);
    sphere.release(data);
    return nullptr;
  }
  return data->promise;
}

int create_promise_and_async_work(napi_env env, const char* resource_name, napi_value* promise,
                                  napi_deferred* deferred, napi_async_work* work, napi_async_execute_callback execute,
                                  napi_async_complete_callback complete, void* data) {
  // Steps run in order. Once the Promise exists, each later failure settles it through
  // abandon_promise, and a queue failure deletes the work first, so nothing made here outlives a
  // nonzero return.
  napi_value resource;
  napi_status status = napi_create_string_utf8(env, resource_name, NAPI_AUTO_LENGTH, &resource);
  if (status != napi_ok) {
    VRA_LOG_ERROR("Failed to create napi string, error: %d", status);
    return VRA_ERR_RESOURCE_NAME;
  }
  if ((status = napi_create_promise(env, deferred, promise)) != napi_ok) {
    VRA_LOG_ERROR("Failed to create promise, error: %d", status);
    return VRA_ERR_PROMISE;
  }
  if ((status = napi_create_async_work(env, nullptr, resource, execute, complete, data, work)) != napi_ok) {
    VRA_LOG_ERROR("Failed to create async worker, error %d", status);
    abandon_promise(env, *deferred);
    return VRA_ERR_ASYNC_WORK;
  }
  if ((status = napi_queue_async_work(env, *work)) != napi_ok) {
    VRA_LOG_ERROR("The async work could not be queued, error: %d", status);
    if ((status = napi_delete_async_work(env, *work)) != napi_ok)
      VRA_LOG_ERROR("Failed to delete async work, error: %d", status);
    abandon_promise(env, *deferred);
    return VRA_ERR_QUEUE;
  }
  return 0;
}

int create_promise_for_error(napi_env env, InstanceData* data, const char* text, int32_t code) {
  if (napi_create_promise(env, &data->deferred, &data->promise) != napi_ok) {
    VRA_LOG_ERROR("Failed to create the promise for the operation - %d", data->operation);
    return VRA_ERR_PROMISE;
  }
  napi_value resource;
  if (napi_create_string_utf8(env, kErrorResource, NAPI_AUTO_LENGTH, &resource) != napi_ok) {
    VRA_LOG_ERROR("Failed to create NAPI value for the operation - %d.", data->operation);
    abandon_promise(env, data->deferred);
    return VRA_ERR_RESOURCE_NAME;
  }
  // VRA_ERROR_OPERATION makes write_envelope skip the row's answer writers; the log lines above
  // still show the original operation code.
  data->error_code = code;
  data->operation = VRA_ERROR_OPERATION;
  if (text != data->description) copy_text(data->description, kDescriptionBound, text);
  // error_promise_work does nothing, so the sphere's completion function runs with the failure
  // already recorded.
  if (napi_create_async_work(env, nullptr, resource, error_promise_work, data->sphere->complete, data, &data->work) !=
      napi_ok) {
    VRA_LOG_ERROR("An async worker could not be created for the error scenario.");
    abandon_promise(env, data->deferred);
    return VRA_ERR_ASYNC_WORK;
  }
  napi_status status = napi_queue_async_work(env, data->work);
  if (status != napi_ok) {
    VRA_LOG_ERROR("The async work could not be queued due to the error - %d", status);
    if (napi_delete_async_work(env, data->work) != napi_ok) VRA_LOG_ERROR("Failed to delete async work");
    abandon_promise(env, data->deferred);
    return VRA_ERR_QUEUE;
  }
  return 0;
}

void error_promise_work(napi_env, void*) {}

void success_json(napi_env env, const char* operation_name, napi_value result) {
  create_string_utf8(env, result, comn_keys[comn_key::status], "success");
  create_string_utf8(env, result, comn_keys[comn_key::operation], operation_name);
}

void error_json(napi_env env, int32_t error_code, const char* description, const char* error_id, const char* args,
                const char* operation_name, napi_value result) {
  create_string_utf8(env, result, comn_keys[comn_key::status], "failure");
  create_string_utf8(env, result, comn_keys[comn_key::operation], operation_name);
  napi_value error;
  napi_status status = napi_create_object(env, &error);
  // Without the error object the answer keeps only status and operation.
  if (status != napi_ok) {
    VRA_LOG_ERROR("Failed to create napi object to error info, error: %d", status);
    return;
  }
  create_int64(env, error, comn_keys[comn_key::errorCode], error_code);
  create_string_utf8(env, error, comn_keys[comn_key::description], description);
  // args is written only alongside a non-empty tag.
  if (error_id != nullptr && error_id[0] != '\0') {
    create_string_utf8(env, error, comn_keys[comn_key::errorID], error_id);
    if (args != nullptr && args[0] != '\0') create_string_utf8(env, error, comn_keys[comn_key::args], args);
  }
  if ((status = napi_set_named_property(env, result, comn_keys[comn_key::error], error)) != napi_ok)
    VRA_LOG_ERROR("Failed to set error object to json, error: %d", status);
}

void set_error_name(InstanceData* data) {
  if (data->error_code == 0) return;
  // When the code has a file-system error name, that name replaces the description; otherwise the
  // recorded text stays.
  if (const char* name = get_pvf_err_string_from_number(data->error_code)) {
    memset(data->description, 0, sizeof data->description);
    copy_text(data->description, name);
  }
}

void set_error_tag(InstanceData* data) {
  if (data->error_index == 0) return;
  if (const char* tag = get_err_tag_from_index(data->error_index)) copy_text(data->error_id, tag);
}

void finish_error_fields(InstanceData* data) {
  set_error_name(data);
  set_error_tag(data);
}

void settle_request(napi_env env, InstanceData* data, napi_value result) {
  // deferred and work are read before release frees the data; the caller must not touch data after
  // this returns.
  napi_status status = napi_resolve_deferred(env, data->deferred, result);
  if (status != napi_ok) VRA_LOG_ERROR("Failed to resolve promise, %d", status);
  if ((status = napi_delete_async_work(env, data->work)) != napi_ok)
    VRA_LOG_ERROR("Failed to remove async worker, %d", status);
  data->sphere->release(data);
}

bool begin_answer(napi_env env, InstanceData* data, napi_value* result) {
  if (napi_create_object(env, result) == napi_ok) return true;
  VRA_LOG_ERROR("Failed to create NAPI object.");
  napi_delete_async_work(env, data->work);
  data->sphere->release(data);  // the Promise stays pending
  return false;
}

void write_envelope(napi_env env, InstanceData* data, napi_value result) {
  const Sphere& sphere = *data->sphere;
  if (data->error_code != 0) {
    error_json(env, data->error_code, data->description, data->error_id, data->args, data->operation_name, result);
    if (sphere.failure_keys != nullptr) sphere.failure_keys(env, data, result);
    // A request turned into an error after its row was selected (a reader failure, say) skips the
    // row's failure writer, as it skips the success writer below.
    if (data->operation != VRA_ERROR_OPERATION && data->row != nullptr && data->row->failure_answer != nullptr)
      data->row->failure_answer(env, data, result);
  } else {
    success_json(env, data->operation_name, result);
    if (data->operation != VRA_ERROR_OPERATION && data->row != nullptr && data->row->answer != nullptr)
      data->row->answer(env, data, result);
  }
}

void sphere_work_complete(napi_env env, napi_status, void* raw) {
  auto* data = static_cast<InstanceData*>(raw);
  if (data == nullptr) return;
  napi_value result;
  if (!begin_answer(env, data, &result)) return;
  write_envelope(env, data, result);
  settle_request(env, data, result);
}

void sphere_work_complete_ext(napi_env env, napi_status status, void* raw) {
  // The error fields are finished first, so the envelope carries the final description and tag.
  if (raw != nullptr) finish_error_fields(static_cast<InstanceData*>(raw));
  sphere_work_complete(env, status, raw);
}

napi_value call_sphere(napi_env env, napi_callback_info info) {
  void* sphere = nullptr;
  // The Sphere comes from the callback data that define_spheres attached; without it no Promise is
  // made.
  if (napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &sphere) != napi_ok || sphere == nullptr) {
    VRA_LOG_ERROR("Failed to be retrieve data.");
    return nullptr;
  }
  return run_sphere(env, info, *static_cast<const Sphere*>(sphere));
}

napi_value define_spheres(napi_env env, napi_value exports, std::span<const SphereExport> spheres) {
  std::vector<napi_property_descriptor> descriptors(spheres.size());
  for (size_t i = 0; i < spheres.size(); ++i) {
    const SphereExport& e = spheres[i];
    // A sphere export takes the sphere's name and call_sphere unless it gives its own method; a
    // plain function keeps its own name and method.
    descriptors[i].utf8name = e.sphere != nullptr ? e.sphere->name : e.name;
    descriptors[i].method = e.sphere != nullptr && e.method == nullptr ? call_sphere : e.method;
    // The cast is needed only because the descriptor's data is a void pointer; call_sphere reads
    // it back as const.
    descriptors[i].data = const_cast<Sphere*>(e.sphere);
  }
  napi_status status = napi_define_properties(env, exports, descriptors.size(), descriptors.data());
  // A failure is only logged; exports is returned either way.
  if (status != napi_ok) VRA_LOG_ERROR("Failed to define the spheres, error: %d", status);
  return exports;
}
