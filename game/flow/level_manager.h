#pragma once
// The level in play: loads the level template for the profile's level index on the scene's first
// frame, creates the level and the equipped harvester, and keeps the level's sold count.

#include <memory>
#include <optional>
#include <vector>

#include "game/flow/game_data.h"
#include "game/flow/level.h"
#include "platform/scene.h"
#include "platform/single_instance.h"

namespace fh::game {

class LevelManager : public Behaviour, public SingleInstance<LevelManager> {
 public:
  Ref<Level> currentLevel;
  /// Entry k: the items to sell to complete a level built from template k.
  std::vector<int> farmCount;
  /// Entry k: the field placed when advancing into a level of template k; each is read when it is first
  /// needed, or ahead while the level before it is played.
  std::vector<std::shared_ptr<const Template>> farms;
  /// World units the deck area has moved along x so far; +100 per advance.
  int increase = 0;
  std::shared_ptr<const Template> levelTemplate;
  /// Items sold in the level in play.
  float collectionCount = 0.0f;

  GameData* gameData() const { return GameData::Data(); }

  /// Reports the game and level start, counts the attempt and builds the level for the profile's index.
  void startLevel();
  /// Creates the level and the equipped harvester from the loaded template.
  void SetLevelData();
  /// Destroys the level in play and the current harvester.
  void DestroyPreviousLevel();
  /// Moves every pooled item onto the current harvester, logging each one's name.
  void ChangeParent();
  /// Starts the next level in the level in play: places the next field beside the deck and carries the
  /// deck, with the harvester on it, 100 units along x. Called by the ads manager only.
  void NextLevel();
  /// Carries the deck 100 units along x in 3 s, then shifts the shop anchors and drops the old field.
  Routine moveDeck();
  /// Carries the water 100 units along x in 2.5 s.
  Routine moveWater();
  /// Shifts every shop anchor 100 units along x and adds 100 to `increase`.
  void ShopOffsets();
  /// How far the deck has carried its stands since the shop anchors last moved: part of the advance
  /// shift while it rides, none between rides.
  Vec3 DeckRide() const;

 protected:
  void on_created() override;
  void on_first_frame() override;

 private:
  /// A level starts with nothing sold and no completion behind it.
  void ResetLevelProgress();
  /// Reports the level start and counts the attempt, for a new scene and an advance alike.
  void CountAttempt();
  /// Starts reading and building the field of template k, which the next advance places, while this
  /// level is played, so that the advance only puts it in place.
  void ReadAheadField(int k);
  /// Once the deck has left a field behind, the parsed fields are kept only for the template of the
  /// level in play and the one after it.
  void LetGoOfOldFields();

  /// Where the deck stood when the ride under way began; none between rides.
  std::optional<Vec3> rideStart;
};

/// The template index of a level: its zero-based index modulo the number of level templates.
int TemplateIndex(int levelIndex, int totalLevels);

}  // namespace fh::game
