/*
 * Checks outbound links and passes them to one replaceable opener shared by the whole process.
 * OpenLink runs IsWebLink first, then uses whatever SetLinkOpener last stored. The desktop opener
 * starts a separate program and leaves a detached thread to collect its exit.
 */
#include "engine/services/opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/core/log.h"

extern char** environ;

namespace engine::services {

namespace {
std::shared_ptr<LinkOpener>& Current() {
  // Built on first call, so it can be used during static initialisation too.
  static std::shared_ptr<LinkOpener> opener;
  return opener;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only `s` is lowered, so `prefix` must be lower case. The cast matters because tolower is
    // undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}
}  // namespace

bool IsWebLink(std::string_view url) {
  size_t rest = 0;
  if (StartsWithNoCase(url, "https://")) {
    rest = 8;
  } else if (StartsWithNoCase(url, "http://")) {
    rest = 7;
  } else {
    return false;
  }
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  // A host: something before the first '/', '?' or '#' after the scheme.
  std::string_view after = url.substr(rest);
  size_t end = after.find_first_of("/?#");
  return (end == std::string_view::npos ? after.size() : end) > 0;
}

bool OpenLink(std::string_view url) {
  if (!IsWebLink(url)) {
    Log::Warning("Link not opened (only http and https links are): {}", url);
    return false;
  }
  // This copy keeps the opener alive during Open even if it is replaced meanwhile.
  std::shared_ptr<LinkOpener> opener = Current();
  if (!opener) {
    Log::Info("Link not opened (no link opener on this run): {}", url);
    return false;
  }
  return opener->Open(std::string(url));
}

std::shared_ptr<LinkOpener> SetLinkOpener(std::shared_ptr<LinkOpener> opener) {
  return std::exchange(Current(), std::move(opener));
}

std::shared_ptr<LinkOpener> CurrentLinkOpener() {
  return Current();
}

DesktopLinkOpener::DesktopLinkOpener(std::string program) : program_(std::move(program)) {}

std::string DesktopLinkOpener::DefaultProgram() {
#if defined(__APPLE__)
  return "open";
#else
  return "xdg-open";
#endif
}

bool DesktopLinkOpener::Open(const std::string& url) {
  // The link is one argument of the program's own: no shell ever sees it.
  std::string program = program_;
  // argv takes writable char pointers, hence the local copies.
  std::string link = url;
  char* argv[] = {program.data(), link.data(), nullptr};
  pid_t pid = 0;
  // Returns the error number itself rather than setting errno. Zero means the program started, not
  // that the link opened.
  int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (err != 0) {
    Log::Warning("Could not start the link opener {}: {}", program_, std::strerror(err));
    return false;
  }
  Log::Info("Opening link {}", url);
  // The opener hands the link to the browser and exits; reap it without holding up the game.
  std::thread([pid] {
    int status = 0;
    // Without this wait the finished child would stay a zombie; a wait interrupted by a signal is
    // repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace engine::services
