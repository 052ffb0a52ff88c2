// libFuzzer target: every input is one asset file (its first byte says which kind, see asset_bytes.h).
// A refusal with an AssetError is the loader doing its job; a crash, a sanitizer report, a hang or any
// other exception escaping is a fault. tools/fuzz builds and runs it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "fuzz/asset_bytes.h"
#include "fuzz/json_mutator.h"
#include "platform/log.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A refused file is the common case here; its log lines would only slow the run down.
  fh::log::set_level(fh::log::Level::Error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One copy of the assets for the whole run, removed when the fuzzer exits.
  static fh::fuzz::AssetBytes assets(FIELDHOP_ASSETS_DIR);
  assets.load({data, size});
  return 0;
}

// Half the mutations change one value of a file that parses, keeping it JSON; the others, and every
// mutation of what does not parse (a WAV file, a broken file), work on the bytes with the dictionary.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::minstd_rand random(seed);
  if (size > 1 && random() % 2 == 0) {
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (const auto mutated = fh::fuzz::mutate_json(text, random); mutated && mutated->size() < max_size) {
      std::memcpy(data + 1, mutated->data(), mutated->size());
      return mutated->size() + 1;
    }
  }
  return LLVMFuzzerMutate(data, size, max_size);
}
