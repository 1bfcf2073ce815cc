// The sky around every camera: a dome of vertex colours from the haze below the horizon through the horizon's
// colour to the zenith, brighter toward the sun, that keeps itself centred on the main camera so it is always
// at the same distance. The sun's disc and the clouds are its children and travel with it.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Mesh;
class Renderer;
}  // namespace engine

namespace tidewing {

struct SkyColors {
  engine::Color zenith{0.16f, 0.4f, 0.78f, 1.0f};
  engine::Color horizon{0.62f, 0.8f, 0.95f, 1.0f};
  engine::Color haze{0.66f, 0.8f, 0.92f, 1.0f};
  engine::Color sun{1.0f, 0.96f, 0.88f, 1.0f};
  engine::Vector3 toSun{0.0f, 1.0f, 0.0f};  // unit vector from the viewer toward the sun
};

class SkyDome : public engine::Component {
 public:
  float domeRadius = 500.0f;  // as built
  // The colour of the sky seen along `direction` (any length; zero looks at the horizon).
  static engine::Color ColorAt(const SkyColors& colors, const engine::Vector3& direction);
  // A sphere of `radius` seen from inside, coloured by ColorAt at every vertex.
  static std::shared_ptr<engine::Mesh> BuildMesh(const SkyColors& colors, float radius);

  // Whether a camera at `height` above the sea, turned by `view`, with a vertical field of view of `fovDegrees`
  // and `aspect`, sees any sky or haze on a dome of `radius`: a view that only sees the sea close by (the level
  // camera looking down) skips the dome, which would otherwise be drawn over the whole screen for nothing.
  static bool SeesSky(const engine::Quaternion& view, float fovDegrees, float aspect, float height, float radius);

  void Start() override;
  void LateUpdate() override;

 private:
  std::vector<engine::Ref<engine::Renderer>> renderers_;  // the dome's, the sun's and the clouds'
  bool shown_ = true;
};

}  // namespace tidewing
