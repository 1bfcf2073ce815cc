// Counts heap allocations per thread, for the report's per-frame figures: those of operator new (C++, the game's
// and every library's) and, apart, the C allocations the libraries make through malloc.
#include "alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

thread_local uint64_t t_allocations = 0;
thread_local uint64_t t_mallocs = 0;
thread_local bool t_tracing = false;
thread_local bool t_tracingC = false;  // C allocations too (TIDEWING_ALLOCATION_STACKS=all): many, and slow
thread_local bool t_inTrace = false;
thread_local bool t_inNew = false;  // operator new's own malloc is not a C allocation

void Trace(const char* header, size_t length) {
  if (!t_tracing || t_inTrace) return;
  t_inTrace = true;
  void* frames[24];
  const int n = backtrace(frames, 24);
  (void)!write(STDERR_FILENO, header, length);
  backtrace_symbols_fd(frames, n, STDERR_FILENO);
  t_inTrace = false;
}

void Count() {
  ++t_allocations;
  static const char kHeader[] = "-- allocation\n";
  Trace(kHeader, sizeof(kHeader) - 1);
}

[[maybe_unused]] void CountMalloc() {  // unused where the sanitizers keep malloc
  if (t_inNew) return;
  ++t_mallocs;
  static const char kHeader[] = "-- allocation (C)\n";
  if (t_tracingC) Trace(kHeader, sizeof(kHeader) - 1);
}

}  // namespace

uint64_t app::AllocationCount() {
  return t_allocations;
}

uint64_t app::MallocCount() {
  return t_mallocs;
}

void app::TraceAllocations(bool on) {
  const char* stacks = std::getenv("TIDEWING_ALLOCATION_STACKS");
  if (on && !stacks) return;
  t_tracingC = on && std::strcmp(stacks, "all") == 0;
  // The first backtrace loads the unwinder, which allocates: do it before tracing starts.
  void* frames[2];
  backtrace(frames, 2);
  t_tracing = on;
}

void app::TraceNote(const char* text) {
  if (!t_tracing) return;
  (void)!write(STDERR_FILENO, text, std::strlen(text));
}

// C allocations count too (the libraries' own: the GL driver, audio decoders, physics): malloc and its family
// are replaced by counting wrappers around the C library's allocator. Sanitizer builds keep their own
// allocator, so there only operator new is counted.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountsMalloc = false;
#else
constexpr bool kCountsMalloc = true;

extern "C" {
void* malloc(std::size_t size) {
  CountMalloc();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  CountMalloc();
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  CountMalloc();
  return __libc_realloc(block, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  CountMalloc();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  CountMalloc();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  CountMalloc();
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* block) {
  __libc_free(block);
}
}
#endif

bool app::CountsMallocs() {
  return kCountsMalloc;
}

namespace {
void* Allocate(std::size_t size) {
  Count();
  t_inNew = true;
  void* p = std::malloc(size ? size : 1);
  t_inNew = false;
  return p;
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
  return operator new(size, t);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
