// The physics library's small blocks come from recycled size classes. Its broadphase tree takes a node for every
// leaf it inserts (bodies waking, shots fired, proxies moving between its two trees each step) and keeps only one
// spare, so without this it reaches malloc several times a frame in a fight.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include <LinearMath/btAlignedAllocator.h>

namespace engine::physics_detail {
namespace {

// Sanitizer builds keep the library's own allocator, so that its memory errors stay visible.
#if !defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kHeader = 16;  // keeps the block 16-byte aligned and says where it came from
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 8;  // blocks up to 512 bytes, headers included
constexpr std::uint32_t kMagic = 0x7d3b0c51u;
constexpr std::uint32_t kLarge = 0xffffffffu;
constexpr std::size_t kSlabBytes = 16384;

struct Header {
  std::uint32_t magic;
  std::uint32_t sizeClass;
};
struct FreeBlock {
  FreeBlock* next;
};

std::mutex g_mutex;  // the library may be used from a loading thread too
FreeBlock* g_free[kClasses] = {};

void* Allocate(std::size_t size, int alignment) {
  const std::size_t total = size + kHeader;
  char* block = nullptr;
  std::uint32_t sizeClass = kLarge;
  if (alignment <= 16 && total <= kClasses * kClassBytes) {
    sizeClass = static_cast<std::uint32_t>((total - 1) / kClassBytes);
    std::lock_guard lock(g_mutex);
    if (!g_free[sizeClass]) {
      // A slab of blocks at once; they are recycled, never given back.
      const std::size_t bytes = (sizeClass + 1) * kClassBytes;
      const std::size_t count = kSlabBytes / bytes;
      char* slab = static_cast<char*>(std::aligned_alloc(16, bytes * count));
      if (!slab) return nullptr;
      for (std::size_t i = 0; i < count; ++i) {
        auto* b = reinterpret_cast<FreeBlock*>(slab + i * bytes);
        b->next = g_free[sizeClass];
        g_free[sizeClass] = b;
      }
    }
    block = reinterpret_cast<char*>(g_free[sizeClass]);
    g_free[sizeClass] = g_free[sizeClass]->next;
  } else {
    // Rare (world set-up): the start of the allocation is kept just before the header.
    const std::size_t align = alignment > 16 ? static_cast<std::size_t>(alignment) : 16;
    char* raw = static_cast<char*>(std::malloc(size + kHeader + sizeof(void*) + align));
    if (!raw) return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(raw) + kHeader + sizeof(void*);
    char* user = raw + ((start + align - 1) / align * align - reinterpret_cast<std::uintptr_t>(raw));
    block = user - kHeader;
    reinterpret_cast<void**>(block)[-1] = raw;
  }
  auto* h = reinterpret_cast<Header*>(block);
  h->magic = kMagic;
  h->sizeClass = sizeClass;
  return block + kHeader;
}

void Free(void* memory) {
  if (!memory) return;
  char* block = static_cast<char*>(memory) - kHeader;
  auto* h = reinterpret_cast<Header*>(block);
  if (h->magic != kMagic) return;  // never ours: nothing was given out before the allocator was set
  if (h->sizeClass == kLarge) {
    h->magic = 0;
    std::free(reinterpret_cast<void**>(block)[-1]);
    return;
  }
  h->magic = 0;
  std::lock_guard lock(g_mutex);
  auto* b = reinterpret_cast<FreeBlock*>(block);
  b->next = g_free[h->sizeClass];
  g_free[h->sizeClass] = b;
}

#endif

}  // namespace

void InstallBulletAllocator() {
#if !defined(__SANITIZE_ADDRESS__)
  btAlignedAllocSetCustomAligned(&Allocate, &Free);
#endif
}

}  // namespace engine::physics_detail
