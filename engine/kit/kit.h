// engine/kit: gameplay helpers on top of the core: the object pool, tweens of values and transforms with
// delayed calls, and steering behaviours for autonomous vehicles.
#pragma once

#include "engine/kit/pool.h"
#include "engine/kit/steering.h"
#include "engine/kit/tween.h"
