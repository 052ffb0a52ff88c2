#pragma once
// A part of the back buffer copied aside, to be put back in a later frame instead of being drawn again:
// what lies under the ad screen does not change while the ad plays, and llvmpipe would shade it anew
// every frame. Needs the window's OpenGL context current for its whole life.

#include <gl_library.h>

namespace fh {

class KeptPicture {
 public:
  KeptPicture() = default;
  ~KeptPicture() { drop(); }
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;

  /// Whether copies can be put back here: not where the window's buffer is multisampled, since the GL
  /// blits into such a buffer from no other.
  static bool possible();
  /// Copies the back buffer's rectangle (`x`, `y` its corner from the bottom left, in pixels).
  void keep(int x, int y, int width, int height);
  /// Puts the copy back where it was taken from; false, and nothing done, when none was taken there.
  bool put_back(int x, int y, int width, int height) const;
  /// Frees the copy.
  void drop();
  bool held() const { return framebuffer_ != 0; }

 private:
  GLuint framebuffer_ = 0;
  GLuint colour_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

}  // namespace fh
