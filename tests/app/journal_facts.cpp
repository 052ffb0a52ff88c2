/*
 * Parses a journal line by line into JSON values, kept in file order.
 */
#include "journal_facts.h"

#include <fstream>
#include <string>

namespace fh::test {

std::vector<nlohmann::json> journal_facts(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  // A missing file gives an empty list.
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Throws on a blank or cut-short line.
    nlohmann::json j = nlohmann::json::parse(line);
    j.erase("wall_time");
    j.erase("session");
    lines.push_back(std::move(j));
  }
  return lines;
}

}  // namespace fh::test
