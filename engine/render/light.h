// engine/render: directional lights and the scene-wide ambient light.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

enum class LightType { Directional };

// A directional light shining along its transform's forward (+Z). Up to four lights affect lit materials.
class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  uint32_t cullingMask = 0xFFFFFFFFu;

  Vector3 direction() const;
  void OnEnable() override;
  void OnDisable() override;
};


// Scene-wide settings.
class RenderSettings {
 public:
  // Ambient light = ambientLight x ambientIntensity, added to every lit surface. Defaults: (0.2, 0.2,
  // 0.2), 1.
  static Color ambientLight();
  static void SetAmbientLight(const Color& c);
  static float ambientIntensity();
  static void SetAmbientIntensity(float intensity);

  // Haze: lit and ocean surfaces fade to `fogColor` with their distance from the camera, from nothing at
  // `fogStartDistance` to `fogDensity` (0..1) at `fogEndDistance`. Off by default; an end not beyond the start
  // turns it off.
  static bool fog();
  static void SetFog(bool on);
  static Color fogColor();
  static void SetFogColor(const Color& c);
  static float fogStartDistance();
  static float fogEndDistance();
  static void SetFogDistances(float start, float end);
  static float fogDensity();
  static void SetFogDensity(float density);
};

}  // namespace engine
