// engine/io: the data folder where everything the game writes lives, crash-safe file writes, the typed
// key-value preference store kept there, and resources loaded by path (resources.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/io/resources.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------------
// Data folder

// The folder for preferences, the leaderboard, screenshots and reports: the one given with `Set`
// (--data-dir), else $XDG_DATA_HOME/tidewing, else ~/.local/share/tidewing. It is created on first use.
class DataFolder {
 public:
  // A relative folder is taken relative to the current directory at the time of the call.
  static void Set(std::filesystem::path folder);
  // Back to the default folder (tests).
  static void Reset();
  // Creates the folder when needed; empty (and one error logged) when it cannot be created.
  static std::filesystem::path Path();
  // True when another process holds the data folder: this one reads it but writes nothing there (atomic writes
  // into it are refused), so two instances on one folder never undo or damage each other's saves. The folder is
  // locked by the first process that uses it, for as long as that process uses it.
  static bool ReadOnly();
  // The file `name` inside the data folder. Names from outside never become paths unchecked: an empty name, a
  // name with '/', '\\', ".." or a control character is refused with an error line and gives an empty path.
  static std::filesystem::path PathFor(std::string_view name);
  static bool IsSafeName(std::string_view name);
};

// ---------------------------------------------------------------------------------------------------------------
// Files

// Replaces `file` with `contents` so that a reader (or the next launch after a crash or power cut) sees
// either the old or the new contents, never a mix: write a temporary file next to it, fsync it, rename it
// over the old one, fsync the folder. The temporary file ("<file>.tmp-" and six random characters) is created
// exclusively, so nothing planted in the folder can redirect or block the write. A write into the data folder
// while another process holds it (DataFolder::ReadOnly) is refused. False with `error` filled on failure (the
// old file is then untouched).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string* error = nullptr);

// WriteFileAtomically for one file written again and again (a store saved at the end of a frame): the paths
// are worked out once, so a write allocates nothing unless it fails.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path file);
  bool Write(std::string_view contents, std::string* error = nullptr);
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::filesystem::path folder_;
  std::string temp_;  // "<file>.tmp-XXXXXX", filled in by each write
};

// The largest file ReadFile reads unless told otherwise.
constexpr std::size_t kMaxReadFileBytes = std::size_t{64} << 20;

// The whole file; nullopt with `error` filled when it cannot be read (a missing file sets `missing`). Only a
// regular file of at most `maxBytes` is read: a FIFO, a device or a folder of that name, or a larger file, is
// refused without blocking and without reading it.
std::optional<std::string> ReadFile(const std::filesystem::path& file, std::string* error = nullptr,
                                    bool* missing = nullptr, std::size_t maxBytes = kMaxReadFileBytes);

// Moves a file that could not be read out of the way as "<file>.damaged-<UTC time>" (a counter is added when
// that name is taken), so that nothing the player kept is ever deleted. Nothing is moved while another process
// holds the data folder. Returns the new path, or an empty path with `error` filled when the file was not moved.
std::filesystem::path SetFileAside(const std::filesystem::path& file, std::string* error = nullptr);

// ---------------------------------------------------------------------------------------------------------------
// Preference store

// Typed keys (integer, float, text) kept in a human-readable JSON file. A key has one type. An integral float
// read as an integer, or an integer read as a float, converts when the value is exactly representable; any
// other type mismatch gives the default with one warning, after a copy of the store that holds the value is
// kept as "<file>.damaged-<UTC time>". An absent key reads as the default. A damaged or unreadable file (also a
// FIFO, a folder or a file over 16 MB under its name) is set aside under that name (never deleted), one
// warning is logged and the store starts empty. Values the file holds that no key type can hold are dropped
// with one warning, and the file as it was is kept aside first. Thread-safe; saving happens only on `Save`.
class PreferenceStore {
 public:
  // An empty path gives a store that lives in memory only (Save fails).
  explicit PreferenceStore(std::filesystem::path file);
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  void SetInt(std::string_view key, int value);
  // A NaN or infinite value is refused with a warning (the file could not hold it); the old value stays.
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the file with an atomic replace when something changed since the last save. True when the file
  // holds the current values. A failure is logged once until a save succeeds again; the changes stay pending.
  bool Save();
  bool dirty() const;
  const std::filesystem::path& file() const { return file_; }
  // The JSON text that Save writes.
  std::string Serialize() const;

 private:
  using Value = std::variant<int, float, std::string>;
  void Load();
  void SerializeLocked(std::string& out) const;
  template <class T>
  T Get(std::string_view key, T defaultValue) const;
  template <class T>
  static std::optional<T> Convert(const Value& stored);
  // Writes `contents` next to the file under a fresh "damaged" name; the text says where, for a log line.
  std::string KeepCopyAside(std::string_view contents) const;
  void Put(std::string_view key, Value value);

  std::filesystem::path file_;
  std::unique_ptr<AtomicFileWriter> writer_;
  std::string saveBuffer_;  // reused by every save
  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
  bool failureLogged_ = false;
  mutable std::set<std::string, std::less<>> mismatchNoted_;  // keys whose type mismatch was kept and logged
};

// The game's preference store: "prefs.json" in the data folder, opened on first use. While an engine runs, it
// is saved at the end of every frame in which something changed and at engine teardown; without an engine,
// call Flush. Changing the data folder flushes the store and reopens it from the new folder on next use.
class Preferences {
 public:
  static constexpr const char* kFileName = "prefs.json";

  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Saves now when something changed.
  static bool Save();
  static bool Flush() { return Save(); }
  // Flushes and forgets the open store; the next call reads the file again (a restart, for tests).
  static void Close();
  static PreferenceStore& Store();
};

}  // namespace engine
