/*
 * Looks rows up in NamedValue tables by value, by name in any case or by exact name, taking the
 * first match. It also writes a flag word's names as an array, either into Node-API values or into
 * JsonText.
 */
#include "names.h"

#include <strings.h>

#include "json.h"
#include "log.h"

// With duplicate values the earlier row wins. A word of several bits matches only a row holding
// exactly that word.
const char* name_of_value(std::span<const NamedValue> table, uint64_t value) {
  for (const NamedValue& row : table)
    if (row.value == value) return row.name;
  return nullptr;
}

const NamedValue* find_named_value(std::span<const NamedValue> table, const char* name) {
  for (const NamedValue& row : table)
    if (strcasecmp(row.name, name) == 0) return &row;
  return nullptr;
}

const NamedValue* find_named_value_exact(std::span<const NamedValue> table, const char* name) {
  for (const NamedValue& row : table)
    if (strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// A row is named when any of its bits is set, so a zero-value row never is. For example, flags
// 0x11 with rows 0x1 and 0x10 gives both names. The index advances for each name whether or not it
// was stored.
void add_flag_names_to_array(napi_env env, napi_value array, uint32_t* index, std::span<const NamedValue> table,
                             uint64_t flags) {
  for (const NamedValue& row : table)
    if (flags & row.value) add_string_to_array(env, row.name, (*index)++, array);
}

void add_flag_names_to_json(napi_env env, napi_value object, const char* key, std::span<const NamedValue> table,
                            uint64_t flags) {
  napi_value array;
  // When the array cannot be made, nothing is set under key.
  if (napi_create_array(env, &array) != napi_ok) {
    VRA_LOG_ERROR("Failed to create array to store %s", key);
    return;
  }
  uint32_t index = 0;
  add_flag_names_to_array(env, array, &index, table, flags);
  if (napi_set_named_property(env, object, key, array) != napi_ok) VRA_LOG_ERROR("Failed to set %s", key);
}

void add_flag_names_to_array(JsonText& out, std::span<const NamedValue> table, uint64_t flags) {
  for (const NamedValue& row : table)
    if (flags & row.value) add_string_to_array(out, row.name);
}

// When no bit matches, this still writes an empty array under key.
void add_flag_names_to_json(JsonText& out, const char* key, std::span<const NamedValue> table, uint64_t flags) {
  out.begin_array(key);
  add_flag_names_to_array(out, table, flags);
  out.end_array();
}
