// engine/render: the module's shared value types and the back-end classes its public types befriend.
#pragma once

#include "engine/core/math.h"

namespace engine::render {

class RenderSystem;  // the subsystem behind the components (engine/render/render_system.h)
class Device;        // the GL back end

// The engine's shared value types, under the names the renderer has always used.
using Bounds = engine::Bounds;
using Ray = engine::Ray;

}  // namespace engine::render
