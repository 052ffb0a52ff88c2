#pragma once
// How deep asset files may nest: a file nested further is refused before it is parsed, so a hostile one
// cannot run the recursive readers (the JSON library's and ours) out of stack. Shared with the fuzzer,
// which must not hand the loader's readers what the loader itself would refuse to read.

#include <cstddef>
#include <optional>
#include <string>

namespace fh::assets {

/// Deeper than any authored tree goes.
inline constexpr int kMostNesting = 64;

/// The byte where `text` first goes deeper than kMostNesting objects and arrays, if it does. Strings are
/// skipped: brackets in them do not count.
std::optional<std::size_t> too_deep(const std::string& text);

}  // namespace fh::assets
