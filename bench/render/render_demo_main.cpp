// render_demo: the render demo scene on its own (same options as `tidewing --demo render`).
#include "app/demo_render.h"

int main(int argc, char** argv) {
  return app::RunRenderDemo(argc, argv);
}
