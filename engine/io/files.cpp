#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "engine/io/io.h"

namespace engine {
namespace {

std::string Describe(const char* what, const std::filesystem::path& p, int err) {
  return fmt::format("{} \"{}\": {}", what, p.string(), std::strerror(err));
}

bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

int FsyncRetry(int fd) {
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (file.empty() || !file.has_filename()) return fail("no file name to write to");
  // A fixed temporary name: a write cut short by a crash leaves at most one stray file, reused next time.
  std::filesystem::path temp = file;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(Describe("cannot create", temp, errno));
  if (!WriteAll(fd, contents)) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(Describe("cannot write", temp, err));
  }
  if (FsyncRetry(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(Describe("cannot flush", temp, err));
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail(Describe("cannot close", temp, err));
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail(Describe("cannot replace", file, err));
  }
  // The rename itself is only durable once the folder's entry is on disk.
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    FsyncRetry(dfd);
    ::close(dfd);
  }
  return true;
}

std::optional<std::string> ReadFile(const std::filesystem::path& file, std::string* error, bool* missing) {
  if (missing) *missing = false;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    if (error) *error = Describe("cannot open", file, errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = fmt::format("\"{}\" is not a regular file", file.string());
    return std::nullopt;
  }
  std::string out;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      if (error) *error = Describe("cannot read", file, err);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace engine
