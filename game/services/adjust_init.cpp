/*
 * Builds the attribution configuration from the scene's token and environment flag on the first
 * frame, completes its settings, and only then starts the service with it.
 */
#include "game/services/adjust_init.h"

namespace fh::game {

// The registered fields are private, so they are declared from this struct, which AdjustInit names
// as a friend.
struct AdjustInitFields {
  static void declare(Fields<AdjustInit>& f) {
    f.field("token", &AdjustInit::token);
    f.field("isProduction", &AdjustInit::isProduction);
  }
};

const Register<AdjustInit> adjust_init_type("AdjustInit", AdjustInitFields::declare);

void AdjustInit::on_first_frame() {
  InitAdjust(token);
}

void AdjustInit::InitAdjust(const std::string& adjustAppToken) {
  Attribution& attribution = world().service<Attribution>();
  adjustConfig = attribution.create_config(
      adjustAppToken, isProduction ? AttributionEnvironment::Production : AttributionEnvironment::Sandbox,
      true);
  attribution.set_log_level(*adjustConfig, AttributionLogLevel::Info);
  attribution.set_send_in_background(*adjustConfig, true);
  world().create("Adjust").add<AttributionAgent>();
  attribution.start(*adjustConfig);
}

}  // namespace fh::game
