#include "app/plant_finder.h"

#include <algorithm>
#include <cmath>

#include "game/harvester/harvester_collider.h"
#include "platform/physics.h"
#include "platform/transform.h"

namespace fh::app {
namespace {

// Cells hold about this many plants where a field is evenly planted.
constexpr float kPlantsPerCell = 4.0f;
// Cells along a side, at most, however spread out a field is.
constexpr float kMostCellsAcross = 1024.0f;
// Bounds a little looser than the cost's arithmetic is exact, so no plant that could win is passed over.
constexpr float kSlack = 0.01f;

bool crop(const Object& o) {
  return !game::ItemTypeOf(o.tag()).empty();
}

bool standing(const Object& o) {
  if (!o.active_in_hierarchy() || !crop(o)) return false;
  const auto* collider = o.get<SphereCollider>();
  return collider && collider->enabled();
}

float cost_of(Vec3 to, Vec3 heading) {
  const float distance = std::hypot(to.x, to.z);
  // Plants ahead are cheaper than plants behind: turning round costs a loop.
  const float ahead = distance > 1e-3f ? (to.x * heading.x + to.z * heading.z) / distance : 1.0f;
  return distance + (1.0f - ahead) * 4.0f;
}

// The cell of `at` along one axis, which may lie outside the grid.
int cell_along(float at, float origin, float cell) {
  return static_cast<int>(std::clamp(std::floor((at - origin) / cell), -1e6f, 1e6f));
}

}  // namespace

bool PlantFinder::filed(Object& field) const {
  const Transform& t = field.transform();
  if (!(field_ == Ref<Object>(&field)) || t.position() != field_position_ ||
      t.rotation() != field_rotation_ || t.lossy_scale() != field_scale_ ||
      t.children().size() != shape_.size())
    return false;
  for (std::size_t i = 0; i < shape_.size(); ++i)
    if (t.children()[i]->children().size() != shape_[i]) return false;
  return true;
}

void PlantFinder::refresh(Object& field) {
  if (filed(field)) return;
  const Transform& t = field.transform();
  field_ = Ref<Object>(&field);
  field_position_ = t.position();
  field_rotation_ = t.rotation();
  field_scale_ = t.lossy_scale();
  shape_.clear();
  struct Found {
    Plant plant;
    Vec2 at;
  };
  std::vector<Found> found;
  std::uint32_t order = 0;
  for (const Transform* plot : t.children()) {
    shape_.push_back(plot->children().size());
    for (const Transform* plant : plot->children()) {
      const Vec3 p = plant->position();
      if (crop(plant->object())) found.push_back({{Ref<Object>(&plant->object()), order}, {p.x, p.z}});
      ++order;
    }
  }

  plants_.clear();
  starts_.assign(1, 0);
  columns_ = rows_ = 0;
  if (found.empty()) return;
  Vec2 low = found.front().at, high = low;
  for (const Found& f : found) {
    low = glm::min(low, f.at);
    high = glm::max(high, f.at);
  }
  const Vec2 extent = high - low;
  const float spread = std::sqrt(extent.x * extent.y * kPlantsPerCell / static_cast<float>(found.size()));
  cell_ = std::max({spread, std::max(extent.x, extent.y) / kMostCellsAcross, 0.25f});
  origin_ = low;
  columns_ = cell_along(high.x, low.x, cell_) + 1;
  rows_ = cell_along(high.y, low.y, cell_) + 1;

  // Filed cell by cell, in the field's order within each cell.
  std::vector<std::uint32_t> cells(found.size());
  starts_.assign(static_cast<std::size_t>(columns_ * rows_) + 1, 0);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const int x = std::clamp(cell_along(found[i].at.x, origin_.x, cell_), 0, columns_ - 1);
    const int z = std::clamp(cell_along(found[i].at.y, origin_.y, cell_), 0, rows_ - 1);
    cells[i] = static_cast<std::uint32_t>(z * columns_ + x);
    ++starts_[cells[i] + 1];
  }
  for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
  plants_.resize(found.size());
  std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
  for (std::size_t i = 0; i < found.size(); ++i) plants_[next[cells[i]]++] = found[i].plant;
}

const Transform* PlantFinder::nearest(Object& field, Vec3 from, Vec3 heading,
                                      const std::vector<Ref<Object>>& skipped) {
  refresh(field);
  if (plants_.empty()) return nullptr;
  const Transform* best = nullptr;
  float best_cost = 0.0f;
  std::uint32_t best_order = 0;
  // A cell whose nearest point is farther than the best cost holds no better plant: a plant's cost is
  // at least its distance.
  auto beaten = [&](float distance) { return best && distance > best_cost + kSlack; };
  auto visit = [&](int x, int z) {
    const Vec2 low = origin_ + Vec2(static_cast<float>(x), static_cast<float>(z)) * cell_;
    const float dx = std::max({low.x - from.x, from.x - (low.x + cell_), 0.0f});
    const float dz = std::max({low.y - from.z, from.z - (low.y + cell_), 0.0f});
    if (beaten(std::sqrt(dx * dx + dz * dz))) return;
    const std::size_t c = static_cast<std::size_t>(z * columns_ + x);
    for (std::uint32_t i = starts_[c]; i < starts_[c + 1]; ++i) {
      const Plant& plant = plants_[i];
      if (!plant.object || !standing(*plant.object) ||
          std::count(skipped.begin(), skipped.end(), plant.object))
        continue;
      const Transform& at = plant.object->transform();
      const float cost = cost_of(at.position() - from, heading);
      if (!best || cost < best_cost || (cost == best_cost && plant.order < best_order)) {
        best = &at;
        best_cost = cost;
        best_order = plant.order;
      }
    }
  };

  const int hx = cell_along(from.x, origin_.x, cell_);
  const int hz = cell_along(from.z, origin_.y, cell_);
  // Rings of cells round the harvester's own, until the farthest cell of the grid has been passed.
  const int reach = std::max({hx, columns_ - 1 - hx, hz, rows_ - 1 - hz});
  for (int r = 0; r <= reach; ++r) {
    // Every cell of ring r lies at least r - 1 whole cells away.
    if (r > 0 && beaten(static_cast<float>(r - 1) * cell_)) break;
    const int z_low = std::max(hz - r, 0), z_high = std::min(hz + r, rows_ - 1);
    for (int z = z_low; z <= z_high; ++z) {
      if (z == hz - r || z == hz + r) {
        for (int x = std::max(hx - r, 0); x <= std::min(hx + r, columns_ - 1); ++x) visit(x, z);
      } else {
        if (hx - r >= 0 && hx - r < columns_) visit(hx - r, z);
        if (hx + r >= 0 && hx + r < columns_) visit(hx + r, z);
      }
    }
  }
  return best;
}

}  // namespace fh::app
