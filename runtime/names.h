// {value, name} tables: flag words, states and kinds named for answers, and
// words a request may send named for the library. One row type, walked by
// the routines below in table order.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <span>

#include "json_text.h"

struct NamedValue {
  uint64_t value;
  const char* name;
};

// The name of the row whose value equals value, or null.
const char* name_of_value(std::span<const NamedValue> table, uint64_t value);
// The row whose name equals name in any case, or null.
const NamedValue* find_named_value(std::span<const NamedValue> table, const char* name);
// The row whose name equals name exactly, or null.
const NamedValue* find_named_value_exact(std::span<const NamedValue> table, const char* name);

// Flag words: the names of the bits of flags that the table names, in
// table order. Appended to array from *index on (*index ends past the last
// name), or as an array under key.
void add_flag_names_to_array(napi_env env, napi_value array, uint32_t* index, std::span<const NamedValue> table,
                             uint64_t flags);
void add_flag_names_to_json(napi_env env, napi_value object, const char* key, std::span<const NamedValue> table,
                            uint64_t flags);
void add_flag_names_to_array(JsonText& out, std::span<const NamedValue> table, uint64_t flags);
void add_flag_names_to_json(JsonText& out, const char* key, std::span<const NamedValue> table, uint64_t flags);
