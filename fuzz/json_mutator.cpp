#include "fuzz/json_mutator.h"

#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/resources/nesting.h"

namespace fh::fuzz {
namespace {

using Json = nlohmann::json;

// As deep as the loader reads; a deeper text is left to the byte mutations (and would cost the recursive
// writer its stack).
constexpr int kMostDepth = assets::kMostNesting;

// Numbers at the edges of what fields hold: the int and float ranges, sizes no one would author, the
// smallest float, a negative zero.
const Json kNumbers[] = {
    0,          -1,  1,   2,    3,     255,    65536,   2147483647, -2147483648LL, 4294967295LL,
    2000000000, 1e9, 0.5, -0.0, 1e-45, 3.4e38, -3.4e38, 1e39,       1e300,         -1e300};

// Paths in the copy of the assets that name something else than the field expects: folders, the fuzzed
// files themselves, a file below a file, assets of every kind.
const char* const kStrings[] = {"",
                                ".",
                                "/",
                                "..",
                                "Sounds",
                                "Levels",
                                "Levels/Fuzz",
                                "Levels/Fuzz.json",
                                "ScriptableData/Fuzz",
                                "ScriptableData/FuzzClip",
                                "ScriptableData/GameData",
                                "ScriptableData/Upgrades/Harvester",
                                "Sounds/Fuzz.wav",
                                "Sounds/coin.wav",
                                "Sounds/coin.wav/x",
                                "Harvesters/Harvester",
                                "Items/Corn",
                                "Effects/Spawn",
                                "Icons/Coin"};

struct Walk {
  std::vector<Json*> values;       // every value, containers included
  std::vector<Json*> containers;   // objects and arrays
  std::vector<std::string> words;  // every key and string in the file
};

void walk(Json& j, int depth, Walk& out) {
  out.values.push_back(&j);
  if (j.is_string()) out.words.push_back(j.get<std::string>());
  if (!j.is_object() && !j.is_array()) return;
  out.containers.push_back(&j);
  if (depth >= kMostDepth) return;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (j.is_object()) out.words.push_back(it.key());
    walk(*it, depth + 1, out);
  }
}

template <class T>
const T& pick(const std::vector<T>& from, std::minstd_rand& random) {
  return from[random() % from.size()];
}

template <class T, std::size_t N>
const T& pick(const T (&from)[N], std::minstd_rand& random) {
  return from[random() % N];
}

std::string any_word(const Walk& walked, std::minstd_rand& random) {
  return random() % 2 == 0 || walked.words.empty() ? std::string(pick(kStrings, random))
                                                   : pick(walked.words, random);
}

// Takes out, or copies in again, one member or element of `container`. What goes in is copied first: it
// may be a part of the container itself.
void reshape(Json& container, const Walk& walked, std::minstd_rand& random) {
  Json some_part = *pick(walked.values, random);
  if (container.empty()) {
    if (container.is_array())
      container.push_back(std::move(some_part));
    else
      container[any_word(walked, random)] = std::move(some_part);
    return;
  }
  const std::size_t at = random() % container.size();
  if (container.is_array()) {
    switch (random() % 3) {
      case 0:
        container.erase(at);
        break;
      case 1: {
        Json twin = container[at];
        container.insert(container.begin() + static_cast<std::ptrdiff_t>(at), std::move(twin));
        break;
      }
      default:
        container.push_back(std::move(some_part));
        break;
    }
    return;
  }
  auto member = std::next(container.begin(), static_cast<std::ptrdiff_t>(at));
  const std::string key = member.key();
  switch (random() % 3) {
    case 0:
      container.erase(key);
      break;
    case 1: {  // the same value under another name
      Json value = *member;
      container.erase(key);
      container[any_word(walked, random)] = std::move(value);
      break;
    }
    default:
      container[any_word(walked, random)] = std::move(some_part);
      break;
  }
}

}  // namespace

std::optional<std::string> mutate_json(const std::string& text, std::minstd_rand& random) {
  if (assets::too_deep(text)) return std::nullopt;
  Json tree = Json::parse(text, nullptr, false);
  if (tree.is_discarded()) return std::nullopt;
  Walk walked;
  walk(tree, 0, walked);

  Json& target = *pick(walked.values, random);
  switch (random() % 6) {
    case 0:
      target = pick(kNumbers, random);
      break;
    case 1:
      if (target.is_number())  // a neighbour of what was there, or its opposite
        target = target.get<double>() * (random() % 2 ? -1.0 : 1.0) + static_cast<double>(random() % 3) - 1.0;
      else
        target = pick(kNumbers, random);
      break;
    case 2:
      target = any_word(walked, random);
      break;
    case 3: {
      const Json literals[] = {true, false, nullptr, Json::object(), Json::array()};
      target = pick(literals, random);
      break;
    }
    case 4: {  // a copy of some other part of the file, which may hold `target`
      Json some_part = *pick(walked.values, random);
      target = std::move(some_part);
      break;
    }
    default: {
      if (walked.containers.empty()) return std::nullopt;
      reshape(*pick(walked.containers, random), walked, random);
      break;
    }
  }
  return tree.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace fh::fuzz
