// The application service: which package identifiers and web addresses it takes, and how an address is
// handed to the platform's opener, recorded and logged.

#include "platform/app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/world.h"

namespace fh {
namespace {

TEST(Application, TakesOnlyPlainPackageIdentifiers) {
  const std::pair<const char*, bool> cases[] = {
      {"com.fieldhop.game", true}, {"org.example.Reaper_2", true}, {"a.b", true},        {"game", false},
      {"com..game", false},        {".com.game", false},           {"com.game.", false}, {"com.2game", false},
      {"com.game&x=1", false},     {"com.ga me", false},           {"com/game", false},  {"", false},
  };
  // Each identifier gets a world of its own, so a refused one is compared with the untouched
  // default and not with whatever an earlier row managed to set.
  for (const auto& [id, valid] : cases) {
    EXPECT_EQ(Application::valid_package_id(id), valid) << id;
    World world;
    Application& app = world.service<Application>();
    EXPECT_EQ(app.set_package_id(id), valid) << id;
    // A refusal must leave the old value standing: after "game" is turned down, package_id() still
    // gives kDefaultPackageId.
    EXPECT_EQ(app.package_id(), valid ? std::string(id) : std::string(Application::kDefaultPackageId));
  }
}

TEST(Application, TakesOnlyWebAddressesForThePolicy) {
  const std::pair<const char*, bool> cases[] = {
      {"https://fieldhop.example/privacy", true},
      {"http://example.org", true},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"market://details?id=x", false},
  };
  for (const auto& [address, valid] : cases)
    EXPECT_EQ(Application::valid_web_address(address), valid) << address;
}

TEST(Application, AnAddressIsKeptLoggedAndHandedOverWhole) {
  World world;
  Application& app = world.service<Application>();
  log::Capture capture;
  // No opener is set at this point, yet the address is still logged and recorded; this call is the
  // first of the three counted at the end.
  app.open_address("market://details?id=com.fieldhop.game");
  EXPECT_TRUE(capture.contains("open address: market://details?id=com.fieldhop.game"));

  std::vector<std::string> handed;
  // The opener's return value decides the outcome: false, as for the market address here, is what
  // leads to the "could not open" line.
  app.set_opener([&](const std::string& address) {
    handed.push_back(address);
    return address.starts_with("https://");
  });
  // The space and semicolon would split this address if it were ever joined into a command line,
  // so receiving it unchanged shows that it travels as a single string.
  app.open_address("https://fieldhop.example/privacy; rm -rf ~");
  app.open_address("market://details?id=x");
  EXPECT_EQ(handed,
            (std::vector<std::string>{"https://fieldhop.example/privacy; rm -rf ~", "market://details?id=x"}))
      << "one argument each, as given";
  EXPECT_TRUE(capture.contains("the platform could not open market://details?id=x"));
  // The count covers the call without an opener, the accepted address and the one the opener
  // turned down, so recording does not depend on success.
  EXPECT_EQ(app.opened().size(), 3u);
}

}  // namespace
}  // namespace fh
