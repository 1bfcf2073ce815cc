// engine/input: keyboard, mouse, touches and gamepad read once per frame (from SDL when a window exists, from
// injected events in tests and headless runs), and the controls kit of named axes and buttons. This header
// gathers the module's topics; include the one you use.
#pragma once

#include "engine/input/codes.h"
#include "engine/input/controls_kit.h"
#include "engine/input/devices.h"
#include "engine/input/input_system.h"
