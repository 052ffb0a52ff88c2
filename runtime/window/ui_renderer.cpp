#include "runtime/window/ui_renderer.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/gui.h"
#include "platform/log.h"
#include "platform/world.h"
#include "runtime/ui_layout.h"

namespace fh {
namespace {

// Rasterised large once, so scaled-down text stays sharp on a phone-sized window.
constexpr float kFontPixels = 64.0f;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kPi = 3.14159265f;

ImU32 colour_of(Colour c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a, 0.0f, 1.0f)));
}

ImVec2 im(Vec2 v) {
  return ImVec2(v.x, v.y);
}

Colour darker(Colour c, float by) {
  return Colour(Vec3(c) * by, c.a);
}

void draw_star(ImDrawList& list, Vec2 centre, float radius, ImU32 colour) {
  // Concave, so five tips around a convex pentagon.
  ImVec2 outer[5], inner[5];
  for (int i = 0; i < 5; ++i) {
    const float a = -kPi / 2.0f + static_cast<float>(i) * 2.0f * kPi / 5.0f;
    const float b = a + kPi / 5.0f;
    outer[i] = ImVec2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    inner[i] = ImVec2(centre.x + 0.4f * radius * std::cos(b), centre.y + 0.4f * radius * std::sin(b));
  }
  list.AddConvexPolyFilled(inner, 5, colour);
  for (int i = 0; i < 5; ++i) list.AddTriangleFilled(outer[i], inner[i], inner[(i + 4) % 5], colour);
}

// `box` in window pixels, min the top left corner.
void draw_shape(ImDrawList& list, const std::string& shape, const Box& box, Colour colour) {
  const ImU32 fill = colour_of(colour);
  const Vec2 size = box.size();
  const Vec2 centre = (box.min + box.max) * 0.5f;
  const float radius = std::min(size.x, size.y) * 0.5f;
  if (shape == "round") {
    list.AddCircleFilled(im(centre), radius, fill, 48);
  } else if (shape == "star") {
    draw_star(list, centre, radius, fill);
  } else if (shape == "coin") {
    list.AddCircleFilled(im(centre), radius, fill, 48);
    list.AddCircle(im(centre), radius * 0.72f, colour_of(darker(colour, 0.7f)), 48,
                   std::max(1.0f, radius * 0.12f));
  } else if (shape == "gem") {
    const ImVec2 points[] = {ImVec2(centre.x - radius * 0.5f, box.min.y + size.y * 0.1f),
                             ImVec2(centre.x + radius * 0.5f, box.min.y + size.y * 0.1f),
                             ImVec2(centre.x + radius, centre.y - size.y * 0.12f),
                             ImVec2(centre.x, box.max.y),
                             ImVec2(centre.x - radius, centre.y - size.y * 0.12f)};
    list.AddConvexPolyFilled(points, 5, fill);
  } else if (shape == "harvester") {
    const Vec2 body_min(box.min.x, box.min.y + size.y * 0.35f);
    const Vec2 body_max(box.max.x - size.x * 0.2f, box.max.y - size.y * 0.25f);
    list.AddRectFilled(im(body_min), im(body_max), fill, size.y * 0.05f);
    list.AddRectFilled(ImVec2(box.min.x + size.x * 0.45f, box.min.y), ImVec2(body_max.x, body_min.y),
                       colour_of(darker(colour, 0.8f)));
    // The header at the front, and two wheels.
    list.AddRectFilled(ImVec2(body_max.x, box.min.y + size.y * 0.45f),
                       im(box.max - Vec2(0.0f, size.y * 0.3f)), colour_of(darker(colour, 0.6f)));
    const ImU32 wheel = colour_of(Colour(0.15f, 0.15f, 0.15f, colour.a));
    const float r = size.y * 0.18f;
    list.AddCircleFilled(ImVec2(box.min.x + size.x * 0.2f, box.max.y - r), r, wheel, 24);
    list.AddCircleFilled(ImVec2(body_max.x - size.x * 0.15f, box.max.y - r), r, wheel, 24);
  } else {
    list.AddRectFilled(im(box.min), im(box.max), fill);
  }
}

// An element whose animator has just started a state pops: it swells by a fifth and settles back over a
// third of a second, which is what the coin's "Coin" state is for.
Box animated(const Object& object, Box box) {
  const Animator* animator = object.get<Animator>();
  if (!animator || !animator->active_and_enabled() || animator->state().empty()) return box;
  constexpr double kPopSeconds = 0.33;
  const double age = object.world().clock().time() - animator->started_at();
  if (age < 0.0 || age >= kPopSeconds) return box;
  const float grow = 0.2f * static_cast<float>(std::sin(age / kPopSeconds * 3.14159265358979));
  const Vec2 centre = (box.min + box.max) * 0.5f;
  const Vec2 half = box.size() * 0.5f * (1.0f + grow);
  box.min = centre - half;
  box.max = centre + half;
  return box;
}

void draw_text(ImDrawList& list, ImFont* font, float pixels, const Box& box, Label::Align align,
               Colour colour, const std::string& text) {
  const ImVec2 size = font->CalcTextSizeA(pixels, 1e9f, 0.0f, text.c_str());
  float x = box.min.x;
  if (align == Label::Align::Centre) x = (box.min.x + box.max.x - size.x) * 0.5f;
  if (align == Label::Align::Right) x = box.max.x - size.x;
  const float y = (box.min.y + box.max.y - size.y) * 0.5f;
  list.AddText(font, pixels, ImVec2(x, y), colour_of(colour), text.c_str());
}

}  // namespace

UiRenderer::UiRenderer(World& world, SDL_Window* window, SDL_GLContext context) : world_(world) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Nothing of the UI's own windows is worth keeping between runs.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  if (std::filesystem::is_regular_file(kFontFile))
    font_ = io.Fonts->AddFontFromFileTTF(kFontFile, kFontPixels);
  if (!font_) {
    log::warning(std::string("ui: cannot load ") + kFontFile + "; using ImGui's built-in font");
    ImFontConfig config;
    config.SizePixels = kFontPixels;
    font_ = io.Fonts->AddFontDefault(&config);
  }
  if (!ImGui_ImplSDL2_InitForOpenGL(window, context) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui::DestroyContext();
    throw std::runtime_error("ui: ImGui could not start on this OpenGL context");
  }
  world_.add_system(*this, Slot::Ui);
}

UiRenderer::~UiRenderer() {
  world_.remove_system(*this);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

void UiRenderer::handle(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
}

void UiRenderer::after_gui() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  draw_canvases();
  // The immediate-mode labels of this frame's GUI pass, in screen pixels from the top left: deepest first,
  // so that lower depths land on top; equal depths in the order they were asked for.
  std::vector<const Gui::Label*> lines;
  for (const Gui::Label& line : world_.service<Gui>().labels()) lines.push_back(&line);
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Gui::Label* a, const Gui::Label* b) { return a->depth > b->depth; });
  for (const Gui::Label* line : lines) {
    Box box;
    box.min = line->position;
    box.max = line->position + line->size;
    draw_text(*ImGui::GetBackgroundDrawList(), font_, line->font_size, box, Label::Align::Left, line->colour,
              line->text);
  }
  if (world_.service<Ads>().showing()) draw_ad();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void UiRenderer::draw_canvases() {
  ImDrawList& list = *ImGui::GetBackgroundDrawList();
  const Vec2 window(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y);
  layout_ui(world_, window, layout_);
  for (const UiElement& element : layout_) {
    const Object& object = *element.object;
    const Box box = animated(object, canvas_to_window(element.box, window, element.scale));
    if (const Image* image = object.get<Image>(); image && image->active_and_enabled()) {
      Colour colour = image->colour;
      std::string shape = "rect";
      if (const Sprite* sprite = image->sprite.get()) {
        colour *= sprite->colour;
        shape = sprite->shape;
      }
      if (const Button* button = object.get<Button>(); button && !button->interactable)
        colour = Colour(Vec3(colour) * 0.5f, colour.a * 0.6f);
      if (colour.a > 0.0f && (!image->filled || image->fill_amount() > 0.0f)) {
        const bool clip = image->filled && image->fill_amount() < 1.0f;
        if (clip) {
          const float right = box.min.x + box.size().x * image->fill_amount();
          list.PushClipRect(im(box.min), ImVec2(right, box.max.y), true);
        }
        draw_shape(list, shape, box, colour);
        if (clip) list.PopClipRect();
      }
    }
    if (const Label* label = object.get<Label>();
        label && label->active_and_enabled() && !label->text.empty() && label->colour.a > 0.0f)
      draw_text(list, font_, label->font_size * element.scale, box, label->align, label->colour, label->text);
  }
}

void UiRenderer::draw_ad() {
  const ShownAd ad = *world_.service<Ads>().showing();
  ImDrawList& list = *ImGui::GetForegroundDrawList();
  const Vec2 window(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y);
  const float scale = ui_scale(window, kReferenceSize);
  const Box screen = canvas_box(window, kReferenceSize);
  list.AddRectFilled(ImVec2(0.0f, 0.0f), im(window), colour_of(Colour(0.05f, 0.05f, 0.08f, 0.94f)));

  const Colour white(1.0f);
  const auto band = [&](float from, float to) {
    Box box;
    box.min = Vec2(screen.min.x, screen.max.y * from);
    box.max = Vec2(screen.max.x, screen.max.y * to);
    return canvas_to_window(box, window, scale);
  };
  draw_text(list, font_, 200.0f * scale, band(0.6f, 0.75f), Label::Align::Centre, white, "AD");
  const int left = static_cast<int>(std::ceil(std::max(0.0, ad.length - ad.elapsed)));
  draw_text(list, font_, 90.0f * scale, band(0.45f, 0.55f), Label::Align::Centre, white,
            std::to_string(left) + " s");
  if (ad.kind == AdKind::Rewarded && ad.reward_earned)
    draw_text(list, font_, 80.0f * scale, band(0.3f, 0.4f), Label::Align::Centre,
              Colour(1.0f, 0.85f, 0.2f, 1.0f), "Reward earned");

  const Box close = canvas_to_window(ad_close_box(screen), window, scale);
  list.AddRectFilled(im(close.min), im(close.max), colour_of(Colour(0.25f, 0.25f, 0.28f, 1.0f)),
                     8.0f * scale);
  const Vec2 inset = close.size() * 0.28f;
  const float thickness = std::max(2.0f, 12.0f * scale);
  list.AddLine(im(close.min + inset), im(close.max - inset), colour_of(white), thickness);
  list.AddLine(ImVec2(close.max.x - inset.x, close.min.y + inset.y),
               ImVec2(close.min.x + inset.x, close.max.y - inset.y), colour_of(white), thickness);
}

}  // namespace fh
