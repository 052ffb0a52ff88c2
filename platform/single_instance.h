#pragma once
// The one instance of a behaviour kind that the rest of the game reaches by its type, as the game's
// managers are reached: `HUD::Instance()`. The first to claim the place keeps it while it lives; once it
// is destroyed the place reads as empty (it is a Ref) until another claims it.
//
//   class HUD : public Behaviour, public SingleInstance<HUD> { ... };
//   void HUD::on_created() { claim_instance(); }

#include "platform/ref.h"

namespace fh {

template <class T>
class SingleInstance {
 public:
  /// The instance, or null when none lives.
  static T* Instance() { return place().get(); }

 protected:
  SingleInstance() = default;
  ~SingleInstance() = default;

  /// This one becomes the instance unless another live one is; true when this one is the instance.
  bool claim_instance() {
    Ref<T>& held = place();
    if (!held) held = self();
    return held.get() == self();
  }
  /// This one becomes the instance, whichever was before.
  void take_instance() { place() = self(); }
  /// `which` (or nobody) becomes the instance, whichever was before.
  static void set_instance(T* which) { place() = which; }

 private:
  T* self() { return static_cast<T*>(this); }
  // One place per thread, as each thread has its own world.
  static Ref<T>& place() {
    static thread_local Ref<T> held;
    return held;
  }
};

}  // namespace fh
