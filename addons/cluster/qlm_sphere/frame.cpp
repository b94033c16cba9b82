// The frame of every cluster work function, and what the sphere's rows share.
#include <arpa/inet.h>
#include <unistd.h>

#include "cluster.h"
#include "identity.h"
#include "keys.h"
#include "log.h"
#include "rows.h"
#include "text.h"

const char* qlm_work_of(const InstanceData* data) {
  // An operation outside 1 to kQlmLastCode yields an empty string instead of indexing outside
  // qlm_operations, so log lines simply lack the work's name.
  return data->operation >= 1 && data->operation <= kQlmLastCode ? qlm_operations[data->operation].work : "";
}

int read_qlm_dn(napi_env env, napi_value request, InstanceData* base) {
  auto* data = static_cast<QlmData*>(base);
  // The dn is read into data->dn through get_dn_data, and an unreadable key takes
  // kQlmTexts.unreadable.
  return read_identity_key_as(env, request, data, get_dn_data, comn_keys[comn_key::dn], data->dn, kQlmTexts.unreadable);
}

namespace {

// The operations that came first answer an SDK that is not bound with the
// library's own row; the later ones as a node that cannot run them.
constexpr int32_t kLastEarlyCode = 24;

void record_unbound(QlmData* data) {
  // For example, operation 24 gets the early row with its library text. Operation 25 gets the late
  // row, plus an error log that this branch does not write.
  if (data->operation <= kLastEarlyCode) {
    set_failure(data, kQlmUnboundEarly.code, kQlmUnboundEarly.index, "",
                "QLM-SDK library might not be available to execute cluster operations");
    return;
  }
  set_failure(data, kQlmUnboundLate.code, kQlmUnboundLate.index, "", "Cannot execute cluster operations on this node");
  VRA_LOG_ERROR("QLM-SDK library is not available to execute cluster operations");
}

}  // namespace

bool qlm_sdk_bound(QlmData* data) {
  // The library is loaded lazily. If the load leaves the flag at zero, the second check fails and
  // records the unbound row, and the next call tries loading again.
  if (is_qlmsdk_loaded.load(std::memory_order_acquire) == 0) load_qlmsdk_functions();
  if (is_qlmsdk_loaded.load(std::memory_order_acquire) != 0) return true;
  record_unbound(data);
  return false;
}

void qlm_entry_missing(QlmData* data, const char* entry) {
  record_unbound(data);
  VRA_LOG_ERROR("%s: %s not found", data->description, entry);
}

// The result is converted to a napi code, and its failure is looked up among the given ones. With
// log.object set, the format takes the description, the object and the error code; otherwise it
// takes only the description and the code.
void qlm_call_failed(QlmData* data, int32_t result, std::span<const CallFailure> failures, const QlmLog& log) {
  record_call_failure(data, convert_qlm_code_to_napi_code(result), find_call_failure(failures, result), "");
  if (log.object != nullptr) VRA_LOG_ERROR(log.format, data->description, log.object, data->error_code);
  else VRA_LOG_ERROR(log.format, data->description, data->error_code);
}

size_t system_page_size() {
  static const size_t size = [] {
    // sysconf returns -1 on failure; 4096 is then used. The static is computed once, on the first
    // call.
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : size_t{4096};
  }();
  return size;
}

int qlm_read_section(napi_env env, napi_value object, QlmData* data, const char* key, napi_value* section) {
  // Returns 1 when the read failed (read_request_key gave a negative value) and 0 otherwise.
  return read_request_key(env, object, data, key, Presence::required,
                          [&] { return get_named_property_to_object(env, object, key, section); }, kQlmTexts) < 0;
}

void qlm_log_read_failure(const InstanceData* data) {
  VRA_LOG_ERROR("Failed to get data for %s, error: %d", qlm_work_of(data), data->error_code);
}

void qlm_address_text(JsonText& out, const char* key, uint32_t address) {
  // INET_ADDRSTRLEN holds the longest dotted quad plus its terminator. inet_ntop reads the four
  // bytes as they lie in memory, so the address must already be in network byte order.
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  create_field_utf8(out, key, text);
}

void qlm_text_answer(napi_env env, InstanceData* data, napi_value result) {
  set_keys_from_json_text(env, result, static_cast<QlmData*>(data)->answer);
}
