/*
 * Stateless helpers that reshape names and map cluster result codes onto the add-ons' error codes.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "cluster.h"

void make_upper_case(char* text) {
  // Copies at most 63 characters into a zeroed buffer, then overwrites all 64 bytes of text.
  // Longer text is cut and always terminated.
  char upper[64] = {};
  for (size_t i = 0; i < sizeof upper - 1 && text[i] != '\0'; ++i)
    upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
  memset(text, 0, sizeof upper);
  memcpy(text, upper, sizeof upper);
}

int convert_qlm_code_to_napi_code(int code) {
  if (code == 0) return 0;
  // For example, 1 becomes 40600 and 30 becomes 40629.
  if (code >= 1 && code <= 30) return code + 40599;
  return VRA_ERR_CLUSTER;
}

bool make_pool_resource_name(const char* pool, char* resource) {
  memset(resource, 0, QLM_RESOURCE_NAME_SIZE);
  const int n = snprintf(resource, QLM_RESOURCE_NAME_SIZE, "%s_SERVER", pool ? pool : "");
  // snprintf returns the uncut length, so 64 or more means the name was cut. A 57-character pool
  // gives 57 + 7 = 64 and fails.
  if (n >= 0 && static_cast<size_t>(n) < QLM_RESOURCE_NAME_SIZE) return true;
  memset(resource, 0, QLM_RESOURCE_NAME_SIZE);
  return false;
}

int convert_clstr_code_to_napi_code(int code) {
  if (code >= 2 && code <= 8) return 40604 + code;
  if (code == 30) return 40629;
  return 40605;
}
