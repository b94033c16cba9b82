// The file-protocol server's settings as the library hands them over,
// decoded without Node-API: the configuration block's texts (each within
// its field, whatever the library left in it), the log levels as the
// answers word them, and a copy of the security details taken while the
// settings lock is held (the record is the library's, and a later change
// may rewrite it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vtxclient.h"

// A log level as answered: "all" for "everything" (any case), otherwise the
// text lower-cased, at most size - 1 characters (no level is that long).
// -1 when a pointer is null or size is under 32, else 0.
int convert_log_level(const char* text, char* buffer, size_t size);

constexpr size_t VTX_ANSWER_LOG_LEVEL_SIZE = VTX_LOG_LEVEL_SIZE + 1;

// The block's texts, each terminated within its field.
struct VtxTexts {
  char server_name[VTX_SERVER_NAME_SIZE + 1];
  char code_page[VTX_CODE_PAGE_SIZE + 1];
  char log_level_server[VTX_ANSWER_LOG_LEVEL_SIZE];
  char log_level_pvf[VTX_ANSWER_LOG_LEVEL_SIZE];
  char log_level_connection[VTX_ANSWER_LOG_LEVEL_SIZE];
};
void decode_vtx_texts(const vtx_server_config& block, VtxTexts* texts);

// The security details, copied out of the library's record.
struct VtxSecurity {
  uint32_t encryption_state;
  uint32_t mfa_state;
  uint32_t cipher_strength;
  char encryption_grace_time[VTX_GRACE_TIME_SIZE + 1];
  char mfa_grace_time[VTX_GRACE_TIME_SIZE + 1];
};
void copy_vtx_security(const vtx_security_details& record, VtxSecurity* copy);
