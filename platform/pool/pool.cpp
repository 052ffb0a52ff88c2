/*
 * Fills one stock of inactive copies per valid entry when the component is created, then serves
 * spawns from those stocks. No list of free items is kept: whether a copy is free is read off the
 * object each time, from its own active flag, its parent and whether it still lives. spawn relies
 * on that test to pick a copy, and release makes an item pass it again. Until on_created has run
 * there are no stocks, so every name is unknown.
 */
#include "platform/pool.h"

#include <algorithm>
#include <string>

#include "platform/log.h"
#include "platform/template.h"
#include "platform/world.h"

namespace fh {
namespace {

// Far beyond any pool a level fills (ours hold a few dozen): a size past it is a slip of the author's,
// which would otherwise ask for memory and time without end before the first frame.
constexpr int kMostCopies = 1000;

}  // namespace

ObjectPool* ObjectPool::instance() {
  World* world = World::current_or_null();
  return world ? world->find<ObjectPool>() : nullptr;
}

void ObjectPool::on_created() {
  const std::string where = "ObjectPool on " + object().name() + ": ";
  for (std::size_t i = 0; i < pools.size(); ++i) {
    const Entry& entry = pools[i];
    const std::string place = where + "pools/" + std::to_string(i);
    if (entry.name.empty()) {
      log::error(place + " has no name; skipped");
      continue;
    }
    // An earlier entry without a prefab holds its name too, so a later one of the same name is
    // refused even if it has a prefab.
    if (find(entry.name)) {
      log::error(place + ": a second pool named '" + entry.name + "'; the first one is kept");
      continue;
    }
    Stock& stock = stocks_.emplace_back();
    stock.name = entry.name;
    stock.prefab = entry.prefab;
    stock.grow = entry.grow;
    if (!entry.prefab) {
      // Kept as a known name that never hands anything out, so the spawns do not warn again.
      log::error(place + " ('" + entry.name + "') has no prefab; it hands out nothing");
      continue;
    }
    if (entry.size < 0)
      log::warning(place + " ('" + entry.name + "'): size " + std::to_string(entry.size) + " taken as 0");
    if (entry.size > kMostCopies)
      log::error(place + " ('" + entry.name + "'): size " + std::to_string(entry.size) + " taken as " +
                 std::to_string(kMostCopies));
    // A size of -3 gives 0 and 5000 gives 1000. A pool of size 0 that may grow makes its first
    // copy on the first spawn.
    const int size = std::clamp(entry.size, 0, kMostCopies);
    stock.copies.reserve(static_cast<std::size_t>(size));
    for (int n = 0; n < size; ++n) make_copy(stock);
  }
}

std::size_t ObjectPool::index_of(std::string_view name) const {
  std::size_t i = 0;
  while (i < stocks_.size() && stocks_[i].name != name) ++i;
  return i;
}

const ObjectPool::Stock* ObjectPool::find(std::string_view name) const {
  const std::size_t i = index_of(name);
  return i < stocks_.size() ? &stocks_[i] : nullptr;
}

// All the conditions must hold: an item merely switched off while under another parent still
// counts as handed out.
bool ObjectPool::is_free(const Ref<Object>& copy) const {
  const Object* o = copy.get();
  return o && !o->active_self() && !o->destroying() && o->transform().parent() == &transform();
}

Object& ObjectPool::make_copy(Stock& stock) {
  Spawn spawn;
  // Being an inactive child of the pool is just what is_free asks for, so a new copy is free at
  // once.
  spawn.parent = &transform();
  spawn.active = false;  // no hook runs until the copy is handed out
  Object& copy = world().instantiate(*stock.prefab, spawn);
  stock.copies.emplace_back(copy);
  return copy;
}

Object* ObjectPool::spawn(std::string_view name, Vec3 position, Quat rotation, Transform* parent) {
  const std::size_t index = index_of(name);
  if (index == stocks_.size()) {
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
      warned_.emplace_back(name);
      log::warning("ObjectPool on " + object().name() + ": no pool named '" + std::string(name) +
                   "'; nothing handed out");
    }
    return nullptr;
  }
  Stock* stock = &stocks_[index];
  Object* item = nullptr;
  const std::size_t count = stock->copies.size();
  for (std::size_t k = 0; k < count && !item; ++k) {
    // next may equal count, and the remainder wraps it: with 3 copies and the last one just handed
    // out, next is 3 and the search looks at 0, 1, 2. With no copies the loop never runs, so
    // nothing is divided by zero.
    const std::size_t at = (stock->next + k) % count;
    if (is_free(stock->copies[at])) {
      item = stock->copies[at].get();
      stock->next = at + 1;
    }
  }
  if (!item) {
    // Destroyed copies are forgotten here, where the search has just looked at every one anyway.
    std::erase_if(stock->copies, [](const Ref<Object>& copy) { return !copy; });
    // Erasing shifts the places, so the old start no longer means anything. A grown copy goes to
    // the end, and the next search begins with the oldest.
    stock->next = 0;
    if (!stock->grow || !stock->prefab) return nullptr;
    item = &make_copy(*stock);
    log::debug("ObjectPool: pool '" + stock->name + "' grew to " + std::to_string(stock->copies.size()));
  }
  Transform& t = item->transform();
  t.set_parent(parent, true);
  // Set after the parent, so the world pose asked for is the one that stays.
  t.set_position_and_rotation(position, rotation);
  item->set_active(true);
  return item;
}

void ObjectPool::release(Object& item) {
  item.set_active(false);
  item.transform().set_parent(&transform(), true);
}

std::size_t ObjectPool::free_count(std::string_view name) const {
  const Stock* stock = find(name);
  if (!stock) return 0;
  return static_cast<std::size_t>(std::count_if(stock->copies.begin(), stock->copies.end(),
                                                [this](const Ref<Object>& copy) { return is_free(copy); }));
}

std::size_t ObjectPool::copy_count(std::string_view name) const {
  const Stock* stock = find(name);
  if (!stock) return 0;
  // Counted rather than read from size(), because references to destroyed copies stay listed until
  // a search in spawn finds nothing free.
  return static_cast<std::size_t>(std::count_if(stock->copies.begin(), stock->copies.end(),
                                                [](const Ref<Object>& copy) { return bool(copy); }));
}

}  // namespace fh
