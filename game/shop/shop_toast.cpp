/*
 * Shows a shop message for a fixed time; with no Toast instance the message is dropped.
 */
#include "game/shop/shop_toast.h"

#include "platform/toast.h"

namespace fh::game {
namespace {

constexpr float kToastSeconds = 1.5f;

}  // namespace

void ShopToast(const char* message) {
  if (Toast* toast = Toast::instance()) toast->show(message, kToastSeconds, false);
}

}  // namespace fh::game
