// Finds a path round a wall and builds a thick line along it: exits 0 when both libraries did their part.
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "vellumastar/vellumastar.h"
#include "vellumpaint/vellumpaint.h"

int main() {
  VellumAStar::Grid grid(4, 4);
  for (VellumAStar::Node& node : grid.nodes()) node.cost = 1.0f;
  // Row 3 is left open, so it is the only way from column 0 to the others.
  for (int row = 0; row < 3; ++row) grid.At(row, 1).cost = std::numeric_limits<float>::infinity();
  auto path = grid.Path({0, 0}, {0, 3}, false, false);
  // Three steps down, three across and three back up are nine moves, so ten cells with the start.
  // A path that ignored the wall would have four.
  if (!path || path->size() != 10) {
    std::fprintf(stderr, "no path round the wall\n");
    return 1;
  }

  std::vector<glm::vec3> points;
  // Columns become x and rows become y, all at z 0.
  for (const VellumAStar::Cell& c : *path) points.emplace_back(c.column, c.row, 0.0f);
  std::unique_ptr<VellumPaint::Line> line;
  VellumPaint::Line::Create_Game(line, "route");
  line->Positions(0, points);
  line->Change_Width(0, 0.5f);
  line->Draw_Game();
  if (line->Get_Main().vertices.empty()) {
    std::fprintf(stderr, "no line mesh\n");
    return 1;
  }
  std::printf("path of %zu cells, line of %zu vertices\n", path->size(), line->Get_Main().vertices.size());
  return 0;
}
