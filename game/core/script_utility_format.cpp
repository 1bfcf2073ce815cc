#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "game/core/script_utility.h"

namespace tidewing {

std::string ScriptUtility::FormatTime(float time) {
  // A negative or non-finite time has no meaning on a clock: show zero rather than garbage.
  if (!(time > 0.0f) || !std::isfinite(time)) time = 0.0f;
  float hundredths = time * 100.0f;  // single precision, like the clock it formats
  long long rounded = std::llrint(hundredths);  // the default rounding mode rounds ties to even
  std::string text = std::to_string(rounded);
  if (text.size() <= 1) text.insert(0, "0");
  std::string secondsText = text.substr(0, text.size() - 2);
  long long seconds = 0;
  if (!secondsText.empty()) {
    char* end = nullptr;
    seconds = std::strtoll(secondsText.c_str(), &end, 10);
    if (*end != '\0') seconds = 0;
  }
  long long minutes = seconds / 60;
  seconds %= 60;
  auto two = [](long long v) { return (v <= 9 ? "0" : "") + std::to_string(v); };
  return two(minutes) + ":" + two(seconds) + "." + text.substr(text.size() - 2);
}

std::string ScriptUtility::FormatNumber(int number) {
  long long v = number;
  bool negative = v < 0;
  std::string digits = std::to_string(negative ? -v : v);
  std::string out;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (count > 0 && count % 3 == 0) out.push_back(',');
    out.push_back(*it);
    ++count;
  }
  if (negative) out.push_back('-');
  return std::string(out.rbegin(), out.rend());
}

}  // namespace tidewing
