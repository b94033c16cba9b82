// What the work functions of the spheres that call a management library
// share: the caller authorised before any call (supervisors only, working as
// root), a failed call answered by the row of the operation's failure table
// that its result selects, and answers written as JSON text on the worker
// thread. Each area wraps these in its own frame (storage_work, qlm_work),
// which adds its binding check, its lock and its code mapping.
#pragma once

#include <cstdint>
#include <span>

#include "catalogue.h"
#include "describe.h"
#include "identity.h"
#include "json_text.h"
#include "sphere.h"

enum class Authorise { by_guid, by_dn };

// Authorises the caller named by id (a GUID text or a DN): true when a
// supervisor asks, the thread then working as root within fsuid. Otherwise
// records the refusal (row 10; code and description from the privilege
// switch), logs log_format ("%s": the operation's name) at info level and
// returns false.
bool authorise_caller(InstanceData* data, Authorise how, const char* id, FsUidScope& fsuid,
                      const char* log_format = "Failed to validate credentials or authorize user for %s");

// The frame of a work function that acts for a caller named by DN: body()
// runs only once the caller is authorised, working as root until it returns.
template <class Body>
void work_for_supervisor(InstanceData* data, const char* dn, Body&& body,
                         const char* log_format = "Failed to validate credentials or authorize user for: %s") {
  FsUidScope fsuid;
  if (!authorise_caller(data, Authorise::by_dn, dn, fsuid, log_format)) return;
  body();
}

// What a failed library call answers: the catalogue row for one result, or
// for any other result (result 0, the table's last row), with the row's
// catalogue message as description unless the row words its own, the area's
// code for the result unless the row gives the code its result means, and
// the call's object as args when the row names it.
struct CallFailure {
  int32_t result;
  int index;
  const char* description = nullptr;
  int32_t code = 0;
  bool names_object = false;
};

// The row of failures for result: the one naming it, else the last (null
// for an empty table).
const CallFailure* find_call_failure(std::span<const CallFailure> failures, int32_t result);
// Records a failed call as row answers it; code is the area's code for the
// library's result (the result itself, or its mapping).
void record_call_failure(InstanceData* data, int32_t code, const CallFailure* row, const char* object);

// A library call's failure row as the catalogue lists it: the code the row
// answers (its own, the one result it is for, or 0 for the library's own),
// and its catalogue row.
constexpr Failure failure_of(const CallFailure& f) { return {f.code != 0 ? f.code : f.result, f.index}; }

// Writes on the worker thread the data keys of an answer as JSON text (see
// json_text.h), for its answer writer to set with set_keys_from_json_text;
// memory running out fails the request (40017, row 7).
template <class Write>
void write_answer_text(InstanceData* data, JsonText& out, Write write) {
  if (write_json_text(out, write)) return;
  record_failure(data, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                 "Memory allocation failed for the answer");
}
