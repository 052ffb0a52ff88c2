#pragma once
// The one way gameplay asks for a sound: by identifier. The facade looks the clip up in the audio
// manager's tables and has the manager play it with a fixed volume and delay.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/audio.h"
#include "platform/registry.h"

namespace fh::game {

struct AudioPlayer {
  enum class SFX : std::int32_t { COIN = 0, STAR_FILL = 1, BUY_SOUND = 2, UPGRADE_SOUND = 3 };
  enum class MUSIC : std::int32_t { GAMEPLAY = 0 };
  enum class BREAK : std::int32_t {};

  /// Plays the effect at volume 1.
  static void soundSFX(SFX sound);
  /// Plays the effect at volume 0.5 after 0.15 s, unless an effect is playing now.
  static void soundDelaySFX(SFX sound);
  static void soundMusic(MUSIC sound);
  static void soundGrab(BREAK sound);

  /// The clip of the first table entry for `sound`, or null (also when there is no manager).
  static AudioClip* getSFX(SFX sound);
  static AudioClip* getMusic(MUSIC sound);
  static AudioClip* getGrabSound(BREAK sound);
};

}  // namespace fh::game

template <>
struct fh::EnumNames<fh::game::AudioPlayer::SFX> {
  static constexpr std::string_view names[] = {"COIN", "STAR_FILL", "BUY_SOUND", "UPGRADE_SOUND"};
};
template <>
struct fh::EnumNames<fh::game::AudioPlayer::MUSIC> {
  static constexpr std::string_view names[] = {"GAMEPLAY"};
};
template <>
struct fh::EnumNames<fh::game::AudioPlayer::BREAK> {
  static constexpr std::array<std::string_view, 0> names{};
};
