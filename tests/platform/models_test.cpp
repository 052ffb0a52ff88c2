// The built-in models: each name builds its own mesh, unit sized like the primitives; crops take the
// renderer's colour in their bodies and keep their own in seeds and leaves, also once combined into a
// static batch; only the shadow is drawn as a shadow. All headless: models are data.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>

#include "platform/render.h"
#include "platform/render/meshes.h"
#include "platform/scene.h"

namespace fh {
namespace {

using render::kMeshKinds;
using render::kMeshNames;

TEST(Models, EveryNameBuildsAUnitSizedMeshWithUnitNormals) {
  for (std::size_t kind = 0; kind < kMeshKinds; ++kind) {
    SCOPED_TRACE(std::string(kMeshNames[kind]));
    EXPECT_EQ(render::mesh_kind(kMeshNames[kind]), kind);
    const std::vector<MeshVertex>& triangles = render::mesh_triangles(kind);
    ASSERT_FALSE(triangles.empty());
    EXPECT_EQ(triangles.size() % 3, 0u);
    for (const MeshVertex& v : triangles) {
      // About the primitives' unit box: a tyre's hub or a hedge's lumps may stand a little proud of it.
      EXPECT_LE(glm::length(glm::max(glm::abs(v.position) - Vec3(0.6f), Vec3(0.0f))), 0.0f);
      ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
    }
  }
}

TEST(Models, CropsTakeTheTintInTheirBodiesAndKeepTheirOwnColoursElsewhere) {
  for (const char* crop : {"strawberry", "strawberry plant", "pumpkin", "pumpkin plant", "corn", "corn plant",
                           "dragon fruit", "carrot"}) {
    SCOPED_TRACE(crop);
    int tinted = 0, own = 0;
    for (const MeshVertex& v : render::mesh_triangles(render::mesh_kind(crop)))
      (v.colour.a > 0.5f ? tinted : own)++;
    EXPECT_GT(tinted, 0) << "the body takes the authored colour";
    EXPECT_GT(own, 0) << "seeds, leaves and stems keep theirs";
  }
  for (std::size_t kind = 0; kind < kMeshKinds; ++kind)
    EXPECT_EQ(render::mesh_is_shadow(kind), kMeshNames[kind] == "shadow") << kMeshNames[kind];
}

TEST(Models, ACombinedModelKeepsItsCornersColours) {
  World world;
  Object& field = world.create("Field");
  Object& plant = world.create("Strawberry", &field.transform());
  plant.transform().set_local_position({3.0f, 0.0f, 1.0f});
  plant.set_static(true);
  auto& renderer = plant.add<MeshRenderer>();
  renderer.mesh = "strawberry plant";
  renderer.colour = {0.86f, 0.12f, 0.16f, 1.0f};
  ASSERT_EQ(world.service<StaticBatches>().combine(field, {&plant}), 1);

  const StaticBatch& batch = *world.service<StaticBatches>().batches().at(0);
  const render::IndexedMesh& mesh = render::mesh_indexed(render::mesh_kind("strawberry plant"));
  const StaticBatch::Geometry geometry = batch.geometry();
  ASSERT_EQ(geometry.indices.size(), mesh.indices.size());
  for (std::size_t k = 0; k < mesh.indices.size(); ++k)
    ASSERT_EQ(geometry.vertices[geometry.indices[k]].colour, mesh.vertices[mesh.indices[k]].colour)
        << "corner " << k;
}

}  // namespace
}  // namespace fh
