// The version and the manual page come from the build's one version and the command line's one option
// table: a flag --help lists reaches the page, with no second copy to keep in step.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "tests/app/fieldhop_process.h"

namespace fh::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Every "--flag" word a help text lists.
std::set<std::string> flags_in(const std::string& help) {
  std::set<std::string> flags;
  const std::regex flag("(^|[\\s\\[])(--[a-z][a-z-]*)");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), flag); it != std::sregex_iterator(); ++it)
    flags.insert((*it)[2]);
  return flags;
}

// A flag as roff writes it: hyphens escaped, in bold.
std::string in_roff(const std::string& flag) {
  return "\\fB" + std::regex_replace(flag, std::regex("-"), "\\-") + "\\fR";
}

TEST(Version, IsTheBuildsOneVersion) {
  const auto run = run_fieldhop({"--version"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "fieldhop " FIELDHOP_VERSION "\n");
  EXPECT_TRUE(std::regex_match(FIELDHOP_VERSION, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
}

TEST(ManualPage, HoldsEveryFlagOfEveryHelpAndTheVersion) {
  const auto page = run_fieldhop({"--man"});
  ASSERT_EQ(page.exit_code, 0) << page.err;
  EXPECT_THAT(page.out, StartsWith(".TH FIELDHOP 6 \"\" \"fieldhop " FIELDHOP_VERSION "\""));
  for (const std::vector<std::string>& help :
       {std::vector<std::string>{"--help"}, {"prefs", "--help"}, {"report", "--help"}}) {
    const auto listed = run_fieldhop(help);
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    const std::set<std::string> flags = flags_in(listed.out);
    EXPECT_FALSE(flags.empty()) << listed.out;
    for (const std::string& flag : flags) {
      if (flag == "--help") continue;
      EXPECT_THAT(page.out, HasSubstr(".TP\n" + in_roff(flag))) << help[0] << ": " << flag;
    }
  }
  // The hidden flag that writes the page is not on it, and the page says where the player's files go.
  EXPECT_THAT(page.out, Not(HasSubstr(in_roff("--man"))));
  EXPECT_THAT(page.out, HasSubstr("$XDG_DATA_HOME/fieldhop/"));
  EXPECT_THAT(page.out, HasSubstr("/usr/share/games/fieldhop"));
  EXPECT_THAT(page.out, Not(HasSubstr(FIELDHOP_BUILD_DIR))) << "the page describes the installed game";
}

// The build writes the page beside the binary, from the binary, so the installed page is this one.
TEST(ManualPage, TheBuildsPageIsTheBinarysOwn) {
  std::ifstream in(std::string(FIELDHOP_BUILD_DIR) + "/fieldhop.6");
  ASSERT_TRUE(in) << "no fieldhop.6 in the build dir";
  const std::string built{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(built, run_fieldhop({"--man"}).out);
}

}  // namespace
}  // namespace fh::test
