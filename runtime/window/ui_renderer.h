#pragma once
// The UI drawn over the 3D scene with Dear ImGui: every canvas's images, labels and buttons laid out by
// ui_layout, the ad screen of the local ad network over them while an ad shows, and the paused screen over
// everything while the player's pause holds.

#include <SDL2/SDL.h>

#include <unordered_map>
#include <vector>

#include "platform/system.h"
#include "runtime/ui_layout.h"
#include "runtime/window/kept_picture.h"

struct ImDrawData;
struct ImFont;

namespace fh {

class SceneRenderer;
class World;

/// Owns the ImGui context for one window and draws in the world's after-GUI pass, over what the scene
/// renderer drew. Needs the window's OpenGL 3.3 core context current for its whole life. Adds itself to the
/// world's systems and removes itself when it ends.
class UiRenderer : public System {
 public:
  UiRenderer(World& world, SDL_Window* window, SDL_GLContext context);
  ~UiRenderer() override;
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  /// Passes a window event on to ImGui (which keeps the window size and the mouse it draws for).
  void handle(const SDL_Event& event);
  /// Off while the window cannot be drawn in (hidden, minimised, of no size): the pass then draws nothing.
  void set_drawing(bool drawing) { drawing_ = drawing; }
  /// The part of the window the UI is laid out in, in window points from its top left: the game's 9:16
  /// part, bars beside it. None: the whole window.
  void set_area(Vec2 offset, Vec2 size) {
    area_offset_ = offset;
    area_size_ = size;
  }
  /// The scene drawn under the UI, which must outlive it. Given it, while the ad screen covers the game,
  /// the picture under the ad (the scene, the canvases, the labels and the ad's backdrop) is kept and put
  /// back for as long as neither the scene nor anything drawn over it changes; the scene's own kept
  /// picture is then put back only when this one cannot be.
  void set_scene(SceneRenderer* scene);
  void after_gui() override;

 private:
  /// A filled image's last fill and the game time it last changed, for the wobble after it settles.
  struct Fill {
    float last = 0.0f;
    double changed_at = 0.0;
    bool seen = false;  // drawn this frame; the others are forgotten at its end
  };

  /// What one frame drew under the ad, as bytes: the same bytes over the same scene draw the same picture.
  struct UnderAd {
    int width = 0, height = 0;  // of the whole drawable, in pixels
    Vec2 offset{0.0f};          // where the game's part lies in it
    std::vector<char> vertices, indices, commands;
  };

  void draw_canvases();
  void draw_ad_backdrop();
  void draw_ad();
  /// Renders `data`, whose first lists up to and including the background list lie under the ad.
  void render_under_ad(ImDrawData& data);
  void draw_paused();
  /// The share by which a filled image is drawn taller now, after its fill last changed.
  float bounce(const Image& image, double now);

  World& world_;
  bool drawing_ = true;
  Vec2 area_offset_{0.0f};
  Vec2 area_size_{0.0f};
  ImFont* font_ = nullptr;
  std::vector<UiElement> layout_;  // this frame's layout, its storage kept from frame to frame
  std::unordered_map<const Image*, Fill> fills_;
  SceneRenderer* scene_ = nullptr;
  KeptPicture under_ad_;
  UnderAd kept_under_ad_;
  UnderAd last_under_ad_;
  UnderAd next_under_ad_;
};

}  // namespace fh
