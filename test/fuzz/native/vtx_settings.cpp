// Any bytes as the configuration block and the security details the
// file-protocol client hands over: every text answered stays within its
// field and is terminated, a log level is lower case (or "all"), whatever
// the library left in its fields.
#include <cctype>
#include <cstring>

#include "fuzz.h"
#include "parsers/vtx_settings.h"

namespace {

template <size_t N>
bool terminated(const char (&field)[N]) {
  return memchr(field, '\0', N) != nullptr;
}

template <size_t N>
bool lower_case(const char (&level)[N]) {
  for (const char* p = level; *p != '\0'; ++p)
    if (isupper(static_cast<unsigned char>(*p))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vtx_server_config block;
  vtx_security_details record;
  memset(&block, 0, sizeof block);
  memset(&record, 0, sizeof record);
  memcpy(&block, data, size < sizeof block ? size : sizeof block);
  if (size > sizeof block) memcpy(&record, data + sizeof block, size - sizeof block < sizeof record ? size - sizeof block : sizeof record);
  VtxTexts texts;
  memset(&texts, 0x55, sizeof texts);
  decode_vtx_texts(block, &texts);
  FUZZ_CHECK(terminated(texts.server_name) && strlen(texts.server_name) <= VTX_SERVER_NAME_SIZE);
  FUZZ_CHECK(terminated(texts.code_page) && strlen(texts.code_page) <= VTX_CODE_PAGE_SIZE);
  for (const auto* level : {&texts.log_level_server, &texts.log_level_pvf, &texts.log_level_connection}) {
    FUZZ_CHECK(terminated(*level) && strlen(*level) <= VTX_LOG_LEVEL_SIZE);
    FUZZ_CHECK(lower_case(*level));
  }
  VtxSecurity security;
  memset(&security, 0x55, sizeof security);
  copy_vtx_security(record, &security);
  FUZZ_CHECK(terminated(security.encryption_grace_time) && terminated(security.mfa_grace_time));
  FUZZ_CHECK(security.encryption_state == record.encryption_state && security.cipher_strength == record.cipher_strength);
  char small[8];
  FUZZ_CHECK(convert_log_level(texts.server_name, small, sizeof small) == -1);
  return 0;
}
