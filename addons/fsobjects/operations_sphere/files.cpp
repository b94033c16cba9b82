// Create, DownloadFile, UploadFile, Rename and Delete: files and folders
// handled with the plain file calls of the server's file system, on local
// paths.
//
// Every work function looks the caller up by dn first. DownloadFile needs a
// supervisor and reads as root; the others switch the thread's file-system
// user and group to the caller's (given back when the work ends), so the
// kernel applies the caller's own rights and new objects belong to the
// caller. Descriptors are closed on every path.
//
// File content travels as base64 text: an upload's `data` must decode to
// exactly `length` bytes, a download answers the bytes read as `data`
// (fewer at the end of the file). Neither moves more than the 65536-byte
// transfer buffer in one request.
//
// Rename and Delete act on each element of their list in request order; an
// element's failure is recorded in it and the next is still tried. Their
// answer (handled and failed elements) is written on failure too.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <array>
#include <cstring>
#include <utility>

#include "json.h"
#include "keys.h"
#include "log.h"
#include "rows.h"

namespace {

constexpr int kWalkDescriptors = 256;

const char* const kDataKey = operations_keys[operations_key::data];


// ---- base64 --------------------------------------------------------------------

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each base64 digit; 64 for any other byte.
constexpr auto kDigits = [] {
  std::array<uint8_t, 256> digits{};
  digits.fill(64);
  for (uint8_t i = 0; i < 64; ++i) digits[static_cast<uint8_t>(kAlphabet[i])] = i;
  return digits;
}();

// Padded base64 text into exactly `expected` bytes of out; false when the
// text is not base64 or decodes to another length.
bool decode_base64(const char* text, uint8_t* out, size_t expected) {
  const size_t n = strlen(text);
  if (n % 4 != 0) return false;
  size_t padding = 0;
  if (n > 0 && text[n - 1] == '=') padding = text[n - 2] == '=' ? 2 : 1;
  if (n / 4 * 3 - padding != expected) return false;
  const auto* in = reinterpret_cast<const uint8_t*>(text);
  const size_t whole = padding ? n - 4 : n;  // groups without padding
  size_t written = 0;
  for (size_t i = 0; i < whole; i += 4) {
    const uint32_t a = kDigits[in[i]], b = kDigits[in[i + 1]], c = kDigits[in[i + 2]], e = kDigits[in[i + 3]];
    if ((a | b | c | e) & 64) return false;
    const uint32_t word = (a << 18) | (b << 12) | (c << 6) | e;
    out[written++] = uint8_t(word >> 16);
    out[written++] = uint8_t(word >> 8);
    out[written++] = uint8_t(word);
  }
  if (padding == 0) return true;
  const uint8_t* last = in + n - 4;
  const uint32_t a = kDigits[last[0]], b = kDigits[last[1]], c = padding == 1 ? kDigits[last[2]] : 0;
  if ((a | b | c) & 64) return false;
  const uint32_t word = (a << 18) | (b << 12) | (c << 6);
  out[written++] = uint8_t(word >> 16);
  if (padding == 1) out[written++] = uint8_t(word >> 8);
  return true;
}

// n bytes as padded base64 text into out, which holds (n + 2) / 3 * 4 + 1
// bytes.
void encode_base64(const uint8_t* in, size_t n, char* out) {
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t word = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | uint32_t(in[i + 2]);
    *out++ = kAlphabet[(word >> 18) & 63];
    *out++ = kAlphabet[(word >> 12) & 63];
    *out++ = kAlphabet[(word >> 6) & 63];
    *out++ = kAlphabet[word & 63];
  }
  if (i < n) {
    const uint32_t word = (uint32_t(in[i]) << 16) | (i + 1 < n ? uint32_t(in[i + 1]) << 8 : 0);
    *out++ = kAlphabet[(word >> 18) & 63];
    *out++ = kAlphabet[(word >> 12) & 63];
    *out++ = i + 1 < n ? kAlphabet[(word >> 6) & 63] : '=';
    *out++ = '=';
  }
  *out = '\0';
}

// ---- readers ---------------------------------------------------------------------

int read_path(napi_env env, napi_value request, OperationsData* d) {
  return read_name_key(env, request, d, comn_keys[comn_key::path], Presence::required, d->path, sizeof d->path,
                       ff_reader_texts) < 0;
}

int read_flags(napi_env env, napi_value object, InstanceData* d, uint32_t* flags) {
  uint64_t bits = 0;
  if (read_name_list(env, object, d, comn_keys[comn_key::requestFlags], kOperationFlagList, &bits) != 0) return -1;
  *flags = static_cast<uint32_t>(bits);
  return 0;
}

// `offset` and `length`, BigInts whatever the operation (a Number would be
// read as 0); a length beyond the transfer buffer is refused.
int read_range(napi_env env, napi_value request, OperationsData* d) {
  const char* length_key = operations_keys[operations_key::length];
  for (auto [key, field] : {std::pair{operations_keys[operations_key::offset], &d->offset}, {length_key, &d->length}})
    if (read_request_key(
            env, request, d, key, Presence::required,
            [&] { return get_named_property_to_uint64(env, request, key, field, Strictness::strict); },
            ff_reader_texts) < 0)
      return -1;
  if (d->length <= FF_TRANSFER_SIZE) return 0;
  return refuse(d, ff_transfer_too_long, length_key);
}

// The upload's bytes: `data`, base64 of exactly `length` bytes.
int read_upload_bytes(napi_env env, napi_value request, OperationsData* d) {
  Owned<char> text;
  if (read_request_key(
          env, request, d, kDataKey, Presence::required,
          [&] {
            char* raw = nullptr;
            const int rc = get_named_property_to_string_ext(env, request, kDataKey, &raw);
            text.reset(raw);
            return rc;
          },
          ff_reader_texts) < 0)
    return -1;
  if (decode_base64(text.get(), d->transfer, d->length)) return 0;
  return refuse(d, ff_invalid_data, kDataKey);
}

// One element of `rename` or `delete`: its path, its new path (rename) and
// its optional flags.
int read_element(napi_env env, napi_value element, OperationsData* d, bool rename, HandledObject* h) {
  const char* path_key = comn_keys[comn_key::path];
  auto read_text = [&](const char* key, char** field, int failure) {
    return read_request_key(
        env, element, d, key, Presence::required,
        [&] { return get_named_property_to_string_ext(env, element, key, field) != 0 ? failure : 0; },
        ff_reader_texts);
  };
  if (read_text(path_key, &h->path, 1) < 0) return -1;
  if (rename && read_text(operations_keys[operations_key::newPath], &h->new_path, VRA_ERR_FETCH) < 0) return -1;
  if (!validate_key(env, element, comn_keys[comn_key::requestFlags], false)) return 0;
  return read_flags(env, element, d, &h->flags);
}

// The list under `key` into d->handled.
int read_handled(napi_env env, napi_value request, OperationsData* d, const char* key, bool rename) {
  return read_element_list(
      env, request, d, key, rename ? "a rename entry" : "a delete entry", d->handled,
      [&](napi_value element, HandledObject* h) { return read_element(env, element, d, rename, h); });
}

}  // namespace

// An element of `rename` and of `delete`, as read_element reads it.
constexpr Field ff_rename_element[] = {
    field::text(comn_keys[comn_key::path]),
    field::text(operations_keys[operations_key::newPath]),
    field::flags(comn_keys[comn_key::requestFlags], kOperationFlags, Need::optional),
};
constexpr Field ff_delete_element[] = {
    field::text(comn_keys[comn_key::path]),
    field::flags(comn_keys[comn_key::requestFlags], kOperationFlags, Need::optional),
};

int get_create_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  if (read_path(env, request, d) == 0 && read_flags(env, request, d, &d->request_flags) == 0) return 0;
  VRA_LOG_ERROR("Failed to get data for creating new file object.");
  return -1;
}

int get_download_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  if (read_path(env, request, d) == 0 && read_range(env, request, d) == 0) return 0;
  VRA_LOG_ERROR("Failed to get data for downloading file.");
  return -1;
}

int get_upload_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  if (read_path(env, request, d) == 0 && read_flags(env, request, d, &d->request_flags) == 0 &&
      read_range(env, request, d) == 0 && read_upload_bytes(env, request, d) == 0)
    return 0;
  VRA_LOG_ERROR("Failed to get data for uploading file.");
  return -1;
}

int get_rename_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  if (ff_read_name_space(env, request, d, &d->name_space) == 0 &&
      read_handled(env, request, d, operations_keys[operations_key::rename], true) == 0)
    return 0;
  VRA_LOG_ERROR("Failed to get data for renaming.");
  return -1;
}

int get_delete_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  if (ff_read_name_space(env, request, d, &d->name_space) == 0 &&
      read_handled(env, request, d, operations_keys[operations_key::delete_], false) == 0)
    return 0;
  VRA_LOG_ERROR("Failed to get data for deleting.");
  return -1;
}

namespace {

// ---- work ------------------------------------------------------------------------

// A descriptor closed when the scope ends.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

bool open_file(OperationsData* d, Descriptor* file, int flags, mode_t mode) {
  file->fd = open(d->path, flags | O_CLOEXEC, mode);
  if (file->fd >= 0) return true;
  const int error = errno;
  record_failure_as(d, ff_failure_log, error, cat::failed_to_open, d->path, "Failed to open file, error: %s",
                    strerror(error));
  return false;
}

// The handled-objects answer: the handled elements unless every one
// failed, the failed ones when some did, each list in request order.
void write_handled_answer(OperationsData* d, uint32_t failed, bool rename) {
  const int32_t count = d->handled.count();
  if (count == 0) return;
  const uint32_t handled = static_cast<uint32_t>(count) - failed;
  const HandledObject* items = d->handled.get();
  auto list = [&](JsonText& out, const char* key, bool failures) {
    out.begin_array(key);
    for (int32_t i = 0; i < count; ++i) {
      if ((items[i].status != 0) != failures) continue;
      out.begin_object();
      if (failures) create_int32(out, comn_keys[comn_key::errorCode], items[i].status);
      create_string_utf8(out, comn_keys[comn_key::path], items[i].path);
      if (rename) create_string_utf8(out, operations_keys[operations_key::newPath], items[i].new_path);
      out.end_object();
    }
    out.end_array();
  };
  const bool written = write_json_text(d->answer, [&](JsonText& out) {
    if (handled > 0) {
      create_uint32_to_string_utf8(out, comn_keys[comn_key::successfulCount], handled);
      list(out, comn_keys[comn_key::successfulList], false);
    }
    if (failed > 0) {
      create_uint32_to_string_utf8(out, comn_keys[comn_key::failedCount], failed);
      list(out, comn_keys[comn_key::failedList], true);
    }
  });
  if (!written && d->error_code == 0) ff_no_memory_for_data(d);
}

}  // namespace

// The handled and failed elements as write_handled_answer writes them (a
// recovery's or purge's write the same keys, salvage.cpp): each list with
// its count, when it has elements.
constexpr Field kHandled[] = {field::text(comn_keys[comn_key::path])};
constexpr Field kFailed[] = {field::number(comn_keys[comn_key::errorCode]), field::text(comn_keys[comn_key::path])};
constexpr Field ff_handled_answer[] = {
    field::text(comn_keys[comn_key::successfulCount], Need::optional),
    field::objects(comn_keys[comn_key::successfulList], kHandled, Need::optional),
    field::text(comn_keys[comn_key::failedCount], Need::optional),
    field::objects(comn_keys[comn_key::failedList], kFailed, Need::optional),
};
constexpr Field kRenamed[] = {field::text(comn_keys[comn_key::path]),
                              field::text(operations_keys[operations_key::newPath])};
constexpr Field kFailedRename[] = {field::number(comn_keys[comn_key::errorCode]),
                                   field::text(comn_keys[comn_key::path]),
                                   field::text(operations_keys[operations_key::newPath])};
constexpr Field ff_renamed_answer[] = {
    field::text(comn_keys[comn_key::successfulCount], Need::optional),
    field::objects(comn_keys[comn_key::successfulList], kRenamed, Need::optional),
    field::text(comn_keys[comn_key::failedCount], Need::optional),
    field::objects(comn_keys[comn_key::failedList], kFailedRename, Need::optional),
};

namespace {

// The frame of the elements' work: as the caller, act(element) (0 or
// errno) on each element in order, then the answer; with failures, code -1
// and the description built from `format` and how many failed.
template <class Act>
void handle_each(OperationsData* d, int index, const char* format, bool rename, Act act) {
  FsUidScope fsuid;
  uint32_t uid = 0;
  if (!find_caller(d, d->dn, &uid) || !work_as_caller(d, fsuid, uid)) return;
  uint32_t failed = 0;
  HandledObject* items = d->handled.get();
  for (int32_t i = 0; i < d->handled.count(); ++i)
    if ((items[i].status = act(items[i])) != 0) ++failed;
  if (failed > 0) record_failure(d, -1, index, "", format, failed == 1 ? "file object" : "all file objects");
  write_handled_answer(d, failed, rename);
}

// The first failure of a tree's walk, per thread: deletes run at once.
thread_local int walk_error = 0;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  if (remove(path) == 0) return 0;
  walk_error = errno;
  VRA_LOG_ERROR("Failed to delete: %s, error: %s", path, strerror(walk_error));
  return 1;
}

int delete_object(const HandledObject& h) {
  if (remove(h.path) == 0) return 0;
  int error = errno;
  if (error == ENOTEMPTY && (h.flags & kFlagRecursive)) {
    walk_error = 0;
    if (nftw(h.path, remove_entry, kWalkDescriptors, FTW_DEPTH | FTW_PHYS) == 0) return 0;
    if (walk_error != 0) return walk_error;
    error = errno;
  }
  VRA_LOG_ERROR("Failed to delete: %s, error: %s", h.path, strerror(error));
  return error;
}

int rename_object(const HandledObject& h) {
  // An invalid folder descriptor: both paths must be absolute.
  if (renameat2(-1, h.path, -1, h.new_path, (h.flags & kFlagReplace) ? 0 : RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  VRA_LOG_ERROR("Failed to rename/move: %s, to: %s, error: %s", h.path, h.new_path, strerror(error));
  return error;
}

}  // namespace

void ff_create(napi_env, void* raw) {
  OperationsData* d = operations_of(raw);
  FsUidScope fsuid;
  uint32_t uid = 0;
  if (!find_caller(d, d->dn, &uid) || !work_as_caller(d, fsuid, uid)) return;
  if (d->request_flags & kFlagDirectory) {
    if (mkdir(d->path, 0755) == 0) return;
    const int error = errno;
    record_failure_as(d, ff_failure_log, error, cat::failed_to_create_dir, d->path,
                      "Failed to create directory, error: %s", strerror(error));
  } else if (d->request_flags & kFlagFile) {
    Descriptor file;
    file.fd = open(d->path, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd >= 0) return;
    const int error = errno;
    record_failure_as(d, ff_failure_log, error, cat::failed_to_create_file, d->path, "Failed to create file, error: %s",
                      strerror(error));
  }
}

void ff_download(napi_env, void* raw) {
  OperationsData* d = operations_of(raw);
  FsUidScope fsuid;
  int error = 0;
  char ignored[129];
  if (set_uid_for_storage_operations_by_dn(d->dn, fsuid, ignored, &error) != 0) {
    record_failure_as(d, ff_failure_log, error, cat::failed_to_validate_credentials_or_authorize_user,
                      d->operation_name, "Failed to validate user DN for '%s'", d->operation_name);
    return;
  }
  Descriptor file;
  if (!open_file(d, &file, O_RDONLY, 0)) return;
  size_t done = 0;
  while (done < d->length) {
    const ssize_t n = pread(file.fd, d->transfer + done, d->length - done, static_cast<off_t>(d->offset + done));
    if (n == 0) break;  // the end of the file
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      record_failure_as(d, ff_failure_log, error, cat::failed_to_read, d->path,
                        "Failed to read %lu bytes of data from file, error: %s", static_cast<unsigned long>(d->length),
                        strerror(error));
      return;
    }
    done += static_cast<size_t>(n);
  }
  d->data_text.reset(static_cast<char*>(malloc((done + 2) / 3 * 4 + 1)));
  if (d->data_text) return encode_base64(d->transfer, done, d->data_text.get());
  ff_no_memory_for_data(d);
}

void ff_download_answer(napi_env env, InstanceData* base, napi_value result) {
  const auto* d = static_cast<OperationsData*>(base);
  napi_value text;
  // base64 is ASCII: the text is made as it is, without decoding
  if (napi_create_string_latin1(env, d->data_text.get(), NAPI_AUTO_LENGTH, &text) == napi_ok)
    set_named_value(env, result, kDataKey, text);
  else
    clear_pending_exception(env);
}

void ff_upload(napi_env, void* raw) {
  OperationsData* d = operations_of(raw);
  FsUidScope fsuid;
  uint32_t uid = 0;
  if (!find_caller(d, d->dn, &uid) || !work_as_caller(d, fsuid, uid)) return;
  int flags = 0;
  if (d->request_flags & kFlagReplace) flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (d->request_flags & kFlagAppend) flags = O_WRONLY | O_APPEND;
  else {
    record_failure_as(d, ff_failure_log, VRA_ERR_INVALID_DATA, cat::invalid_options_to_upload, d->path, "%s",
                      "Invalid options specified for uploading");
    return;
  }
  Descriptor file;
  if (!open_file(d, &file, flags, 0200)) return;
  // A short write goes on from where it stopped; one that writes nothing
  // fails (with no space left when the kernel gave no reason).
  size_t done = 0;
  while (done < d->length) {
    errno = 0;
    const ssize_t n = pwrite(file.fd, d->transfer + done, d->length - done, static_cast<off_t>(d->offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 && errno != 0 ? errno : ENOSPC;
      record_failure_as(d, ff_failure_log, error, cat::failed_to_write_to_file, d->path,
                        "Failed to write %lu bytes of data from file, error: %s", static_cast<unsigned long>(d->length),
                        strerror(error));
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void ff_rename(napi_env, void* raw) {
  OperationsData* d = operations_of(raw);
  handle_each(d, cat::failed_to_rename, "Failed to rename/move %s", true, rename_object);
}

void ff_delete(napi_env, void* raw) {
  OperationsData* d = operations_of(raw);
  handle_each(d, cat::failed_to_delete, "Failed to delete %s", false, delete_object);
}
