/*
 * Hands out small numeric ids in order from 0, and keeps one record per component class, found by
 * its typeid.
 */
#include "platform/type_id.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace fh {

std::uint32_t next_type_id() {
  static std::atomic<std::uint32_t> next{0};
  // Relaxed order is enough: ids need only be distinct. Past the limit the count keeps rising, so
  // later calls throw too.
  const std::uint32_t id = next.fetch_add(1, std::memory_order_relaxed);
  if (id >= ComponentType::kMostTypeIds)
    throw std::length_error("more than " + std::to_string(ComponentType::kMostTypeIds) +
                            " component classes looked up: raise ComponentType::kMostTypeIds");
  return id;
}

const ComponentType& ComponentType::of(const std::type_info& type) {
  // Never freed: components point at their records, and a world may outlive any static here.
  static auto* const lock = new std::mutex;
  static auto* const records = new std::unordered_map<std::type_index, std::unique_ptr<ComponentType>>;
  const std::scoped_lock held(*lock);
  // Records sit behind pointers, so their addresses hold when the map grows.
  std::unique_ptr<ComponentType>& record = (*records)[std::type_index(type)];
  if (!record) record = std::make_unique<ComponentType>();
  return *record;
}

}  // namespace fh
