#pragma once
// The manual page, written from the same option table as --help, so a flag added reaches both.

#include <string>

namespace CLI {
class App;
}

namespace fh::app {

/// The page in roff (man(7)), section 6: the synopsis, every shown option of `cli` and of its
/// subcommands with its description as --help gives it, where the player's files live, and `version`.
std::string manual_page(const CLI::App& cli, const std::string& version);

}  // namespace fh::app
