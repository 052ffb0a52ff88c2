// Required fields: a reference a component goes through without looking must be written, not null, and
// name what its type says (an object holding that component, or one of a class derived from it; a data
// asset of that kind), or the file is refused with the place as it loads, before any copy is made.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/physics.h"
#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

class Kit : public DataAsset {};
class OtherKit : public DataAsset {};

// A folder of its own for one case's files, removed afterwards.
class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fieldhop-required-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temp folder at " + pattern);
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class NeedsParts : public Behaviour {
 public:
  Ref<Collider> bumper;  // a BoxCollider or a SphereCollider will do
  Ref<Object> arm;
  std::vector<Ref<Transform>> wheels;
  Ref<Kit> kit;
  std::shared_ptr<const Template> spare;
  Ref<Object> optional;
};

const Register<Kit> kit_type("RequiredTestKit");
const Register<OtherKit> other_kit_type("RequiredTestOtherKit");
const Register<NeedsParts> needs_parts_type("RequiredTestNeedsParts", [](auto& f) {
  f.required("bumper", &NeedsParts::bumper);
  f.required("arm", &NeedsParts::arm);
  f.required("wheels", &NeedsParts::wheels);
  f.required("kit", &NeedsParts::kit);
  f.required("spare", &NeedsParts::spare);
  f.field("optional", &NeedsParts::optional);
});

// The fields of a template with a box-collider child "Bump", a plain child "Arm", and its component.
std::string with_fields(const std::string& fields) {
  return R"({"template": {"name": "Cart", "children": [)"
         R"({"name": "Bump", "components": [{"type": "BoxCollider"}]}, {"name": "Arm"}],)"
         R"("components": [{"type": "RequiredTestNeedsParts")" +
         (fields.empty() ? std::string() : ", \"fields\": {" + fields + "}") + "}]}}";
}

const std::string kAll =
    R"("bumper": "Bump", "arm": "Arm", "wheels": ["Arm", ""], "kit": "Kit", "spare": "Spare")";

struct RequiredCase {
  const char* name;
  std::string text;
  const char* place;  // null: the file loads
  const char* problem;
};

void PrintTo(const RequiredCase& c, std::ostream* os) {
  *os << c.name;
}

class RequiredField : public testing::TestWithParam<RequiredCase> {};

TEST_P(RequiredField, IsCheckedAsTheFileLoads) {
  const RequiredCase& c = GetParam();
  const Folder folder;
  std::filesystem::create_directories(folder.path() / "Carts");
  std::ofstream(folder.path() / "Kit.json") << R"({"data": {"type": "RequiredTestKit"}})";
  std::ofstream(folder.path() / "Other.json") << R"({"data": {"type": "RequiredTestOtherKit"}})";
  std::ofstream(folder.path() / "Spare.json") << R"({"template": {"name": "Spare"}})";
  std::ofstream(folder.path() / "Carts" / "Cart.json") << c.text;
  World world(WorldConfig::with_assets(folder.path()));
  if (!c.place) {
    const auto tpl = world.resources().load_template("Carts/Cart");
    ASSERT_TRUE(tpl);
    NeedsParts* parts = world.instantiate(*tpl).get<NeedsParts>();
    ASSERT_NE(parts, nullptr);
    EXPECT_TRUE(parts->bumper && parts->arm && parts->kit && parts->spare);
    return;
  }
  try {
    world.resources().load("Carts/Cart");
    FAIL() << "loaded a file without what its component needs";
  } catch (const AssetError& e) {
    EXPECT_EQ(e.place(), c.place);
    EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.problem();
  }
}

const RequiredCase kRequired[] = {
    {"EverythingThere", with_fields(kAll), nullptr, nullptr},
    {"LeftOut", with_fields(R"("bumper": "Bump", "arm": "Arm", "wheels": [], "kit": "Kit")"),
     "/template/components/0/fields", "expected the field 'spare': RequiredTestNeedsParts uses it"},
    {"NoFieldsAtAll", with_fields(""), "/template/components/0",
     "expected \"fields\" with 'bumper', 'arm', 'wheels', 'kit', 'spare'"},
    {"Null", with_fields(kAll + R"(, "arm": null)"), "/template/components/0/fields/arm",
     "expected a path: the game uses this reference"},
    {"NullInAList", with_fields(kAll + R"(, "wheels": ["Arm", null])"),
     "/template/components/0/fields/wheels/1", "expected a path"},
    {"AnObjectWithoutTheComponent", with_fields(kAll + R"(, "bumper": "Arm")"),
     "/template/components/0/fields/bumper",
     "the object at the path 'Arm' has no component of the kind this reference names"},
    {"ADataAssetOfAnotherKind", with_fields(kAll + R"(, "kit": "Other")"),
     "/template/components/0/fields/kit", "'Other' holds no RequiredTestKit"},
    {"ADataAssetThatIsThisVeryFile", with_fields(kAll + R"(, "kit": "Carts/Cart")"), "/",
     "read again while it is being read"},
    {"ATemplateOfNull", with_fields(kAll + R"(, "spare": null)"), "/template/components/0/fields/spare",
     "expected a template's path"},
};

INSTANTIATE_TEST_SUITE_P(Resources, RequiredField, testing::ValuesIn(kRequired),
                         [](const testing::TestParamInfo<RequiredCase>& param) { return param.param.name; });

}  // namespace
}  // namespace fh::test
