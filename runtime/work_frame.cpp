/*
 * Authorises callers through one of two privilege switches, and turns a failed library call into a
 * recorded failure taken from a failure table by the call's result.
 */
#include "work_frame.h"

#include "log.h"

bool authorise_caller(InstanceData* data, Authorise how, const char* id, FsUidScope& fsuid, const char* log_format) {
  int error = 0;
  const int rc = how == Authorise::by_dn ? set_uid_for_storage_operations_by_dn(id, fsuid, data->description, &error)
                                         : set_uid_for_storage_operations(id, fsuid, data->description, &error);
  if (rc == 0) return true;
  data->error_code = error;
  data->error_index = cat::failed_to_validate_credentials_or_authorize_user;
  VRA_LOG_INFO(log_format, data->operation_name);
  return false;
}

// Every row visited becomes the candidate, so a matching result stops the loop there and no match
// leaves the last row.
const CallFailure* find_call_failure(std::span<const CallFailure> failures, int32_t result) {
  const CallFailure* chosen = nullptr;
  for (const CallFailure& failure : failures) {
    chosen = &failure;
    if (failure.result == result) break;
  }
  return chosen;
}

void record_call_failure(InstanceData* data, int32_t code, const CallFailure* row, const char* object) {
  const int error_index = row ? row->index : 0;
  const ErrorTagRow* tag = find_error_row(error_index);
  // The description is the row's own text, then its catalogue message, else empty.
  const char* description = row && row->description ? row->description : tag ? tag->message : "";
  set_failure(data, row && row->code ? row->code : code, error_index, row && row->names_object ? object : "", "%s",
              description);
}
