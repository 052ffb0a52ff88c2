// libFuzzer target for whole sets: every input is one changed file of the shipped set (its path, a
// newline, its bytes; see asset_set.h), and the set is loaded and played a few frames. A refusal at the
// start is the loader doing its job; a crash, a sanitizer report, a hang or any other exception escaping,
// at the start or in play, is a fault. tools/fuzz builds and runs it beside the single-file target.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "fuzz/asset_set.h"
#include "fuzz/json_mutator.h"
#include "platform/log.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

// One copy of the set for the whole run, removed when the fuzzer exits.
fh::fuzz::AssetSet& set() {
  static fh::fuzz::AssetSet assets(FIELDHOP_ASSETS_DIR);
  return assets;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A refused set is the common case here; its log lines would only slow the run down.
  fh::log::set_level(fh::log::Level::Error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set().load({data, size});
  return 0;
}

// The path line stays a file of the set: now and then another file's path is put in its place (the
// bytes then meet a reader of another kind); otherwise the bytes after it change, half the time one
// value of a file that parses, keeping it JSON, else byte by byte with the dictionary.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::minstd_rand random(seed);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return LLVMFuzzerMutate(data, size, max_size);
  std::string path(input.substr(0, newline));
  std::string bytes(input.substr(newline + 1));

  const auto& files = set().files();
  if (random() % 16 == 0 && !files.empty()) {
    path = files[random() % files.size()];
  } else if (random() % 2 == 0) {
    if (auto mutated = fh::fuzz::mutate_json(bytes, random)) bytes = std::move(*mutated);
  } else {
    const std::size_t room = max_size > path.size() + 1 ? max_size - path.size() - 1 : 0;
    if (room == 0) return size;
    const std::size_t length = std::min(bytes.size(), room);
    bytes.resize(room);
    bytes.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(bytes.data()), length, room));
  }
  const std::string out = path + '\n' + bytes;
  if (out.size() > max_size) return size;
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
