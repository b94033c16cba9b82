// The texts of the key tables, generated from their lists (keys.h).
#include "keys.h"

#include <cstddef>
#include <string_view>

namespace {

// A key's text: its name as written in the list, less the trailing
// underscore that a name colliding with a C++ keyword carries.
template <size_t N>
struct KeyText {
  char text[N] = {};
  constexpr KeyText(const char (&name)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = name[i];
    if (N >= 2 && text[N - 2] == '_') text[N - 2] = '\0';
  }
};

template <KeyText K>
inline constexpr KeyText<sizeof K.text> key_text = K;

constexpr bool same_text(const char* a, std::string_view b) { return std::string_view(a) == b; }

}  // namespace

// Each enumerator indexes its own text: the enumerators and the texts come
// from the same list, and the check below holds the generation to it.
#define VRA_KEY_TEXT(name) key_text<KeyText(#name)>.text,
#define VRA_KEY_CHECK(name) &&same_text(vra_texts_[name], key_text<KeyText(#name)>.text)
#define VRA_KEY_DEFINE(space, table, LIST)                               \
  constexpr const char* const table[] = {LIST(VRA_KEY_TEXT)};            \
  namespace space {                                                      \
  constexpr const char* const* vra_texts_ = table;                       \
  static_assert(true LIST(VRA_KEY_CHECK), #table " disagrees with its list"); \
  }
VRA_KEY_TABLES(VRA_KEY_DEFINE)
#undef VRA_KEY_DEFINE
#undef VRA_KEY_CHECK
#undef VRA_KEY_TEXT
