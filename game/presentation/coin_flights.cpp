#include "game/presentation/coin_flights.h"

#include <algorithm>
#include <cmath>

#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "platform/render.h"

namespace fh::game {

const Register<CoinFlights> coin_flights_type("CoinFlights", [](auto& f) {
  f.required("target", &CoinFlights::target);
  f.required("pulse", &CoinFlights::pulse);
  f.required("coin", &CoinFlights::coin);
  f.field("seconds", &CoinFlights::seconds);
  f.field("size", &CoinFlights::size);
  f.field("most", &CoinFlights::most);
});

void CoinFlights::on_created() {
  claim_instance();
}

void CoinFlights::on_disabled() {
  for (const Ref<Object>& flyer : flyers_)
    if (flyer) flyer->set_active(false);
}

int CoinFlights::flying() const {
  return static_cast<int>(std::count_if(flyers_.begin(), flyers_.end(), [](const Ref<Object>& flyer) {
    return flyer && flyer->active_self();
  }));
}

Vec2 CoinFlights::TargetPixel(Vec2 screen) const {
  const Canvas* canvas = canvas_of(target->object());
  const float scale = canvas_scale(screen, canvas ? canvas->reference_size : kReferenceSize);
  return target->anchor_min * screen + target->offset * scale +
         (Vec2(0.5f) - target->pivot) * target->size * scale;
}

Object& CoinFlights::Flyer() {
  for (const Ref<Object>& flyer : flyers_)
    if (flyer && !flyer->active_self()) return *flyer;
  Object& made = world().create("Flying Coin", &transform());
  Rect& rect = made.add<Rect>();
  rect.anchor_min = rect.anchor_max = Vec2(0.0f);
  Image& image = made.add<Image>();
  image.sprite = coin;
  flyers_.emplace_back(&made);
  return made;
}

void CoinFlights::Launch() {
  if (flying() >= most) return;
  const Screen& screen = world().service<Screen>();
  const Vec2 pixels(static_cast<float>(screen.width()), static_cast<float>(screen.height()));
  const Vec3 at = Camera::main(world())->world_to_screen(
      LevelManager::Instance()->currentLevel->collectionPoint->position());
  // From behind the camera a coin rises from the bottom of the screen instead.
  const Vec2 from = at.z > 0.0f ? Vec2(at.x, at.y) : Vec2(pixels.x * 0.5f, 0.0f);
  // Coins of one sale fan out: alternate sides, a little wider each time round.
  const float bend =
      (launches_ % 2 == 0 ? 1.0f : -1.0f) * (0.15f + 0.05f * static_cast<float>(launches_ % 5));
  ++launches_;
  Object& flyer = Flyer();
  flyer.set_active(true);
  start_routine(Fly(Ref<Object>(&flyer), from, bend));
}

Routine CoinFlights::Fly(Ref<Object> flyer, Vec2 from, float bend) {
  const Screen& screen = world().service<Screen>();
  Rect& rect = *flyer->get<Rect>();
  for (Over over(world().clock(), seconds); over.running();) {
    const Vec2 pixels(static_cast<float>(screen.width()), static_cast<float>(screen.height()));
    const Vec2 to = TargetPixel(pixels);
    // A quadratic curve through a point off to one side of the straight way, bending the flight.
    const Vec2 way = to - from;
    const Vec2 side(-way.y, way.x);
    const Vec2 control = from + way * 0.35f + side * bend;
    const float t = over.share();
    const float u = 1.0f - t;
    const Vec2 point = from * (u * u) + control * (2.0f * u * t) + to * (t * t);
    // Swells a little as it leaves, then shrinks to the icon's size as it lands.
    const float grow = 1.0f + 0.35f * std::sin(over.share() * 3.14159265f);
    rect.size = Vec2(size * grow);
    rect.place_at_pixel(point, pixels);
    over.advance();
    co_await next_frame();
  }
  flyer->set_active(false);
  pulse->play("Coin");
}

}  // namespace fh::game
