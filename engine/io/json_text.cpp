/*
 * Turns strings, integers and floats into JSON text by appending to a string the caller owns, so a
 * buffer with enough capacity is reused without allocating. Numbers are first formatted in small
 * stack arrays and then appended in one go. The string writer does not validate its bytes, so a
 * caller that needs valid JSON runs the UTF-8 check first, as the preference store does before it
 * picks this path.
 */
#include "engine/io/json_text.h"

#include <algorithm>
#include <charconv>

namespace engine {

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    // These bounds apply to the second byte only; later bytes always span 0x80 to 0xBF.
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) lo = 0xA0;  // overlong
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;  // overlong
      if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    // Must come before p[1] is read: a sequence cut off by the end of the text is rejected, not
    // read past.
    if (end - p <= extra) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (int i = 2; i <= extra; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += extra + 1;
  }
  return true;
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : text) {
    switch (ch) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
        // escaped as control characters.
        if (static_cast<unsigned char>(ch) < 0x20) {
          const char escaped[] = {'\\', 'u', '0', '0', kHex[(ch >> 4) & 0xF], kHex[ch & 0xF]};
          out.append(escaped, sizeof escaped);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

namespace {
char* AppendExponent(char* b, int e) {
  *b++ = e < 0 ? '-' : '+';
  if (e < 0) e = -e;
  if (e >= 100) {
    *b++ = static_cast<char>('0' + e / 100);
    e %= 100;
    *b++ = static_cast<char>('0' + e / 10);
  } else {
    *b++ = static_cast<char>('0' + e / 10);  // at least two digits, as printf's %g
  }
  *b++ = static_cast<char>('0' + e % 10);
  return b;
}

}  // namespace

void AppendJsonFloat(std::string& out, float value) {
  // The shortest digits that read back as `value`, laid out as plain decimals from 1e-4 up to 1e6 and with an
  // exponent beyond.
  char sci[32];
  // Scientific form gives one digit before the point, so 1234.5 arrives as "1.2345e+03": digits
  // 12345, k = 5, exponent 3, n = 4, written as "1234.5".
  std::to_chars_result r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* p = sci;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[16];
  int k = 0;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '.' && k < static_cast<int>(sizeof digits)) digits[k++] = *p;
  }
  int exponent = 0;
  // from_chars accepts a minus but not a plus, so the plus is skipped.
  if (p < r.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, exponent);
  const int n = exponent + 1;  // digits before the decimal point
  constexpr int kMinExp = -4, kMaxExp = 6;
  char text[48];
  char* q = text;
  // Whole numbers: 1200 has digits 12 and n = 4, so two zeros are filled in before ".0".
  if (k <= n && n <= kMaxExp) {
    q = std::copy(digits, digits + k, q);
    q = std::fill_n(q, n - k, '0');
    *q++ = '.';
    *q++ = '0';
  } else if (0 < n && n <= kMaxExp) {
    q = std::copy(digits, digits + n, q);
    *q++ = '.';
    q = std::copy(digits + n, digits + k, q);
  } else if (kMinExp < n && n <= 0) {
    *q++ = '0';
    *q++ = '.';
    q = std::fill_n(q, -n, '0');
    q = std::copy(digits, digits + k, q);
  } else {
    *q++ = digits[0];
    if (k > 1) {
      *q++ = '.';
      q = std::copy(digits + 1, digits + k, q);
    }
    *q++ = 'e';
    q = AppendExponent(q, n - 1);
  }
  out.append(text, static_cast<size_t>(q - text));
}

void AppendJsonInt(std::string& out, int64_t value) {
  char text[24];
  // The longest int64_t takes 20 characters with its sign, so the conversion cannot run out of
  // room.
  std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  out.append(text, static_cast<size_t>(r.ptr - text));
}

}  // namespace engine
