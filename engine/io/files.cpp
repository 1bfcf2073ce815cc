#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "engine/io/io.h"

namespace engine {
namespace detail {
// data_folder.cpp: why `folder` must not be written by this process (another instance holds it), else empty.
std::string WriteRefusal(const std::filesystem::path& folder);
bool RefusesWrites(const std::filesystem::path& folder);
}  // namespace detail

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

std::string UtcStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

}  // namespace

namespace detail {
// "<file>.damaged-<UTC time>", with a counter when that name is taken (two set aside within one second).
// The preference store names the copies it keeps aside the same way.
std::filesystem::path AsideName(const std::filesystem::path& file) {
  std::string base = file.string() + ".damaged-" + UtcStamp();
  std::filesystem::path candidate = base;
  std::error_code ec;
  for (int i = 1; std::filesystem::exists(candidate, ec) && i < 1000; ++i)
    candidate = base + "-" + std::to_string(i);
  return candidate;
}
}  // namespace detail

std::filesystem::path SetFileAside(const std::filesystem::path& file, std::string* error) {
  std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  // Another instance that holds the data folder may be using the file: it is left where it is.
  if (std::string refusal = detail::WriteRefusal(folder); !refusal.empty()) {
    if (error) *error = refusal;
    return {};
  }
  std::filesystem::path aside = detail::AsideName(file);
  std::error_code ec;
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    if (error) *error = ec.message();
    return {};
  }
  return aside;
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty() || !file_.has_filename()) return;
  folder_ = file_.parent_path();
  if (folder_.empty()) folder_ = ".";
  temp_ = (folder_ / file_.filename()).string() + ".tmp-XXXXXX";
}

bool AtomicFileWriter::Write(std::string_view contents, std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (temp_.empty()) return fail("no file name to write to");
  if (detail::RefusesWrites(folder_)) return fail(error ? detail::WriteRefusal(folder_) : std::string());

  // A fresh name created exclusively: a link or a folder planted under a fixed name could neither redirect
  // the write nor block it, and two writers never share one temporary file. O_EXCL never follows a link.
  std::fill(temp_.end() - 6, temp_.end(), 'X');
  int fd = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    return fail(Describe("cannot create", temp_, err));
  }
  if (!WriteAll(fd, contents)) {
    int err = errno;
    ::close(fd);
    ::unlink(temp_.c_str());
    return fail(Describe("cannot write", temp_, err));
  }
  if (FsyncRetry(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(temp_.c_str());
    return fail(Describe("cannot flush", temp_, err));
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp_.c_str());
    return fail(Describe("cannot close", temp_, err));
  }
  if (::rename(temp_.c_str(), file_.c_str()) != 0) {
    int err = errno;
    ::unlink(temp_.c_str());
    return fail(Describe("cannot replace", file_, err));
  }
  // The rename itself is only durable once the folder's entry is on disk.
  int dfd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    FsyncRetry(dfd);
    ::close(dfd);
  }
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string* error) {
  return AtomicFileWriter(file).Write(contents, error);
}

std::optional<std::string> ReadFile(const std::filesystem::path& file, std::string* error, bool* missing,
                                    std::size_t maxBytes) {
  if (missing) *missing = false;
  // Non-blocking, so that a FIFO or a device under the file's name cannot hang the open; the type and the size
  // are checked before a single byte is read.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    if (error) *error = Describe("cannot open", file, errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    if (error) *error = Describe("cannot inspect", file, err);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = fmt::format("\"{}\" is not a regular file", file.string());
    return std::nullopt;
  }
  auto tooLarge = [&](unsigned long long size) {
    ::close(fd);
    if (error) *error = fmt::format("\"{}\" is too large ({} bytes, at most {})", file.string(), size, maxBytes);
    return std::nullopt;
  };
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge(st.st_size);
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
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
    // The file may grow while it is read.
    if (out.size() > maxBytes) return tooLarge(out.size());
  }
  ::close(fd);
  return out;
}

}  // namespace engine
