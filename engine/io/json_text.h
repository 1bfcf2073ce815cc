// JSON text written by hand into a caller's string, for files saved in play (preferences, the desktop
// leaderboard) without allocating: the same text the JSON library writes for valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). Text
// that is not needs the library's replacement characters.
bool IsValidUtf8(std::string_view text);
// `text` in quotes with the library's escapes (quote, backslash, \b \f \n \r \t, other control characters
// as \u00xx); other bytes as they are.
void AppendJsonString(std::string& out, std::string_view text);
void AppendJsonInt(std::string& out, int64_t value);
// The shortest digits that read back as `value`, plain from 1e-4 up to 1e6 (whole numbers with ".0") and with
// an exponent beyond ("1e+07").
void AppendJsonFloat(std::string& out, float value);

}  // namespace engine
