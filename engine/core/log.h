// The engine log: info, warning and error lines to stderr, and to any capture that tests open.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Write(LogLevel level, std::string_view text);
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }

  template <class... Args>
  static void Info(fmt::format_string<Args...> f, Args&&... args) {
    Format(LogLevel::Info, f, std::forward<Args>(args)...);
  }
  template <class... Args>
  static void Warning(fmt::format_string<Args...> f, Args&&... args) {
    Format(LogLevel::Warning, f, std::forward<Args>(args)...);
  }
  template <class... Args>
  static void Error(fmt::format_string<Args...> f, Args&&... args) {
    Format(LogLevel::Error, f, std::forward<Args>(args)...);
  }

  // Lines are formatted on the stack: a log line in play allocates nothing unless it is very long.
  template <class... Args>
  static void Format(LogLevel level, fmt::format_string<Args...> f, Args&&... args) {
    fmt::basic_memory_buffer<char, 512> text;
    fmt::format_to(fmt::appender(text), f, std::forward<Args>(args)...);
    Write(level, std::string_view(text.data(), text.size()));
  }

  // Quiet mode keeps stderr clean (benchmarks, soak runs); captures still see every line.
  static void SetEchoToStderr(bool echo);
};

// Records every log line written while it lives (from any thread). Captures nest.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  std::vector<std::string> Texts() const;
  // How many captured lines equal `text` exactly.
  int Count(std::string_view text) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  // How many captured lines contain `fragment`.
  int CountContaining(std::string_view fragment) const;
  int CountLevel(LogLevel level) const;
  void Clear();

 private:
  friend class Log;
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace engine
