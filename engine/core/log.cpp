/*
 * Writes each log line to stderr, unless echo is off, and to every live capture, under one
 * process-wide lock that also guards the capture list. Captures add themselves on construction and
 * leave on destruction; the list does not own them. Write takes the process lock first and a
 * capture's own lock second, so code holding a capture's lock must not log.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace engine {
namespace {

// Built on first use, so logging works even from the constructors of other files' globals.
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> captures;
  return captures;
}
std::atomic<bool> g_echo{true};

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
  }
  return "";
}

}  // namespace

void Log::SetEchoToStderr(bool echo) { g_echo = echo; }

void Log::Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(SinkMutex());
  if (g_echo) {
    // One write a line, built on the stack.
    fmt::basic_memory_buffer<char, 600> line;
    std::string_view prefix = Prefix(level);
    line.append(prefix.data(), prefix.data() + prefix.size());
    line.append(text.data(), text.data() + text.size());
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  // Captures keep the bare text, without prefix or newline, so Count("x") matches a line that
  // stderr shows as "[info] x".
  for (LogCapture* c : Captures()) {
    std::lock_guard l(c->mutex_);
    c->lines_.push_back({level, std::string(text)});
  }
}

LogCapture::LogCapture() {
  std::lock_guard lock(SinkMutex());
  Captures().push_back(this);
}

// Waits for a Write in progress, so no thread is still appending to lines_ when it is freed.
LogCapture::~LogCapture() {
  std::lock_guard lock(SinkMutex());
  auto& v = Captures();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard l(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::Texts() const {
  std::lock_guard l(mutex_);
  std::vector<std::string> out;
  for (const auto& line : lines_) out.push_back(line.text);
  return out;
}

int LogCapture::Count(std::string_view text) const {
  std::lock_guard l(mutex_);
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& x) { return x.text == text; }));
}

// An empty fragment counts every line, since find returns 0 for it.
int LogCapture::CountContaining(std::string_view fragment) const {
  std::lock_guard l(mutex_);
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                        [&](const LogLine& x) { return x.text.find(fragment) != std::string::npos; }));
}

int LogCapture::CountLevel(LogLevel level) const {
  std::lock_guard l(mutex_);
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& x) { return x.level == level; }));
}

void LogCapture::Clear() {
  std::lock_guard l(mutex_);
  lines_.clear();
}

}  // namespace engine
