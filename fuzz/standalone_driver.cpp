// Runs a fuzz target without libFuzzer, so the ordinary build and the test suite keep every target alive: each
// seed file once, then a fixed number of inputs made from the seeds by seeded mutations (the same inputs every
// run). Usage: <target> [--runs N] [--seed S] FILE_OR_FOLDER...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct Random {
  uint64_t state;
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
};

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Mutate(std::vector<uint8_t>& d, const std::vector<std::vector<uint8_t>>& seeds, Random& r, size_t maxSize) {
  static const uint8_t kInteresting[] = {0, 1, 0x7f, 0x80, 0xff, '0', '9', '-', '.', 'e', '[', '{', '"', ','};
  const int steps = 1 + static_cast<int>(r.Below(4));
  for (int i = 0; i < steps; ++i) {
    switch (r.Below(7)) {
      case 0:  // flip a bit
        if (!d.empty()) d[r.Below(d.size())] ^= static_cast<uint8_t>(1u << r.Below(8));
        break;
      case 1:  // a random byte
        if (!d.empty()) d[r.Below(d.size())] = static_cast<uint8_t>(r.Next());
        break;
      case 2:  // an interesting byte
        if (!d.empty()) d[r.Below(d.size())] = kInteresting[r.Below(sizeof kInteresting)];
        break;
      case 3:  // insert a few bytes
        if (d.size() < maxSize) {
          size_t at = r.Below(d.size() + 1), n = 1 + r.Below(8);
          for (size_t k = 0; k < n; ++k) d.insert(d.begin() + static_cast<long>(at), static_cast<uint8_t>(r.Next()));
        }
        break;
      case 4:  // erase a range
        if (!d.empty()) {
          size_t at = r.Below(d.size()), n = 1 + r.Below(std::min<size_t>(d.size() - at, 64));
          d.erase(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + n));
        }
        break;
      case 5:  // copy a range of this or another seed over a place
        if (!seeds.empty()) {
          const std::vector<uint8_t>& from = seeds[r.Below(seeds.size())];
          if (!from.empty() && !d.empty()) {
            size_t src = r.Below(from.size()), dst = r.Below(d.size());
            size_t n = std::min<size_t>({1 + r.Below(64), from.size() - src, d.size() - dst});
            std::memcpy(d.data() + dst, from.data() + src, n);
          }
        }
        break;
      case 6:  // cut the tail
        if (!d.empty()) d.resize(r.Below(d.size()));
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 1000;
  uint64_t seed = 1;
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::filesystem::is_directory(argv[i])) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::directory_iterator(argv[i])) {
        if (e.is_regular_file()) files.push_back(e.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& f : files) seeds.push_back(ReadAll(f));
    } else {
      seeds.push_back(ReadAll(argv[i]));
    }
  }
  if (seeds.empty()) seeds.emplace_back();
  size_t maxSize = 64;
  for (const auto& s : seeds) {
    maxSize = std::max(maxSize, 2 * s.size());
    LLVMFuzzerTestOneInput(s.data(), s.size());
  }
  Random r{seed * 0x9e3779b97f4a7c15ull + 1};
  for (long i = 0; i < runs; ++i) {
    std::vector<uint8_t> input = seeds[static_cast<size_t>(i) % seeds.size()];
    Mutate(input, seeds, r, maxSize);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%zu seeds and %ld mutated inputs ran clean\n", seeds.size(), runs);
  return 0;
}
