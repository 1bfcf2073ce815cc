// The sky around every camera: a dome of vertex colours from the haze below the horizon through the horizon's
// colour to the zenith, brighter toward the sun, that keeps itself centred on the main camera so it is always
// at the same distance. The sun's disc and the clouds are its children and travel with it.
#pragma once

#include <memory>

#include "engine/core/core.h"

namespace engine {
class Mesh;
}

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
  // The colour of the sky seen along `direction` (any length; zero looks at the horizon).
  static engine::Color ColorAt(const SkyColors& colors, const engine::Vector3& direction);
  // A sphere of `radius` seen from inside, coloured by ColorAt at every vertex.
  static std::shared_ptr<engine::Mesh> BuildMesh(const SkyColors& colors, float radius);

  void LateUpdate() override;
};

}  // namespace tidewing
