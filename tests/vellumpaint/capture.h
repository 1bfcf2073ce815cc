// Test helpers for VellumPaint: a log capture that redirects the library's sink for one test.
#pragma once

#include <string>
#include <vector>

#include "vellumpaint/vellumpaint.h"

namespace VellumPaint::testing {

struct LogCapture {
  std::vector<std::string> errors, warnings;
  LogCapture() {
    Log::Set_Sink([this](Level level, std::string_view text) {
      (level == Level::Error ? errors : warnings).emplace_back(text);
    });
  }
  ~LogCapture() { Log::Set_Sink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  void Clear() {
    errors.clear();
    warnings.clear();
  }
};

}  // namespace VellumPaint::testing
