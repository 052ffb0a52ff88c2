// Templates and data assets from files: every kind of field, sharing, and broken files refused by place.

#include <gtest/gtest.h>

#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

// Loads templates and data assets from fixture files and compares what arrives with values written
// here. The Register constants tie type and field names in the files to C++ members as the program
// starts, so a test needs only a fixture world, a load by path and, for a template, an
// instantiate. The table of broken files serves two tests: one loads each row and checks the
// AssetError, the other holds the row count against check_all.
struct Track {
  std::string id;
  std::vector<float> values;
};

class TestSettings : public DataAsset {
 public:
  int levels = 0;
  std::vector<Track> tracks;
  // Lets an asset file name its own path, so the loader has to resolve a reference to an asset
  // that is still being read.
  Ref<TestSettings> self;
};

// One member per kind of field a file can fill. A new member also needs a line in holder_type, or
// a file that sets it is refused as having an unknown field.
class FieldHolder : public Behaviour {
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  Vec3 offset{0};
  Quat turn = kIdentity;
  Ref<Object> arm;
  // The declared type picks what a child path yields: the object itself for arm, that object's
  // transform here.
  Ref<Transform> armTransform;
  Ref<Recorder> recorder;
  Ref<Object> self;
  Ref<Object> missing;
  Ref<TestSettings> settings;
  std::shared_ptr<const Template> spawn;
  std::vector<int> counts;
  std::vector<Ref<Transform>> wheels;
  std::vector<Track> tracks;
  // Three outcomes stay apart: -1 means the hook never ran, 0 that it ran before the fields were
  // filled, -7 that it ran after.
  int created_count = -1;  // what on_created saw: fields are filled before any hook

 protected:
  void on_created() override { created_count = count; }
};

// Track is neither a component nor an asset; it is registered so that lists of it can be read.
// Constants in one source file are built in order, so it comes before the two types that use it.
const Register<Track> track_type("Track", [](auto& f) {
  f.field("id", &Track::id);
  f.field("values", &Track::values);
});
const Register<TestSettings> settings_type("TestSettings", [](auto& f) {
  f.field("levels", &TestSettings::levels);
  f.field("tracks", &TestSettings::tracks);
  f.field("self", &TestSettings::self);
  // Judges the filled object as a whole, so a refusal is placed at "/data/fields" and not at one
  // field. The returned text becomes the problem: levels of -2 gives "levels is -2; it cannot be
  // negative".
  f.check([](const TestSettings& settings) -> std::string {
    return settings.levels < 0 ? "levels is " + std::to_string(settings.levels) + "; it cannot be negative"
                               : "";
  });
});
const Register<FieldHolder> holder_type("FieldHolder", [](auto& f) {
  f.field("count", &FieldHolder::count);
  f.field("speed", &FieldHolder::speed);
  f.field("flag", &FieldHolder::flag);
  f.field("label", &FieldHolder::label);
  f.field("offset", &FieldHolder::offset);
  f.field("turn", &FieldHolder::turn);
  f.field("arm", &FieldHolder::arm);
  f.field("armTransform", &FieldHolder::armTransform);
  f.field("recorder", &FieldHolder::recorder);
  f.field("self", &FieldHolder::self);
  f.field("missing", &FieldHolder::missing);
  f.field("settings", &FieldHolder::settings);
  f.field("spawn", &FieldHolder::spawn);
  f.field("counts", &FieldHolder::counts);
  f.field("wheels", &FieldHolder::wheels);
  f.field("tracks", &FieldHolder::tracks);
});

TEST(Resources, ATemplateCopyCarriesEveryKindOfField) {
  World world = fixture_world();
  auto tpl = world.resources().load_template("Fields/Holder");
  ASSERT_TRUE(tpl);
  Object& copy = world.instantiate(*tpl);
  auto* h = copy.get<FieldHolder>();
  ASSERT_NE(h, nullptr);
  // Found by index rather than by path, which gives the references below an independent answer to
  // match. The order of children in the fixture therefore matters.
  Object* body = &copy.transform().child(0).object();
  Object* arm = &body->transform().child(0).object();

  EXPECT_EQ(copy.name(), "Holder");
  EXPECT_EQ(copy.tag(), "Harvester");
  EXPECT_EQ(copy.layer(), 3);
  EXPECT_TRUE(copy.is_static());
  EXPECT_EQ(copy.transform().position(), Vec3(1, 2, 3));
  EXPECT_NEAR(copy.transform().euler_angles().y, 90.0f, 1e-3f);
  EXPECT_EQ(copy.transform().local_scale(), Vec3(2));
  EXPECT_FALSE(arm->active_self());
  EXPECT_FALSE(body->get<Recorder>()->enabled());

  EXPECT_EQ(h->created_count, -7) << "fields are in place before the created hook";
  EXPECT_EQ(h->count, -7);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->label, "Purchased: ");
  EXPECT_EQ(h->offset, Vec3(0, 5.12f, -4.78f));
  // A quaternion and its negative are the same rotation, so the dot product may come out near 1 or
  // near -1; the absolute value accepts both.
  EXPECT_NEAR(std::abs(glm::dot(h->turn, euler({0, 180, 0}))), 1.0f, 1e-6f);
  EXPECT_EQ(h->arm.get(), arm) << "child paths name objects of this copy, inactive ones too";
  EXPECT_EQ(h->armTransform.get(), &arm->transform());
  EXPECT_EQ(h->recorder.get(), body->get<Recorder>());
  EXPECT_EQ(h->self.get(), &copy);
  // Registered with field and not with required, so a null reference does not stop the load.
  EXPECT_FALSE(h->missing);
  ASSERT_TRUE(h->settings);
  EXPECT_EQ(h->settings->levels, 3);
  ASSERT_TRUE(h->spawn);
  EXPECT_EQ(h->spawn->name(), "Parent");
  EXPECT_EQ(h->counts, (std::vector<int>{3, 1, 2}));
  // Stops the test on a wrong size, since the lines after it index into the list.
  ASSERT_EQ(h->wheels.size(), 2u);
  EXPECT_EQ(h->wheels[0].get(), &arm->transform());
  EXPECT_EQ(h->wheels[1].get(), &body->transform());
  ASSERT_EQ(h->tracks.size(), 2u);
  EXPECT_EQ(h->tracks[0].id, "spike");
  EXPECT_EQ(h->tracks[0].values, (std::vector<float>{0.5f, 1.5f}));
  EXPECT_TRUE(h->tracks[1].values.empty());

  // With one copy alone, references resolved once for the whole template would pass unnoticed; a
  // second copy shows they are resolved per copy.
  Object& second = world.instantiate(*tpl);
  EXPECT_EQ(second.get<FieldHolder>()->self.get(), &second) << "each copy points into itself";
}

TEST(Resources, SpawnPlacesTheCopyInTheWorldUnderAParent) {
  World world = fixture_world();
  Object& deck = world.create("Deck");
  deck.transform().set_position({100, 0, 0});
  Spawn spawn;
  spawn.parent = &deck.transform();
  // A world position, although a parent is given. The deck stands at x = 100 without rotation or
  // scale, so the local x is 93 - 100 = -7.
  spawn.position = Vec3(93, -4.62384f, 67.12403f);
  spawn.rotation = kIdentity;
  Object& copy = world.instantiate(*world.resources().load_template("Fields/Holder"), spawn);
  EXPECT_EQ(copy.transform().parent(), &deck.transform());
  EXPECT_NEAR(copy.transform().position().x, 93.0f, 1e-4f);
  EXPECT_NEAR(copy.transform().local_position().x, -7.0f, 1e-4f);
  EXPECT_NEAR(copy.transform().position().z, 67.12403f, 1e-4f);
}

TEST(Resources, DataAssetsLoadOnceAndAreShared) {
  World world = fixture_world();
  auto* a = world.resources().load<TestSettings>("ScriptableData/Settings");
  auto* b = world.resources().load<TestSettings>("ScriptableData/Settings");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->path(), "ScriptableData/Settings");
  EXPECT_EQ(a->self.get(), a) << "an asset naming itself meets the same copy";
  EXPECT_EQ(a->tracks[0].values, (std::vector<float>{1, 2}));
  EXPECT_EQ(world.resources().load_template("Fields/Holder"),
            world.resources().load_template("Fields/Holder"));
}

// Asking directly for an absent path or the wrong kind gives null and does not throw. An absent
// path named inside a file's field is refused instead, as Broken/MissingAsset shows.
TEST(Resources, WhatIsNotThereLoadsAsNothing) {
  World world = fixture_world();
  EXPECT_FALSE(world.resources().load("Levels/99").tpl);
  EXPECT_EQ(world.resources().load("Levels/99").data, nullptr);
  EXPECT_FALSE(world.resources().load_template("ScriptableData/Settings"))
      << "a data asset is not a template";
  EXPECT_EQ(world.resources().load<TestSettings>("Recorded/Pair"), nullptr);
  World bare;
  EXPECT_FALSE(bare.resources().load_template("Recorded/Pair")) << "a world without assets holds nothing";
}

// The place must match exactly, the problem only in part. Text that cannot be parsed is placed by
// line and column, a parsed file by a path of keys and zero-based indices: "children/1" is the
// second child.
struct BrokenCase {
  const char* path;
  const char* place;
  const char* problem;
};

class BrokenAsset : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenAsset, IsRefusedWithItsFileAndPlace) {
  World world = fixture_world();
  try {
    world.resources().load(GetParam().path);
    FAIL() << "loaded a broken file";
  } catch (const AssetError& e) {
    // Resource paths carry no extension; the loader appends ".json" to find the file.
    EXPECT_EQ(e.file(), std::string(FIELDHOP_FIXTURES_DIR) + "/" + GetParam().path + ".json");
    EXPECT_EQ(e.place(), GetParam().place);
    EXPECT_NE(e.problem().find(GetParam().problem), std::string::npos) << e.problem();
    EXPECT_NE(std::string(e.what()).find(e.file() + ": " + e.place()), std::string::npos);
  }
  // Nothing half-loaded stays behind: asking again refuses again.
  EXPECT_THROW(world.resources().load(GetParam().path), AssetError);
}

// Numbers fail at two stages. 1e400 is too large even for a double, so the parser stops at a line
// and column; a number that fits a double but not a float parses and is refused at its field.
const BrokenCase kBroken[] = {
    {"Broken/Syntax", "line 1, column 30", "syntax error"},
    {"Broken/WrongType", "/template/children/1/components/0/fields/counts/1", "expected a whole number"},
    {"Broken/UnknownField", "/template/components/0/fields/sped", "FieldHolder has no field named 'sped'"},
    {"Broken/UnknownType", "/template/components/0/type", "unknown component type 'NoSuchThing'"},
    {"Broken/MissingChild", "/template/components/0/fields/arm", "no object at the path 'Body/Leg'"},
    {"Broken/MissingAsset", "/data/fields/self",
     "no asset file for the resource path 'ScriptableData/Nowhere'"},
    {"Broken/Overflow", "line 2, column 12", "number overflow parsing '1e400'"},
    {"Broken/BeyondAFloat", "/template/children/0/position/1",
     "expected a number between -3.4e38 and 3.4e38"},
    {"Broken/SpeedBeyondAFloat", "/template/components/0/fields/speed",
     "expected a number between -3.4e38 and 3.4e38"},
    {"Broken/Deep", "line 1, column 932", "nested deeper than 64 objects and arrays"},
    {"Broken/NegativeLevels", "/data/fields", "levels is -2; it cannot be negative"},
};

INSTANTIATE_TEST_SUITE_P(Resources, BrokenAsset, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<BrokenCase>& param) {
                           // Drops the 7 characters of "Broken/", because a test name cannot
                           // contain a slash: "Broken/Syntax" becomes "Syntax". Each path in the
                           // table must start with that prefix.
                           return std::string(param.param.path).substr(7);
                         });

// The count ties the folder to the table: a broken fixture added without a row in kBroken, or a
// row without its file, fails here.
TEST(Resources, CheckAllReportsEveryBrokenFileAndOnlyThose) {
  World world = fixture_world();
  const std::vector<std::string> errors = world.resources().check_all();
  EXPECT_EQ(errors.size(), std::size(kBroken));
  for (const std::string& e : errors) EXPECT_NE(e.find("/Broken/"), std::string::npos) << e;
}

// A path of a forbidden form throws, unlike a well-formed path with no file behind it, which loads
// as nothing.
TEST(Resources, PathsMayNotLeaveTheAssetFolder) {
  World world = fixture_world();
  for (const char* path : {"../fixtures/Recorded/Pair", "/etc/passwd", "Recorded/./Pair", ""})
    EXPECT_THROW(world.resources().load(path), AssetError) << path;
}

}  // namespace
}  // namespace fh::test
