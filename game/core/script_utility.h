// Booleans in the preference store, the time and number formats used on every screen, and plane textures by id.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Texture;
}

namespace tidewing {

class ScriptUtility {
 public:
  static inline std::string format = "F0";

  static void SetBool(std::string_view name, bool booleanValue);
  // True exactly when the integer stored under `name` is 1 (absent reads as false).
  static bool GetBool(std::string_view name);
  static bool GetBool(std::string_view name, bool defaultValue);

  // Minutes, seconds and hundredths: 123.45 gives "02:03.45"; minutes are not limited to two digits.
  static std::string FormatTime(float time);
  // Thousands grouped by ",": 1234567 gives "1,234,567".
  static std::string FormatNumber(int number);

  // The texture resource "PlaneTextures/<name>"; null when it does not exist.
  static std::shared_ptr<engine::Texture> LoadPlaneTextureByName(const std::string& name);
};

}  // namespace tidewing
