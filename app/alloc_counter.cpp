// Counts heap allocations made through operator new, for the report's allocations-per-frame figure.
#include "alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

thread_local uint64_t t_allocations = 0;
thread_local bool t_tracing = false;
thread_local bool t_inTrace = false;

void Count() {
  ++t_allocations;
  if (t_tracing && !t_inTrace) {
    t_inTrace = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    static const char kHeader[] = "-- allocation\n";
    (void)!write(STDERR_FILENO, kHeader, sizeof(kHeader) - 1);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    t_inTrace = false;
  }
}

}  // namespace

uint64_t app::AllocationCount() {
  return t_allocations;
}

void app::TraceAllocations(bool on) {
  if (on && !std::getenv("TIDEWING_ALLOCATION_STACKS")) return;
  // The first backtrace loads the unwinder, which allocates: do it before tracing starts.
  void* frames[2];
  backtrace(frames, 2);
  t_tracing = on;
}

void app::TraceNote(const char* text) {
  if (!t_tracing) return;
  (void)!write(STDERR_FILENO, text, std::strlen(text));
}

void* operator new(std::size_t size) {
  Count();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(size ? size : 1);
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
