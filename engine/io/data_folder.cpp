#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <cctype>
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
  int lockFd = -1;                   // the open folder that carries this process's lock
  bool readOnly = false;             // another process holds the folder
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

// "<name>.tmp-XXXXXX": what an atomic write cut short by a crash leaves behind.
bool IsStrayTemporary(const std::string& name) {
  constexpr std::string_view kTag = ".tmp-";
  if (name.size() < kTag.size() + 7) return false;
  if (name.compare(name.size() - 6 - kTag.size(), kTag.size(), kTag) != 0) return false;
  for (size_t i = name.size() - 6; i < name.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

void Unlock(FolderState& s) {
  if (s.lockFd >= 0) ::close(s.lockFd);  // closing releases the lock
  s.lockFd = -1;
  s.readOnly = false;
}

// An advisory lock on the folder itself: it dies with the process, so a crash never leaves a stale lock behind.
void Lock(FolderState& s) {
  int fd = ::open(s.resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Log::Warning("The data folder \"{}\" could not be locked ({}); another instance could overwrite its saves",
                 s.resolved.string(), std::strerror(errno));
    return;
  }
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0 && errno == EWOULDBLOCK) {
    s.lockFd = fd;  // kept open only to keep the folder's identity; holds no lock
    s.readOnly = true;
    Log::Warning(
        "The data folder \"{}\" is in use by another running Tidewing; this one reads it but saves nothing "
        "(close the other one to keep this session's progress)",
        s.resolved.string());
    return;
  }
  s.lockFd = fd;
  if (r != 0) return;  // a file system without locks: go on as before
  // Holding the folder, no other writer can be half-way through a save: temporaries left here are strays.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(s.resolved, ec)) {
    std::string name = e.path().filename().string();
    if (!IsStrayTemporary(name)) continue;
    auto type = e.symlink_status(ec).type();
    if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink) {
      ::unlink(e.path().c_str());
    }
  }
}

}  // namespace

namespace detail {
// Allocates nothing: an atomic save asks this before every write.
bool RefusesWrites(const std::filesystem::path& folder) {
  std::lock_guard lock(F().mutex);
  FolderState& s = F();
  if (!s.created || !s.readOnly) return false;
  std::error_code ec;
  return std::filesystem::equivalent(folder, s.resolved, ec);
}

std::string WriteRefusal(const std::filesystem::path& folder) {
  if (!RefusesWrites(folder)) return {};
  std::lock_guard lock(F().mutex);
  return fmt::format("the data folder \"{}\" is in use by another running Tidewing", F().resolved.string());
}
}  // namespace detail

void DataFolder::Set(std::filesystem::path folder) {
  {
    std::lock_guard lock(F().mutex);
    std::error_code ec;
    std::filesystem::path absolute = folder.empty() ? folder : std::filesystem::absolute(folder, ec);
    F().chosen = ec ? folder : absolute;
    F().resolved.clear();
    F().created = false;
    Unlock(F());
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
  Lock(s);
  return s.resolved;
}

bool DataFolder::ReadOnly() {
  Path();
  std::lock_guard lock(F().mutex);
  return F().readOnly;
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
