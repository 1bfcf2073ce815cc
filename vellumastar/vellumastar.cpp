#include "vellumastar/vellumastar.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <utility>

namespace VellumAStar {

namespace {

// Every search of every grid gets its own id, so a node can tell state written by the running search from
// state it carries from elsewhere (another search, another grid, the caller).
std::atomic<std::uint32_t> searches{0};

std::uint32_t NextSearchId() {
  std::uint32_t id = searches.fetch_add(1, std::memory_order_relaxed) + 1;
  while (id == 0) id = searches.fetch_add(1, std::memory_order_relaxed) + 1;
  return id;
}

// floor() to int that saturates instead of overflowing; NaN lands outside every grid.
int FloorToInt(float value) {
  const float floored = std::floor(value);
  if (!(floored >= -2147483648.0f)) return INT_MIN;
  if (floored >= 2147483648.0f) return INT_MAX;
  return static_cast<int>(floored);
}

template <typename Out, typename In, typename Convert>
std::vector<Out> Each(const std::vector<In>& values, Convert convert) {
  std::vector<Out> out;
  out.reserve(values.size());
  for (const In& value : values) out.push_back(convert(value));
  return out;
}

}  // namespace

// ---- Cell ----

Vector2 Cell::ToVector2(Cell cell, Vector2 position, float width, float height, bool corner) {
  const Vector2 offset{static_cast<float>(cell.column) * width, static_cast<float>(cell.row) * height};
  if (corner) return position + offset;
  return position + Vector2{width / 2.0f, height / 2.0f} + offset;
}

Vector2 Cell::ToVector2(Cell cell, Vector2 position, float length, bool corner) {
  return ToVector2(cell, position, length, length, corner);
}

std::vector<Vector2> Cell::ToVector2(const std::vector<Cell>& cells, Vector2 position, float width,
                                     float height, bool corner) {
  return Each<Vector2>(cells, [&](Cell cell) { return ToVector2(cell, position, width, height, corner); });
}

std::vector<Vector2> Cell::ToVector2(const std::vector<Cell>& cells, Vector2 position, float length,
                                     bool corner) {
  return ToVector2(cells, position, length, length, corner);
}

std::optional<std::vector<Vector2>> Cell::ToVector2(const std::optional<std::vector<Cell>>& cells,
                                                    Vector2 position, float width, float height,
                                                    bool corner) {
  if (!cells) return std::nullopt;
  return ToVector2(*cells, position, width, height, corner);
}

std::optional<std::vector<Vector2>> Cell::ToVector2(const std::optional<std::vector<Cell>>& cells,
                                                    Vector2 position, float length, bool corner) {
  return ToVector2(cells, position, length, length, corner);
}

Cell Cell::ToCell(Vector2 vector2, Vector2 position, float width, float height) {
  return {FloorToInt((vector2.y - position.y) / height), FloorToInt((vector2.x - position.x) / width)};
}

Cell Cell::ToCell(Vector2 vector2, Vector2 position, float length) {
  return ToCell(vector2, position, length, length);
}

std::vector<Cell> Cell::ToCell(const std::vector<Vector2>& vector2s, Vector2 position, float width,
                               float height) {
  return Each<Cell>(vector2s, [&](Vector2 vector2) { return ToCell(vector2, position, width, height); });
}

std::vector<Cell> Cell::ToCell(const std::vector<Vector2>& vector2s, Vector2 position, float length) {
  return ToCell(vector2s, position, length, length);
}

std::optional<std::vector<Cell>> Cell::ToCell(const std::optional<std::vector<Vector2>>& vector2s,
                                              Vector2 position, float width, float height) {
  if (!vector2s) return std::nullopt;
  return ToCell(*vector2s, position, width, height);
}

std::optional<std::vector<Cell>> Cell::ToCell(const std::optional<std::vector<Vector2>>& vector2s,
                                              Vector2 position, float length) {
  return ToCell(vector2s, position, length, length);
}

// ---- Layers ----

Layers::Layers(std::span<const int> layers) : inline_{0, 0}, count_(0) {
  assign(layers);
}

Layers::Layers(Layers&& other) noexcept : inline_{0, 0}, count_(other.count_) {
  if (count_ > kInline) {
    heap_ = other.heap_;
  } else {
    inline_[0] = other.inline_[0];
    inline_[1] = other.inline_[1];
  }
  other.inline_[0] = other.inline_[1] = 0;
  other.count_ = 0;
}

Layers& Layers::operator=(const Layers& other) {
  if (this != &other) assign(other.span());
  return *this;
}

Layers& Layers::operator=(Layers&& other) noexcept {
  if (this == &other) return *this;
  Release();
  count_ = other.count_;
  if (count_ > kInline) {
    heap_ = other.heap_;
  } else {
    inline_[0] = other.inline_[0];
    inline_[1] = other.inline_[1];
  }
  other.inline_[0] = other.inline_[1] = 0;
  other.count_ = 0;
  return *this;
}

Layers& Layers::operator=(std::initializer_list<int> layers) {
  assign(std::span<const int>(layers.begin(), layers.size()));
  return *this;
}

Layers::~Layers() {
  Release();
}

void Layers::Release() noexcept {
  if (count_ > kInline) delete[] heap_;
  inline_[0] = inline_[1] = 0;
  count_ = 0;
}

void Layers::assign(std::span<const int> layers) {
  // Copy first: `layers` may view this very list.
  if (layers.size() <= kInline) {
    int copy[kInline] = {0, 0};
    std::copy(layers.begin(), layers.end(), copy);
    Release();
    inline_[0] = copy[0];
    inline_[1] = copy[1];
    count_ = layers.size();
  } else {
    int* fresh = new int[layers.size()];
    std::copy(layers.begin(), layers.end(), fresh);
    Release();
    heap_ = fresh;
    count_ = layers.size();
  }
}

bool Layers::Contains(int layer) const {
  return std::find(begin(), end(), layer) != end();
}

bool Layers::SharesWithList(std::span<const int> layers) const {
  for (int layer : layers) {
    if (Contains(layer)) return true;
  }
  return false;
}

bool operator==(const Layers& a, const Layers& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// ---- BinaryHeap ----
// Entries move by shifting the others into a hole and writing the moving entry once at its final index:
// the same arrangement as swapping step by step, since every comparison is against the moving score.

void BinaryHeap::Push(Cell position, float score) {
  positions_.push_back(position);
  scores_.push_back(score);
  BubbleUp(Size() - 1);
}

std::optional<Cell> BinaryHeap::Pop() {
  if (scores_.empty()) return std::nullopt;
  const Cell top = positions_.front();
  positions_.front() = positions_.back();
  scores_.front() = scores_.back();
  positions_.pop_back();
  scores_.pop_back();
  if (!scores_.empty()) SinkDown(0);
  return top;
}

bool BinaryHeap::Dicrease(Cell position, float score) {
  const auto it = std::find(positions_.begin(), positions_.end(), position);
  if (it == positions_.end()) return false;
  const auto index = static_cast<int>(it - positions_.begin());
  scores_[static_cast<std::size_t>(index)] = score;
  BubbleUp(index);
  // A raised score must sink instead; after a genuine decrease this moves nothing.
  if (positions_[static_cast<std::size_t>(index)] == position) SinkDown(index);
  return true;
}

void BinaryHeap::BubbleUp(int number) {
  if (number < 0 || number >= Size()) return;
  auto n = static_cast<std::size_t>(number);
  const Cell position = positions_[n];
  const float score = scores_[n];
  while (n > 0) {
    const std::size_t parent = (n + 1) / 2 - 1;
    if (!(score < scores_[parent])) break;  // an equal score stays below
    positions_[n] = positions_[parent];
    scores_[n] = scores_[parent];
    n = parent;
  }
  positions_[n] = position;
  scores_[n] = score;
}

void BinaryHeap::SinkDown(int number) {
  if (number < 0 || number >= Size()) return;
  const std::size_t size = scores_.size();
  auto n = static_cast<std::size_t>(number);
  const Cell position = positions_[n];
  const float score = scores_[n];
  for (;;) {
    const std::size_t left = 2 * n + 1;
    const std::size_t right = left + 1;
    // The left child is a candidate when smaller; the right one wins when smaller than the candidate.
    const bool leftWins = left < size && scores_[left] < score;
    const bool rightWins = right < size && scores_[right] < (leftWins ? scores_[left] : score);
    if (!leftWins && !rightWins) break;
    const std::size_t winner = rightWins ? right : left;
    positions_[n] = positions_[winner];
    scores_[n] = scores_[winner];
    n = winner;
  }
  positions_[n] = position;
  scores_[n] = score;
}

void BinaryHeap::Clear() {
  positions_.clear();
  scores_.clear();
}

// ---- Grid ----

Grid::Grid(int rows, int columns) {
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  // Heap indices are ints, so that is the most cells a grid can have.
  const std::uint64_t cells = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
  if (cells > static_cast<std::uint64_t>(INT_MAX)) return;
  try {
    nodes_.resize(static_cast<std::size_t>(cells));
  } catch (const std::bad_alloc&) {
    nodes_ = {};
    return;
  }
  rows_ = rows;
  columns_ = columns;
}

Grid::Grid(const Grid& other) : rows_(other.rows_), columns_(other.columns_), nodes_(other.nodes_) {
  Rebase(other);
}

Grid::Grid(Grid&& other) noexcept
    : rows_(std::exchange(other.rows_, 0)),
      columns_(std::exchange(other.columns_, 0)),
      nodes_(std::move(other.nodes_)),
      resetList_(std::move(other.resetList_)),
      open_(std::move(other.open_)),
      reserved_(std::exchange(other.reserved_, false)) {
  other.nodes_.clear();
  other.resetList_.clear();
  other.open_.clear();
}

Grid& Grid::operator=(const Grid& other) {
  if (this != &other) *this = Grid(other);
  return *this;
}

Grid& Grid::operator=(Grid&& other) noexcept {
  if (this == &other) return *this;
  rows_ = std::exchange(other.rows_, 0);
  columns_ = std::exchange(other.columns_, 0);
  nodes_ = std::move(other.nodes_);
  resetList_ = std::move(other.resetList_);
  open_ = std::move(other.open_);
  reserved_ = std::exchange(other.reserved_, false);
  other.nodes_.clear();
  other.resetList_.clear();
  other.open_.clear();
  return *this;
}

// Parent links and the reset list of a copy must point into the copy's own nodes.
void Grid::Rebase(const Grid& from) {
  const Node* const oldBegin = from.nodes_.data();
  const Node* const oldEnd = oldBegin + from.nodes_.size();
  Node* const newBegin = nodes_.data();
  for (Node& node : nodes_) {
    const Node* parent = node.parentNode;
    // A link into some other grid (a node assigned from elsewhere) is left as it is.
    if (parent != nullptr && !std::less<const Node*>()(parent, oldBegin) &&
        std::less<const Node*>()(parent, oldEnd)) {
      node.parentNode = newBegin + (parent - oldBegin);
    }
  }
  resetList_.reserve(from.resetList_.size());
  for (const Node* node : from.resetList_) resetList_.push_back(newBegin + (node - oldBegin));
}

Cell Grid::CellOf(const Node* node) const {
  const auto index = static_cast<std::size_t>(node - nodes_.data());
  const auto columns = static_cast<std::size_t>(columns_);
  return {static_cast<int>(index / columns), static_cast<int>(index % columns)};
}

bool Grid::InLayer(std::span<const int> currentLayers, int row, int column) const {
  return InRange(row, column) && At(row, column).layers.SharesWithList(currentLayers);
}

float Grid::Manhattan(Cell posistion0, Cell posistion1) {
  const std::int64_t rows = static_cast<std::int64_t>(posistion0.row) - posistion1.row;
  const std::int64_t columns = static_cast<std::int64_t>(posistion0.column) - posistion1.column;
  return static_cast<float>((rows < 0 ? -rows : rows) + (columns < 0 ? -columns : columns));
}

// The grid's open list follows BinaryHeap's rules exactly; each placement also tells the node its index.
// The small operations are forced inline into the search loop, where they run for every node.

#if defined(__GNUC__)
#define VELLUMASTAR_HOT_INLINE [[gnu::always_inline]] inline
#else
#define VELLUMASTAR_HOT_INLINE inline
#endif

// A hint to the cache; `offset` may point outside the grid, so the address is formed as a plain number.
VELLUMASTAR_HOT_INLINE void Prefetch([[maybe_unused]] const Node* node,
                                     [[maybe_unused]] std::ptrdiff_t offset) {
#if defined(__GNUC__)
  const auto address =
      reinterpret_cast<std::uintptr_t>(node) + static_cast<std::uintptr_t>(offset) * sizeof(Node);
  __builtin_prefetch(reinterpret_cast<const void*>(address));
#endif
}

VELLUMASTAR_HOT_INLINE void Grid::OpenBubbleUp(std::size_t n, OpenEntry entry) {
  OpenEntry* const heap = open_.data();
  Node* const nodes = nodes_.data();
  while (n > 0) {
    const std::size_t parent = (n + 1) / 2 - 1;
    if (!(entry.score < heap[parent].score)) break;  // an equal score stays below
    heap[n] = heap[parent];
    nodes[heap[n].node].heapIndex_ = static_cast<int>(n);
    n = parent;
  }
  heap[n] = entry;
  nodes[entry.node].heapIndex_ = static_cast<int>(n);
}

VELLUMASTAR_HOT_INLINE void Grid::OpenPush(OpenEntry entry) {
  open_.push_back(entry);
  OpenBubbleUp(open_.size() - 1, entry);
}

// Sinks `entry` from the top of the heap. Rather than testing at every level whether to stop, the hole goes
// all the way down along the path the entry would take (the smaller child, the right one only when strictly
// smaller), then the entry rises back past every moved entry that is not strictly below it. That lands
// every entry where BinaryHeap::SinkDown puts it, with half the comparisons and no guesswork for the branch
// predictor; it relies on the grid never putting a NaN score on its open list.
void Grid::OpenSinkDown(OpenEntry entry) {
  OpenEntry* const heap = open_.data();
  Node* const nodes = nodes_.data();
  const std::size_t size = open_.size();
  std::size_t n = 0;
  for (std::size_t left = 1; left + 1 < size; left = 2 * n + 1) {
    const std::size_t winner = left + static_cast<std::size_t>(heap[left + 1].score < heap[left].score);
    heap[n] = heap[winner];
    nodes[heap[n].node].heapIndex_ = static_cast<int>(n);
    n = winner;
  }
  if (2 * n + 2 == size) {  // a lone left child
    heap[n] = heap[2 * n + 1];
    nodes[heap[n].node].heapIndex_ = static_cast<int>(n);
    n = 2 * n + 1;
  }
  while (n > 0) {
    const std::size_t parent = (n - 1) / 2;
    if (heap[parent].score < entry.score) break;
    heap[n] = heap[parent];
    nodes[heap[n].node].heapIndex_ = static_cast<int>(n);
    n = parent;
  }
  heap[n] = entry;
  nodes[entry.node].heapIndex_ = static_cast<int>(n);
}

VELLUMASTAR_HOT_INLINE std::uint32_t Grid::OpenPop() {
  const std::uint32_t top = open_.front().node;
  const OpenEntry last = open_.back();
  open_.pop_back();
  if (!open_.empty()) OpenSinkDown(last);
  return top;
}

Node* Grid::Search(Cell start, Cell end, bool diagonals, bool closest) {
  {
    // The last search's nodes lie scattered over the grid: ask for them a little ahead of clearing them.
    Node* const* const list = resetList_.data();
    const std::size_t count = resetList_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (i + 16 < count) Prefetch(list[i + 16], 0);
      list[i]->Reset();
    }
  }
  resetList_.clear();
  open_.clear();
  if (!reserved_) {
    // Every cell enters the open list and the reset list at most once per search: reserving that much once
    // means no later search allocates. Without the memory, the lists grow as needed instead.
    reserved_ = true;
    try {
      open_.reserve(nodes_.size());
      resetList_.reserve(nodes_.size());
    } catch (const std::bad_alloc&) {
    }
  }
  searchId_ = NextSearchId();
  Node* const startNode = &At(start);
  startNode->Reset();
  startNode->search_ = searchId_;
  startNode->h = startNode->f = Manhattan(start, end);
  OpenPush({startNode->h, static_cast<std::uint32_t>(startNode - nodes_.data())});
  resetList_.push_back(startNode);
  return diagonals ? SearchFrom<true>(startNode, end, closest) : SearchFrom<false>(startNode, end, closest);
}

template <bool kDiagonals>
Node* Grid::SearchFrom(Node* startNode, Cell end, bool closest) {
  // Straight moves first, then diagonals: up, right, down, left; then the corners.
  static constexpr int kRow[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
  static constexpr int kColumn[8] = {0, 1, 0, -1, -1, -1, 1, 1};
  constexpr int kDirections = kDiagonals ? 8 : 4;
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const std::ptrdiff_t stride = columns_;
  const std::uint32_t id = searchId_;
  const auto columns = static_cast<std::uint32_t>(columns_);
  Node* const nodes = nodes_.data();
  Node* best = startNode;

  while (!open_.empty()) {
    const std::uint32_t index = OpenPop();
    Node* const node = nodes + index;
    const Cell current{static_cast<int>(index / columns), static_cast<int>(index % columns)};
    if (current == end) return node;
    node->closed = true;
    // The next nodes to expand are most likely the new top and its children: start loading their
    // neighbours now, so that on a large grid the cache misses overlap with this expansion.
    for (std::size_t i = 0; i < 3 && i < open_.size(); ++i) {
      const Node* const soon = nodes + open_[i].node;
      Prefetch(soon, -stride);
      Prefetch(soon, stride);
      Prefetch(soon, -1);
      Prefetch(soon, 1);
      if constexpr (kDiagonals) {
        Prefetch(soon, -stride - 1);
        Prefetch(soon, -stride + 1);
        Prefetch(soon, stride - 1);
        Prefetch(soon, stride + 1);
      }
    }
    const float nodeG = node->g;
    // Most cells carry one layer: then one comparison decides, with no loop.
    const bool single = node->layers.count_ == 1;
    const int layer = node->layers.inline_[0];
    const bool up = current.row > 0, down = current.row + 1 < rows_;
    const bool left = current.column > 0, right = current.column + 1 < columns_;
    const bool inside[8] = {up, right, down, left, up && left, down && left, down && right, up && right};
#pragma GCC unroll 8
    for (int k = 0; k < kDirections; ++k) {
      if (!inside[k]) continue;
      const std::ptrdiff_t offset = kRow[k] * stride + kColumn[k];
      Node* const next = node + offset;
      // Flags count only when this search wrote them; any other node is as good as fresh. All the reasons
      // to pass a neighbour by are gathered into one branch: each of them is data the predictor cannot
      // guess. !(cost < infinity) takes NaN for a wall too.
      const bool ours = next->search_ == id;
      const float cost = next->cost;
      const float g = nodeG + (k < 4 ? cost : cost * sqrt2);
      const bool visited = ours & next->visited;
      // Nor is a move whose cost sum is NaN (an overflowed, infinite g meeting a cost of minus infinity): it
      // would spoil the open list's order.
      bool pass = (ours & next->closed) | !(cost < kInfinity) | (visited & !(g < next->g)) | std::isnan(g);
      if (single && next->layers.count_ == 1) {
        pass |= next->layers.inline_[0] != layer;
      } else {
        pass = pass || !node->layers.SharesWith(next->layers);
      }
      if (pass) continue;
      const Cell cell{current.row + kRow[k], current.column + kColumn[k]};
      next->parentPosition = current;
      next->parentNode = node;
      next->g = g;
      if (!visited) next->h = Manhattan(cell, end);
      next->f = g + next->h;
      if (closest && (next->h < best->h || (next->h == best->h && g < best->g))) best = next;
      const auto nextIndex = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(index) + offset);
      if (visited) {
        // A node this search visited stays on the open list until it is closed.
        const auto entry = static_cast<std::size_t>(next->heapIndex_);
        if (entry < open_.size() && open_[entry].node == nextIndex) OpenBubbleUp(entry, {next->f, nextIndex});
      } else {
        next->visited = true;
        next->closed = false;
        next->search_ = id;
        OpenPush({next->f, nextIndex});
        resetList_.push_back(next);
      }
    }
  }
  return closest ? best : nullptr;
}

bool Grid::PathInto(std::vector<Cell>& path, Cell start, Cell end, bool diagonals, bool closest) {
  path.clear();
  if (!InRange(start) || !InRange(end)) {
    assert((rows_ == 0 || columns_ == 0) && "Grid::Path: start and end must lie inside the grid");
    return false;
  }
  const Node* const finish = Search(start, end, diagonals, closest);
  if (finish == nullptr) return false;
  std::size_t count = 1;
  for (const Node* node = finish; node->parentNode != nullptr; node = node->parentNode) ++count;
  path.resize(count);
  path[count - 1] = CellOf(finish);
  std::size_t index = count - 1;
  for (const Node* node = finish; node->parentNode != nullptr; node = node->parentNode) {
    path[--index] = node->parentPosition;
  }
  return true;
}

bool Grid::PathInto(std::vector<Cell>& path, int& max, Cell start, Cell end, bool diagonals, bool closest,
                    float points) {
  if (!PathInto(path, start, end, diagonals, closest)) return false;
  max = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!(At(path[i]).g <= points)) break;
    max = static_cast<int>(i);
  }
  return true;
}

std::optional<std::vector<Cell>> Grid::Path(Cell start, Cell end, bool diagonals, bool closest) {
  std::vector<Cell> path;
  if (!PathInto(path, start, end, diagonals, closest)) return std::nullopt;
  return path;
}

std::optional<std::vector<Cell>> Grid::Path(int& max, Cell start, Cell end, bool diagonals, bool closest,
                                            float points) {
  std::vector<Cell> path;
  if (!PathInto(path, max, start, end, diagonals, closest, points)) return std::nullopt;
  return path;
}

}  // namespace VellumAStar
