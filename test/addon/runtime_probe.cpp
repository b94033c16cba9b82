// Test-only add-on: exposes the runtime's readers, writers and envelope
// writers to JS, and a sphere built on the shared machinery with the generic
// completion. Never shipped.
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/fsuid.h>
#include <unistd.h>

#include "binding.h"
#include <vector>

#include "catalogue.h"
#include "convert.h"
#include "zapi.h"
#include "cluster.h"
#include "hrpt_lock.h"
#include "identity.h"
#include "probes.h"
#include "config.h"
#include "json.h"
#include "json_text.h"
#include "log.h"
#include "keys.h"
#include "module.h"
#include "reader.h"
#include "sphere.h"
#include "text.h"

namespace {

napi_value undefined_value(napi_env env) {
  napi_value v;
  napi_get_undefined(env, &v);
  return v;
}

std::string string_arg(napi_env env, napi_value v) {
  size_t len = 0;
  // A value that isn't a string fails this size query and yields an empty string, the same as an
  // empty JS string.
  if (napi_get_value_string_utf8(env, v, nullptr, 0, &len) != napi_ok) return {};
  std::string s(len, '\0');
  // The limit passed counts the terminating NUL, which std::string keeps past its length, so a
  // 5-byte text is copied with a limit of 6 and nothing is cut.
  napi_get_value_string_utf8(env, v, s.data(), len + 1, &len);
  return s;
}

napi_value make_string(napi_env env, const char* s) {
  napi_value v;
  napi_create_string_utf8(env, s, NAPI_AUTO_LENGTH, &v);
  return v;
}

napi_value make_int(napi_env env, int64_t n) {
  napi_value v;
  napi_create_int64(env, n, &v);
  return v;
}

// read(kind, object, key[, size[, strict]]) -> {code, value} ; value is
// absent when the reader left its output unchanged.
napi_value probe_read(napi_env env, napi_callback_info info) {
  size_t argc = 5;
  napi_value argv[5];
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  bool strict_flag = false;
  // Strictness comes only from a fifth argument; with fewer arguments, or a non-boolean, every
  // reader runs lenient.
  if (argc >= 5) napi_get_value_bool(env, argv[4], &strict_flag);
  const Strictness strictness = strict_flag ? Strictness::strict : Strictness::lenient;
  std::string kind = string_arg(env, argv[0]);
  std::string key = string_arg(env, argv[2]);
  uint32_t size = 0;
  // A missing or non-numeric size leaves 0, and each fixed-buffer reader below is then given 0 as
  // its limit.
  napi_get_value_uint32(env, argv[3], &size);
  napi_value object = argv[1], out, value = nullptr;
  napi_create_object(env, &out);
  int code = 0;
  const char* k = key.c_str();
  if (kind == "string") {
    // At least one byte is allocated so data() points into a buffer even for size 0, and the 0x7f
    // fill means no byte the reader left unwritten is a NUL; the text is reported only when the
    // reader returns 0.
    std::string buf(size ? size : 1, '\x7f');
    code = get_named_property_to_string(env, object, k, buf.data(), size);
    if (code == 0) value = make_string(env, buf.c_str());
  } else if (kind == "name") {
    std::string buf(size ? size : 1, '\x7f');
    code = get_named_property_to_name(env, object, k, buf.data(), size);
    if (code == 0) value = make_string(env, buf.c_str());
  } else if (kind == "string_ext" || kind == "value_string") {
    char* text = nullptr;
    code = kind == "string_ext" ? get_named_property_to_string_ext(env, object, k, &text)
                                : get_named_value_to_string(env, object, k, &text);
    // Here the reader allocates the text and the probe frees it; the value is reported whenever a
    // text came back, whatever the code.
    if (text != nullptr) value = make_string(env, text);
    free(text);
  } else if (kind == "value_string_ext") {
    std::string buf(size ? size : 1, '\x7f');
    size_t length = 0;
    code = get_named_value_to_string_ext(env, object, k, buf.data(), size, &length);
    if (code == 0) value = make_string(env, buf.c_str());
    // length is reported on every path, success or not: the length the reader stored, or 0 if it
    // stored none.
    create_int64(env, out, "length", static_cast<int64_t>(length));
  } else if (kind == "uint32") {
    // Each numeric reader starts from a sentinel pattern and its value is reported only when the
    // pattern changed, so a reader that stored exactly the sentinel is reported as having left the
    // output alone.
    uint32_t v = 0xA5A5A5A5;
    code = get_named_property_to_uint32(env, object, k, &v, strictness);
    if (v != 0xA5A5A5A5) napi_create_uint32(env, v, &value);
  } else if (kind == "int32") {
    int32_t v = -0x5A5A5A5A;
    code = get_named_property_to_int32(env, object, k, &v, strictness);
    if (v != -0x5A5A5A5A) napi_create_int32(env, v, &value);
  } else if (kind == "int64") {
    int64_t v = INT64_MIN;
    code = get_named_property_to_int64(env, object, k, &v, strictness);
    // 64-bit results come back as BigInts, since a double holds integers exactly only up to 2^53.
    if (v != INT64_MIN) napi_create_bigint_int64(env, v, &value);
  } else if (kind == "uint64") {
    uint64_t v = 0xA5A5A5A5A5A5A5A5ull;
    code = get_named_property_to_uint64(env, object, k, &v, strictness);
    if (v != 0xA5A5A5A5A5A5A5A5ull) napi_create_bigint_uint64(env, v, &value);
  } else if (kind == "bool") {
    // The bool is read through a byte preset to 0x5A, a pattern that both false (0) and true (1)
    // overwrite, so an untouched output can be told apart.
    uint8_t raw = 0x5A;
    bool* v = reinterpret_cast<bool*>(&raw);
    code = get_named_property_to_bool(env, object, k, v, strictness);
    if (raw != 0x5A) napi_get_boolean(env, raw != 0, &value);
  } else if (kind == "validate") {
    napi_get_boolean(env, validate_key(env, object, k, true), &value);
  }
  // code is always present; value only as decided above, and never for an unknown kind.
  napi_set_named_property(env, out, "code", make_int(env, code));
  if (value != nullptr) napi_set_named_property(env, out, "value", value);
  return out;
}

// write(kind, key, value) -> object holding what the writer wrote.
napi_value probe_write(napi_env env, napi_callback_info info) {
  size_t argc = 3;
  napi_value argv[3];
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  std::string kind = string_arg(env, argv[0]);
  std::string key = string_arg(env, argv[1]);
  napi_value v = argv[2], out;
  napi_create_object(env, &out);
  const char* k = key.c_str();
  napi_valuetype type;
  napi_typeof(env, v, &type);
  double d = 0;
  // Numbers arrive through d; a BigInt or any other type leaves d at 0 for the writers that take a
  // number.
  if (type == napi_number) napi_get_value_double(env, v, &d);
  uint64_t u64 = 0;
  int64_t i64 = 0;
  bool lossless;
  // The same BigInt feeds the signed and the unsigned writers, and lossless is not consulted:
  // out-of-range values wrap, so -1n reaches the unsigned writers as 2^64 − 1.
  if (type == napi_bigint) {
    napi_get_value_bigint_uint64(env, v, &u64, &lossless);
    napi_get_value_bigint_int64(env, v, &i64, &lossless);
  }
  // The temporary from string_arg lives to the end of the full expression, so its c_str() stays
  // valid through the writer; a JS null reaches the string writer as a null pointer, and the
  // boolean, int32 and uint32 writers take d truncated toward zero, so 3.9 writes 3.
  if (kind == "string") create_string_utf8(env, out, k, type == napi_null ? nullptr : string_arg(env, v).c_str());
  else if (kind == "pwd") create_pwd_string_utf8(env, out, k, string_arg(env, v).c_str());
  else if (kind == "boolean") create_boolean(env, out, k, static_cast<int>(d));
  else if (kind == "int64") create_int64(env, out, k, i64);
  else if (kind == "int32") create_int32(env, out, k, static_cast<int32_t>(d));
  else if (kind == "uint32") create_uint32(env, out, k, static_cast<uint32_t>(d));
  else if (kind == "double") create_double(env, out, k, d);
  else if (kind == "uint32_text") create_uint32_to_string_utf8(env, out, k, static_cast<uint32_t>(d));
  else if (kind == "int64_text") create_int64_to_string_utf8(env, out, k, i64);
  else if (kind == "uint64_text") create_uint64_to_string_utf8(env, out, k, u64);
  else if (kind == "ull_text") create_ull_to_string_utf8(env, out, k, u64);
  return out;
}

// text_write(texts, numbers) -> [direct, as text]: the same answer keys
// written through Node-API and as JSON text. texts are Buffers (any bytes,
// none NUL), written as strings under s0, s1, ...; numbers are BigInts,
// written under each number writer's own key, and strings as an array.
napi_value probe_text_write(napi_env env, napi_callback_info info) {
  size_t argc = 2;
  napi_value argv[2];
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  std::vector<std::string> texts;
  uint32_t n = 0;
  // A non-array argument fails the length query and leaves n at 0, giving no texts.
  napi_get_array_length(env, argv[0], &n);
  for (uint32_t i = 0; i < n; ++i) {
    napi_value b;
    void* bytes = nullptr;
    size_t length = 0;
    napi_get_element(env, argv[0], i, &b);
    napi_get_buffer_info(env, b, &bytes, &length);
    // The bytes are copied with their explicit length, so they need no NUL of their own; c_str()
    // supplies one later.
    texts.emplace_back(static_cast<const char*>(bytes), length);
  }
  std::vector<int64_t> numbers;
  napi_get_array_length(env, argv[1], &n);
  for (uint32_t i = 0; i < n; ++i) {
    napi_value v;
    int64_t i64 = 0;
    bool lossless;
    napi_get_element(env, argv[1], i, &v);
    // Only BigInts are read, with lossless not consulted; any other element leaves 0.
    napi_get_value_bigint_int64(env, v, &i64, &lossless);
    numbers.push_back(i64);
  }
  // One generic writer drives both targets, so the direct object and the JSON text receive the
  // same keys in the same order; only the string array differs, because add_string uses each
  // target's own array calls.
  auto write = [&](auto& o, auto add_string) {
    for (size_t i = 0; i < texts.size(); ++i) {
      char key[24];
      // Keys run s0, s1, ...; 24 bytes hold the 's', the 20 digits of the largest size_t and the
      // NUL.
      snprintf(key, sizeof key, "s%zu", i);
      create_string_utf8(o, key, texts[i].c_str());
    }
    // Every number rewrites the same three keys, and the casts show each writer's range: -1 gives
    // uint32 4294967295 and uint64_text 18446744073709551615.
    for (int64_t v : numbers) {
      create_int64(o, "int64", v);
      create_uint32(o, "uint32", static_cast<uint32_t>(v));
      create_uint64_to_string_utf8(o, "uint64_text", static_cast<uint64_t>(v));
    }
    add_string(o);
  };
  napi_value direct, parsed, pair, array;
  napi_create_object(env, &direct);
  // NapiObject pairs the env with direct, so the first pass writes into that JS object.
  NapiObject o{env, direct};
  write(o, [&](NapiObject& to) {
    napi_create_array(env, &array);
    for (uint32_t i = 0; i < texts.size(); ++i) add_string_to_array(env, texts[i].c_str(), i, array);
    napi_set_named_property(env, to.object, "list", array);
  });
  JsonText text;
  // The second pass builds JSON text with the same writer; its keys are then set on a fresh
  // object, so a test can compare it with the direct one key by key.
  write_json_text(text, [&](JsonText& out) {
    write(out, [&](JsonText& to) {
      to.begin_array("list");
      for (const std::string& t : texts) add_string_to_array(to, t.c_str());
      to.end_array();
    });
  });
  napi_create_object(env, &parsed);
  set_keys_from_json_text(env, parsed, text);
  napi_create_array(env, &pair);
  napi_set_element(env, pair, 0, direct);
  napi_set_element(env, pair, 1, parsed);
  return pair;
}

// strings(texts) -> array written with add_string_to_array and _ext in turn.
napi_value probe_strings(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1], array;
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  uint32_t n = 0;
  napi_get_array_length(env, argv[0], &n);
  napi_create_array(env, &array);
  for (uint32_t i = 0; i < n; ++i) {
    napi_value e;
    napi_get_element(env, argv[0], i, &e);
    std::string s = string_arg(env, e);
    char message[129] = {};
    // Even positions go through add_string_to_array, odd ones through the _ext form with a fresh
    // zeroed 129-byte message buffer whose content is dropped; both write at index i, so the array
    // has no holes.
    if (i % 2 == 0) add_string_to_array(env, s.c_str(), i, array);
    else add_string_to_array_ext(env, array, i, s.c_str(), message);
  }
  return array;
}

// envelope(code, description, errorId, args, operationName) -> error_json's
// result, or success_json's when code is 0.
napi_value probe_envelope(napi_env env, napi_callback_info info) {
  size_t argc = 5;
  napi_value argv[5], out;
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  int32_t code = 0;
  napi_get_value_int32(env, argv[0], &code);
  std::string text[4];
  const char* ptr[4];
  // Arguments 1–4 become pointers only when they are JS strings; null, undefined or any other type
  // reaches the envelope writers as a null pointer.
  for (int i = 0; i < 4; ++i) {
    napi_valuetype t;
    napi_typeof(env, argv[i + 1], &t);
    text[i] = string_arg(env, argv[i + 1]);
    ptr[i] = t == napi_string ? text[i].c_str() : nullptr;
  }
  napi_create_object(env, &out);
  // A code of 0 writes the success envelope, which takes only operationName; the other three texts
  // go unused.
  if (code == 0) success_json(env, ptr[3], out);
  else error_json(env, code, ptr[0], ptr[1], ptr[2], ptr[3], out);
  return out;
}

// A sphere on the shared machinery with the generic completion:
//   1 EchoName: requires `name` (a string cut to 15 characters), answers it;
//   2 FailInWork: optional `count` and `value` (int32); the work fails with
//     code `count` (30001), catalogue row `value` (7) and args "probe".
struct ProbeData : InstanceData {
  // The reader is given all 16 bytes, room for 15 characters and the NUL.
  char name[16];
  // FailInWork's failure code, and HoldLock's hold time in milliseconds.
  int32_t count;
  int32_t index;
  char dn[VRA_DN_SIZE];
  char guid[VRA_GUID_TEXT_SIZE];
  // Answered as value by both AsUser and AsSupervisor.
  int64_t fsuid;
};

int read_echo(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<ProbeData*>(base);
  const char* key = comn_keys[comn_key::name];
  // Returns 1 when read_request_key's result is negative and 0 otherwise;
  // get_named_property_to_string runs inside it as the key's reader.
  return read_request_key(env, request, d, key, Presence::required, [&] {
           return get_named_property_to_string(env, request, key, d->name, sizeof d->name);
         }) < 0;
}

// EchoName needs no work: echo_answer writes the name that read_echo stored.
void echo_work(napi_env, void*) {}

void echo_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, comn_keys[comn_key::name], static_cast<ProbeData*>(base)->name);
}

int read_fail(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<ProbeData*>(base);
  // The defaults are set before the optional reads, so an absent count or value leaves 30001 and
  // 7; || stops at the first refused key, so a bad count skips value.
  d->count = 30001;
  d->index = 7;
  const char* count = comn_keys[comn_key::count];
  const char* index = comn_keys[comn_key::value];
  return read_request_key(env, request, d, count, Presence::optional,
                          [&] { return get_named_property_to_int32(env, request, count, &d->count); }) < 0 ||
         read_request_key(env, request, d, index, Presence::optional,
                          [&] { return get_named_property_to_int32(env, request, index, &d->index); }) < 0;
}

void fail_work(napi_env, void* raw) {
  auto* d = instance_of<ProbeData>(raw);
  // The failure is recorded during the work, with args "probe" and, by default, the description
  // "work failed with 30001".
  set_failure(d, d->count, d->index, "probe", "work failed with %d", d->count);
}

// 3 HoldLock: takes the volume-manager lock, holds it `count` ms, releases it.
int read_hold(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<ProbeData*>(base);
  const char* key = comn_keys[comn_key::count];
  return read_request_key(env, request, d, key, Presence::optional,
                          [&] { return get_named_property_to_int32(env, request, key, &d->count); }) < 0;
}

void hold_work(napi_env, void* raw) {
  auto* d = instance_of<ProbeData>(raw);
  // A non-zero result from taking the lock becomes the failure code, and the work returns before
  // sleeping, with nothing to release.
  if (int rc = get_hrpt_lock()) {
    set_failure(d, rc, cat::unable_to_acquire_the_hrpt_lock, "", "Unable to acquire the HRPT lock: %d", rc);
    return;
  }
  // count is in milliseconds, so 250 sleeps 250000 microseconds while the lock is held;
  // put_hrpt_lock is reached only after a successful get.
  usleep(static_cast<useconds_t>(d->count) * 1000);
  put_hrpt_lock();
}

// 4 AsUser: works as the caller named by `dn` (file and folder style): the
// answer's `value` is the file-system user id in force during the work.
int read_as_user(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<ProbeData*>(base);
  return read_identity_key(env, request, d, get_dn_data, comn_keys[comn_key::dn], d->dn);
}

void as_user_work(napi_env, void* raw) {
  auto* d = instance_of<ProbeData>(raw);
  int32_t supervisor = 0;
  uint32_t uid = 0;
  int error = 0;
  // The DN lookup supplies the uid; on failure its error code is kept, with the authorisation row
  // and the description buffer it was handed.
  if (get_uidmap_by_dn(d->dn, &supervisor, &uid, d->description, &error) != 0) {
    d->error_code = error;
    d->error_index = cat::failed_to_validate_credentials_or_authorize_user;
    return;
  }
  // fsuid lives to the end of the work, so the id read below is the one the switch put in force.
  FsUidScope fsuid;
  if (set_fs_uid_to_user(fsuid, uid) != 0) {
    // A failed switch is recorded with code 1 and the uid in the description.
    set_failure(d, 1, cat::failed_to_validate_credentials_or_authorize_user, "", "Failed to switch the file-system user id to %u", uid);
    return;
  }
  // setfsuid(-1) changes nothing, since -1 is not a valid id, and returns the id in force, which
  // is how the current file-system uid is read.
  d->fsuid = setfsuid(static_cast<uid_t>(-1));
}

void as_user_answer(napi_env env, InstanceData* base, napi_value result) {
  create_int64(env, result, comn_keys[comn_key::value], static_cast<ProbeData*>(base)->fsuid);
}

// 5 AsSupervisor: authorises the caller named by `guid` as the storage
// add-on does; `value` is the file-system user id in force during the work.
int read_guid(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<ProbeData*>(base);
  return read_identity_key(env, request, d, get_guid_data, comn_keys[comn_key::guid], d->guid);
}

void as_supervisor_work(napi_env, void* raw) {
  auto* d = instance_of<ProbeData>(raw);
  FsUidScope fsuid;
  int error = 0;
  // The same switch that authorise_caller uses for Authorise::by_guid, with the same code and row
  // on refusal but no log line.
  if (set_uid_for_storage_operations(d->guid, fsuid, d->description, &error) != 0) {
    d->error_code = error;
    d->error_index = cat::failed_to_validate_credentials_or_authorize_user;
    return;
  }
  d->fsuid = setfsuid(static_cast<uid_t>(-1));
}

// The number leading each row is the operation id in the comments above; HoldLock has no answer
// writer, FailInWork reuses echo_answer, and AsUser and AsSupervisor share as_user_answer because
// both leave their result in fsuid.
constexpr Operation kProbeOperations[] = {
    {1, "EchoName", nullptr, read_echo, echo_work, echo_answer},
    {2, "FailInWork", "worker to fail", read_fail, fail_work, echo_answer},
    {3, "HoldLock", nullptr, read_hold, hold_work, nullptr},
    {4, "AsUser", nullptr, read_as_user, as_user_work, as_user_answer},
    {5, "AsSupervisor", nullptr, read_guid, as_supervisor_work, as_user_answer},
};


constinit const Sphere probe_sphere = {
    .name = "probe_sphere",
    .area = "probe",
    .allocate = allocate_instance<ProbeData>,
    .release = release_instance<ProbeData>,
    .operations = kProbeOperations,
    .operation_failure = "Failed to extract/convert %s",
};

// keys(table) -> the key table as an array.
napi_value probe_keys(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1], array;
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  std::string table = string_arg(env, argv[0]);
  // VRA_KEY_TABLES expands T once per key table, each row pairing the table's name as text with
  // its array and element count.
  struct { const char* name; const char* const* keys; size_t size; } tables[] = {
#define T(space, table, LIST) {#table, table, std::size(table)},
      VRA_KEY_TABLES(T)
#undef T
  };
  // The first table whose name equals the argument is answered; an unknown name gives undefined.
  for (auto& t : tables) {
    if (table != t.name) continue;
    napi_create_array(env, &array);
    for (size_t i = 0; i < t.size; ++i) add_string_to_array(env, t.keys[i], static_cast<uint32_t>(i), array);
    return array;
  }
  return undefined_value(env);
}

// log(priority, text): one log line through the runtime's gate.
napi_value probe_log(napi_env env, napi_callback_info info) {
  size_t argc = 2;
  napi_value argv[2];
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  int32_t priority = 0;
  napi_get_value_int32(env, argv[0], &priority);
  // The text goes in as the argument of "%s", so any % in it is printed as is rather than read as
  // a format.
  vra_log(priority, "probe_log", 1, "%s", string_arg(env, argv[1]).c_str());
  return undefined_value(env);
}

// catalogue(id) -> {tag, message} of the row, or undefined.
napi_value probe_catalogue(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1], out;
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  int32_t id = 0;
  napi_get_value_int32(env, argv[0], &id);
  const char* tag = get_err_tag_from_index(id);
  const ErrorTagRow* row = find_error_row(id);
  // Both the tag and the catalogue row must exist for the id; if either is missing, the answer is
  // undefined.
  if (tag == nullptr || row == nullptr) return undefined_value(env);
  napi_create_object(env, &out);
  create_string_utf8(env, out, "tag", tag);
  create_string_utf8(env, out, "message", row->message);
  return out;
}

// bind(library) -> {loaded, missing: [entry points left null]}
napi_value probe_bind(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1], out, missing;
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  std::string library = string_arg(env, argv[0]);
  std::span<const BindingRow> rows;
  std::atomic<uint8_t>* flag = nullptr;
  // Each comma expression loads the library's entry points first, then picks its rows and loaded
  // flag; an unknown library answers undefined without loading anything.
  if (library == "hrpt") load_hrpt_functions(), rows = hrpt_functions, flag = &is_hrpt_loaded;
  else if (library == "qlmsdk") load_qlmsdk_functions(), rows = qlmsdk_functions, flag = &is_qlmsdk_loaded;
  else if (library == "cifsmgmtclient")
    load_cifsmgmtclient_functions(), rows = cifsmgmtclient_functions, flag = &is_cifsmgmtclient_loaded;
  else return undefined_value(env);
  napi_create_object(env, &out);
  create_int32(env, out, "loaded", flag->load());
  napi_create_array(env, &missing);
  uint32_t n = 0;
  // Only rows whose slot is still null are listed, and n counts just those, so missing has no
  // holes.
  for (const BindingRow& row : rows)
    if (*row.slot == nullptr) add_string_to_array(env, row.name, n++, missing);
  napi_set_named_property(env, out, "missing", missing);
  return out;
}

// probes() -> {active: is_pvf_service_active()}; enable() runs the switch.
napi_value probe_service(napi_env env, napi_callback_info) {
  napi_value out;
  napi_create_object(env, &out);
  create_int32(env, out, "active", is_pvf_service_active());
  return out;
}

napi_value probe_enable(napi_env env, napi_callback_info) {
  enable_list_xattr_qn_metadata();
  return undefined_value(env);
}

// cluster(kind, name) -> {code, message, name, node, address}: the shared
// cluster lookups, run on the calling thread.
napi_value probe_cluster(napi_env env, napi_callback_info info) {
  size_t argc = 2;
  napi_value argv[2], out;
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  std::string kind = string_arg(env, argv[0]);
  std::string name = string_arg(env, argv[1]);
  // message starts zeroed, so a lookup that writes nothing answers an empty string; code, message
  // and node are answered for every kind, and an unknown kind gives 0 and two empty texts.
  char message[129] = {};
  char node[QLM_NODE_NAME_SIZE] = {};
  char field[80] = {};
  copy_text(field, name.c_str());
  int code = 0;
  napi_create_object(env, &out);
  if (kind == "node") {
    code = get_current_node_info(getpid(), node, message, sizeof message);
  } else if (kind == "resource" || kind == "resourceAndNode") {
    uint8_t record[1024] = {};
    // resource passes no node buffer, so node stays empty, while resourceAndNode fills it too;
    // name is answered from field, not from the argument.
    code = get_cluster_resource_and_node_info(field, record, kind == "resource" ? nullptr : node, message, sizeof message);
    create_field_utf8(env, out, "name", field);
  } else if (kind == "pool") {
    qlm_pool_record record = {};
    // The pool lookup is keyed by the name copied into the record, and answers the record's
    // address.
    copy_text(record.pool_name, name.c_str());
    code = get_cluster_info_by_poolname(&record, message, sizeof message);
    create_field_utf8(env, out, "address", record.address);
  }
  create_int32(env, out, "code", code);
  create_field_utf8(env, out, "message", message);
  create_field_utf8(env, out, "node", node);
  return out;
}

#include "zapi_probe.inc"

napi_value Init(napi_env env, napi_value exports) {
  // kNativeConfigExport comes first; the entry holding &probe_sphere has no name or function,
  // unlike every other entry, which binds a JS name to a probe.
  static const SphereExport spheres[] = {
      kNativeConfigExport,
      {nullptr, "bind", probe_bind},
      {nullptr, "zRootKey", probe_zRootKey},
      {nullptr, "zOpen", probe_zOpen},
      {nullptr, "zClose", probe_zClose},
      {nullptr, "zGetInfo", probe_zGetInfo},
      {nullptr, "zGetInfoByName", probe_zGetInfoByName},
      {nullptr, "zEnumerate", probe_zEnumerate},
      {nullptr, "zWildRead", probe_zWildRead},
      {nullptr, "zWildRewind", probe_zWildRewind},
      {nullptr, "zZIDOpen", probe_zZIDOpen},
      {nullptr, "fsuid", probe_fsuid},
      {nullptr, "cluster", probe_cluster},
      {nullptr, "service", probe_service},
      {nullptr, "enableMetadata", probe_enable},
      {nullptr, "log", probe_log},
      {nullptr, "catalogue", probe_catalogue},
      {&probe_sphere}, {nullptr, "read", probe_read},         {nullptr, "write", probe_write},
      {nullptr, "strings", probe_strings},     {nullptr, "textWrite", probe_text_write},     {nullptr, "envelope", probe_envelope}, {nullptr, "keys", probe_keys},
  };
  return init_module(env, exports, nullptr, spheres);
}

}  // namespace

VRA_MODULE(Init)
