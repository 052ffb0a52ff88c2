#pragma once
// The analytics journal as the tests compare it.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

namespace fh::test {

/// Every journal line as it was written, but the two things no two runs share: the wall time and the
/// session id.
std::vector<nlohmann::json> journal_facts(const std::filesystem::path& file);

}  // namespace fh::test
