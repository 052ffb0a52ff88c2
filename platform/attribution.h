#pragma once
// The attribution service: where installs came from. Locally it checks what the real SDK would check
// and journals every call (service "attribution") in the world's AnalyticsLog.

#include <string>
#include <string_view>

#include "platform/object.h"

namespace fh {

class AnalyticsLog;
class World;

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

struct AttributionConfig {
  std::string app_token;
  AttributionEnvironment environment = AttributionEnvironment::Sandbox;
  bool allow_suppress_log_level = false;
  AttributionLogLevel log_level = AttributionLogLevel::Info;
  bool send_in_background = false;
};

/// The attribution service. Every call is journalled (service "attribution"), including the ones it
/// refuses. An app token is 12 lower-case letters and digits; a malformed one is warned about in the log.
class Attribution {
 public:
  explicit Attribution(World& world);

  /// Journals "config", args {"token", "environment": "sandbox"|"production",
  /// "allow_suppress_log_level"}. A malformed token is warned about; the config is made all the same.
  AttributionConfig create_config(std::string_view app_token, AttributionEnvironment environment,
                                  bool allow_suppress_log_level);
  /// Journals "log_level", args {"level": "verbose"|"debug"|"info"|"warn"|"error"|"assert"|"suppress"}.
  /// Suppress needs allow_suppress_log_level in the config; without it the level becomes Assert (the
  /// quietest allowed), a warning is logged and args carry "applied": "assert" as well.
  void set_log_level(AttributionConfig& config, AttributionLogLevel level);
  /// Journals "send_in_background", args {"enabled"}.
  void set_send_in_background(AttributionConfig& config, bool enabled);
  /// Journals "start", args {"token", "environment", "log_level", "send_in_background"}. With a
  /// malformed token the service warns and does not start, as the real SDK refuses to; a second start
  /// is warned about and changes nothing.
  void start(const AttributionConfig& config);
  /// A start with a well-formed token has happened.
  bool started() const { return started_; }

  /// 12 lower-case ASCII letters and digits.
  static bool well_formed_token(std::string_view token);

 private:
  AnalyticsLog& log_;
  bool started_ = false;
};

/// The service's own component, which it wants on a scene object of its own (it keeps the session alive
/// in the real thing; keep that object on load). Journals "agent", args {"object": name}, when created,
/// and "pause" / "resume" when the application goes to the background and comes back.
class AttributionAgent : public Component {
 protected:
  void on_created() override;
  void on_app_pause(bool paused) override;
};

}  // namespace fh
