// VellumAStar: A* path finding on a rectangular grid of cells with per-cell costs and layers.
// Standalone: needs nothing beyond the C++20 standard library (no engine, no SDL, no GL).
//
// A `Grid` owns one `Node` per cell. The caller sets each node's `cost` (the price of entering the cell,
// positive infinity or NaN for a wall) and `layers` (moves only happen between cells that share a layer, so
// one grid can hold several overlapping networks such as ground and water), then searches as often as it
// likes. Moves go to the four orthogonal neighbours and, on request, to the four diagonal ones (a diagonal
// costs the entered cell's cost times sqrt2 and may pass walls at the corners). A search can fall back to
// the reachable cell nearest to an unreachable goal, and a second entry point says how far along the path a
// movement budget reaches. After a search the touched nodes keep their f, g, h, flags and parents (g along
// the returned path is the cost of reaching each cell) until the next search resets exactly those nodes.
//
// The heuristic is the Manhattan distance, not scaled by the costs: with costs of at least 1 and no
// diagonals the path is the cheapest; with cheaper cells or diagonals it is a good path, not always the best.
// A grid serves one search at a time; different grids may be searched from different threads.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace VellumAStar {

// A world position in the plane of the grid (x along columns, y along rows).
struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend bool operator==(Vector2 a, Vector2 b) = default;
};

// A grid cell by row and column. Conversions to and from world positions take `position`, the world
// position of the grid's lower-left corner, and the cell size (`width` x `height`, or a square of `length`).
struct Cell {
  int row = 0;
  int column = 0;

  bool Equals(Cell other) const { return *this == other; }
  friend bool operator==(Cell a, Cell b) = default;
  // row XOR column, also what std::hash<Cell> gives.
  int HashCode() const { return row ^ column; }

  // The cell's centre, or with `corner` its lower-left corner.
  static Vector2 ToVector2(Cell cell, Vector2 position, float width, float height, bool corner = false);
  static Vector2 ToVector2(Cell cell, Vector2 position, float length, bool corner = false);
  static std::vector<Vector2> ToVector2(const std::vector<Cell>& cells, Vector2 position, float width,
                                        float height, bool corner = false);
  static std::vector<Vector2> ToVector2(const std::vector<Cell>& cells, Vector2 position, float length,
                                        bool corner = false);
  // "No path" in, "no path" out: chains directly onto Grid::Path.
  static std::optional<std::vector<Vector2>> ToVector2(const std::optional<std::vector<Cell>>& cells,
                                                       Vector2 position, float width, float height,
                                                       bool corner = false);
  static std::optional<std::vector<Vector2>> ToVector2(const std::optional<std::vector<Cell>>& cells,
                                                       Vector2 position, float length, bool corner = false);

  // The cell containing `vector2`: row = floor((y - position.y) / height), column likewise along x.
  // Results beyond the int range saturate and NaN gives INT_MIN, so such input lands outside every grid.
  static Cell ToCell(Vector2 vector2, Vector2 position, float width, float height);
  static Cell ToCell(Vector2 vector2, Vector2 position, float length);
  static std::vector<Cell> ToCell(const std::vector<Vector2>& vector2s, Vector2 position, float width,
                                  float height);
  static std::vector<Cell> ToCell(const std::vector<Vector2>& vector2s, Vector2 position, float length);
  static std::optional<std::vector<Cell>> ToCell(const std::optional<std::vector<Vector2>>& vector2s,
                                                 Vector2 position, float width, float height);
  static std::optional<std::vector<Cell>> ToCell(const std::optional<std::vector<Vector2>>& vector2s,
                                                 Vector2 position, float length);
};

// The layer numbers of a cell: a short list of ints (a fresh cell has one layer, 0). Up to two layers are
// stored inside the node itself, so a grid is one allocation unless cells carry longer lists.
class Layers {
 public:
  Layers() noexcept : inline_{0, 0}, count_(1) {}
  Layers(std::initializer_list<int> layers) : Layers(std::span<const int>(layers.begin(), layers.size())) {}
  explicit Layers(std::span<const int> layers);
  Layers(const Layers& other) : Layers(other.span()) {}
  Layers(Layers&& other) noexcept;
  Layers& operator=(const Layers& other);
  Layers& operator=(Layers&& other) noexcept;
  Layers& operator=(std::initializer_list<int> layers);
  ~Layers();

  // Replaces the list; `layers` may be a view of this list itself.
  void assign(std::span<const int> layers);

  int size() const { return static_cast<int>(count_); }
  bool empty() const { return count_ == 0; }
  int* data() { return count_ <= kInline ? inline_ : heap_; }
  const int* data() const { return count_ <= kInline ? inline_ : heap_; }
  int* begin() { return data(); }
  int* end() { return data() + count_; }
  const int* begin() const { return data(); }
  const int* end() const { return data() + count_; }
  int& operator[](int index) { return data()[index]; }
  int operator[](int index) const { return data()[index]; }
  std::span<const int> span() const { return {data(), count_}; }
  operator std::span<const int>() const { return span(); }

  bool Contains(int layer) const;
  // True when some layer of `other` is also one of these.
  bool SharesWith(const Layers& other) const {
    if (count_ == 1 && other.count_ == 1) return inline_[0] == other.inline_[0];
    return SharesWithList(other.span());
  }
  bool SharesWithList(std::span<const int> layers) const;

  friend bool operator==(const Layers& a, const Layers& b);

 private:
  friend class Grid;
  static constexpr std::size_t kInline = 2;
  void Release() noexcept;

  union {
    int inline_[kInline];
    int* heap_;
  };
  std::size_t count_;
};

// One cell of a grid. `cost` and `layers` belong to the caller; the other fields are written by searches
// and stay readable until the next search of the grid. A node fills exactly one cache line.
struct alignas(64) Node {
  float f = 0.0f;              // g + h
  float g = 0.0f;              // cost of the best known path from the start
  float h = 0.0f;              // Manhattan distance to the goal
  float cost = 0.0f;           // cost of entering this cell; infinity (or NaN) is a wall
  bool visited = false;        // put on the open list in this search
  bool closed = false;         // expanded in this search
  Cell parentPosition;         // the cell the best known path enters from (kept by Reset)
  Node* parentNode = nullptr;  // that cell's node; null for the start
  Layers layers;               // this cell's layers; moves need a layer in common

  // Clears the search state: f, g, h, flags and parentNode (cost, layers and parentPosition stay).
  void Reset() {
    f = g = h = 0.0f;
    visited = closed = false;
    parentNode = nullptr;
  }

 private:
  friend class Grid;
  int heapIndex_ = -1;        // where this node's open-list entry sits during a search
  std::uint32_t search_ = 0;  // the search that last wrote this node; state from any other is ignored
};

// The open list of the search as a standalone heap: a binary min-heap of cells by score (children of entry
// n at 2n + 1 and 2n + 2). An entry moves up only past strictly larger scores, so an equal score stays
// below; a sinking entry swaps with the smaller child, the left one when both are equal. A grid's own
// searches use an equivalent heap that also keeps each node's place in it, so lowering a score there is
// constant time; this one finds the entry by a linear search.
class BinaryHeap {
 public:
  int Size() const { return static_cast<int>(scores_.size()); }
  std::span<const Cell> positions() const { return positions_; }
  std::span<const float> scores() const { return scores_; }

  void Push(Cell position, float score);
  // The cell with the smallest score, removed from the heap; nothing when the heap is empty.
  std::optional<Cell> Pop();
  // Sets the score of `position`'s first entry and moves it to its place. Returns false, changing nothing,
  // when the cell is not in the heap.
  bool Dicrease(Cell position, float score);
  // Move entry `number` up or down to its place; an index outside the heap is ignored.
  void BubbleUp(int number);
  void SinkDown(int number);
  void Clear();

 private:
  std::vector<Cell> positions_;
  std::vector<float> scores_;
};

// A rows x columns grid of nodes, stored row-major in one block.
class Grid {
 public:
  static constexpr float sqrt2 = 1.4142135f;  // the diagonal cost factor

  // Creates rows x columns fresh nodes. A negative size counts as 0; a grid of 0 rows or columns is valid
  // and finds nothing. A grid too large to hold is made empty (rows() and columns() then read 0).
  Grid(int rows, int columns);
  Grid(const Grid& other);
  Grid(Grid&& other) noexcept;
  Grid& operator=(const Grid& other);
  Grid& operator=(Grid&& other) noexcept;
  ~Grid() = default;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // The node of a cell inside the grid (check with InRange first); grid[row][column] reads the same node.
  Node& At(int row, int column) {
    assert(InRange(row, column) && "Grid::At: cell outside the grid");
    return nodes_[Index(row, column)];
  }
  const Node& At(int row, int column) const {
    assert(InRange(row, column) && "Grid::At: cell outside the grid");
    return nodes_[Index(row, column)];
  }
  Node& At(Cell cell) { return At(cell.row, cell.column); }
  const Node& At(Cell cell) const { return At(cell.row, cell.column); }
  std::span<Node> operator[](int row) {
    assert(row >= 0 && row < rows_ && "Grid: row outside the grid");
    return std::span<Node>(nodes_).subspan(Index(row, 0), static_cast<std::size_t>(columns_));
  }
  std::span<const Node> operator[](int row) const {
    assert(row >= 0 && row < rows_ && "Grid: row outside the grid");
    return std::span<const Node>(nodes_).subspan(Index(row, 0), static_cast<std::size_t>(columns_));
  }
  // Every node, row by row.
  std::span<Node> nodes() { return nodes_; }
  std::span<const Node> nodes() const { return nodes_; }
  // The nodes the last search touched, in the order it first reached them (the start first).
  std::span<Node* const> resetList() const { return resetList_; }

  // 0 <= row < rows() and 0 <= column < columns().
  bool InRange(int row, int column) const {
    return row >= 0 && row < rows_ && column >= 0 && column < columns_;
  }
  bool InRange(Cell cell) const { return InRange(cell.row, cell.column); }
  // True when some value of `currentLayers` is a layer of the node at (row, column); false outside the grid.
  bool InLayer(std::span<const int> currentLayers, int row, int column) const;
  // |row difference| + |column difference|.
  static float Manhattan(Cell posistion0, Cell posistion1);

  // The path from `start` to `end`, both included (just `start` when they are equal), or nothing when `end`
  // cannot be reached. With `closest` an unreachable goal gives the path to the reached cell nearest to it
  // (smallest Manhattan distance, then smallest g, then the first found). `start` or `end` outside a
  // non-empty grid is a programmer error: it asserts in debug builds, otherwise gives nothing and leaves the
  // grid untouched.
  std::optional<std::vector<Cell>> Path(Cell start, Cell end, bool diagonals, bool closest);
  // As above; when a path is found, `max` becomes the index of the last path cell whose g is at most
  // `points`, scanning from the start and stopping at the first dearer cell (0 when even the second cell is
  // too dear). Without a path `max` is left alone.
  std::optional<std::vector<Cell>> Path(int& max, Cell start, Cell end, bool diagonals, bool closest,
                                        float points);
  // The same searches writing into `path` (its storage is reused, so a search allocates nothing once the
  // grid has been searched before). Return false and leave `path` empty when there is no path.
  bool PathInto(std::vector<Cell>& path, Cell start, Cell end, bool diagonals, bool closest);
  bool PathInto(std::vector<Cell>& path, int& max, Cell start, Cell end, bool diagonals, bool closest,
                float points);

 private:
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }
  Cell CellOf(const Node* node) const;
  // Runs one search; returns the node the path ends at, or null.
  Node* Search(Cell start, Cell end, bool diagonals, bool closest);
  template <bool kDiagonals>
  Node* SearchFrom(Node* startNode, Cell end, bool closest);
  void Rebase(const Grid& from);

  // An open-list entry: BinaryHeap's order, with the node by index so each node can keep its place.
  struct OpenEntry {
    float score;
    std::uint32_t node;
  };
  void OpenPush(OpenEntry entry);
  std::uint32_t OpenPop();
  void OpenBubbleUp(std::size_t number, OpenEntry entry);
  void OpenSinkDown(OpenEntry entry);
  std::uint32_t searchId_ = 0;

  int rows_ = 0;
  int columns_ = 0;
  std::vector<Node> nodes_;
  std::vector<Node*> resetList_;
  std::vector<OpenEntry> open_;
  bool reserved_ = false;
};

}  // namespace VellumAStar

template <>
struct std::hash<VellumAStar::Cell> {
  std::size_t operator()(VellumAStar::Cell cell) const noexcept {
    return static_cast<std::size_t>(static_cast<unsigned>(cell.HashCode()));
  }
};
