// CircleLine: a dashed glowing ring drawn once with a Line, laid flat under its parent, its texture
// scrolling.
#include "vellumpaint/engine/vellumpaint_engine.h"

namespace VellumPaint {

using engine::Vector3;

void CircleLine::Start() {
  Install_Engine();
  Line::Create_Game(line, "Line Circle");
  if (!line) return;
  Apply_Material(*line, matGlowLine);
  line->Change_Calculations(true, true);
  // The circle's bounding square has its lower-left corner at p, in the xy-plane.
  const Vector3 p = transform().position();
  line->Positions_Ellipse(1, p, length, segments);
  line->Change_Color(1, lineColor);
  line->Change_Width(1, width);
  line->Change_Joins(1, true, 0, false, true, 2.0f, 0.1f, 0.001f);
  line->Draw_Game();

  if (EngineHost* host = Get_Engine_Host(*line)) {
    if (engine::GameObject* ring = host->Get_Host()) {
      ring->transform().SetParent(&transform(), false);
      ring->transform().SetLocalPosition(Vector3(0.0f));
    }
  }
  // Turned by (90, 0, 0) the circle's plane becomes the parent's xz-plane: local (x, y, z) maps to (x, -z,
  // y). The position takes p out again, so the ring's centre lands 0.25 above the parent's origin wherever
  // this object stood when it started (the plain (-length / 2, 0.25, -length / 2) holds for p at the origin
  // only).
  transform().SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));
  engine::GameObject* target = parent.get();
  transform().SetParent(target ? &target->transform() : nullptr, false);
  const float half = length * 0.5f;
  transform().SetLocalPosition(Vector3(-half - p.x, 0.25f + p.z, -half - p.y));
}

void CircleLine::Update() {
  if (!matGlowLine) return;
  const float step = dashSpeed * 0.5f * engine::Time::deltaTime();
  matGlowLine->SetMainTextureOffset(matGlowLine->mainTextureOffset() + engine::Vector2(step, 0.0f));
}

void CircleLine::OnDestroy() {
  Line::Destroy(line);
}

}  // namespace VellumPaint
