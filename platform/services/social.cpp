#include "platform/social.h"

#include <algorithm>
#include <utility>

#include "platform/analytics.h"
#include "journal.h"
#include "platform/log.h"
#include "platform/world.h"

namespace fh {
namespace {

constexpr const char* kService = "social";

Json seconds_args(double seconds) {
  Json args;
  args["seconds"] = seconds;
  return args;
}

}  // namespace

Social::Social(World& world) : world_(world), log_(world.service<AnalyticsLog>()) {
  world_.add_system(*this, Slot::Social);
}

Social::~Social() {
  world_.remove_system(*this);
}

void Social::init(std::function<void()> on_init_complete, std::function<void(bool)> on_hide_game) {
  Json args = Json::object();
  if (init_called_) {
    args["again"] = true;
    log::warning("social: init called again; its callbacks replace the earlier ones");
  }
  init_called_ = true;
  on_init_complete_ = std::move(on_init_complete);
  on_hide_game_ = std::move(on_hide_game);
  init_due_ = true;
  init_frame_ = world_.clock().frame_count();
  journal(log_, kService, "init", std::move(args));
}

void Social::activate_app() {
  Json args = Json::object();
  if (!initialized_) {
    args["before_initialize"] = true;
    log::warning("social: activate_app before the initialisation is complete");
  }
  journal(log_, kService, "activate_app", std::move(args));
}

void Social::cover_game(double seconds) {
  if (!(seconds > 0.0)) seconds = 0.0;  // negative or NaN: a cover that ends on the next frame
  journal(log_, kService, "cover", seconds_args(seconds));
  const Clock::Ticks end = world_.clock().unscaled_after(seconds);
  if (covered_) {
    uncover_at_ = std::max(uncover_at_, end);
    return;
  }
  covered_ = true;
  uncover_at_ = end;
  hide_game(false);
}

void Social::set_cover_after_init(double seconds) {
  cover_after_init_ = seconds;
  journal(log_, kService, "cover_after_init", seconds_args(seconds));
}

void Social::hide_game(bool is_game_shown) {
  // A copy: the callback may call init, which replaces the stored one while it runs.
  if (const std::function<void(bool)> callback = on_hide_game_) callback(is_game_shown);
}

void Social::before_frame() {
  // Uncovering comes first, so that a cover made further down (or by a callback) lasts a frame at least.
  if (covered_ && world_.clock().unscaled_ticks() >= uncover_at_) {
    covered_ = false;
    journal(log_, kService, "uncover", Json::object());
    hide_game(true);
  }
  if (init_due_ && world_.clock().frame_count() > init_frame_) {
    init_due_ = false;
    const bool first = !initialized_;
    initialized_ = true;
    journal(log_, kService, "init_complete", Json::object());
    // Taken out first: the callback may start a new init with callbacks of its own.
    if (const std::function<void()> callback = std::exchange(on_init_complete_, nullptr)) callback();
    // The login or consent screen comes once; a repeated init finds the player past it.
    if (first && cover_after_init_ > 0.0) cover_game(cover_after_init_);
  }
}

}  // namespace fh
