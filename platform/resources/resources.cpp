#include "platform/resources.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "ahead.h"
#include "asset_json.h"
#include "linked_types.h"
#include "nesting.h"
#include "node_ranges.h"
#include "platform/registry.h"
#include "platform/template.h"
#include "template_pieces.h"
#include "template_stream.h"

namespace fh {
namespace {

#ifndef FIELDHOP_READ_AHEAD_THREADS
#define FIELDHOP_READ_AHEAD_THREADS 1
#endif
// Without threads (the browser) nothing is read ahead: a file is read when it is first needed, and a
// template let go is freed there and then.
constexpr bool kReadAheadThreads = FIELDHOP_READ_AHEAD_THREADS;

// `file` names the asset as the author wrote it; `real` is where it leads, already confined to the root.
std::string read_file(const std::filesystem::path& file, const std::filesystem::path& real) {
  std::error_code error;
  // Only a plain file is opened: a FIFO would block the start until something wrote to it.
  if (!std::filesystem::is_regular_file(real, error))
    throw AssetError(file.string(), "/", "not a plain file, so it is not read");
  std::ifstream in(real, std::ios::binary);
  if (!in) throw AssetError(file.string(), "/", "the file cannot be read");
  // Read in one go into storage of the file's size: a field's file is megabytes.
  std::string text;
  const auto size = std::filesystem::file_size(real, error);
  if (!error) text.resize(static_cast<std::size_t>(size));
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  // Whatever the size said, the rest of the file too (one that grew since).
  if (in) {
    std::ostringstream rest;
    rest << in.rdbuf();
    text += rest.str();
  }
  return text;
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
  // Without a pair of quotes, or when the quoted text is not in the file, the place is the root
  // "/"; otherwise the first match counts.
  const auto open = message.find('\'');
  const auto close = open == std::string::npos ? open : message.find('\'', open + 1);
  if (close == std::string::npos) return "/";
  const auto at = text.find(message.substr(open + 1, close - open - 1));
  return at == std::string::npos ? "/" : line_and_column(text, at + 1);
}

bool valid_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  // For "a/b" the parts are [0, 1) and [2, 3); start then becomes 4, past the size of 3, which
  // ends the loop.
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
  if (kReadAheadThreads) {
    // A few threads for a launch's field; a read ahead beside play leaves the rest of the cores to it.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    split_.threads = std::min(cores, 12u);
    split_.ahead_threads = std::clamp(cores / 4, 1u, 2u);
  }
  link_ui_types();
  link_render_types();
  link_pool_types();
  link_toast_types();
  link_joystick_types();
  link_effects_types();
}
Resources::~Resources() {
  stop_ahead_ = true;
  for (auto& [path, job] : ahead_)
    if (job.valid()) job.wait();
  for (auto& job : letting_go_) job.wait();
}

struct Resources::ParsedFile {
  std::filesystem::path file;
  Json tree;
  // What read the nodes of a template file while it parsed; finish() gives the template.
  std::unique_ptr<ParseContext> ctx;
  std::unique_ptr<TemplateStream> stream;
  // A file read in pieces: its template, read already.
  std::shared_ptr<const Template> read;

  std::shared_ptr<const Template> template_of(const std::string& key) const {
    return read ? read : stream->finish(key, tree);
  }
};

std::filesystem::path Resources::file_of(std::string_view path) const {
  // The extension is appended, not replaced, so a dot in a name survives: "a.b" becomes
  // "a.b.json".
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

Resources::ParsedFile Resources::read_tree(const std::string& key, const std::atomic<bool>* stop) {
  ParsedFile parsed{file_of(key), {}, {}, {}, {}};
  const std::filesystem::path& file = parsed.file;
  const auto real = inside_root(key + ".json");
  if (!real)
    throw AssetError(file.string(), "/",
                     "a link that leads outside the assets folder " + real_root_.string() +
                         "; only files inside it are read");
  const std::string text = read_file(file, *real);
  const unsigned threads = stop ? split_.ahead_threads : split_.threads;
  const bool cut = threads > 1 && text.size() > split_.piece_bytes;
  // Cutting a file finds where it nests too deep on the way.
  const assets::NodeRanges ranges = cut ? assets::find_node_ranges(text) : assets::NodeRanges{};
  if (const auto deep = cut ? ranges.too_deep : assets::too_deep(text))
    throw AssetError(file.string(), line_and_column(text, *deep),
                     "nested deeper than " + std::to_string(assets::kMostNesting) + " objects and arrays");
  if (cut)
    if (auto pieces = TemplatePieces::read(text, ranges, file.string(), key, *this, stop, threads,
                                           split_.piece_bytes)) {
      parsed.tree = std::move(pieces->tree);
      parsed.read = std::move(pieces->tpl);
      return parsed;
    }
  parsed.ctx = std::make_unique<ParseContext>(file.string(), *this, true);
  parsed.stream = std::make_unique<TemplateStream>(*parsed.ctx, stop);
  try {
    parsed.tree = Json::parse(text, std::ref(*parsed.stream));
  } catch (const Json::parse_error& e) {
    throw AssetError(file.string(), line_and_column(text, e.byte), syntax_problem(e.what()));
  } catch (const Json::exception& e) {
    throw AssetError(file.string(), place_of_quoted(text, e.what()), syntax_problem(e.what()));
  }
  return parsed;
}

Resources::Loaded Resources::load(std::string_view path) {
  const std::string key(path);
  if (auto it = templates_.find(key); it != templates_.end()) return {it->second, nullptr};
  if (auto it = data_.find(key); it != data_.end()) return {nullptr, it->second.get()};
  if (auto it = ahead_.find(key); it != ahead_.end()) {
    auto job = std::move(it->second);
    ahead_.erase(it);
    try {
      // A broken file's error comes out here, as it would have from reading it now.
      if (auto tpl = job.get()) {
        templates_.emplace(key, tpl);
        return {tpl, nullptr};
      }
    } catch (const ahead::LeftForGameThread&) {
    }
  }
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
  ParsedFile parsed = read_tree(key, nullptr);
  const Json& tree = parsed.tree;

  if (tree.is_object() && tree.size() == 1 && tree.contains("template")) {
    auto tpl = parsed.template_of(key);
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

std::shared_ptr<const Template> Resources::on_demand(std::string_view path) {
  const std::lock_guard lock(on_demand_lock_);
  std::shared_ptr<const Template>& stand_in = stand_ins_[std::string(path)];
  if (!stand_in) stand_in = Template::stand_in(std::string(path), *this);
  return stand_in;
}

void Resources::read_ahead(std::string_view path) {
  if (!kReadAheadThreads) return;
  const std::string key(path);
  if (templates_.contains(key) || data_.contains(key) || ahead_.contains(key)) return;
  if (!valid_path(path) || !exists(path)) return;  // nothing to read; the copy that needs it says so
  ahead_.emplace(key, std::async(std::launch::async, [this, key]() -> std::shared_ptr<const Template> {
                   ahead::stop = &stop_ahead_;
                   ParsedFile parsed = read_tree(key, &stop_ahead_);
                   const Json& tree = parsed.tree;
                   // A data asset, or a file the game's thread refuses in its own words when it needs it.
                   if (!tree.is_object() || tree.size() != 1 || !tree.contains("template"))
                     throw ahead::LeftForGameThread{};
                   return parsed.template_of(key);
                 }));
}

void Resources::let_go(std::string_view path) {
  const auto it = templates_.find(std::string(path));
  if (it == templates_.end()) return;
  std::shared_ptr<const Template> last = std::move(it->second);
  templates_.erase(it);
  std::erase_if(letting_go_, [](const std::future<void>& job) {
    return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  // A field's tree is tens of thousands of nodes: freeing it would cost the frame that lets it go.
  if (kReadAheadThreads && last.use_count() == 1)
    letting_go_.push_back(std::async(std::launch::async, [gone = std::move(last)] {}));
}

std::vector<std::string> Resources::check_all() {
  std::vector<std::string> errors;
  if (root_.empty() || !std::filesystem::is_directory(root_)) return errors;
  struct Found {
    std::string path;
    std::uintmax_t size;
  };
  std::vector<Found> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    // Named as it lies in the folder: relative() would follow a link and name where it leads.
    std::filesystem::path relative = entry.path().lexically_relative(root_);
    relative.replace_extension();
    std::error_code error;
    const std::uintmax_t size = entry.file_size(error);
    found.push_back({relative.generic_string(), error ? 0 : size});
  }
  // Smallest first: a file is named by files smaller than itself (a level names its field), so the
  // templates read on demand are known as such before their turn comes, and left for when they are needed.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.size < b.size; });
  for (const Found& file : found) {
    {
      const std::lock_guard lock(on_demand_lock_);
      if (stand_ins_.contains(file.path)) continue;
    }
    try {
      load(file.path);
    } catch (const AssetError& e) {
      errors.push_back(e.what());
    }
  }
  return errors;
}

}  // namespace fh
