#include "engine/core/memory.h"

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace engine {

#if defined(__linux__)
namespace {

struct Range {
  uintptr_t begin = 0, end = 0;
  size_t resident = 0;
};

// "Anonymous:   12 kB" -> 12 * 1024 when the line starts with `key`; -1 otherwise.
long long FieldBytes(const char* line, const char* key) {
  const size_t n = std::strlen(key);
  if (std::strncmp(line, key, n) != 0) return -1;
  return std::strtoll(line + n, nullptr, 10) * 1024;
}

// The mappings whose pages may be dropped: private, read-only, of a file still on disk, never written.
std::vector<Range> IdleFileMappings() {
  std::vector<Range> out;
  std::FILE* f = std::fopen("/proc/self/smaps", "re");
  if (!f) return out;
  char line[4096];
  Range current;
  bool candidate = false;
  long long resident = 0, anonymous = -1, locked = 0;
  auto finish = [&] {
    if (candidate && anonymous == 0 && locked == 0 && resident > 0) {
      current.resident = static_cast<size_t>(resident);
      out.push_back(current);
    }
    candidate = false;
  };
  bool midLine = false;  // the rest of a line longer than the buffer
  while (std::fgets(line, sizeof line, f)) {
    const bool wasMidLine = midLine;
    midLine = std::strchr(line, '\n') == nullptr;
    if (wasMidLine) continue;
    // A mapping's header starts with its address in lower-case hex; its fields with a capitalised name.
    if ((line[0] >= '0' && line[0] <= '9') || (line[0] >= 'a' && line[0] <= 'f')) {
      finish();
      unsigned long begin = 0, end = 0, inode = 0;
      char perms[8] = {};
      int pathAt = 0;
      if (std::sscanf(line, "%lx-%lx %7s %*s %*s %lu %n", &begin, &end, perms, &inode, &pathAt) < 4) continue;
      const char* path = line + pathAt;
      // A path longer than the buffer is not checked for " (deleted)": skip it.
      candidate = !midLine && inode != 0 && path[0] == '/' && std::strstr(path, " (deleted)") == nullptr &&
                  perms[0] == 'r' && perms[1] == '-' && perms[3] == 'p';
      current = Range{begin, end, 0};
      resident = 0;
      anonymous = -1;  // unknown until read: a mapping without the field is left alone
      locked = 0;
      continue;
    }
    if (!candidate) continue;
    if (long long v = FieldBytes(line, "Rss:"); v >= 0) resident = v;
    else if (long long a = FieldBytes(line, "Anonymous:"); a >= 0) anonymous = a;
    else if (long long l = FieldBytes(line, "Locked:"); l >= 0) locked = l;
  }
  finish();
  std::fclose(f);
  return out;
}

}  // namespace

size_t ReleaseIdlePages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  size_t released = 0;
  for (const Range& r : IdleFileMappings()) {
    // Never written, so nothing is lost: the next read maps the file's page again.
    if (madvise(reinterpret_cast<void*>(r.begin), r.end - r.begin, MADV_DONTNEED) == 0) released += r.resident;
  }
  return released;
}
#else
size_t ReleaseIdlePages() {
  return 0;
}
#endif

}  // namespace engine
