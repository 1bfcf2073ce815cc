// MyTrail: a ribbon drawn behind a moving object (a plane's wing tips). While emitting it samples the
// object's pose into points, newest first, and rebuilds one mesh every frame: two vertices per point spread
// across the point's local up axis, coloured and sized by the point's age. Switched off, the ribbon freezes
// and fades out through the material's "_TintColor", then the trail removes itself. The ribbon lives in its
// own object in world space ("Trail"), so the moving object does not drag the drawn trail along.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Material;
class Mesh;
class MeshRenderer;
}  // namespace engine

namespace tidewing {

class MyTrail : public engine::Component {
 public:
  struct Point {
    float timeCreated = 0.0f;  // game time
    float fadeAlpha = 0.0f;
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};

    Point() = default;
    explicit Point(const engine::Transform& trans) { update(trans); }
    float timeAlive() const;
    // Takes the transform's world pose and renews the point's time.
    void update(const engine::Transform& trans);
  };

  static constexpr int kInitialSlots = 100;
  static constexpr int kGrowSlots = 50;

  std::shared_ptr<engine::Material> material;          // template; must have a "_TintColor"
  std::shared_ptr<engine::Material> instanceMaterial;  // the trail's own copy
  bool emit = true;
  bool emittingDone = false;  // emission has ended for good
  float lifeTime = 1.0f;      // seconds a point lives
  float lifeTimeRatio = 1.0f;
  float fadeOutRatio = 1.0f;          // 1 / the tint's alpha at start
  std::vector<engine::Color> colors;  // colour over a point's life
  std::vector<float> widths;          // width over a point's life
  float maxAngle = 2.0f;              // degrees turned since the last fixed point that force a new one
  float minVertexDistance = 0.1f;
  float maxVertexDistance = 1.0f;
  float optimizeAngleInterval = 0.1f;
  float optimizeDistanceInterval = 0.05f;
  int optimizeCount = 30;
  engine::Ref<engine::GameObject> trailObj;  // holds the ribbon mesh
  std::shared_ptr<engine::Mesh> mesh;
  std::vector<Point> points;  // index 0 is the head; kInitialSlots slots from the start (Awake)
  int pointCnt = 0;

  // Moves every point one slot towards the tail and puts a new head, taken from the object's pose, in slot 0.
  void insertPoint();

  // Colour and width of a point at life fraction t (0 new, 1 at the end of its life).
  static engine::Color ColorAt(const std::vector<engine::Color>& colors, float t);
  static float WidthAt(const std::vector<float>& widths, float t);

  bool ribbonVisible() const;

  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnSpawned() override;
  void OnDespawned() override;
  void OnDestroy() override;

 private:
  // Takes up the ribbon of a trail that is gone, when one is shelved; false when there is none.
  bool TakeShelvedRibbon();
  void EnsureRibbon();
  void ReserveBuffers();
  void InsertPoint(const Point& head);
  void SetRibbonVisible(bool visible);
  void Expire();
  void Sample();
  void Rebuild();
  void Fade();
  void Remove();
  void ClearPoints();

  engine::Ref<engine::MeshRenderer> renderer_;
  // The thresholds as set on the template: a pooled trail starts from them again on every spawn.
  float startMaxAngle_ = 2.0f;
  float startMaxVertexDistance_ = 1.0f;
  int startOptimizeCount_ = 30;
  float startAlpha_ = 1.0f;
  bool removed_ = false;
  // The mesh trades these with its own lists each rebuild, so steady drawing allocates nothing.
  std::vector<engine::Vector3> vertices_;
  std::vector<engine::Vector2> uvs_;
  std::vector<engine::Color> vertexColors_;
  std::vector<int> triangles_;
};

}  // namespace tidewing
