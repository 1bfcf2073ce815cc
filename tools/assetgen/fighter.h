// The fighter's shape and the layout of its 512×512 skin (shared by the model and the skin painters).
//
// The skin is a three-view drawing: every texel belongs to one view and maps back to model units, so a
// livery is painted as a function of the model position and lines up across parts by construction.
//   Top    (x, z)  pixels [0,256)×[0,256)     upper faces of fuselage, wings and tailplanes; 75 px per unit
//   Bottom (x, z)  pixels [256,512)×[0,256)   lower faces; same scale, not mirrored
//   Side   (z, y)  pixels [0,512)×[256,448)   side faces of fuselage, intakes, fins (both faces), wing tips;
//                                             158 px per unit, nose to the right; both sides share it
//   Canopy (x, z)  pixels [0,128)×[448,512)   the canopy glass
//   Front  (x, y)  pixels [128,256)×[448,512) intake mouths
//   Back   (x, y)  pixels [256,512)×[448,512) nozzle, turbine face and the tail end cap
// Pixel rows run downwards from the top of the PNG; OBJ texture coordinates are (px / 512, 1 - py / 512).
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "tools/assetgen/mesh.h"

namespace assetgen::fighter {

constexpr int kSkinSize = 512;

enum class View { Top, Bottom, Side, Canopy, Front, Back };

// A fuselage cross-section: half width, heights above and below the centre line, centre height.
struct Section {
  float z, w, ht, hb, yc;
};

// Interpolated fuselage section at z (inside [-1.3, 1.5]).
Section FuselageAt(float z);
// Corner k (0..7) of a section: 0 bottom, 2 right (+x), 4 top, 6 left.
glm::vec3 SectionPoint(const Section& s, int k);
float FuselageTopY(float z);
float FuselageHalfWidth(float z);

// Wing leading-edge polyline of the right wing in (x, z): root, kink, tip.
const std::vector<glm::vec2>& WingLeadingEdge();
constexpr float kWingTrailingZ = -0.85f;
constexpr float kFinBaseZ = -0.68f;

glm::vec2 ViewToPixel(View v, glm::vec2 q);
glm::vec2 PixelToView(View v, glm::vec2 px);
View ViewOfPixel(glm::vec2 px);
inline glm::vec2 PixelToUv(glm::vec2 px) {
  return {px.x / kSkinSize, 1.0f - px.y / kSkinSize};
}

// Builds the whole fighter (one group "Fighter").
void BuildFighter(MeshBuilder& mesh);

}  // namespace assetgen::fighter
