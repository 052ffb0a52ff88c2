// Seeds for the asset loader's fuzz target from the files we author, in its input form (a kind byte, then
// the file; see asset_bytes.h). The levels and the game scene are far larger than a fuzz input should be,
// and they are where most component types are written, so every object of a template also becomes a
// template of its own: without its children, and whole when that is small enough.
//
//   asset_seeds OUT_DIR MOST_BYTES FILE...

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

namespace {

using Json = nlohmann::json;

class Seeds {
 public:
  Seeds(std::filesystem::path out, std::size_t most) : out_(std::move(out)), most_(most) {}

  void add(char kind, const std::string& bytes) {
    if (bytes.size() + 1 > most_) return;
    const std::string seed = kind + bytes;
    if (!written_.insert(seed).second) return;
    char name[32];
    std::snprintf(name, sizeof name, "%c-%016zx", kind, std::hash<std::string>{}(seed));
    std::ofstream(out_ / name, std::ios::binary) << seed;
  }
  std::size_t count() const { return written_.size(); }

 private:
  std::filesystem::path out_;
  std::size_t most_;
  std::set<std::string> written_;
};

void add_nodes(Seeds& seeds, const Json& node) {
  if (!node.is_object()) return;
  seeds.add('0', Json{{"template", node}}.dump());
  if (node.contains("children")) {
    Json alone = node;
    alone.erase("children");
    seeds.add('0', Json{{"template", alone}}.dump());
    if (node["children"].is_array())
      for (const Json& child : node["children"]) add_nodes(seeds, child);
  }
}

void add_json(Seeds& seeds, const std::string& text) {
  const Json tree = Json::parse(text, nullptr, false);
  const bool data = tree.is_object() && tree.contains("data");
  // Broken files (the test fixtures have a few) go in as they are: a good start for the error paths.
  seeds.add(data ? '1' : '0', text);
  if (data && tree["data"].is_object() && tree["data"].value("type", Json()) == "HarvesterUpgradeData")
    seeds.add('2', text);
  if (tree.is_object() && tree.contains("template")) add_nodes(seeds, tree["template"]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: asset_seeds OUT_DIR MOST_BYTES FILE...\n";
    return 2;
  }
  Seeds seeds(argv[1], std::stoul(argv[2]));
  for (int i = 3; i < argc; ++i) {
    const std::filesystem::path file = argv[i];
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (file.extension() == ".wav")
      seeds.add('3', bytes.str());
    else
      add_json(seeds, bytes.str());
  }
  std::cout << seeds.count() << " seeds in " << argv[1] << "\n";
  return 0;
}
