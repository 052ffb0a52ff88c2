// How asset files name the object pool and its entries.

#include "platform/pool.h"
#include "platform/registry.h"
#include "platform/template.h"

namespace fh {
namespace {

const Register<ObjectPool::Entry> pool_entry_type("PoolEntry", [](auto& f) {
  f.field("name", &ObjectPool::Entry::name);
  f.field("prefab", &ObjectPool::Entry::prefab);
  f.field("size", &ObjectPool::Entry::size);
  f.field("grow", &ObjectPool::Entry::grow);
});
const Register<ObjectPool> object_pool_type("ObjectPool",
                                            [](auto& f) { f.field("pools", &ObjectPool::pools); });

}  // namespace

void link_pool_types() {}

}  // namespace fh
