// engine/ui: the canvas (reference-resolution scaling, rectangles with anchors and pivots), images, texts,
// buttons, toggles, groups with opacity, on-screen touch controls, the screen fade, screen-space textures,
// and immediate-mode windows (Dear ImGui) for OnGUI. Coordinates on the screen are pixels with the origin at
// the bottom left. This header gathers the module's topics; include the one you use.
#pragma once

#include "engine/ui/builders.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event.h"
#include "engine/ui/fade.h"
#include "engine/ui/graphics.h"
#include "engine/ui/gui.h"
#include "engine/ui/pointer.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
