#pragma once
// Mutations that keep an asset file well-formed JSON, for the fuzz target's custom mutator. Byte-level
// mutation mostly breaks the syntax, and the loader refuses a broken file in its first lines; what the
// field decoders and the components behind them see is far better reached by changing one value of a
// file that parses: a size to two thousand million, a path to a folder, a record to a number.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace fh::fuzz {

/// One mutation of `text` if it parses as JSON (and is nested no deeper than the loader allows), the
/// result written compactly; nothing when it does not parse, so the caller mutates its bytes instead.
std::optional<std::string> mutate_json(const std::string& text, std::minstd_rand& random);

}  // namespace fh::fuzz
