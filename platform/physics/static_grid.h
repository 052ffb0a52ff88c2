#pragma once
// Static triggers filed by the cells of a uniform grid their bounds cover, so that the few near a mover
// are found without a tree to build or tidy: a field of plants goes in one plant at a time, each at
// the cost of a cell lookup, and a still field costs nothing at all.

#include <LinearMath/btVector3.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace fh::physics_detail {

struct Shape;

class StaticGrid {
 public:
  using Slot = std::uint32_t;
  static constexpr Slot kNone = ~Slot{0};
  /// Side of a cell in world units: a plant or two to a cell, a mover's bounds over a few cells.
  static constexpr float kCell = 2.0f;
  /// Bounds over more cells than this are kept apart and tried against every query.
  static constexpr std::size_t kMostCells = 64;

  Slot insert(Shape& shape, const btVector3& low, const btVector3& high);
  void move(Slot slot, const btVector3& low, const btVector3& high);
  /// Takes the slot out at once; its cells let go of it at the next insert or query. A whole field
  /// removed in one frame (the one the deck has left, or every one at the end) is then one sweep over
  /// the cells instead of a lookup of each of its plants' cells, and none at all if nothing follows.
  void remove(Slot slot);

  /// Calls f(Shape&) once for each shape whose bounds meet [low, high] (touching counts).
  template <class F>
  void query(const btVector3& low, const btVector3& high, F&& f);

  std::size_t size() const { return entries_.size() - free_.size() - gone_.size(); }

 private:
  struct Range {
    std::int32_t low[3], high[3];
    std::size_t cells() const;
  };
  struct Entry {
    Shape* shape = nullptr;  // null while the slot is free
    btVector3 low, high;
    Range range;
    std::uint32_t stamp = 0;  // the last query that found it
    bool large = false;
  };

  static Range range_of(const btVector3& low, const btVector3& high);
  static std::uint64_t key(std::int32_t x, std::int32_t y, std::int32_t z);
  using Cells = std::unordered_map<std::uint64_t, std::vector<Slot>>;
  /// The cell of key `k`, made if need be.
  std::vector<Slot>& cell(std::uint64_t k);
  void file(Slot slot);
  void unfile(Slot slot);
  /// The removed slots out of their cells, and free for the next insert.
  void tidy();
  bool meets(const Entry& e, const btVector3& low, const btVector3& high) const {
    return e.low.x() <= high.x() && low.x() <= e.high.x() && e.low.y() <= high.y() && low.y() <= e.high.y() &&
           e.low.z() <= high.z() && low.z() <= e.high.z();
  }

  std::vector<Entry> entries_;
  std::vector<Slot> free_;
  std::vector<Slot> gone_;  // removed, still in their cells (their entries' shape is null)
  Cells cells_;
  // Cells that emptied, kept whole (map node and list storage) for the next cell to be filled: a trigger
  // moving across the grid leaves cells and enters others every few steps without allocating.
  std::vector<Cells::node_type> spare_;
  std::vector<Slot> large_;
  std::uint32_t stamp_ = 0;
};

template <class F>
void StaticGrid::query(const btVector3& low, const btVector3& high, F&& f) {
  if (!gone_.empty()) tidy();
  if (++stamp_ == 0) {
    // After four billion queries the stamps start over; none may look as if this query found it.
    for (Entry& e : entries_) e.stamp = 0;
    stamp_ = 1;
  }
  auto visit = [&](Slot slot) {
    Entry& e = entries_[slot];
    if (e.stamp == stamp_) return;
    e.stamp = stamp_;
    if (meets(e, low, high)) f(*e.shape);
  };
  for (const Slot slot : large_) visit(slot);
  const Range r = range_of(low, high);
  if (r.cells() > cells_.size()) {
    // Bounds wider than the filled part of the world: walking the cells there are is cheaper.
    for (const auto& [k, slots] : cells_)
      for (const Slot slot : slots) visit(slot);
    return;
  }
  for (std::int32_t x = r.low[0]; x <= r.high[0]; ++x)
    for (std::int32_t y = r.low[1]; y <= r.high[1]; ++y)
      for (std::int32_t z = r.low[2]; z <= r.high[2]; ++z)
        if (const auto cell = cells_.find(key(x, y, z)); cell != cells_.end())
          for (const Slot slot : cell->second) visit(slot);
}

}  // namespace fh::physics_detail
