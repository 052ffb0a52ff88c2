#pragma once
// The application's own place on the device: the identifier the app stores know it by, the address of
// its privacy policy, and handing an address (a store page, a web page) to whatever opens it. A World
// service (world.service<Application>()).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fh {

class World;

class Application {
 public:
  /// What the game ships with until the command line says otherwise.
  static constexpr std::string_view kDefaultPackageId = "com.fieldhop.game";
  static constexpr std::string_view kDefaultPrivacyPolicy = "https://fieldhop.example/privacy";

  explicit Application(World& world);

  /// The package identifier, "com.example.game": dot-separated names of letters, digits and
  /// underscores, each starting with a letter. It goes into store addresses unescaped, so nothing else
  /// is accepted.
  const std::string& package_id() const { return package_id_; }
  /// False (and nothing changes) when `id` is not such an identifier.
  bool set_package_id(std::string_view id);
  static bool valid_package_id(std::string_view id);

  /// An http or https address with no spaces or control characters.
  const std::string& privacy_policy() const { return privacy_policy_; }
  /// False (and nothing changes) when `address` is not such an address.
  bool set_privacy_policy(std::string_view address);
  static bool valid_web_address(std::string_view address);

  /// Called with an address to open; true when the platform took it.
  using Opener = std::function<bool(const std::string& address)>;
  /// The windowed runtime hands addresses to the desktop's opener; without one (headless, tests) they
  /// are only logged and kept.
  void set_opener(Opener opener) { opener_ = std::move(opener); }

  /// Asks the platform to open `address`: it is logged, kept in `opened()`, and given to the opener
  /// as one argument (never through a shell) when there is one. A failure of the opener is logged.
  void open_address(std::string_view address);
  /// Every address asked for, in order.
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::string package_id_{kDefaultPackageId};
  std::string privacy_policy_{kDefaultPrivacyPolicy};
  Opener opener_;
  std::vector<std::string> opened_;
};

}  // namespace fh
