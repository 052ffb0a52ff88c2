// Nodes that stand for another template, templates read on demand and ahead, and copies built ahead.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/platform/recorder.h"
#include "tests/temp_folder.h"

namespace fh::test {
namespace {

// Checks how a world turns templates that name other templates by resource path into objects.
// Tests write JSON assets into a folder of their own through Set, open a World over it, load a
// template from its Resources and instantiate it, then look at the tree built, at what Resources
// holds, or at the file and place an AssetError names. Planter is the component through which a
// level points into its field or holds it unread. The hook tests also share the recorder's event
// list, which has to be cleared before each stretch they measure.
class Planter : public Behaviour {
 public:
  Ref<Object> plot;
  std::vector<std::shared_ptr<const Template>> fields;
};

// Registered as the program starts, before a test runs, so that the JSON below can name "Planter"
// as a component type. The two kinds of field differ: plot is found by its path within the copy,
// fields holds templates whose files are not read yet.
const Register<Planter> planter_type("Planter", [](auto& f) {
  f.field("plot", &Planter::plot);
  f.on_demand("fields", &Planter::fields);
});

// Takes a resource path without its ending, makes the folders on the way and replaces a file
// already there. The unnamed stream closes at the end of its statement, so the whole text is on
// disk before a world looks for it.
void write(const TempFolder& folder, const std::string& path, const std::string& text) {
  const auto file = folder / (path + ".json");
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A field of two plots, a level that names it in its place, and a planter that names it on demand.
constexpr const char* kField = R"({"template": {
  "name": "Farm", "tag": "Ground", "position": [9, 9, 9],
  "children": [
    {"name": "Plot A", "components": [{"type": "Recorder"}], "children": [{"name": "Crop"}]},
    {"name": "Plot B", "components": [{"type": "Recorder"}]}
  ]
}})";
// Deck comes first, so the field is child 1. Its position differs from the [9, 9, 9] in kField,
// which lets a test tell whose pose the copy took.
constexpr const char* kLevel = R"({"template": {
  "name": "Level",
  "components": [{"type": "Planter", "fields": {"plot": "Field", "fields": ["Fields/Farm"]}}],
  "children": [
    {"name": "Deck"},
    {"name": "Field", "template": "Fields/Farm", "position": [-7, 1, 2]}
  ]
}})";

// Must outlive the worlds made from it, since they go on reading files from the folder after they
// are built.
struct Set {
  TempFolder folder;
  explicit Set(const char* field = kField) {
    write(folder, "Fields/Farm", field);
    write(folder, "Levels/0", kLevel);
  }
  // Makes a new world at each call, so nothing one world has read is already held by the next.
  World world() const { return World(WorldConfig::with_assets(folder.path())); }
};

// Lists the tree depth first, parent before children, putting the object's own name before each
// name from below. For Plot A with its child Crop it gives "Plot A", "Plot A/Crop".
std::vector<std::string> names_below(const Transform& t) {
  std::vector<std::string> names{t.object().name()};
  for (const Transform* child : t.children())
    for (std::string& name : names_below(*child)) names.push_back(t.object().name() + "/" + name);
  return names;
}

TEST(TemplateReference, ANodeIsBuiltAsTheTemplateItNamesUnderItsOwnNameAndPose) {
  const Set set;
  // A path into the named template reads it while the level is read, to check the path is there.
  write(set.folder, "Levels/1",
        std::regex_replace(kLevel, std::regex("\"plot\": \"Field\""), "\"plot\": \"Field/Plot A/Crop\""));
  World world = set.world();
  Object& level = world.instantiate(*world.resources().load_template("Levels/1"));
  ASSERT_EQ(level.transform().child_count(), 2u);
  const Object& field = level.transform().child(1).object();
  EXPECT_EQ(field.name(), "Field");
  EXPECT_EQ(field.transform().local_position(), Vec3(-7, 1, 2)) << "the node's pose, not the template's";
  EXPECT_EQ(field.tag(), "Ground") << "the rest is the template's";
  EXPECT_EQ(names_below(field.transform()),
            (std::vector<std::string>{"Field", "Field/Plot A", "Field/Plot A/Crop", "Field/Plot B"}));
  const auto* planter = level.get<Planter>();
  ASSERT_TRUE(planter->plot) << "a child path reaches into the copy of the named template";
  EXPECT_EQ(planter->plot.get(), &field.transform().child(0).child(0).object());
}

TEST(TemplateReference, TheNamedTemplateIsReadWhenFirstNeededAndSharedByEveryoneWhoNamesIt) {
  const Set set;
  World world = set.world();
  Resources& resources = world.resources();
  const auto level = resources.load_template("Levels/0");
  EXPECT_FALSE(resources.holds("Fields/Farm")) << "reading the level reads no field";
  Object& copy = world.instantiate(*level);
  ASSERT_TRUE(resources.holds("Fields/Farm"));
  // Comes after the holds check, because this load would itself read the file. It is kept to
  // compare with a later load: the same pointer means the field was not parsed again for the
  // copies in between.
  const auto parsed = resources.load_template("Fields/Farm");

  const auto& named = copy.get<Planter>()->fields;
  ASSERT_EQ(named.size(), 1u);
  EXPECT_FALSE(named[0]->parsed()) << "a field read on demand is a stand-in";
  EXPECT_EQ(named[0]->name(), "Farm");
  Object& advance = world.instantiate(*named[0]);
  EXPECT_EQ(advance.name(), "Farm");
  // Farm, Plot A, Crop and Plot B.
  EXPECT_EQ(names_below(advance.transform()).size(), 4u);
  world.instantiate(*level);
  EXPECT_EQ(resources.load_template("Fields/Farm"), parsed) << "one parsed field served all three copies";

  // Only the hold of Resources is dropped. The template in the planter's list must still work
  // afterwards, by having its file read once more.
  resources.let_go("Fields/Farm");
  EXPECT_FALSE(resources.holds("Fields/Farm"));
  EXPECT_EQ(world.instantiate(*named[0]).transform().child_count(), 2u) << "read again when needed again";
}

TEST(TemplateReference, CheckAllLeavesATemplateReadOnDemandForWhenItIsNeeded) {
  // check_all reads the smaller files first, so that it knows a field is read on demand before the
  // field's turn comes: this field is as much larger than its level as fields are.
  std::string field = R"({"template": {"name": "Farm", "children": [{"name": "Plot", "layer": "high"})";
  // Fifty entries of about forty characters make a file of some two thousand, against a few
  // hundred for kLevel. The fault is the layer given as a word in the first child.
  for (int i = 0; i < 50; ++i) field += R"(, {"name": "Crop", "position": [1, 2, 3]})";
  field += "]}}";
  const Set set(field.c_str());
  World world = set.world();
  // The broken field is not reported here, since the level's planter names it as one to read on
  // demand.
  EXPECT_TRUE(world.resources().check_all().empty());
  EXPECT_FALSE(world.resources().holds("Fields/Farm"));
  const auto level = world.resources().load_template("Levels/0");
  try {
    world.instantiate(*level);
    FAIL() << "built a level whose field is broken";
  } catch (const AssetError& e) {
    // The error names the file the fault is written in, not the level whose copying brought it to
    // light.
    EXPECT_EQ(e.file(), (set.folder / "Fields/Farm.json").string());
    EXPECT_EQ(e.place(), "/template/children/0/layer");
  }
  // Deck stands before the field in the level, so a copy built node by node would have left
  // objects behind by the time the field failed.
  EXPECT_EQ(world.object_count(), 0u) << "nothing of the copy was begun";
}

struct RefusedCase {
  // Also becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  const char* level;
  const char* place;
  // A part of the message is enough; the place has to match in full.
  const char* problem;
};

// GoogleTest finds this by its name and argument type. Without it a failing case would be printed
// as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedReference : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedReference, IsRefusedWithTheFileAndThePlace) {
  const Set set;
  write(set.folder, "Levels/1", GetParam().level);
  World world = set.world();
  try {
    // Loading and copying share the try block because a fault may come out at either: a wrong key
    // while the level is read, say, or a file that is only looked for once a copy needs it.
    world.instantiate(*world.resources().load_template("Levels/1"));
    FAIL() << "built a level that names its field wrongly";
  } catch (const AssetError& e) {
    EXPECT_EQ(e.file(), (set.folder / "Levels/1.json").string());
    EXPECT_EQ(e.place(), GetParam().place);
    EXPECT_NE(e.problem().find(GetParam().problem), std::string::npos) << e.problem();
  }
}

// Fields/Farm exists and is sound in these cases, so a row that names it fails for its own reason.
// Places count from 0: in the last row the 7 is the second child of the first child, hence
// children/0/children/1.
const RefusedCase kRefused[] = {
    {"MissingFile", R"({"template": {"name": "L", "children": [{"name": "F", "template": "Fields/Gone"}]}})",
     "/template/children/0/template", "no asset file for the resource path 'Fields/Gone'"},
    {"ComponentsBesideTheReference",
     R"({"template": {"name": "L", "children": [{"name": "F", "template": "Fields/Farm", "components": []}]}})",
     "/template/children/0/components", "unknown key 'components'"},
    {"TheRootStandsForAnother", R"({"template": {"name": "L", "template": "Fields/Farm"}})", "/template",
     "the root of a template cannot stand for another template"},
    {"APathIntoItThatIsNotThere",
     R"({"template": {"name": "L",
                      "components": [{"type": "Planter", "fields": {"plot": "F/Plot C", "fields": []}}],
                      "children": [{"name": "F", "template": "Fields/Farm"}]}})",
     "/template/components/0/fields/plot", "no object at the path 'F/Plot C'"},
    {"NoObjectAtAll", "5", "/", "expected an object with one member"},
    {"NotAnObjectAmongTheChildren",
     R"({"template": {"name": "L", "children": [{"name": "A", "children": [{"name": "B"}, 7]}]}})",
     "/template/children/0/children/1", "expected an object node with a name"},
};

INSTANTIATE_TEST_SUITE_P(Levels, RefusedReference, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& param) { return param.param.name; });

TEST(TemplateReference, AReferenceThatLeadsBackToItsOwnTemplateIsRefusedWhenItIsCopied) {
  // Levels/0 names Fields/Farm, which names Levels/0 again. Reading the level does not open the
  // field, so the circle is met when the copy is made.
  const Set set(R"({"template": {"name": "Farm", "children": [{"name": "Again", "template": "Levels/0"}]}})");
  World world = set.world();
  EXPECT_THROW(world.instantiate(*world.resources().load_template("Levels/0")), AssetError);
}

TEST(TemplateReference, ACopyThatWouldMakeTooManyObjectsThroughItsReferencesIsRefusedBeforeItIsBegun) {
  // A level of a few kilobytes that names a field of a thousand objects a hundred times.
  std::string field = R"({"template": {"name": "Farm", "children": [{"name": "Crop"})";
  // With the Crop already in the opening text this gives 999 children, and the root makes it 1000
  // objects.
  for (int i = 1; i < 999; ++i) field += R"(, {"name": "Crop"})";
  field += "]}}";
  const Set set(field.c_str());
  // With a limit of 100000 this is 100 fields. A node that names a field becomes the root of its
  // copy, so the level comes to 100 * 1000 objects plus Level and Deck, 100002, just over the
  // limit.
  const std::size_t copies = Template::kMostObjects / 1000;
  std::string level = R"({"template": {"name": "Level", "children": [{"name": "Deck"})";
  for (std::size_t i = 0; i < copies; ++i) level += R"(, {"name": "Field", "template": "Fields/Farm"})";
  level += "]}}";
  write(set.folder, "Levels/1", level);
  World world = set.world();
  try {
    world.instantiate(*world.resources().load_template("Levels/1"));
    FAIL() << "built a level of more than " << Template::kMostObjects << " objects";
  } catch (const AssetError& e) {
    EXPECT_EQ(e.file(), (set.folder / "Levels/1.json").string());
    EXPECT_EQ(e.place(), "/template");
    // The number is written out here, so a change of kMostObjects needs this text changed too.
    EXPECT_NE(e.problem().find("more than 100000 objects"), std::string::npos) << e.problem();
  }
  EXPECT_EQ(world.object_count(), 0u) << "nothing of the copy was begun";
  EXPECT_EQ(world.instantiate(*world.resources().load_template("Levels/0")).transform().child_count(), 2u)
      << "a level that names the same field once is copied as before";
}

TEST(TemplateReference, ATemplateReadAheadIsTheOneReadWhenNeeded) {
  const Set set;
  World world = set.world();
  // Nothing waits here, so the load below must give the template whether or not the read has
  // finished.
  world.resources().read_ahead("Fields/Farm");
  const auto read = world.resources().load_template("Fields/Farm");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name(), "Farm");
  EXPECT_EQ(world.instantiate(*read).transform().child_count(), 2u);

  // A broken file's fault comes out where the template is needed, as if it were read there.
  const Set broken(R"({"template": {"name": "Farm", "children": [{"name": "Plot", "scale": [1, 2]}]}})");
  World other = broken.world();
  // Stands outside the try block: an error thrown by this call, rather than by the load, would
  // fail the test.
  other.resources().read_ahead("Fields/Farm");
  try {
    other.resources().load_template("Fields/Farm");
    FAIL() << "read a broken file ahead without a fault";
  } catch (const AssetError& e) {
    EXPECT_EQ(e.place(), "/template/children/0/scale");
  }
  // A world that ends while it reads ahead stops the read rather than waiting for it.
  World(WorldConfig::with_assets(set.folder.path())).resources().read_ahead("Fields/Farm");
}

TEST(TemplateReference, ACopyBuiltAheadRunsNoHookUntilItIsPlacedThenTheHooksOfAFreshCopy) {
  const Set set;
  // The hooks of an ordinary copy, recorded in a world of its own. The list is copied out before
  // that world is destroyed, so nothing logged as it ends gets in.
  auto expected = [&] {
    World world = set.world();
    events().clear();
    world.instantiate(*world.resources().load_template("Fields/Farm"), Spawn{nullptr, Vec3(1, 2, 3), {}, {}});
    run_frames(world, 1);
    return events();
  }();

  World world = set.world();
  const auto field = world.resources().on_demand("Fields/Farm");
  world.build_ahead(field);
  events().clear();
  // Ten frames past the wait before building ahead, to leave time for the copy to be built.
  run_frames(world, static_cast<int>(World::kBuildAheadAfter) + 10);
  EXPECT_TRUE(events().empty()) << "no hook for a copy built ahead";
  EXPECT_TRUE(world.roots().empty()) << "nor is it in the scene";
  EXPECT_EQ(world.find("Plot A"), nullptr);
  EXPECT_EQ(world.object_count(), 4u) << "it is built all the same";

  events().clear();
  Object& placed = world.instantiate(*field, Spawn{nullptr, Vec3(1, 2, 3), {}, {}});
  // The count tells the two ways apart: a fresh copy beside the one built ahead would make 8.
  EXPECT_EQ(world.object_count(), 4u) << "instantiate took the copy built ahead";
  ASSERT_EQ(world.roots().size(), 1u);
  EXPECT_EQ(world.roots()[0], &placed.transform());
  EXPECT_EQ(placed.transform().position(), Vec3(1, 2, 3));
  world.step(1.0 / 60.0);
  // The same hooks in the same order; only the frame numbers differ, the world having run on longer (and
  // so its fixed steps fall elsewhere: the per-step hooks are left out).
  const auto once = [](std::vector<std::string> all) {
    std::erase_if(all, [](const std::string& e) {
      return e.ends_with(":fixed") || e.ends_with(":frame") || e.ends_with(":late");
    });
    return all;
  };
  std::vector<std::string> seen = once(events());
  expected = once(expected);
  // Stops the test on a difference, because the loop below uses one index for both lists.
  ASSERT_EQ(seen.size(), expected.size());
  // Compares from the first colon on, leaving out the part in front where the runs may differ. An
  // event without a colon would make substr throw.
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].substr(seen[i].find(':')), expected[i].substr(expected[i].find(':'))) << i;
}

TEST(TemplateReference, ACopyBuiltAheadGoesWithTheSceneWhenItIsLoadedAgain) {
  const Set set;
  World world = set.world();
  world.build_ahead(world.resources().on_demand("Fields/Farm"));
  run_frames(world, static_cast<int>(World::kBuildAheadAfter) + 10);
  // Without this the last check would also pass if no copy had ever been built.
  ASSERT_EQ(world.object_count(), 4u);
  world.load_scene();
  run_frames(world, 1);
  EXPECT_EQ(world.object_count(), 0u);
}

}  // namespace
}  // namespace fh::test
