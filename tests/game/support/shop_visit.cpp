/*
 * Plays the harvester through the deck's shops with the same inputs a player has: the joystick and
 * taps on the screen. drive_until is the base of the movement helpers, steering one frame at a
 * time until a condition holds; harvest and enter_shop call it with their own conditions. The
 * tapping helpers go through a Pointer instead of calling a button's action. They all need a world
 * whose first frame has run, because the harvester, the level and the joystick are looked up
 * through their instances.
 */
#include "tests/game/support/shop_visit.h"

#include <glm/geometric.hpp>

#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/harvester/harvester_collider.h"
#include "game/harvester/harvester_manager.h"
#include "game/shop/deck.h"
#include "game/shop/shop.h"
#include "platform/joystick.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/system.h"
#include "runtime/pointer.h"
#include "tests/game/support/game_world.h"

namespace fh::test {
namespace {

using namespace fh::game;

Joystick& stick() {
  return *References::Instance()->joystick;
}

// An active plant whose collider is missing or disabled does not count, so harvest moves on from
// it.
bool standing(const Object& plant) {
  const auto* collider = plant.get<SphereCollider>();
  return plant.active_in_hierarchy() && collider && collider->enabled();
}

// Compares each standing plant of each plot with the harvester's world position and keeps the
// closest; on a tie the first one found stays. Null when none is standing.
const Transform* nearest_plant() {
  const Vec3 from = HarvesterManager::Instance()->transform().position();
  const Transform* best = nullptr;
  for (const Transform* plot : LevelManager::Instance()->currentLevel->farmField->transform().children())
    for (const Transform* plant : plot->children())
      if (!ItemTypeOf(plant->object().tag()).empty() && standing(plant->object()) &&
          (!best || glm::distance(plant->position(), from) < glm::distance(best->position(), from)))
        best = plant;
  return best;
}

// `which` is a pointer to a member of DECK, so one lookup serves both shop fields. The level is
// read on each call and not cached.
Shop& zone_of(Ref<Object> DECK::*which) {
  const DECK& deck = *LevelManager::Instance()->currentLevel->DECK->get<DECK>();
  return *(deck.*which)->get<Shop>();
}

}  // namespace

bool drive_until(World& world, Vec3 target, const std::function<bool()>& done, int max_frames) {
  bool reached = false;
  // The condition is asked before the stick is touched, so if it already holds no frame runs and
  // the result is true.
  for (int frame = 0; frame < max_frames && !(reached = done()); ++frame) {
    const Vec3 to = target - HarvesterManager::Instance()->transform().position();
    const Vec2 flat(to.x, to.z);
    // Ground x and z become the stick's x and y, and height is ignored: a target 3 along x and 4
    // along z gives (0.6, 0.8). Almost on the target the stick is centred, because normalizing a
    // zero vector divides by zero.
    stick().set_axis_input(glm::length(flat) > 1e-3f ? glm::normalize(flat) : Vec2(0.0f));
    world.step(kFrame);
  }
  // Runs whether the target was reached or the frames ran out, so the caller does not get the
  // stick back still pushed.
  stick().set_axis_input(Vec2(0.0f));
  return reached;
}

bool harvest(World& world, int count) {
  // Counted when cut: the plants the cutter is on now still come, and land while the harvester waits.
  const auto landed = [&] {
    // CurrentIndex is the index of the last item, hence the one added: index 4 means five are
    // counted.
    return HarvesterManager::Instance()->CollectionCenter->CurrentIndex() + 1 >= count;
  };
  // At most 40 legs of 240 frames (4 s) each, so a plant that cannot be reached does not hang the
  // test. The nearest plant is chosen afresh for each leg.
  for (int leg = 0; leg < 40 && !landed(); ++leg) {
    const Transform* plant = nearest_plant();
    if (!plant) return false;
    const Ref<Object> target(&plant->object());
    drive_until(
        world, plant->position(), [&] { return landed() || !standing(*target); }, 240);
  }
  step_frames(world, 60);
  return landed();
}

Shop& upgrade_zone() {
  return zone_of(&DECK::upgradeShop);
}

Shop& harvester_zone() {
  return zone_of(&DECK::harvesterShop);
}

// Entering takes two waits: first for the zone to notice the harvester, then up to 60 frames for
// the screen, well beyond the 36 that 0.6 s takes.
bool enter_shop(World& world, Shop& zone) {
  if (!drive_until(world, zone.transform().position(), [&] { return zone.isInShop; })) return false;
  const UIManager& ui = *UIManager::Instance();
  // Any tag other than "upgradeShop" is treated as the harvester shop.
  const Ref<Object> screen = zone.object().compare_tag("upgradeShop") ? ui.upgradeShopUI : ui.harvesterShopUI;
  for (int frame = 0; frame < 60 && !screen->active_self(); ++frame) world.step(kFrame);
  return screen->active_self();
}

// Walks each active root depth first with its own stack. An inactive object is dropped together
// with its children, so a button on a hidden screen is not found. The first match in that order is
// returned.
Button* control(World& world, std::string_view action) {
  for (Transform* root : world.roots()) {
    if (!root->object().active_in_hierarchy()) continue;
    std::vector<Transform*> open{root};
    while (!open.empty()) {
      Transform* t = open.back();
      open.pop_back();
      if (!t->object().active_in_hierarchy()) continue;
      if (Button* button = t->object().get<Button>(); button && button->action == action) return button;
      open.insert(open.end(), t->children().begin(), t->children().end());
    }
  }
  return nullptr;
}

bool press(World& world, Button& button) {
  // Through the pointer at the button's centre, as the window and the bot press: a covered or dead
  // control does not answer.
  const Screen& screen = world.service<Screen>();
  Pointer pointer(world);
  // The window is given the screen's own size, so the point found for the button and the tap use
  // one scale.
  pointer.set_window(Vec2(static_cast<float>(screen.width()), static_cast<float>(screen.height())));
  const std::optional<Vec2> at = screen_point(world, button, pointer.window());
  // A button without a point on the screen gives false, and no tap is made.
  return at && tap(pointer, *at);
}

bool press_in_frame(World& world, const std::vector<Button*>& buttons) {
  struct Presser : System {
    World& world;
    const std::vector<Button*>& buttons;
    bool answered = true;
    Presser(World& w, const std::vector<Button*>& b) : world(w), buttons(b) {
      // Registered for the length of this function; the destructor takes it out again, so the
      // world is not left calling a dead object.
      world.add_system(*this, Slot::Input);
    }
    ~Presser() override { world.remove_system(*this); }
    void before_frame() override {
      // press stands to the left of &&, so the remaining buttons are tapped even after one has
      // failed.
      for (Button* button : buttons) answered = press(world, *button) && answered;
    }
  } presser(world, buttons);
  world.step(kFrame);
  return presser.answered;
}

void wait_for_control(World& world) {
  // The stick answers again once its touch area is back; a fresh harvester holds the stick from its
  // first frame, but the stick gives nothing until then.
  const auto free = [] {
    const HarvesterController& drive = *HarvesterManager::Instance()->harvesterController;
    return drive.joystick && !drive.isCoroutineRunning && stick().object().get<Image>()->enabled();
  };
  // Gives up silently after 60 frames; a caller that must have the stick has to check for itself.
  for (int frame = 0; frame < 60 && !free(); ++frame) world.step(kFrame);
}

}  // namespace fh::test
