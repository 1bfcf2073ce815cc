// engine/render: window and GL context, textures, meshes, shaders and materials, cameras, lights, mesh
// renderers, particles, the screen with render scale and capture, and a 2D draw list for the UI. Works as
// data when headless. This header gathers the module's topics; include the one you use.
#pragma once

// Conventions
// - Frame: the engine's left-handed frame (X right, Y up, Z forward). Only the view matrix flips Z for GL;
//   meshes, transforms and every function here use the engine frame.
// - Winding: a triangle's front face shows its corners clockwise to a viewer in front of it. Equivalently,
//   cross(b - a, c - a) (the usual component formula) points out of the front face; RecalculateNormals uses
//   that. Back faces are culled.
// - Textures: pixel (0, 0) is the bottom-left corner; texture coordinate (0, 0) is the bottom-left too. PNG
//   files (rows top first) are flipped on load and on save.
// - Screen and 2D coordinates: pixels of the render size (Screen::width() x Screen::height()), origin at the
//   bottom-left.
// - Headless: nothing here needs a window. Without render::OpenWindow no GL call is made; cameras, renderers
//   and materials are plain data, particles still simulate (in the AfterLateUpdate phase), captures give
//   blank frames.

#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/offscreen.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/render/types.h"
#include "engine/render/window.h"
