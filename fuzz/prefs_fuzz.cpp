// The preference reader on any file: it never crashes, and what it loads survives a save and a reload.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/io/io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process, so all inputs share one folder. mkdtemp writes the final name over the
  // X's, which is why the pattern is a mutable string.
  static const std::filesystem::path folder = [] {
    engine::Log::SetEchoToStderr(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "tidewing-prefs-fuzz-XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
  }();
  std::error_code ec;
  // Files left by the previous input must not influence this one.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove(e.path(), ec);
  const std::filesystem::path file = folder / "prefs.json";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the store opens the file.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  std::string first;
  {
    engine::PreferenceStore store(file);
    (void)store.GetInt("Credits", 0);
    (void)store.GetFloat("HighScore", 0.0f);
    (void)store.GetString("SelectedPlane", "Plane_0");
    store.SetInt("PlayCount", store.GetInt("PlayCount", 0) + 1);
    // Taken before the save and kept outside the block, to be compared once the first store is
    // gone.
    first = store.Serialize();
    if (!store.Save()) std::abort();
  }
  engine::PreferenceStore again(file);
  if (again.Serialize() != first) std::abort();
  return 0;
}
