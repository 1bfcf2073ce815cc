#include <gtest/gtest.h>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#endif

#include "engine/core/memory.h"

namespace {

#if defined(__linux__)
constexpr size_t kBytes = 64 * 4096;

// The resident bytes of the mapping that starts at `at`, from the process's memory map; -1 when not found.
long long ResidentBytes(const void* at) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inMapping = false;
  const uintptr_t want = reinterpret_cast<uintptr_t>(at);
  while (std::getline(smaps, line)) {
    unsigned long begin = 0;
    // Headers start with the address in lower-case hex, fields with a capitalised name.
    if (!line.empty() && !std::isupper(static_cast<unsigned char>(line[0])) &&
        std::sscanf(line.c_str(), "%lx-", &begin) == 1) {
      inMapping = begin == want;
    } else if (inMapping && line.rfind("Rss:", 0) == 0) {
      return std::stoll(line.substr(4)) * 1024;
    }
  }
  return -1;
}

class IdlePages : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("tidewing_idle_pages_" + std::to_string(getpid()));
    std::ofstream out(path_, std::ios::binary);
    for (size_t i = 0; i < kBytes; ++i) out.put(static_cast<char>(i * 7 % 251));
  }
  void TearDown() override { std::filesystem::remove(path_); }
  // The file mapped privately with `prot`, every page read once.
  const uint8_t* Map(int prot) {
    int fd = open(path_.c_str(), O_RDONLY);
    void* p = mmap(nullptr, kBytes, prot, MAP_PRIVATE, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return nullptr;
    maps_.push_back(p);
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < kBytes; i += 4096) sum = sum + static_cast<const uint8_t*>(p)[i];
    return static_cast<const uint8_t*>(p);
  }
  ~IdlePages() override {
    for (void* p : maps_) munmap(p, kBytes);
  }
  static bool HoldsTheFile(const uint8_t* p) {
    for (size_t i = 0; i < kBytes; ++i) {
      if (p[i] != static_cast<uint8_t>(i * 7 % 251)) return false;
    }
    return true;
  }
  std::filesystem::path path_;
  std::vector<void*> maps_;
};

TEST_F(IdlePages, ReadOnlyFilePagesGoAndComeBackUnchanged) {
  const uint8_t* p = Map(PROT_READ);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(ResidentBytes(p), static_cast<long long>(kBytes));
  EXPECT_GE(engine::ReleaseIdlePages(), kBytes);
  EXPECT_EQ(ResidentBytes(p), 0);
  EXPECT_TRUE(HoldsTheFile(p));
}

TEST_F(IdlePages, AMappingWrittenBeforeItWasMadeReadOnlyKeepsWhatWasWritten) {
  // As the loader does to a library's relocated data: written privately, then read-only.
  auto* p = const_cast<uint8_t*>(Map(PROT_READ | PROT_WRITE));
  ASSERT_NE(p, nullptr);
  p[5 * 4096 + 3] = 0xAB;
  ASSERT_EQ(mprotect(p, kBytes, PROT_READ), 0);
  engine::ReleaseIdlePages();
  EXPECT_EQ(p[5 * 4096 + 3], 0xAB);
  EXPECT_EQ(ResidentBytes(p), static_cast<long long>(kBytes));
}
#endif

}  // namespace
