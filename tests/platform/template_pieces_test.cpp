// A big template file read in pieces on several threads: the same copy as the file read whole, front to
// back (as the browser reads it), and a broken file refused in the same words either way.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "tests/platform/recorder.h"
#include "tests/temp_folder.h"

namespace fh::test {
namespace {

// Names a child of its template's root, and a sibling that must carry a recorder.
class Sower : public Behaviour {
 public:
  Ref<Object> row;
  Ref<Recorder> log;
  int seeds = 0;
  float spread = 1.0f;
};

const Register<Sower> sower_type("Sower", [](auto& f) {
  f.field("row", &Sower::row);
  f.field("log", &Sower::log);
  f.field("seeds", &Sower::seeds);
  f.field("spread", &Sower::spread);
});

// A field of plots of plants, each plot a node too big for one piece, so its plants are cut apart; a node
// stands for another template, the plants' sowers name nodes in other plots, and every fourth plant is
// written with the same components.
std::string field_text(int plots, int plants) {
  std::ostringstream out;
  out << R"({"template": {"name": "Farm", "tag": "Ground", "layer": 2,
  "components": [{"type": "Sower", "fields": {"row": "Plot 0/Plant 0", "seeds": 3}}],
  "children": [)";
  for (int p = 0; p < plots; ++p) {
    out << (p ? ",\n" : "\n") << R"(  {"name": "Plot )" << p << R"(", "static": true, "position": [)" << p
        << R"(, 0, 1], "components": [{"type": "Recorder"}], "children": [)";
    for (int i = 0; i < plants; ++i)
      out << (i ? ", " : "") << R"({"name": "Plant )" << i << R"(", "tag": "crop", "rotation": [0, )" << i
          << R"(, 0], "scale": [1, 2, 1], "active": )" << (i % 3 ? "true" : "false")
          << R"(, "components": [{"type": "Sower", "enabled": false, "fields": {"seeds": )" << i % 4
          << R"(, "row": "Plot 0/Plant 1", "log": "Plot 0"}}], "children": [{"name": "Seed"}]})";
    out << "]}";
  }
  out << R"(,
  {"name": "Shed", "template": "Sheds/Shed", "position": [4, 0, 4]}
]}})";
  return out.str();
}

constexpr const char* kShed = R"({"template": {"name": "Shed", "children": [{"name": "Door"}]}})";

void write(const TempFolder& folder, const std::string& path, const std::string& text) {
  const auto file = folder / (path + ".json");
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Every object of a copy, depth first, with what the file said of it.
void describe(const Transform& t, std::ostringstream& out) {
  const Object& o = t.object();
  const Vec3 p = t.local_position(), s = t.local_scale();
  const Quat r = t.local_rotation();
  out << o.path() << " " << o.tag() << " " << o.layer() << o.is_static() << o.active_self() << " " << p.x
      << "," << p.y << "," << p.z << " " << r.x << "," << r.y << "," << r.z << "," << r.w << " " << s.y;
  if (const Sower* sower = o.get<Sower>())
    out << " sower " << sower->enabled() << " " << sower->seeds << " "
        << (sower->row ? sower->row->path() : "-") << " " << (sower->log ? sower->log->object().path() : "-");
  out << " recorder " << (o.get<Recorder>() != nullptr) << "\n";
  for (const Transform* child : t.children()) describe(*child, out);
}

struct Reading {
  const char* way;
  Resources::Reading reading;
};
// Pieces of one byte: every node with children is cut, down to the plants.
const Reading kWays[] = {{"whole", {1, 1, 1}}, {"pieces", {4, 4, 1}}, {"big pieces", {3, 3, 2000}}};

// The copy of "Fields/Farm" read each way, or the error that refused it.
std::string copy_or_error(const TempFolder& folder, const Resources::Reading& reading) {
  World world(WorldConfig::with_assets(folder.path()));
  world.resources().set_reading(reading);
  try {
    const auto tpl = world.resources().load_template("Fields/Farm");
    std::ostringstream out;
    describe(world.instantiate(*tpl).transform(), out);
    return out.str();
  } catch (const AssetError& e) {
    return std::string("refused: ") + e.what();
  }
}

TEST(TemplatePieces, ReadInPiecesTheCopyIsTheSameAsReadWhole) {
  TempFolder folder;
  write(folder, "Fields/Farm", field_text(3, 40));
  write(folder, "Sheds/Shed", kShed);
  const std::string whole = copy_or_error(folder, kWays[0].reading);
  ASSERT_EQ(whole.find("refused"), std::string::npos) << whole;
  EXPECT_NE(whole.find("Farm/Plot 2/Plant 39/Seed"), std::string::npos) << whole;
  EXPECT_NE(whole.find("Farm/Shed/Door"), std::string::npos) << whole;
  EXPECT_NE(whole.find("sower 0 3 Farm/Plot 0/Plant 1 Farm/Plot 0"), std::string::npos) << whole;
  for (const Reading& way : kWays) EXPECT_EQ(copy_or_error(folder, way.reading), whole) << way.way;
}

TEST(TemplatePieces, NodesWrittenAlikeEachGetComponentsOfTheirOwn) {
  TempFolder folder;
  write(folder, "Fields/Farm", field_text(2, 12));
  write(folder, "Sheds/Shed", kShed);
  for (const Reading& way : kWays) {
    World world(WorldConfig::with_assets(folder.path()));
    world.resources().set_reading(way.reading);
    Object& farm = world.instantiate(*world.resources().load_template("Fields/Farm"));
    Sower* first = farm.transform().find("Plot 1/Plant 2")->object().get<Sower>();
    Sower* alike = farm.transform().find("Plot 1/Plant 6")->object().get<Sower>();
    ASSERT_TRUE(first && alike) << way.way;
    ASSERT_NE(first, alike) << way.way;
    EXPECT_EQ(alike->seeds, 2) << way.way;
    first->seeds = 9;
    EXPECT_EQ(alike->seeds, 2) << way.way;
    EXPECT_EQ(alike->row->path(), "Farm/Plot 0/Plant 1") << way.way;
  }
}

// Lists that read differently are not shared, though their JSON compares equal: a number of another kind
// (2 for a count, 2.0 refused) or another sign (0.0 and -0.0).
TEST(TemplatePieces, ComponentsWrittenAsOtherNumbersAreReadEachAsWritten) {
  const auto plant = [](const char* name, const char* fields) {
    return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "Sower", "fields": )" +
           fields + "}]}";
  };
  const auto farm = [](const std::vector<std::string>& plants) {
    std::string text = R"({"template": {"name": "Farm", "children": [)";
    for (std::size_t i = 0; i < plants.size(); ++i) text += (i ? ", " : "") + plants[i];
    return text + "]}}";
  };
  for (const Reading& way : kWays) {
    TempFolder folder;
    write(folder, "Fields/Farm",
          farm({plant("Zero", R"({"spread": 0.0})"), plant("Below zero", R"({"spread": -0.0})"),
                plant("Zero again", R"({"spread": 0.0})")}));
    World world(WorldConfig::with_assets(folder.path()));
    world.resources().set_reading(way.reading);
    Object& copy = world.instantiate(*world.resources().load_template("Fields/Farm"));
    for (const auto& [name, below] :
         {std::pair{"Zero", false}, {"Below zero", true}, {"Zero again", false}}) {
      const Sower* sower = copy.transform().find(name)->object().get<Sower>();
      ASSERT_TRUE(sower) << name;
      EXPECT_EQ(sower->spread, 0.0f) << way.way << " " << name;
      EXPECT_EQ(std::signbit(sower->spread), below) << way.way << " " << name;
    }

    write(folder, "Fields/Count",
          farm({plant("Two", R"({"seeds": 2})"), plant("Two again", R"({"seeds": 2.0})")}));
    try {
      world.resources().load_template("Fields/Count");
      ADD_FAILURE() << way.way << ": a count written 2.0 was read";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find("children/1/components/0/fields/seeds"), std::string::npos)
          << way.way << ": " << e.what();
    }
  }
}

TEST(TemplatePieces, AFieldReadAheadInPiecesIsTheSameAndStopsWithItsResources) {
  TempFolder folder;
  write(folder, "Fields/Farm", field_text(3, 40));
  write(folder, "Sheds/Shed", kShed);
  const std::string whole = copy_or_error(folder, kWays[0].reading);
  {
    World world(WorldConfig::with_assets(folder.path()));
    world.resources().set_reading(kWays[1].reading);
    world.resources().read_ahead("Fields/Farm");
    std::ostringstream out;
    describe(world.instantiate(*world.resources().load_template("Fields/Farm")).transform(), out);
    EXPECT_EQ(out.str(), whole);
  }
  // Ended while its pieces may still be read: the read stops, and nothing is left running.
  World world(WorldConfig::with_assets(folder.path()));
  world.resources().set_reading(kWays[1].reading);
  world.resources().read_ahead("Fields/Farm");
}

struct Broken {
  const char* name;
  const char* from;  // the first occurrence in the good file, written instead as `to`
  const char* to;
  const char* problem;  // in the error of every way
};

const Broken kBroken[] = {
    {"Syntax", R"("name": "Plant 7")", R"("name": "Plant 7",,)", "syntax error"},
    {"UnknownKey", R"("name": "Plant 8")", R"("name": "Plant 8", "colour": 1)", "unknown key 'colour'"},
    {"WrongType", R"("rotation": [0, 9, 0])", R"("rotation": [0, "9", 0])", "expected a number"},
    {"UnknownComponent", R"({"type": "Recorder"})", R"({"type": "Recorded"})", "unknown component type"},
    {"NotAnObjectAmongChildren", R"({"name": "Plant 3")", R"(42, {"name": "Plant 3")",
     "expected an object node with a name"},
    {"ChildrenTwice", R"("name": "Plot 1")", R"("name": "Plot 1", "children": [{"name": "Extra"}])", "Extra"},
    {"EscapedKey",
     R"("name": "Plot 1", "static": true, "position": [1, 0, 1], "components": [{"type": "Recorder"}], "children")",
     R"("name": "Plot 1", "static": true, "position": [1, 0, 1], "components": [{"type": "Recorder"}], "child\u0072en")",
     "Plot 1/Plant 39/Seed"},
    {"SlashInName", R"("name": "Plant 5")", R"("name": "Plant/5")", "cannot contain '/'"},
    {"FaultInAPlot", R"("name": "Plot 1", "static": true)", R"("name": "Plot 1", "static": 3)",
     "expected true or false"},
    {"MissingRow",
     R"("row": "Plot 0/Plant 1", "log": "Plot 0"}}], "children": [{"name": "Seed"}]}, {"name": "Plant 2")",
     R"("row": "Plot 9/Plant 1", "log": "Plot 0"}}], "children": [{"name": "Seed"}]}, {"name": "Plant 2")",
     "no object at the path 'Plot 9/Plant 1'"},
    // Written like the plants before it but for a number that must be whole.
    {"AlikeButNotWhole",
     R"("rotation": [0, 5, 0], "scale": [1, 2, 1], "active": true, "components": [{"type": "Sower", "enabled": false, "fields": {"seeds": 1,)",
     R"("rotation": [0, 5, 0], "scale": [1, 2, 1], "active": true, "components": [{"type": "Sower", "enabled": false, "fields": {"seeds": 1.0,)",
     "/template/children/0/children/5/components/0/fields/seeds: expected a whole number"},
    {"StandsForNothing", R"("Sheds/Shed")", R"("Sheds/Nowhere")", "no asset file for the resource path"},
    {"TooDeep", R"({"name": "Seed"})",
     R"({"name": "Seed", "components": [{"type": "Sower", "fields": {"seeds": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}}]})",
     "nested deeper than 64"},
    {"Unclosed", R"(]}})", R"(]})", "syntax error"},
    {"AfterTheEnd", R"(]}})", R"(]}} ])", "syntax error"},
};

class BrokenPieces : public testing::TestWithParam<Broken> {};

TEST_P(BrokenPieces, IsRefusedInTheSameWordsReadEitherWay) {
  std::string text = field_text(3, 40);
  const Broken& broken = GetParam();
  const std::string from = broken.from;
  // The last occurrence for what closes the file, the first for the rest.
  const auto at = from == "]}}" ? text.rfind(from) : text.find(from);
  ASSERT_NE(at, std::string::npos) << broken.from;
  text.replace(at, from.size(), broken.to);
  TempFolder folder;
  write(folder, "Fields/Farm", text);
  write(folder, "Sheds/Shed", kShed);
  const std::string whole = copy_or_error(folder, kWays[0].reading);
  EXPECT_NE(whole.find(broken.problem), std::string::npos) << whole;
  for (const Reading& way : kWays) EXPECT_EQ(copy_or_error(folder, way.reading), whole) << way.way;
}

INSTANTIATE_TEST_SUITE_P(TemplatePieces, BrokenPieces, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& param) { return param.param.name; });

}  // namespace
}  // namespace fh::test
