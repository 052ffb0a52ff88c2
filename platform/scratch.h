#pragma once
// Scratch lists for passes that run every frame: a pass borrows a vector's storage and gives it back
// when done, so each frame reuses what the busiest frame so far grew it to instead of allocating anew.
// A pass started inside another (a hook that runs the same pass) finds the home empty and simply starts
// from nothing; whichever list ends up larger is kept.

#include <utility>
#include <vector>

namespace fh {

template <class T>
class Scratch {
 public:
  explicit Scratch(std::vector<T>& home) : home_(home), items(std::move(home)) { items.clear(); }
  ~Scratch() {
    items.clear();
    if (items.capacity() >= home_.capacity()) home_ = std::move(items);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

 private:
  std::vector<T>& home_;

 public:
  std::vector<T> items;
};

}  // namespace fh
