#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <mutex>

#include "engine/core/log.h"
#include "engine/io/io.h"

namespace engine {
namespace detail {
void OnDataFolderChanged();  // preferences.cpp
}

namespace {

struct FolderState {
  std::mutex mutex;
  std::filesystem::path chosen;  // from Set
  std::filesystem::path resolved;
  bool created = false;
  std::filesystem::path failedFor;  // the folder whose creation failure was logged
};

FolderState& F() {
  static FolderState s;
  return s;
}

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  struct passwd pw {};
  struct passwd* result = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir &&
      result->pw_dir[0] == '/') {
    return result->pw_dir;
  }
  return {};
}

std::filesystem::path DefaultFolder() {
  // The base directory standard asks to ignore relative values.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return std::filesystem::path(xdg) / "tidewing";
  }
  std::filesystem::path home = HomeFolder();
  if (home.empty()) return {};
  return home / ".local" / "share" / "tidewing";
}

// Keeps a refused name from writing control characters into the log.
std::string Printable(std::string_view name) {
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      out += fmt::format("\\x{:02x}", u);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

void DataFolder::Set(std::filesystem::path folder) {
  {
    std::lock_guard lock(F().mutex);
    std::error_code ec;
    std::filesystem::path absolute = folder.empty() ? folder : std::filesystem::absolute(folder, ec);
    F().chosen = ec ? folder : absolute;
    F().resolved.clear();
    F().created = false;
  }
  detail::OnDataFolderChanged();
}

void DataFolder::Reset() {
  Set({});
}

std::filesystem::path DataFolder::Path() {
  std::lock_guard lock(F().mutex);
  FolderState& s = F();
  if (s.created) return s.resolved;
  s.resolved = s.chosen.empty() ? DefaultFolder() : s.chosen;
  if (s.resolved.empty()) {
    if (s.failedFor != "<none>") {
      s.failedFor = "<none>";
      Log::Error("No data folder: neither XDG_DATA_HOME nor a home folder is known; nothing will be saved");
    }
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(s.resolved, ec);
  if (ec || !std::filesystem::is_directory(s.resolved, ec)) {
    if (s.failedFor != s.resolved) {
      s.failedFor = s.resolved;
      Log::Error("The data folder \"{}\" could not be created ({}); nothing will be saved",
                 s.resolved.string(), ec ? ec.message() : "not a folder");
    }
    return {};
  }
  s.created = true;
  return s.resolved;
}

bool DataFolder::IsSafeName(std::string_view name) {
  if (name.empty() || name == ".") return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::filesystem::path DataFolder::PathFor(std::string_view name) {
  if (!IsSafeName(name)) {
    Log::Error(
        "The file name \"{}\" was refused: names in the data folder must not be empty or contain '/', "
        "'\\', '..' or control characters",
        Printable(name));
    return {};
  }
  std::filesystem::path folder = Path();
  if (folder.empty()) return {};
  return folder / std::string(name);
}

}  // namespace engine
