// Installing the engine layer: the host factory, the log sink into the engine log, the real-time clock, and
// the default material.
#include <chrono>

#include "vellumpaint/engine/vellumpaint_engine.h"

namespace VellumPaint {

namespace {

bool g_installed = false;

double Steady_Seconds() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void Install_Engine() {
  if (g_installed) return;
  g_installed = true;
  Set_Host_Factory([](Kind kind, Mode mode, const std::string& name,
                      const std::string& nameCaps) -> std::unique_ptr<Host> {
    // Game-mode objects live in a scene; without an engine the drawing object runs on its own.
    if (mode == Mode::Game && !engine::Engine::Exists()) {
      engine::Log::Warning("VellumPaint: no engine is running; \"{}\" gets no engine objects", name);
      return nullptr;
    }
    return std::make_unique<EngineHost>(kind, mode, name, nameCaps);
  });
  Log::Set_Sink([](Level level, std::string_view text) {
    if (level == Level::Warning) {
      engine::Log::Warning(text);
    } else {
      engine::Log::Error(text);
    }
  });
  Set_Clock([] { return engine::Engine::Exists() ? engine::Time::realtimeAsDouble() : Steady_Seconds(); });
}

void Uninstall_Engine() {
  if (!g_installed) return;
  g_installed = false;
  Set_Host_Factory({});
  Log::Set_Sink({});
  Set_Clock({});
}

bool Engine_Installed() {
  return g_installed;
}

const std::shared_ptr<engine::Material>& Default_Material() {
  static const std::shared_ptr<engine::Material> material = [] {
    auto m = engine::Material::Create("Unlit/Texture");
    m->name = "VellumPaint Default";
    return m;
  }();
  return material;
}

}  // namespace VellumPaint
