/*
 * Holds one rectangle of the window's back buffer in an offscreen colour renderbuffer and blits it
 * back on request. keep() creates or replaces the storage and records the position; put_back()
 * copies only when asked for that same rectangle.
 */
#include "runtime/window/kept_picture.h"

namespace fh {
namespace {

// Copies a `width` x `height` rectangle pixel for pixel from one framebuffer to another (0: the window's
// back buffer), leaving the window's bound again.
void copy(GLuint from, int from_x, int from_y, GLuint to, int to_x, int to_y, int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glReadBuffer(from == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
  // A blit is clipped by the scissor box, so one left on would cut the picture; the test stays off
  // afterwards.
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(from_x, from_y, from_x + width, from_y + height, to_x, to_y, to_x + width, to_y + height,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
}

}  // namespace

bool KeptPicture::possible() {
  GLint buffers = 0;
  // This reads the bound draw framebuffer, so the window's must be bound. ES 3.0 blits
  // multisampled pixels only between identical rectangles, while keep() moves them to 0, 0.
  glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
  return buffers == 0;
}

void KeptPicture::keep(int x, int y, int width, int height) {
  // The storage has a fixed size: going from 800 x 600 to 400 x 300 reallocates it, a move alone
  // does not.
  if (held() && (width != width_ || height != height_)) drop();
  if (!held()) {
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  copy(0, x, y, framebuffer_, 0, 0, width, height);
}

bool KeptPicture::put_back(int x, int y, int width, int height) const {
  if (!held() || x != x_ || y != y_ || width != width_ || height != height_) return false;
  copy(framebuffer_, 0, 0, 0, x, y, width, height);
  return true;
}

void KeptPicture::drop() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_) glDeleteRenderbuffers(1, &colour_);
  framebuffer_ = 0;
  colour_ = 0;
}

}  // namespace fh
