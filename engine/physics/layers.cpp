/*
 * Keeps the process-wide layer names, tags and physics settings, each in a function-local static
 * built on first use. Registration, lookup and reset all work on these shared objects. Layer names
 * resolve by linear search to an index, which then selects a bit in a LayerMask; the collision
 * matrix likewise holds one row of bits per layer. Changes to the matrix raise matrixStamp, so a
 * reader can notice them by comparing numbers.
 */
#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/physics/world.h"

namespace engine {

namespace {

std::array<std::string, Layers::kCount>& LayerNames() {
  // Runs once, on the first call. Reset() writes the same defaults again, so a new built-in name
  // belongs in both places.
  static std::array<std::string, Layers::kCount> names = [] {
    std::array<std::string, Layers::kCount> n;
    n[Layers::kDefault] = "Default";
    n[Layers::kIgnoreRaycast] = "Ignore Raycast";
    return n;
  }();
  return names;
}

std::vector<std::string>& TagList() {
  static std::vector<std::string> tags{"Untagged", "MainCamera"};
  return tags;
}

}  // namespace

bool Layers::Register(int index, std::string_view name) {
  if (index < 0 || index >= kCount) {
    Log::Error("Layer index {} is out of range (0..{})", index, kCount - 1);
    return false;
  }
  auto& names = LayerNames();
  // Clearing a name skips the duplicate check, since many layers may be unnamed at once.
  if (!name.empty()) {
    for (int i = 0; i < kCount; ++i) {
      // Skipping the layer itself lets the same name be registered again without an error.
      if (i != index && names[static_cast<size_t>(i)] == name) {
        Log::Error("Layer name \"{}\" is already used by layer {}", name, i);
        return false;
      }
    }
  }
  names[static_cast<size_t>(index)] = std::string(name);
  return true;
}

int Layers::NameToLayer(std::string_view name) {
  // Without this test an empty name would match the first unnamed layer.
  if (name.empty()) return -1;
  const auto& names = LayerNames();
  for (int i = 0; i < kCount; ++i) {
    if (names[static_cast<size_t>(i)] == name) return i;
  }
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= kCount) return {};
  return LayerNames()[static_cast<size_t>(layer)];
}

void Layers::Reset() {
  auto& names = LayerNames();
  for (auto& n : names) n.clear();
  names[kDefault] = "Default";
  names[kIgnoreRaycast] = "Ignore Raycast";
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t bits = 0;
  for (std::string_view n : names) {
    int layer = Layers::NameToLayer(n);
    if (layer < 0) {
      Log::Warning("LayerMask: no layer is named \"{}\"", n);
      continue;
    }
    // "Default" and "Ignore Raycast" together give 1 | 4 = 5. The unsigned 1 keeps the shift for
    // layer 31 well defined.
    bits |= uint32_t{1} << layer;
  }
  return LayerMask(bits);
}

void Tags::Register(std::string_view tag) {
  // Repeated registration is harmless: the list keeps one entry per tag, in order of first use.
  if (tag.empty() || Exists(tag)) return;
  TagList().emplace_back(tag);
}

bool Tags::Exists(std::string_view tag) {
  const auto& tags = TagList();
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

std::vector<std::string> Tags::All() {
  return TagList();
}

void Tags::Reset() {
  TagList() = {"Untagged", "MainCamera"};
}

// ---------------------------------------------------------------------------------------------------------------
// Settings

namespace physics_detail {

Settings::Settings() {
  // All bits set: every layer collides with every other, and with itself, until told otherwise.
  std::fill(std::begin(layerCollides), std::end(layerCollides), ~uint32_t{0});
}

Settings& GlobalSettings() {
  static Settings settings;
  return settings;
}

}  // namespace physics_detail

Vector3 Physics::gravity() {
  return physics_detail::GlobalSettings().gravity;
}
void Physics::SetGravity(const Vector3& g) {
  physics_detail::GlobalSettings().gravity = g;
}
bool Physics::queriesHitTriggers() {
  return physics_detail::GlobalSettings().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool hit) {
  physics_detail::GlobalSettings().queriesHitTriggers = hit;
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  // Checked before any shift or index, as a shift by 32 or more is undefined and the row would lie
  // outside the matrix.
  if (layerA < 0 || layerB < 0 || layerA >= Layers::kCount || layerB >= Layers::kCount) {
    Log::Error("IgnoreLayerCollision: layers {} and {} must lie in 0..{}", layerA, layerB,
               Layers::kCount - 1);
    return;
  }
  auto& s = physics_detail::GlobalSettings();
  // Both rows are changed so that the matrix stays symmetric and the order of the layers does not
  // matter. Ignoring 3 and 5 clears bit 5 in row 3 and bit 3 in row 5.
  uint32_t a = uint32_t{1} << layerA, b = uint32_t{1} << layerB;
  if (ignore) {
    s.layerCollides[layerA] &= ~b;
    s.layerCollides[layerB] &= ~a;
  } else {
    s.layerCollides[layerA] |= b;
    s.layerCollides[layerB] |= a;
  }
  // Raised even when the bits were already as asked.
  ++s.matrixStamp;
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  if (layerA < 0 || layerB < 0 || layerA >= Layers::kCount || layerB >= Layers::kCount) return false;
  return !physics_detail::GlobalSettings().LayersCollide(layerA, layerB);
}

void Physics::ResetSettings() {
  auto& s = physics_detail::GlobalSettings();
  // Assigning fresh settings would also reset the stamp. Carrying it over and adding one makes the
  // reset look like a change, not a return to an earlier state.
  uint64_t stamp = s.matrixStamp;
  s = physics_detail::Settings();
  s.matrixStamp = stamp + 1;
}

}  // namespace engine
