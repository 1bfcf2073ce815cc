// engine/core: objects with components and transforms, scenes and templates, time and the frame loop,
// routines across frames, messages by name, the log and seedable random numbers. Runs without a window.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
