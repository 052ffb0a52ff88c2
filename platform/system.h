#pragma once
// Engine services that run at fixed points of the world's frame (input, physics, tweens, drawing).

namespace fh {

class System {
 public:
  virtual ~System() = default;
  /// First in the frame: gather input.
  virtual void before_frame() {}
  /// After each fixed step's hooks: advance physics and report trigger contacts.
  virtual void after_fixed_step() {}
  /// After the due routines: advance tweens.
  virtual void frame_update() {}
  /// After the late-frame hooks, before the GUI pass: draw the scene.
  virtual void render() {}
  /// After the GUI pass: finish drawing and present.
  virtual void after_gui() {}

 protected:
  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;
};

}  // namespace fh
