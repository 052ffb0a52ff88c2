#include "static_grid.h"

#include <algorithm>
#include <cmath>

namespace fh::physics_detail {

namespace {

// Cells are counted in 21 bits a side, about two million cells (four million units) either way of the
// origin; anything further out shares the outermost cells.
constexpr std::int32_t kReach = 1 << 20;

std::int32_t cell_of(float v) {
  const float c = std::floor(v / StaticGrid::kCell);
  // Written so that a non-number lands on the edge rather than in undefined behaviour.
  if (!(c > -kReach)) return -kReach;
  if (!(c < kReach - 1)) return kReach - 1;
  return static_cast<std::int32_t>(c);
}

}  // namespace

std::size_t StaticGrid::Range::cells() const {
  std::size_t n = 1;
  for (int i = 0; i < 3; ++i) n *= static_cast<std::size_t>(high[i] - low[i]) + 1;
  return n;
}

StaticGrid::Range StaticGrid::range_of(const btVector3& low, const btVector3& high) {
  Range r;
  for (int i = 0; i < 3; ++i) {
    r.low[i] = cell_of(low[i]);
    r.high[i] = std::max(r.low[i], cell_of(high[i]));
  }
  return r;
}

std::uint64_t StaticGrid::key(std::int32_t x, std::int32_t y, std::int32_t z) {
  auto bits = [](std::int32_t v) { return static_cast<std::uint64_t>(v + kReach); };
  return bits(x) << 42 | bits(y) << 21 | bits(z);
}

StaticGrid::Slot StaticGrid::insert(Shape& shape, const btVector3& low, const btVector3& high) {
  if (!gone_.empty()) tidy();
  Slot slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<Slot>(entries_.size());
    entries_.emplace_back();
  }
  Entry& e = entries_[slot];
  e.shape = &shape;
  e.low = low;
  e.high = high;
  e.stamp = 0;
  file(slot);
  return slot;
}

void StaticGrid::move(Slot slot, const btVector3& low, const btVector3& high) {
  Entry& e = entries_[slot];
  const Range r = range_of(low, high);
  const bool same = std::equal(r.low, r.low + 3, e.range.low) && std::equal(r.high, r.high + 3, e.range.high);
  if (!same) unfile(slot);
  e.low = low;
  e.high = high;
  if (!same) file(slot);
}

void StaticGrid::remove(Slot slot) {
  entries_[slot].shape = nullptr;
  gone_.push_back(slot);
}

void StaticGrid::tidy() {
  if (gone_.size() * 4 < size()) {
    // A few among many (a plant cut): each out of its own cells.
    for (const Slot slot : gone_) unfile(slot);
  } else {
    // As many as stay, or more: every cell's list once.
    const auto gone = [&](Slot slot) { return entries_[slot].shape == nullptr; };
    std::erase_if(large_, gone);
    for (auto cell = cells_.begin(); cell != cells_.end();) {
      std::erase_if(cell->second, gone);
      if (!cell->second.empty()) {
        ++cell;
        continue;
      }
      const auto next = std::next(cell);
      spare_.push_back(cells_.extract(cell));
      cell = next;
    }
  }
  free_.insert(free_.end(), gone_.begin(), gone_.end());
  gone_.clear();
}

void StaticGrid::file(Slot slot) {
  Entry& e = entries_[slot];
  e.range = range_of(e.low, e.high);
  e.large = e.range.cells() > kMostCells;
  if (e.large) {
    large_.push_back(slot);
    return;
  }
  const Range& r = e.range;
  for (std::int32_t x = r.low[0]; x <= r.high[0]; ++x)
    for (std::int32_t y = r.low[1]; y <= r.high[1]; ++y)
      for (std::int32_t z = r.low[2]; z <= r.high[2]; ++z) cell(key(x, y, z)).push_back(slot);
}

std::vector<StaticGrid::Slot>& StaticGrid::cell(std::uint64_t k) {
  if (const auto found = cells_.find(k); found != cells_.end()) return found->second;
  if (spare_.empty()) return cells_[k];
  // A cell emptied earlier comes back under its new key, its list's storage and all.
  Cells::node_type node = std::move(spare_.back());
  spare_.pop_back();
  node.key() = k;
  return cells_.insert(std::move(node)).position->second;
}

void StaticGrid::unfile(Slot slot) {
  const Entry& e = entries_[slot];
  if (e.large) {
    std::erase(large_, slot);
    return;
  }
  const Range& r = e.range;
  for (std::int32_t x = r.low[0]; x <= r.high[0]; ++x)
    for (std::int32_t y = r.low[1]; y <= r.high[1]; ++y)
      for (std::int32_t z = r.low[2]; z <= r.high[2]; ++z) {
        const auto cell = cells_.find(key(x, y, z));
        if (cell == cells_.end()) continue;
        std::vector<Slot>& slots = cell->second;
        // A cell holds a handful; the order within one does not matter.
        if (const auto at = std::find(slots.begin(), slots.end(), slot); at != slots.end()) {
          *at = slots.back();
          slots.pop_back();
        }
        if (slots.empty()) spare_.push_back(cells_.extract(cell));
      }
}

}  // namespace fh::physics_detail
