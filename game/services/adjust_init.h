#pragma once
// Starts the attribution service at launch.

#include <optional>
#include <string>

#include "platform/attribution.h"
#include "platform/scene.h"

namespace fh::game {

class AdjustInit : public Behaviour {
 public:
  void InitAdjust(const std::string& adjustAppToken);

 protected:
  void on_first_frame() override;

 private:
  friend struct AdjustInitFields;
  /// The app token; the scene sets it.
  std::string token;
  /// Production environment when set, sandbox otherwise.
  bool isProduction = false;
  std::optional<AttributionConfig> adjustConfig;
};

}  // namespace fh::game
