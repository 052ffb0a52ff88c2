/*
 * Turns attribution setup calls into records in the world's shared AnalyticsLog, all under one
 * service name. The caller holds the AttributionConfig: create_config makes it, the setters change
 * it, and start reads it. Setters therefore belong before start, whose record shows the config as
 * it is at that moment. The agent component adds its own records on creation and on pause or
 * resume.
 */
#include "platform/attribution.h"

#include <algorithm>

#include "platform/analytics.h"
#include "journal.h"
#include "platform/log.h"
#include "platform/world.h"

namespace fh {
namespace {

constexpr const char* kService = "attribution";
// Both tables are indexed by the enum's numeric value, so their order must match the enum
// declarations.
constexpr const char* kEnvironments[] = {"sandbox", "production"};
constexpr const char* kLogLevels[] = {"verbose", "debug", "info", "warn", "error", "assert", "suppress"};

const char* name(AttributionEnvironment environment) {
  return kEnvironments[static_cast<int>(environment)];
}
const char* name(AttributionLogLevel level) {
  return kLogLevels[static_cast<int>(level)];
}

// Quoted and escaped, so an empty token or one with spaces or control bytes reads plainly in the log.
std::string quoted(std::string_view text) {
  // The replace handler matters: with the default one, dump throws on invalid UTF-8, and a bad
  // token would end in an exception instead of a warning.
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void check_token(std::string_view token, std::string_view call) {
  if (Attribution::well_formed_token(token)) return;
  log::warning("attribution: " + std::string(call) + ": malformed app token " + quoted(token) +
               " (it must be 12 lower-case letters and digits)");
}

}  // namespace

Attribution::Attribution(World& world) : log_(world.service<AnalyticsLog>()) {}

bool Attribution::well_formed_token(std::string_view token) {
  return token.size() == 12 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

AttributionConfig Attribution::create_config(std::string_view app_token, AttributionEnvironment environment,
                                             bool allow_suppress_log_level) {
  // A malformed token only warns; the config is still made and journaled with the token as given.
  check_token(app_token, "config");
  AttributionConfig config;
  config.app_token = app_token;
  config.environment = environment;
  config.allow_suppress_log_level = allow_suppress_log_level;

  Json args;
  args["token"] = config.app_token;
  args["environment"] = name(environment);
  args["allow_suppress_log_level"] = allow_suppress_log_level;
  journal(log_, kService, "config", std::move(args));
  return config;
}

void Attribution::set_log_level(AttributionConfig& config, AttributionLogLevel level) {
  Json args;
  args["level"] = name(level);
  config.log_level = level;
  if (level == AttributionLogLevel::Suppress && !config.allow_suppress_log_level) {
    // The record keeps both levels: a refused suppress is journaled with level "suppress" and
    // applied "assert". Without a downgrade there is no "applied" key.
    config.log_level = AttributionLogLevel::Assert;
    args["applied"] = name(config.log_level);
    log::warning(
        "attribution: log level suppress needs allow_suppress_log_level in the config; using assert");
  }
  journal(log_, kService, "log_level", std::move(args));
}

void Attribution::set_send_in_background(AttributionConfig& config, bool enabled) {
  config.send_in_background = enabled;
  Json args;
  args["enabled"] = enabled;
  journal(log_, kService, "send_in_background", std::move(args));
}

void Attribution::start(const AttributionConfig& config) {
  check_token(config.app_token, "start");
  if (started_) log::warning("attribution: start called again; the first start stands");
  // Once true it stays true. A malformed token leaves it unchanged, so a later call after a failed
  // first one gives no repeat warning. Every call is journaled either way.
  started_ = started_ || well_formed_token(config.app_token);

  Json args;
  args["token"] = config.app_token;
  args["environment"] = name(config.environment);
  args["log_level"] = name(config.log_level);
  args["send_in_background"] = config.send_in_background;
  journal(log_, kService, "start", std::move(args));
}

void AttributionAgent::on_created() {
  Json args;
  args["object"] = object().name();
  journal(world().service<AnalyticsLog>(), kService, "agent", std::move(args));
}

// World::app_pause reaches only created components on active objects, so the "agent" record comes
// before any of these.
void AttributionAgent::on_app_pause(bool paused) {
  journal(world().service<AnalyticsLog>(), kService, paused ? "pause" : "resume", Json::object());
}

}  // namespace fh
