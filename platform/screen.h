#pragma once
// The portrait phone screen the game is made for.

#include "platform/math.h"

namespace fh {

/// The size screens are authored for, in reference pixels.
inline constexpr Vec2 kReferenceSize{1080.0f, 1920.0f};
/// The window the game opens by default, in screen points: that phone at half size.
inline constexpr int kPhoneWidth = static_cast<int>(kReferenceSize.x) / 2;
inline constexpr int kPhoneHeight = static_cast<int>(kReferenceSize.y) / 2;

}  // namespace fh
