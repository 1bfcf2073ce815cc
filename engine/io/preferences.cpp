#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/io.h"
#include "engine/io/json_text.h"

namespace engine {
namespace {

// Floats are kept as 32-bit floats in the file too, so that 0.1f reads "0.1" rather than its double
// expansion.
using Json =
    nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// Anything larger is not a preference file this game wrote.
constexpr size_t kMaxFileBytes = 16u << 20;

// The parser's message without its tag and without the bytes it last read (they may be anything).
std::string ParseProblem(std::string_view what) {
  if (size_t tag = what.find("] "); tag != std::string_view::npos) what.remove_prefix(tag + 2);
  if (size_t tail = what.find("; last read"); tail != std::string_view::npos) what = what.substr(0, tail);
  return "not valid JSON: " + std::string(what);
}

const char* TypeName(const std::variant<int, float, std::string>& v) {
  switch (v.index()) {
    case 0: return "an integer";
    case 1: return "a float";
    default: return "a text";
  }
}

}  // namespace

namespace detail {
std::string WriteRefusal(const std::filesystem::path& folder);       // data_folder.cpp
std::filesystem::path AsideName(const std::filesystem::path& file);  // files.cpp
}

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty()) return;
  Load();
  writer_ = std::make_unique<AtomicFileWriter>(file_);
  // Room for the store to grow a good deal before a save needs more.
  SerializeLocked(saveBuffer_);
  saveBuffer_.reserve(std::max<size_t>(4096, saveBuffer_.size() * 2));
}

void PreferenceStore::Load() {
  std::string error;
  bool missing = false;
  std::optional<std::string> text = ReadFile(file_, &error, &missing, kMaxFileBytes);
  if (!text && missing) return;  // first launch

  std::string problem;
  Json root;
  if (!text) {
    problem = error;
  } else {
    try {
      root = Json::parse(*text);
      if (!root.is_object()) problem = "the file does not hold a JSON object";
    } catch (const Json::exception& e) {
      problem = ParseProblem(e.what());
    }
  }

  if (!problem.empty()) {
    std::filesystem::path folder = file_.parent_path().empty() ? "." : file_.parent_path();
    if (std::string refusal = detail::WriteRefusal(folder); !refusal.empty()) {
      Log::Warning("The preference file \"{}\" could not be read ({}); it is left in place ({}) and the "
                   "defaults are used", file_.string(), problem, refusal);
      return;
    }
    std::filesystem::path aside = detail::AsideName(file_);
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
      Log::Warning(
          "The preference file \"{}\" could not be read ({}) nor set aside ({}); the defaults are used",
          file_.string(), problem, ec.message());
    } else {
      Log::Warning(
          "The preference file \"{}\" could not be read ({}); it was kept as \"{}\" and the defaults are "
          "used",
          file_.string(), problem, aside.string());
    }
    return;
  }

  int dropped = 0;
  for (auto it = root.begin(); it != root.end(); ++it) {
    const Json& v = it.value();
    if (v.is_number_integer()) {
      bool fits = v.is_number_unsigned()
                      ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                      : v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX;
      if (fits) {
        values_.emplace(it.key(), static_cast<int>(v.get<std::int64_t>()));
        continue;
      }
    } else if (v.is_number_float()) {
      float f = v.get<float>();
      if (std::isfinite(f)) {
        values_.emplace(it.key(), f);
        continue;
      }
    } else if (v.is_string()) {
      values_.emplace(it.key(), v.get<std::string>());
      continue;
    }
    ++dropped;
  }
  if (dropped > 0) {
    // The next save leaves them out, so the file as it was is kept first.
    std::string where = KeepCopyAside(*text);
    Log::Warning(
        "The preference file \"{}\" has {} value(s) that are not an integer, a float or a text; they are "
        "ignored{}",
        file_.string(), dropped, where);
  }
}

std::string PreferenceStore::KeepCopyAside(std::string_view contents) const {
  if (file_.empty()) return "";
  std::filesystem::path aside = detail::AsideName(file_);
  std::string error;
  if (!WriteFileAtomically(aside, contents, &error)) return fmt::format(" (no copy was kept: {})", error);
  return fmt::format(" (a copy that holds it is kept as \"{}\")", aside.string());
}

// An integral float read as an integer, or an integer read as a float, converts when the value survives the
// trip exactly; anything else keeps its stored value, which is saved again untouched unless the game sets it.
template <class T>
std::optional<T> PreferenceStore::Convert(const Value& stored) {
  if constexpr (std::is_same_v<T, int>) {
    if (const float* f = std::get_if<float>(&stored)) {
      // 2^31 is the first float past INT32_MAX; -2^31 itself fits.
      if (std::trunc(*f) == *f && *f >= -2147483648.0f && *f < 2147483648.0f) return static_cast<int>(*f);
    }
  } else if constexpr (std::is_same_v<T, float>) {
    if (const int* i = std::get_if<int>(&stored)) {
      auto f = static_cast<float>(*i);
      if (static_cast<double>(f) == static_cast<double>(*i)) return f;
    }
  }
  return std::nullopt;
}

template <class T>
T PreferenceStore::Get(std::string_view key, T defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  if (std::optional<T> converted = Convert<T>(it->second)) return *converted;
  // A value of another type is never silently replaced by the default: the store as it is now (which still
  // holds the value) is kept aside, once per key, before the game may overwrite it.
  if (mismatchNoted_.insert(std::string(key)).second) {
    std::string copy;
    SerializeLocked(copy);
    std::string where = KeepCopyAside(copy);
    const char* wanted = std::is_same_v<T, int> ? "an integer" : std::is_same_v<T, float> ? "a float" : "a text";
    Log::Warning("The preference \"{}\" in \"{}\" holds {} where {} was expected; the default is used{}", key,
                 file_.string(), TypeName(it->second), wanted, where);
  }
  return defaultValue;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
  return Get<int>(key, defaultValue);
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
  return Get<float>(key, defaultValue);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  return Get<std::string>(key, std::string(defaultValue));
}

void PreferenceStore::Put(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (it->second == value) {
    return;
  } else {
    it->second = std::move(value);
  }
  dirty_ = true;
}

void PreferenceStore::SetInt(std::string_view key, int value) {
  Put(key, value);
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    Log::Warning("The preference \"{}\" was not changed: {} cannot be stored", key, value);
    return;
  }
  Put(key, value);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  Put(key, std::string(value));
}

bool PreferenceStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void PreferenceStore::DeleteAll() {
  std::lock_guard lock(mutex_);
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

bool PreferenceStore::dirty() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

std::string PreferenceStore::Serialize() const {
  std::lock_guard lock(mutex_);
  std::string out;
  SerializeLocked(out);
  return out;
}

// Written by hand so that a save at the end of a frame allocates nothing: the layout is the one the JSON
// library writes (two-space indent, keys in order).
void PreferenceStore::SerializeLocked(std::string& out) const {
  out.clear();
  bool plainText = true;
  for (const auto& [key, value] : values_) {
    const std::string* text = std::get_if<std::string>(&value);
    if (!IsValidUtf8(key) || (text && !IsValidUtf8(*text))) plainText = false;
  }
  if (!plainText) {
    // Text that is not valid UTF-8 is written with replacement characters instead of failing the whole save;
    // the library knows how (a rare case, so it may allocate).
    Json root = Json::object();
    for (const auto& entry : values_) {
      const std::string& key = entry.first;
      std::visit([&](const auto& v) { root[key] = v; }, entry.second);
    }
    out = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    return;
  }
  if (values_.empty()) {
    out.append("{}\n");
    return;
  }
  out.append("{\n");
  bool first = true;
  for (const auto& [key, value] : values_) {
    if (!first) out.append(",\n");
    first = false;
    out.append("  ");
    AppendJsonString(out, key);
    out.append(": ");
    if (const int* i = std::get_if<int>(&value)) {
      AppendJsonInt(out, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      AppendJsonFloat(out, *f);
    } else {
      AppendJsonString(out, std::get<std::string>(value));
    }
  }
  out.append("\n}\n");
}

bool PreferenceStore::Save() {
  std::lock_guard lock(mutex_);
  if (!dirty_) return true;
  // The reason is only built for the one log line a failure gets.
  std::string error;
  std::string* why = failureLogged_ ? nullptr : &error;
  bool saved = false;
  if (writer_) {
    SerializeLocked(saveBuffer_);
    saved = writer_->Write(saveBuffer_, why);
  } else if (why) {
    error = "the store has no file";
  }
  if (saved) {
    dirty_ = false;
    failureLogged_ = false;
    return true;
  }
  if (!failureLogged_) {
    failureLogged_ = true;
    Log::Error(
        "The preferences could not be saved ({}); they are kept for this session and saved again later",
        error);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------------
// The process's store and its engine hook

namespace {

std::mutex g_facadeMutex;
PreferenceStore* g_store =
    nullptr;  // deliberately never freed: it may be used up to the last moment of the process
Engine* g_hookedEngine = nullptr;

// Saves at the end of each frame in which something changed and once more when the engine shuts down.
class PreferencesSaver final : public Subsystem {
 public:
  void EndOfFrame() override { Save(); }
  ~PreferencesSaver() override {
    Save();
    std::lock_guard lock(g_facadeMutex);
    g_hookedEngine = nullptr;
  }

 private:
  static void Save() {
    PreferenceStore* store;
    {
      std::lock_guard lock(g_facadeMutex);
      store = g_store;
    }
    if (store && store->dirty()) store->Save();
  }
};

PreferenceStore& OpenStore() {
  std::lock_guard lock(g_facadeMutex);
  if (!g_store) g_store = new PreferenceStore(DataFolder::PathFor(Preferences::kFileName));
  return *g_store;
}

// Called on writes: the saver only needs to exist once something may change.
PreferenceStore& StoreForWriting() {
  PreferenceStore& store = OpenStore();
  if (Engine::Exists()) {
    Engine* engine = &Engine::Current();
    bool hook;
    {
      std::lock_guard lock(g_facadeMutex);
      hook = g_hookedEngine != engine;
      if (hook) g_hookedEngine = engine;
    }
    if (hook) engine->GetSubsystem<PreferencesSaver>();
  }
  return store;
}

}  // namespace

namespace detail {
void OnDataFolderChanged() {
  Preferences::Close();
}
}  // namespace detail

int Preferences::GetInt(std::string_view key, int defaultValue) {
  return OpenStore().GetInt(key, defaultValue);
}
float Preferences::GetFloat(std::string_view key, float defaultValue) {
  return OpenStore().GetFloat(key, defaultValue);
}
std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
  return OpenStore().GetString(key, defaultValue);
}
void Preferences::SetInt(std::string_view key, int value) {
  StoreForWriting().SetInt(key, value);
}
void Preferences::SetFloat(std::string_view key, float value) {
  StoreForWriting().SetFloat(key, value);
}
void Preferences::SetString(std::string_view key, std::string_view value) {
  StoreForWriting().SetString(key, value);
}
bool Preferences::HasKey(std::string_view key) {
  return OpenStore().HasKey(key);
}
void Preferences::DeleteKey(std::string_view key) {
  StoreForWriting().DeleteKey(key);
}
void Preferences::DeleteAll() {
  StoreForWriting().DeleteAll();
}
bool Preferences::Save() {
  return OpenStore().Save();
}
PreferenceStore& Preferences::Store() {
  return OpenStore();
}

void Preferences::Close() {
  PreferenceStore* old;
  {
    std::lock_guard lock(g_facadeMutex);
    old = g_store;
    g_store = nullptr;
  }
  if (!old) return;
  old->Save();
  delete old;
}

}  // namespace engine
