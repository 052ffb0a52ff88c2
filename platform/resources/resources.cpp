#include "platform/resources.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "asset_json.h"
#include "linked_types.h"
#include "nesting.h"
#include "platform/registry.h"
#include "platform/template.h"

namespace fh {
namespace {

// `file` names the asset as the author wrote it; `real` is where it leads, already confined to the root.
std::string read_file(const std::filesystem::path& file, const std::filesystem::path& real) {
  std::error_code error;
  // Only a plain file is opened: a FIFO would block the start until something wrote to it.
  if (!std::filesystem::is_regular_file(real, error))
    throw AssetError(file.string(), "/", "not a plain file, so it is not read");
  std::ifstream in(real, std::ios::binary);
  if (!in) throw AssetError(file.string(), "/", "the file cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "line 3, column 7" of a byte offset, as an editor counts them.
std::string line_and_column(const std::string& text, std::size_t byte) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The library's message without its own prefix and position, which we give in our own words.
std::string syntax_problem(const char* what) {
  std::string message = what;
  if (auto at = message.find(": "); at != std::string::npos) message = message.substr(at + 2);
  return message;
}

// Where the library's other errors (a number too large for a double, "1e400") are: it names the text it
// choked on, which is found again in the file.
std::string place_of_quoted(const std::string& text, const std::string& message) {
  const auto open = message.find('\'');
  const auto close = open == std::string::npos ? open : message.find('\'', open + 1);
  if (close == std::string::npos) return "/";
  const auto at = text.find(message.substr(open + 1, close - open - 1));
  return at == std::string::npos ? "/" : line_and_column(text, at + 1);
}

bool valid_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos)
      return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace

AssetError::AssetError(std::string file, std::string place, std::string problem)
    : std::runtime_error(file + ": " + place + ": " + problem),
      file_(std::move(file)),
      place_(std::move(place)),
      problem_(std::move(problem)) {}

Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {
  std::error_code error;
  if (!root_.empty()) real_root_ = std::filesystem::canonical(root_, error);
  if (error) real_root_.clear();
  link_ui_types();
  link_render_types();
  link_pool_types();
  link_toast_types();
  link_joystick_types();
  link_effects_types();
}
Resources::~Resources() = default;

std::filesystem::path Resources::file_of(std::string_view path) const {
  return root_ / (std::string(path) + ".json");
}

std::optional<std::filesystem::path> Resources::inside_root(const std::filesystem::path& relative) const {
  if (real_root_.empty() || relative.empty() || !relative.is_relative()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path real = std::filesystem::weakly_canonical(real_root_ / relative, error);
  if (error) return std::nullopt;
  // Inside means below the root, name by name: "/assets-old" does not lie inside "/assets".
  auto part = real.begin();
  for (const auto& name : real_root_) {
    if (part == real.end() || *part != name) return std::nullopt;
    ++part;
  }
  if (part == real.end()) return std::nullopt;  // the root itself is no asset
  return real;
}

bool Resources::exists(std::string_view path) const {
  // A path the system cannot take (a name too long) names no file, rather than throwing its own words.
  std::error_code error;
  return !root_.empty() && valid_path(path) && std::filesystem::is_regular_file(file_of(path), error);
}

Resources::Loaded Resources::load(std::string_view path) {
  const std::string key(path);
  if (auto it = templates_.find(key); it != templates_.end()) return {it->second, nullptr};
  if (auto it = data_.find(key); it != data_.end()) return {nullptr, it->second.get()};
  if (!valid_path(path))
    throw AssetError(key, "/", "expected a resource path of names separated by '/', without '.' or '..'");
  if (!exists(path)) return {};

  const std::filesystem::path file = file_of(path);
  if (!reading_.insert(key).second)
    throw AssetError(file.string(), "/",
                     "read again while it is being read: a reference in it leads back to the file itself");
  struct Done {
    std::unordered_set<std::string>& reading;
    const std::string& key;
    ~Done() { reading.erase(key); }
  } done{reading_, key};
  const auto real = inside_root(std::string(path) + ".json");
  if (!real)
    throw AssetError(file.string(), "/",
                     "a link that leads outside the assets folder " + real_root_.string() +
                         "; only files inside it are read");
  const std::string text = read_file(file, *real);
  if (const auto deep = assets::too_deep(text))
    throw AssetError(file.string(), line_and_column(text, *deep),
                     "nested deeper than " + std::to_string(assets::kMostNesting) + " objects and arrays");
  Json tree;
  try {
    tree = Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw AssetError(file.string(), line_and_column(text, e.byte), syntax_problem(e.what()));
  } catch (const Json::exception& e) {
    throw AssetError(file.string(), place_of_quoted(text, e.what()), syntax_problem(e.what()));
  }

  if (tree.is_object() && tree.size() == 1 && tree.contains("template")) {
    ParseContext ctx(file.string(), *this, true);
    auto tpl = Template::parse(key, view(tree["template"]), ctx);
    templates_.emplace(key, tpl);
    return {tpl, nullptr};
  }
  if (tree.is_object() && tree.size() == 1 && tree.contains("data")) {
    ParseContext ctx(file.string(), *this, false);
    auto scope = ctx.at("data");
    const Json& data = tree["data"];
    if (!data.is_object()) ctx.fail("expected an object with a \"type\" and \"fields\"");
    for (auto it = data.begin(); it != data.end(); ++it)
      if (it.key() != "type" && it.key() != "fields") {
        auto at = ctx.at(it.key());
        ctx.fail("unknown key '" + it.key() + "'; expected type, fields");
      }
    if (!data.contains("type") || !data["type"].is_string())
      ctx.fail("expected a \"type\" naming a data asset");
    const std::string type = data["type"].get<std::string>();
    const TypeInfo* info = Registry::global().find(type);
    if (!info || info->kind != TypeInfo::Kind::Asset) {
      auto at = ctx.at("type");
      ctx.fail("unknown data asset type '" + type + "'");
    }
    std::function<void(void*, const Resolver&)> fill;
    if (data.contains("fields")) {
      auto at = ctx.at("fields");
      fill = info->parse_fields(view(data["fields"]), ctx);
    } else {
      info->check_no_fields(ctx);
    }
    std::optional<HandleTable::Scope> handles;
    if (handles_) handles.emplace(*handles_);
    std::unique_ptr<DataAsset> asset = info->make_asset();
    asset->path_ = key;
    DataAsset* loaded = asset.get();
    // In the cache before its fields are filled, so assets that name each other meet the same copy.
    data_.emplace(key, std::move(asset));
    try {
      if (fill) fill(info->asset_self(loaded), Resolver(nullptr, this));
      // What one field cannot say alone (a table too short, a speed nobody can drive at) the type checks
      // on the filled asset.
      if (info->check)
        if (const std::string problem = info->check(info->asset_self(loaded), *this); !problem.empty()) {
          auto at = ctx.at("fields");
          ctx.fail(problem);
        }
    } catch (...) {
      data_.erase(key);
      throw;
    }
    return {nullptr, loaded};
  }
  throw AssetError(file.string(), "/", "expected an object with one member, \"template\" or \"data\"");
}

std::vector<std::string> Resources::check_all() {
  std::vector<std::string> errors;
  if (root_.empty() || !std::filesystem::is_directory(root_)) return errors;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    // Named as it lies in the folder: relative() would follow a link and name where it leads.
    std::filesystem::path relative = entry.path().lexically_relative(root_);
    relative.replace_extension();
    try {
      load(relative.generic_string());
    } catch (const AssetError& e) {
      errors.push_back(e.what());
    }
  }
  return errors;
}

}  // namespace fh
