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
#include "platform/toast.h"
#include "platform/transform.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "runtime/input_tap.h"
#include "runtime/ui_layout.h"
#include "runtime/window/gl.h"
#include "runtime/window/scene_renderer.h"
#include "runtime/window/ui_shapes.h"

namespace fh {
namespace {

// Rasterised large once, so scaled-down text stays sharp on a phone-sized window.
constexpr float kFontPixels = 64.0f;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kPi = 3.14159265f;

ImVec2 im(Vec2 v) {
  return ImVec2(v.x, v.y);
}

Box scaled(const Box& box, Vec2 by) {
  const Vec2 centre = (box.min + box.max) * 0.5f;
  const Vec2 half = box.size() * 0.5f * by;
  return Box{centre - half, centre + half};
}

// An element whose animator has just started a state moves: "Coin" swells by a fifth and settles back
// over a third of a second (the coin counter taking a coin); "Pop" grows from nothing with a little
// overshoot (a star lit on the level bar).
Box animated(const Object& object, const Box& box) {
  const Animator* animator = object.get<Animator>();
  if (!animator || !animator->active_and_enabled() || animator->state().empty()) return box;
  const double age = object.world().clock().time() - animator->started_at();
  if (animator->state() == "Pop") {
    constexpr double kPopSeconds = 0.4;
    if (age < 0.0 || age >= kPopSeconds) return box;
    return scaled(box, Vec2(eased(Ease::OutBack, static_cast<float>(age / kPopSeconds))));
  }
  constexpr double kSwellSeconds = 0.33;
  if (age < 0.0 || age >= kSwellSeconds) return box;
  return scaled(box, Vec2(1.0f + 0.2f * static_cast<float>(std::sin(age / kSwellSeconds * kPi))));
}

// The toast's content pops in when its show asked for it, over a quarter of a second from the show.
Box toasted(const Object& object, const Box& box) {
  const Transform* parent = object.transform().parent();
  const Toast* toast = parent ? parent->object().get<Toast>() : nullptr;
  if (!toast || !toast->animated() || toast->content.get() != &object) return box;
  constexpr double kPopSeconds = 0.25;
  const double age = object.world().clock().time() - toast->shown_at();
  if (age < 0.0 || age >= kPopSeconds) return box;
  return scaled(box, Vec2(0.4f + 0.6f * eased(Ease::OutBack, static_cast<float>(age / kPopSeconds))));
}

// Light text gets a soft dark drop shadow so that it reads over the bright field; a line wider than its
// box is set smaller until it fits, at any window size.
void draw_text(ImDrawList& list, ImFont* font, float pixels, const Box& box, Label::Align align,
               Colour colour, const std::string& text) {
  ImVec2 size = font->CalcTextSizeA(pixels, 1e9f, 0.0f, text.c_str());
  // Centred text keeps a margin of half its height at each end.
  const float room = box.size().x - (align == Label::Align::Centre ? size.y : 0.0f);
  if (size.x > room && size.x > 0.0f && room > 0.0f) {
    pixels *= room / size.x;
    size = font->CalcTextSizeA(pixels, 1e9f, 0.0f, text.c_str());
  }
  float x = box.min.x;
  if (align == Label::Align::Centre) x = (box.min.x + box.max.x - size.x) * 0.5f;
  if (align == Label::Align::Right) x = box.max.x - size.x;
  const float y = (box.min.y + box.max.y - size.y) * 0.5f;
  const float luma = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
  if (luma > 0.6f) {
    const float drop = std::max(1.0f, pixels * 0.06f);
    const ImU32 shadow = ui::colour_of(Colour(0.0f, 0.0f, 0.0f, 0.45f * colour.a));
    list.AddText(font, pixels, ImVec2(x, y + drop), shadow, text.c_str());
  }
  list.AddText(font, pixels, ImVec2(x, y), ui::colour_of(colour), text.c_str());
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
  if (!ImGui_ImplSDL2_InitForOpenGL(window, context) || !ImGui_ImplOpenGL3_Init(gl::kShaderVersion)) {
    ImGui::DestroyContext();
    throw std::runtime_error("ui: ImGui could not start on this OpenGL context");
  }
  world_.add_system(*this, Slot::Ui);
}

UiRenderer::~UiRenderer() {
  set_scene(nullptr);
  world_.remove_system(*this);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

void UiRenderer::set_scene(SceneRenderer* scene) {
  if (scene_) scene_->set_put_back_on_demand(false);
  scene_ = scene;
  if (scene_) scene_->set_put_back_on_demand(true);
}

void UiRenderer::handle(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
}

void UiRenderer::after_gui() {
  // Whatever this pass leaves undrawn, the scene's picture is there under it.
  const auto scene_back = [this] {
    if (scene_) scene_->put_back_kept();
  };
  if (!drawing_) return scene_back();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // Laid out in the game's part of the window alone, and drawn there (DisplayPos below).
  const ImVec2 whole = ImGui::GetIO().DisplaySize;
  if (area_size_.x > 0.0f && area_size_.y > 0.0f && whole.x > 0.0f && whole.y > 0.0f)
    ImGui::GetIO().DisplaySize = ImVec2(area_size_.x, area_size_.y);
  ImGui::NewFrame();
  // ImGui gives a minimised window no size; nothing can be laid out in it.
  if (!(ImGui::GetIO().DisplaySize.x > 0.0f && ImGui::GetIO().DisplaySize.y > 0.0f)) {
    ImGui::EndFrame();
    return scene_back();
  }
  draw_canvases();
  // The immediate-mode labels of this frame's GUI pass, in screen pixels from the top left: deepest first,
  // so that lower depths land on top; equal depths in the order they were asked for.
  std::vector<const Gui::Label*> lines;
  for (const Gui::Label& line : world_.service<Gui>().labels()) lines.push_back(&line);
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Gui::Label* a, const Gui::Label* b) { return a->depth > b->depth; });
  const float phone = ImGui::GetIO().DisplaySize.y / static_cast<float>(kPhoneHeight);
  for (const Gui::Label* line : lines) {
    Box box;
    box.min = line->position * phone;
    box.max = (line->position + line->size) * phone;
    draw_text(*ImGui::GetBackgroundDrawList(), font_, line->font_size * phone, box, Label::Align::Left,
              line->colour, line->text);
  }
  const bool ad = world_.service<Ads>().showing().has_value();
  if (ad) {
    draw_ad_backdrop();
    draw_ad();
  }
  if (world_.service<InputTap>().paused()) draw_paused();
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  data->DisplayPos = ImVec2(-area_offset_.x, -area_offset_.y);
  data->DisplaySize = whole;
  if (ad && scene_ && KeptPicture::possible()) {
    render_under_ad(*data);
    return;
  }
  under_ad_.drop();
  scene_back();
  ImGui_ImplOpenGL3_RenderDrawData(data);
}

void UiRenderer::render_under_ad(ImDrawData& data) {
  ImDrawList* const* begin = data.CmdLists;
  ImDrawList* const* end = data.CmdLists + data.CmdListsCount;
  ImDrawList* const* over = std::find(begin, end, ImGui::GetBackgroundDrawList());
  over = over == end ? begin : over + 1;
  UnderAd& next = next_under_ad_;
  next.width = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
  next.height = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
  next.offset = Vec2(data.DisplayPos.x, data.DisplayPos.y);
  next.vertices.clear();
  next.indices.clear();
  next.commands.clear();
  const auto append = [](std::vector<char>& to, const void* from, std::size_t bytes) {
    to.insert(to.end(), static_cast<const char*>(from), static_cast<const char*>(from) + bytes);
  };
  for (ImDrawList* const* list = begin; list != over; ++list) {
    append(next.vertices, (*list)->VtxBuffer.Data, (*list)->VtxBuffer.size_in_bytes());
    append(next.indices, (*list)->IdxBuffer.Data, (*list)->IdxBuffer.size_in_bytes());
    for (const ImDrawCmd& command : (*list)->CmdBuffer) {
      append(next.commands, &command.ClipRect, sizeof command.ClipRect);
      append(next.commands, &command.TextureId, sizeof command.TextureId);
      append(next.commands, &command.VtxOffset, sizeof command.VtxOffset);
      append(next.commands, &command.IdxOffset, sizeof command.IdxOffset);
      append(next.commands, &command.ElemCount, sizeof command.ElemCount);
    }
  }
  const auto same = [](const UnderAd& a, const UnderAd& b) {
    return a.width == b.width && a.height == b.height && a.offset == b.offset && a.vertices == b.vertices &&
           a.indices == b.indices && a.commands == b.commands;
  };
  const auto render = [&data](ImDrawList* const* from, ImDrawList* const* to) {
    ImDrawData part = data;
    part.CmdLists = const_cast<ImDrawList**>(from);
    part.CmdListsCount = static_cast<int>(to - from);
    ImGui_ImplOpenGL3_RenderDrawData(&part);
  };
  if (!(scene_->picture_kept() && same(next, kept_under_ad_) &&
        under_ad_.put_back(0, 0, next.width, next.height))) {
    scene_->put_back_kept();
    render(begin, over);
    // Kept once it stands still: over a kept scene, the same as the frame before.
    if (scene_->picture_kept() && same(next, last_under_ad_)) {
      under_ad_.keep(0, 0, next.width, next.height);
      kept_under_ad_ = next;
    }
  }
  std::swap(last_under_ad_, next);
  render(over, end);
}

void UiRenderer::draw_canvases() {
  ImDrawList& list = *ImGui::GetBackgroundDrawList();
  const Vec2 window(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y);
  const double now = world_.clock().time();
  layout_ui(world_, window, layout_);
  for (auto& [image, fill] : fills_) fill.seen = false;
  for (const UiElement& element : layout_) {
    const Object& object = *element.object;
    Box box = toasted(object, animated(object, canvas_to_window(element.box, window, element.scale)));
    if (const Image* image = object.get<Image>(); image && image->active_and_enabled()) {
      Colour colour = image->colour;
      std::string_view shape = "rect";
      if (const Sprite* sprite = image->sprite.get()) {
        colour *= sprite->colour;
        shape = sprite->shape;
      }
      if (const Button* button = object.get<Button>(); button && !button->interactable)
        colour = Colour(Vec3(colour) * 0.5f, colour.a * 0.6f);
      const float share = image->filled ? image->fill_amount() : 1.0f;
      if (image->filled) box = scaled(box, Vec2(1.0f, 1.0f + bounce(*image, now)));
      if (colour.a > 0.0f && share > 0.0f) ui::draw_shape(list, shape, box, colour, share);
    }
    if (const Label* label = object.get<Label>();
        label && label->active_and_enabled() && !label->text.empty() && label->colour.a > 0.0f)
      draw_text(list, font_, label->font_size * element.scale, box, label->align, label->colour, label->text);
  }
  std::erase_if(fills_, [](const auto& entry) { return !entry.second.seen; });
}

float UiRenderer::bounce(const Image& image, double now) {
  // A bar that has just stopped filling wobbles in height, a little less each swing, for half a second.
  constexpr double kWobbleSeconds = 0.5;
  auto [it, made] = fills_.try_emplace(&image, Fill{image.fill_amount(), -kWobbleSeconds, true});
  Fill& fill = it->second;
  fill.seen = true;
  if (!made && fill.last != image.fill_amount()) {
    fill.last = image.fill_amount();
    fill.changed_at = now;
  }
  const double age = now - fill.changed_at;
  if (age <= 0.0 || age >= kWobbleSeconds || fill.last <= 0.0f) return 0.0f;
  const double decay = 1.0 - age / kWobbleSeconds;
  return static_cast<float>(0.3 * decay * decay * std::sin(age / kWobbleSeconds * 3.0 * kPi));
}

// The ad's backdrop goes last under it, with the canvases and labels: what the ad covers is one picture.
void UiRenderer::draw_ad_backdrop() {
  const Vec2 window(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y);
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), im(window),
                                                ui::colour_of(Colour(0.05f, 0.05f, 0.08f, 0.94f)));
}

void UiRenderer::draw_ad() {
  const ShownAd ad = *world_.service<Ads>().showing();
  ImDrawList& list = *ImGui::GetForegroundDrawList();
  const Vec2 window(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y);
  const float scale = ui_scale(window, kReferenceSize);
  const Box screen = canvas_box(window, kReferenceSize);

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
  list.AddRectFilled(im(close.min), im(close.max), ui::colour_of(Colour(0.25f, 0.25f, 0.28f, 1.0f)),
                     ui::corner_radius(close.size()));
  const Vec2 inset = close.size() * 0.28f;
  const float thickness = std::max(2.0f, 12.0f * scale);
  list.AddLine(im(close.min + inset), im(close.max - inset), ui::colour_of(white), thickness);
  list.AddLine(ImVec2(close.max.x - inset.x, close.min.y + inset.y),
               ImVec2(close.min.x + inset.x, close.max.y - inset.y), ui::colour_of(white), thickness);
}

// The player's pause: the field dimmed under "PAUSED" and how to go on, over everything else.
void UiRenderer::draw_paused() {
  ImDrawList& list = *ImGui::GetForegroundDrawList();
  const Vec2 window(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y);
  const float scale = ui_scale(window, kReferenceSize);
  const Box screen = canvas_box(window, kReferenceSize);
  list.AddRectFilled(ImVec2(0.0f, 0.0f), im(window), ui::colour_of(Colour(0.0f, 0.0f, 0.0f, 0.6f)));
  const auto band = [&](float from, float to) {
    Box box;
    box.min = Vec2(screen.min.x, screen.max.y * from);
    box.max = Vec2(screen.max.x, screen.max.y * to);
    return canvas_to_window(box, window, scale);
  };
  draw_text(list, font_, 160.0f * scale, band(0.5f, 0.6f), Label::Align::Centre, Colour(1.0f), "PAUSED");
  draw_text(list, font_, 64.0f * scale, band(0.42f, 0.47f), Label::Align::Centre,
            Colour(1.0f, 1.0f, 1.0f, 0.85f), "TAP OR PRESS A KEY TO RESUME");
}

}  // namespace fh
