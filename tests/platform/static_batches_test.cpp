// Static batching: renderers combined by material into world-space triangles, which of them the batch
// still draws as they are switched off, deactivated or destroyed, and what the frame's draw list makes
// of batched and ordinary renderers. All headless: the batches are data here.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/render/draw_list.h"
#include "platform/render/meshes.h"
#include "platform/scene.h"

namespace fh {
namespace {

// Builds small scenes of static renderers, combines them through StaticBatches and compares the
// batches with the renderers they came from. The render::gather call supplies the other half of
// the picture: a renderer its batch accounts for must not turn up among the instances, and one
// outside a batch must turn up there while it is on screen. Switching, deactivating and moving are
// checked straight after the call, while destruction needs a world step first. Several tests hold
// a reference to a batch through such changes, so its member indices and geometry have to stay put
// while it lives.
constexpr double kFrame = 1.0 / 60.0;
const Colour kRed{0.86f, 0.12f, 0.16f, 1.0f};
const Colour kOrange{0.93f, 0.45f, 0.05f, 1.0f};

// Places the object before adding the renderer. Callers combine afterwards, because a renderer
// moved after combining leaves its batch. A null parent gives an object with no parent.
MeshRenderer& add_mesh(World& world, Transform* parent, const std::string& name, const std::string& mesh,
                       Colour colour, Vec3 position, Vec3 scale = Vec3(1.0f)) {
  Object& object = world.create(name, parent);
  object.transform().set_local_position(position);
  object.transform().set_local_scale(scale);
  object.set_static(true);
  auto& renderer = object.add<MeshRenderer>();
  renderer.mesh = mesh;
  renderer.colour = colour;
  return renderer;
}

// Keeps the order of the input, which the expected member order in the tests relies on.
std::vector<Object*> objects_of(const std::vector<MeshRenderer*>& renderers) {
  std::vector<Object*> out;
  for (MeshRenderer* r : renderers) out.push_back(&r->object());
  return out;
}

// The members whose whole span ranges() covers. A range that splits a member is a fault of its own.
std::vector<std::size_t> drawn_members(const StaticBatch& batch) {
  std::vector<std::size_t> drawn;
  for (std::size_t m = 0; m < batch.members().size(); ++m) {
    const StaticBatch::Member& member = batch.members()[m];
    // Sums the overlap over the ranges, so a member split between two adjoining ranges still
    // counts as whole, while overlapping ranges push the sum past member.count and fail the check
    // below.
    std::uint32_t covered = 0;
    for (const StaticBatch::Range& range : batch.ranges()) {
      // The overlap of two half-open spans. A member at 6 with count 6 and a range from 0 with
      // count 12 give begin 6 and end 12, so 6 indices are covered.
      const std::uint32_t begin = std::max(range.first, member.first);
      const std::uint32_t end = std::min(range.first + range.count, member.first + member.count);
      // The values are unsigned: without this test a range that misses the member would wrap round
      // to a huge number.
      if (end > begin) covered += end - begin;
    }
    EXPECT_TRUE(covered == 0 || covered == member.count) << "member " << m << " is drawn in part";
    if (covered == member.count) drawn.push_back(m);
  }
  return drawn;
}

// Instances the frame's draw list holds, of every kind.
std::size_t instanced(World& world) {
  // A new list for each call, so a count owes nothing to an earlier one.
  render::DrawList list;
  std::set<std::string> warned;
  render::gather(world, list, warned);
  std::size_t n = 0;
  for (const auto& kind : list.instances) n += kind.size();
  return n;
}

TEST(StaticBatches, CombinesByMaterialIntoWorldSpace) {
  World world;
  Object& root = world.create("Field");
  // Moved, turned and scaled, so a batch that kept local positions or left out the parent would
  // miss the expected corners.
  root.transform().set_position({10.0f, 2.0f, -3.0f});
  root.transform().set_rotation(euler({0.0f, 90.0f, 0.0f}));
  root.transform().set_local_scale(Vec3(2.0f));
  Transform* field = &root.transform();
  // The two red spheres stand first and fourth with other materials between them, so they share a
  // batch only if grouping looks past neighbours in the list.
  const std::vector<MeshRenderer*> renderers = {
      &add_mesh(world, field, "Strawberry 0", "sphere", kRed, {0, 0.35f, 0}, Vec3(0.7f)),
      &add_mesh(world, field, "Pumpkin", "sphere", kOrange, {2, 0.5f, 0}),
      &add_mesh(world, field, "Crate", "box", kRed, {0, 0.5f, 4}, {1, 2, 3}),
      &add_mesh(world, field, "Strawberry 1", "sphere", kRed, {0, 0.35f, 2}, Vec3(0.7f)),
      &add_mesh(world, field, "Carrot", "cone", kRed, {4, 0.4f, 4}, Vec3(0.8f)),
  };
  // Turned on top of an uneven scale, so the normal matrix differs from the matrix that moves the
  // points. Done before combining, as a later turn would take the crate out of its batch.
  renderers[2]->transform().set_local_rotation(euler({30.0f, 0.0f, 10.0f}));

  std::vector<Object*> objects = objects_of(renderers);
  objects.push_back(objects[0]);  // named twice, combined once
  // Six entries are passed but five renderers are taken; the result counts renderers, not list
  // entries.
  EXPECT_EQ(world.service<StaticBatches>().combine(root, objects), 5);
  const auto& batches = world.service<StaticBatches>().batches();
  // Mesh and colour together make the key: red sphere, orange sphere, red box and red cone.
  ASSERT_EQ(batches.size(), 4u);

  struct Expected {
    std::string mesh;
    Colour colour;
    std::vector<std::size_t> members;  // indices into `renderers`, in combine order
  };
  // Batches are expected in the order in which their first member appears in the list: 0, 1, 2, 4.
  const std::vector<Expected> expected = {
      {"sphere", kRed, {0, 3}}, {"sphere", kOrange, {1}}, {"box", kRed, {2}}, {"cone", kRed, {4}}};
  for (std::size_t b = 0; b < expected.size(); ++b) {
    const StaticBatch& batch = *batches[b];
    SCOPED_TRACE(expected[b].mesh);
    EXPECT_EQ(batch.mesh(), expected[b].mesh);
    EXPECT_EQ(batch.colour(), expected[b].colour);
    EXPECT_EQ(batch.root(), &root);
    const render::IndexedMesh& mesh = render::mesh_indexed(render::mesh_kind(batch.mesh()));
    ASSERT_EQ(batch.members().size(), expected[b].members.size());
    const StaticBatch::Geometry geometry = batch.geometry();
    // Each member brings its own copy of the mesh's vertices, so the red sphere batch holds twice
    // the mesh's count.
    EXPECT_EQ(geometry.vertices.size(), mesh.vertices.size() * expected[b].members.size());
    EXPECT_EQ(geometry.indices.size(), mesh.indices.size() * expected[b].members.size());
    EXPECT_EQ(batch.vertex_count(), geometry.vertices.size());
    EXPECT_EQ(batch.index_count(), geometry.indices.size());
    EXPECT_EQ(batch.drawn_count(), static_cast<int>(expected[b].members.size()));
    for (std::size_t m = 0; m < batch.members().size(); ++m) {
      const StaticBatch::Member& member = batch.members()[m];
      const MeshRenderer& renderer = *renderers[expected[b].members[m]];
      EXPECT_EQ(member.renderer.get(), &renderer);
      EXPECT_TRUE(renderer.batched());
      // Has to hold before the loop below, which uses member.count to index the source mesh.
      ASSERT_EQ(member.count, mesh.indices.size());
      // Every corner lands where the renderer's transform puts it, its normal turned as the renderer's
      // normal matrix turns it.
      const glm::mat3 normals =
          glm::transpose(glm::inverse(glm::mat3(renderer.transform().local_to_world())));
      for (std::uint32_t k = 0; k < member.count; ++k) {
        // Member.first is a place in the index buffer. The index found there is used on the whole
        // vertex array as it is, so the batch must already have shifted it past the vertices of
        // earlier members.
        const MeshVertex& got = geometry.vertices[geometry.indices[member.first + k]];
        const MeshVertex& local = mesh.vertices[mesh.indices[k]];
        const Vec3 at = renderer.transform().transform_point(local.position);
        ASSERT_NEAR(glm::distance(got.position, at), 0.0f, 1e-5f) << "corner " << k << " of member " << m;
        // The product is not normalised. The pumpkin's total scale is 2, so a normal of length 1
        // is expected to come out with length 0.5.
        ASSERT_NEAR(glm::distance(got.normal, normals * local.normal), 0.0f, 1e-5f);
      }
    }
    EXPECT_EQ(batch.ranges(),
              (std::vector<StaticBatch::Range>{{0, static_cast<std::uint32_t>(geometry.indices.size())}}))
        << "all members drawn: one span";
  }
  EXPECT_EQ(instanced(world), 0u) << "batched renderers are not drawn again as instances";
}

TEST(StaticBatches, RenderersFarBeyondAnySquareOrAtNoNumberAreCombinedAllTheSame) {
  World world;
  Object& root = world.create("Field");
  // NaN compares false with everything, itself included, so sorting or grouping by position cannot
  // lean on comparisons here.
  const float none = std::numeric_limits<float>::quiet_NaN();
  const std::vector<MeshRenderer*> renderers = {
      &add_mesh(world, &root.transform(), "Near", "sphere", kRed, {1, 0, 1}),
      &add_mesh(world, &root.transform(), "Far", "sphere", kRed, {3e38f, 0, -3e38f}),
      &add_mesh(world, &root.transform(), "Nowhere", "sphere", kRed, {none, 0, none}),
  };
  // Changes the transform, so it too has to come before combine.
  renderers[1]->transform().set_local_scale(Vec3(10.0f));
  // 3e38 is close to the largest float, about 3.4e38, and far past a 64-bit integer, so a position
  // like this cannot simply be converted to a whole cell number. The test asks that all three are
  // taken and leaves open how many batches they make.
  EXPECT_EQ(world.service<StaticBatches>().combine(root, objects_of(renderers), 4.0f), 3);
  for (const MeshRenderer* renderer : renderers)
    EXPECT_TRUE(renderer->batched()) << renderer->object().name();
}

TEST(StaticBatches, TakesOnlyRenderersDrawnNowAndLeavesTheRestInstanced) {
  struct Case {
    std::string name;
    std::function<void(World&, MeshRenderer&)> before;  // done to the renderer before combining
    std::function<void(World&, MeshRenderer&)> after;   // brings it on screen again, when it can be
  };
  // A null `after` marks the cases with no way back on screen here. The destroyed object is still
  // there when combine runs, because no frame is stepped in between.
  const std::vector<Case> cases = {
      {"switched off", [](World&, MeshRenderer& r) { r.set_enabled(false); },
       [](World&, MeshRenderer& r) { r.set_enabled(true); }},
      {"on an inactive object", [](World&, MeshRenderer& r) { r.object().set_active(false); },
       [](World&, MeshRenderer& r) { r.object().set_active(true); }},
      {"of an unknown mesh", [](World&, MeshRenderer& r) { r.mesh = "teapot"; }, nullptr},
      {"combined before",
       [](World& w, MeshRenderer& r) { w.service<StaticBatches>().combine(r.object(), {&r.object()}); },
       nullptr},
      {"on an object being destroyed", [](World& w, MeshRenderer& r) { w.destroy(r.object()); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Object& root = world.create("Root");
    MeshRenderer& kept = add_mesh(world, &root.transform(), "Kept", "box", kRed, {0, 0, 0});
    MeshRenderer& odd = add_mesh(world, &root.transform(), "Odd", "box", kRed, {2, 0, 0});
    c.before(world, odd);
    // The "combined before" case already has a batch of its own, so the new one is counted
    // relative to this number.
    const std::size_t batches_before = world.service<StaticBatches>().batches().size();
    // The null entry must be passed over, and the odd renderer left out, so the count returned is
    // 1.
    EXPECT_EQ(world.service<StaticBatches>().combine(root, {&kept.object(), &odd.object(), nullptr}), 1);
    const auto& batches = world.service<StaticBatches>().batches();
    ASSERT_EQ(batches.size(), batches_before + 1);
    ASSERT_EQ(batches.back()->members().size(), 1u);
    EXPECT_EQ(batches.back()->members()[0].renderer.get(), &kept);
    if (c.after) {
      EXPECT_FALSE(odd.batched());
      c.after(world, odd);
      // The kept box is drawn by its batch, so the single instance is the odd one.
      EXPECT_EQ(instanced(world), 1u) << "drawn the ordinary way once on screen";
    }
  }
}

TEST(StaticBatches, ARendererSwitchedOffOrGoneStopsBeingDrawn) {
  struct Case {
    std::string name;
    std::function<void(World&, MeshRenderer&)> cut;
    std::function<void(World&, MeshRenderer&)> restore;  // null: gone for good
  };
  const std::vector<Case> cases = {
      {"renderer switched off", [](World&, MeshRenderer& r) { r.set_enabled(false); },
       [](World&, MeshRenderer& r) { r.set_enabled(true); }},
      {"object deactivated", [](World&, MeshRenderer& r) { r.object().set_active(false); },
       [](World&, MeshRenderer& r) { r.object().set_active(true); }},
      {"parent deactivated",
       [](World&, MeshRenderer& r) { r.transform().parent()->object().set_active(false); },
       [](World&, MeshRenderer& r) { r.transform().parent()->object().set_active(true); }},
      {"object destroyed", [](World& w, MeshRenderer& r) { w.destroy(r.object()); }, nullptr},
      {"renderer destroyed", [](World& w, MeshRenderer& r) { w.destroy(r); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Object& field = world.create("Field");
    // Five plants in a row, each under a plot of its own so a parent can go without its neighbours.
    std::vector<MeshRenderer*> plants;
    // Same mesh and colour for all five, so they form one batch whose members have equal index
    // counts.
    for (int i = 0; i < 5; ++i) {
      Object& plot = world.create("Plot " + std::to_string(i), &field.transform());
      plants.push_back(&add_mesh(world, &plot.transform(), "Plant " + std::to_string(i), "sphere", kRed,
                                 {static_cast<float>(i), 0.5f, 0.0f}));
    }
    world.service<StaticBatches>().combine(field, objects_of(plants));
    ASSERT_EQ(world.service<StaticBatches>().batches().size(), 1u);
    const StaticBatch& batch = *world.service<StaticBatches>().batches()[0];
    // With s as this count, the members start at 0, s, 2s, 3s and 4s. Losing the middle one leaves
    // the ranges 0 to 2s and 3s to 5s.
    const std::uint32_t span = batch.members()[0].count;
    // Kept to show that a change in what is drawn changes the number; by how much is left open.
    const std::uint64_t revision = batch.revision();

    c.cut(world, *plants[2]);
    world.step(kFrame);  // destruction lands at the end of the frame
    EXPECT_EQ(drawn_members(batch), (std::vector<std::size_t>{0, 1, 3, 4}));
    EXPECT_EQ(batch.ranges(), (std::vector<StaticBatch::Range>{{0, 2 * span}, {3 * span, 2 * span}}))
        << "the neighbours on either side still go as one span each";
    EXPECT_EQ(batch.drawn_count(), 4);
    EXPECT_NE(batch.revision(), revision);
    // The member keeps its place in the list and is merely marked, so the indices of those after
    // it do not shift.
    EXPECT_FALSE(batch.members()[2].drawn);
    EXPECT_EQ(instanced(world), 0u) << "nor is it drawn the ordinary way";

    if (c.restore) {
      c.restore(world, *plants[2]);
      // No frame is stepped after restoring: the batch has to answer at once, with its ranges
      // joined into one again.
      EXPECT_EQ(drawn_members(batch), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
      EXPECT_EQ(batch.ranges().size(), 1u);
      EXPECT_EQ(instanced(world), 0u) << "back in its batch, not instanced";
    } else {
      // The entry outlives its renderer, so a member's handle must be tested before it is
      // followed.
      EXPECT_FALSE(batch.members()[2].renderer);
    }

    // The plants go one by one, as a harvester cuts them; the batch goes with the last.
    for (MeshRenderer* plant : {plants[0], plants[4], plants[1], plants[3]}) world.destroy(plant->object());
    world.step(kFrame);
    if (c.restore) {
      // Plant 2 was restored and is still alive, so the batch is too. This must hold before
      // `batch` is read again, since the reference is to an object the service owns.
      ASSERT_EQ(world.service<StaticBatches>().batches().size(), 1u);
      EXPECT_EQ(drawn_members(batch), (std::vector<std::size_t>{2}));
      // Takes the last plant along with its plot, as both hang below the field.
      world.destroy(field);
      world.step(kFrame);
    }
    // From here `batch` refers to a batch that is gone and must not be used.
    EXPECT_TRUE(world.service<StaticBatches>().batches().empty());
  }
}

// A combined renderer that moves (a cut plant swaying before it goes) leaves its batch and is drawn where
// it is; the batch's buffers are never rewritten. Renderers added later are drawn instanced too.
TEST(StaticBatches, AMovedRendererLeavesItsBatchAndLaterRenderersAreInstanced) {
  struct Move {
    const char* name;
    bool by_parent;
  };
  for (const Move move : {Move{"its own transform", false}, Move{"its parent's", true}}) {
    SCOPED_TRACE(move.name);
    World world;
    Object& field = world.create("Field");
    MeshRenderer& plant = add_mesh(world, &field.transform(), "Plant", "cylinder", kRed, {1, 0.5f, 1});
    MeshRenderer& still = add_mesh(world, &field.transform(), "Still", "cylinder", kRed, {3, 0.5f, 1});
    world.service<StaticBatches>().combine(field, {&plant.object(), &still.object()});
    const StaticBatch& batch = *world.service<StaticBatches>().batches()[0];
    // A copy taken before the move, to compare with the geometry read afterwards.
    const std::vector<MeshVertex> combined = batch.geometry().vertices;
    ASSERT_EQ(instanced(world), 0u);

    // Turning the parent moves both plants, so both leave: two instances and nothing drawn by the
    // batch. Moving one plant by itself leaves one of each.
    if (move.by_parent)
      field.transform().set_rotation(euler({0, 45, 0}));
    else
      plant.transform().set_position({5, 5, 5});
    EXPECT_FALSE(plant.batched());
    EXPECT_EQ(still.batched(), !move.by_parent) << "a sibling that stays put stays in the batch";
    EXPECT_EQ(instanced(world), move.by_parent ? 2u : 1u);
    EXPECT_EQ(batch.drawn_count(), move.by_parent ? 0 : 1);
    const std::vector<MeshVertex> after = batch.geometry().vertices;
    ASSERT_EQ(after.size(), combined.size());
    for (std::size_t i = 0; i < combined.size(); ++i)
      ASSERT_EQ(after[i].position, combined[i].position) << "corner " << i;

    // In a batch, switching off and on brings a renderer back to it; after a move the same steps
    // must not.
    plant.set_enabled(false);
    plant.set_enabled(true);
    EXPECT_FALSE(plant.batched()) << "once it has left, it stays out";

    // A second renderer on an object whose first one may still be batched: membership goes by
    // renderer, not by object.
    auto& extra = still.object().add<MeshRenderer>();
    extra.mesh = "box";
    add_mesh(world, &field.transform(), "Newcomer", "sphere", kRed, {2, 0, 2});
    // The two added are the extra box and the newcomer. The newcomer is marked static, yet that
    // alone does not put it in a batch.
    EXPECT_EQ(instanced(world), (move.by_parent ? 2u : 1u) + 2u);
  }
}

TEST(StaticBatches, EachRootKeepsItsOwnBatches) {
  World world;
  Object& old_field = world.create("Old field");
  Object& new_field = world.create("New field");
  MeshRenderer& a = add_mesh(world, &old_field.transform(), "Plant", "sphere", kRed, {0, 0, 0});
  MeshRenderer& b = add_mesh(world, &new_field.transform(), "Plant", "sphere", kRed, {100, 0, 0});
  StaticBatches& batches = world.service<StaticBatches>();
  batches.combine(old_field, {&a.object()});
  batches.combine(new_field, {&b.object()});
  ASSERT_EQ(batches.batches().size(), 2u) << "the same material under two roots makes two batches";
  // This is the service's own number, apart from the one each batch keeps; it has to change when a
  // batch is dropped.
  const std::uint64_t revision = batches.revision();

  world.destroy(old_field);
  world.step(kFrame);
  ASSERT_EQ(batches.batches().size(), 1u);
  EXPECT_EQ(batches.batches()[0]->root(), &new_field);
  EXPECT_NE(batches.revision(), revision);
}

TEST(DrawList, CountsACallPerBatchAndPerInstancedMeshKind) {
  World world;
  Object& field = world.create("Field");
  std::vector<Object*> still;
  // Odd numbers are red and even ones orange, ten of each.
  for (int i = 0; i < 20; ++i)
    still.push_back(&add_mesh(world, &field.transform(), "Plant", "sphere", i % 2 ? kRed : kOrange,
                              {static_cast<float>(i), 0, 0})
                         .object());
  add_mesh(world, nullptr, "Harvester", "box", kRed, {0, 0, -5});
  add_mesh(world, nullptr, "Wheel", "cylinder", kRed, {0, 0, -6});
  Object& eye = world.create("Camera");
  eye.add<Camera>();

  render::DrawList list;
  std::set<std::string> warned;
  render::gather(world, list, warned);
  EXPECT_EQ(list.camera, eye.get<Camera>());
  // Colour does not split instanced calls: twenty spheres in two colours go as one.
  EXPECT_EQ(list.draw_calls(), 3) << "spheres, the box and the cylinder, instanced";
  EXPECT_EQ(list.instances[render::mesh_kind("sphere")].size(), 20u);

  world.service<StaticBatches>().combine(field, still);
  // The same list is passed again, so gather must clear what the last call left, or the twenty
  // sphere instances would still be there.
  render::gather(world, list, warned);
  EXPECT_EQ(list.draw_calls(), 4) << "two batches (one per colour) and the box and the cylinder";
  EXPECT_TRUE(list.instances[render::mesh_kind("sphere")].empty());
  // Counts the renderers drawn through batches, not the batches.
  EXPECT_EQ(list.batched(), 20);

  // A batch with nothing left to draw costs no call.
  for (Object* plant : still)
    if (plant->get<MeshRenderer>()->colour == kRed) plant->set_active(false);
  render::gather(world, list, warned);
  // The red batch has no member left to draw, so the orange batch, the box and the cylinder make
  // three calls, and ten renderers remain batched.
  EXPECT_EQ(list.draw_calls(), 3);
  EXPECT_EQ(list.batched(), 10);
}

}  // namespace
}  // namespace fh
