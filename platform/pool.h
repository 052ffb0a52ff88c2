#pragma once
// The object pool: copies of item templates made once, kept inactive under the pool's object, and handed
// out and taken back instead of being made and destroyed during play.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace fh {

class Template;

/// A component on the pool's root object (the scene's "Pool" object). An item is free while it is an
/// inactive child of the pool's object; the game gives one back by re-parenting it under the pool's object
/// and deactivating it (or by calling release). Copies are known by the pool they were made for, whatever
/// they are renamed to or wherever they have been.
class ObjectPool : public Component {
 public:
  /// One kind of item. Asset files write it as a "PoolEntry" record:
  /// {"name": "Corn", "prefab": "Items/Corn", "size": 20, "grow": true}.
  struct Entry {
    std::string name;
    std::shared_ptr<const Template> prefab;
    /// Copies made on creation.
    int size = 10;
    /// When none is free, make one more instead of handing out nothing.
    bool grow = true;
  };
  /// Read on creation: set them before the pool's object is first active (an asset file does).
  std::vector<Entry> pools;

  /// The pool of the running world (the first live one on an active object), or null. A scan of the
  /// world's components.
  static ObjectPool* instance();

  /// Hands out a free item of pool `name`: placed at `position`/`rotation` (world), parented under `parent`
  /// keeping that world pose (null: the scene root), then activated, so its created and enabled hooks see
  /// it in place. Null when none is free and the pool may not grow, or when the name is unknown (a warning,
  /// once per name). The search starts after the item handed out last, so while items come back in about
  /// the order they went out it takes a step or two; at worst it looks at each copy of that name once.
  Object* spawn(std::string_view name, Vec3 position, Quat rotation, Transform* parent);
  /// Gives `item` back: re-parented under the pool's object keeping its world pose, and deactivated.
  void release(Object& item);

  /// Items of pool `name` free now.
  std::size_t free_count(std::string_view name) const;
  /// Copies of pool `name` still alive, free or handed out: the initial ones plus every grown one.
  std::size_t copy_count(std::string_view name) const;

 protected:
  void on_created() override;

 private:
  struct Stock {
    std::string name;
    std::shared_ptr<const Template> prefab;
    bool grow = true;
    std::vector<Ref<Object>> copies;
    std::size_t next = 0;  // where the search for a free copy starts
  };

  /// The stock's place in stocks_, or stocks_.size() when there is none of that name.
  std::size_t index_of(std::string_view name) const;
  const Stock* find(std::string_view name) const;
  bool is_free(const Ref<Object>& copy) const;
  Object& make_copy(Stock& stock);

  std::vector<Stock> stocks_;
  std::vector<std::string> warned_;  // unknown names already reported
};

}  // namespace fh
