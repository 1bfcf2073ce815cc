// engine/core: giving back to the system the memory the game holds but no longer uses, at load time.
#pragma once

#include <cstddef>

namespace engine {

// Frees the allocator's unused pages, then unmaps the resident pages of read-only file mappings that were never
// written: the code and constants of the program and its libraries that start-up or the last scene load ran
// through (the GL driver's shader compiler alone touches tens of megabytes, then idles through play). The kernel
// maps such a page again, unchanged, from the page cache the next time it is used, as it does after reclaiming
// it under memory pressure. A mapping with any privately written page (relocated data) is left as it is.
// Returns the bytes unmapped. Reads the process's memory map: a few milliseconds, for load frames only.
// Does nothing elsewhere than on Linux.
size_t ReleaseIdlePages();

}  // namespace engine
