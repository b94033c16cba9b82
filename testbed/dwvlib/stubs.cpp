// Every entry point of the support library's binding table; dwvlib.cpp
// serves some for real. A stub answers kUnimplemented as its result type
// allows: the code itself, null for a pointer, nothing for void.
#include <type_traits>

#include "platform/dwv.h"
#include "testbed.h"

namespace {

template <class Result>
Result unimplemented(const char* entry) {
  [[maybe_unused]] const int32_t code = testbed::unimplemented("dwvlib", entry);
  if constexpr (std::is_pointer_v<Result>) return nullptr;
  else if constexpr (!std::is_void_v<Result>) return static_cast<Result>(code);
}

}  // namespace

#define DWVLIB_STUB(result, name, params) \
  extern "C" TESTBED_EXPORT __attribute__((weak)) result name params { return unimplemented<result>(#name); }
DWVLIB_ENTRY_POINTS(DWVLIB_STUB)
