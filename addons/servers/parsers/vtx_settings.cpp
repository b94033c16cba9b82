/*
 * Decodes the library's settings block into terminated texts and copies its security record.
 * copy_field bounds each fixed-size field with strnlen and terminates it in a buffer one byte
 * larger. decode_vtx_texts runs each of the three log levels through that copy before
 * convert_log_level, so the converter always reads a terminated string even when the library
 * filled the field to its end. copy_vtx_security takes the three numbers and both grace-time texts
 * into the caller's struct, so nothing is left pointing into the library's record.
 */
#include "vtx_settings.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// A text field copied into a buffer one byte larger: terminated whatever the
// field holds.
template <size_t N, size_t M>
void copy_field(const char (&field)[N], char (&out)[M]) {
  // The assertion keeps out[length] in range: a field with no terminator copies all N bytes and
  // writes its '\0' at index N.
  static_assert(M > N);
  const size_t length = strnlen(field, N);
  memcpy(out, field, length);
  out[length] = '\0';
}

}  // namespace

int convert_log_level(const char* text, char* buffer, size_t size) {
  if (text == nullptr || buffer == nullptr || size < VTX_LOG_LEVEL_SIZE) return -1;
  if (strcasecmp(text, "everything") == 0) {
    memcpy(buffer, "all", 4);
    return 0;
  }
  size_t i = 0;
  // The loop stops one short of size so the terminator fits: with size 5, "Verbose" becomes
  // "verb".
  for (; i + 1 < size && text[i] != '\0'; ++i) buffer[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
  buffer[i] = '\0';
  return 0;
}

void decode_vtx_texts(const vtx_server_config& block, VtxTexts* texts) {
  copy_field(block.server_name, texts->server_name);
  copy_field(block.local_code_page, texts->code_page);
  const char(*levels[])[VTX_LOG_LEVEL_SIZE] = {&block.log_level_server, &block.log_level_pvf, &block.log_level_connection};
  char(*outs[])[VTX_ANSWER_LOG_LEVEL_SIZE] = {&texts->log_level_server, &texts->log_level_pvf,
                                              &texts->log_level_connection};
  for (int i = 0; i < 3; ++i) {
    char level[VTX_LOG_LEVEL_SIZE + 1];
    copy_field(*levels[i], level);
    convert_log_level(level, *outs[i], VTX_ANSWER_LOG_LEVEL_SIZE);
  }
}

void copy_vtx_security(const vtx_security_details& record, VtxSecurity* copy) {
  copy->encryption_state = record.encryption_state;
  copy->mfa_state = record.mfa_state;
  copy->cipher_strength = record.cipher_strength;
  copy_field(record.encryption_grace_time, copy->encryption_grace_time);
  copy_field(record.mfa_grace_time, copy->mfa_grace_time);
}
