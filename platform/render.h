#pragma once
// What the renderer draws: mesh renderers with an enabled flag, static batches of them, and cameras.
// Headless runs keep them as data; the windowed runtime draws them.

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/screen.h"

namespace fh {

class StaticBatch;
class StaticBatches;
class World;

/// Draws one of the built-in meshes at its object's transform. Switching it off (set_enabled) hides it
/// and nothing else.
class MeshRenderer : public Component, private TransformWatcher {
 public:
  /// A built-in mesh by name (render::kMeshNames: the primitives "box", "cylinder", "sphere", "cone" and
  /// "plane", and models such as "strawberry" or "tree"); unit sized, scaled by the transform.
  std::string mesh = "box";
  /// Tints the mesh's own colours as far as each corner takes a tint (MeshVertex::colour's alpha): the
  /// primitives wholly, a model in its body and not in its seeds or leaves.
  Colour colour{1.0f};

  /// Combined into a static batch (StaticBatches::combine): the batch draws it from then on, as it was
  /// when combined, for as long as it stays enabled on an active object and its transform stays put. Once
  /// its transform moves (a cut plant swaying before it goes) it leaves the batch for good and is drawn
  /// the instanced way again.
  bool batched() const { return batch_ != nullptr && !left_; }

  ~MeshRenderer() override;

 protected:
  void on_enabled() override;
  void on_disabled() override;
  void on_destroyed() override;

 private:
  friend class StaticBatches;
  void on_transform_changed(Transform& transform) override;

  StaticBatch* batch_ = nullptr;
  std::uint32_t member_ = 0;  // its place in the batch's members
  bool left_ = false;         // moved since it was combined: no longer drawn by its batch
  bool watching_ = false;     // on its transform's list of watchers, until destroyed
};

/// A corner of a drawn triangle.
struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  /// The corner's own colour, and in alpha how far the renderer's colour tints it (1: multiplied in
  /// wholly, 0: the corner keeps its own).
  Colour colour{1.0f};
};

/// A ball holding something drawn, in world space: what culling tests against the view.
struct Bounds {
  Vec3 centre{0.0f};
  float radius = 0.0f;
};

/// The triangles of mesh renderers of one material (mesh kind and colour) in one cell of the ground,
/// combined into world space so that the windowed renderer draws them all with one call. The batch keeps
/// where each renderer stood when combined; its world-space triangles are written out only when asked
/// for (geometry()), by the renderer as it uploads them, so a world nothing draws never makes them. Each
/// renderer keeps its own span of the indices, so one that is switched off or goes away simply stops
/// being drawn.
class StaticBatch {
 public:
  /// A combined renderer and its span of the indices.
  struct Member {
    Ref<MeshRenderer> renderer;  // none once it is destroyed
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool drawn = true;  // enabled on an active object
  };
  /// A span of the indices that is drawn.
  struct Range {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    friend bool operator==(Range, Range) = default;
  };
  /// World-space corners with world-space normals (not normalised, as the renderer's normal matrix
  /// leaves them), and three indices per triangle, members one after another in members() order.
  struct Geometry {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
  };

  /// Unique among the batches a world ever had (the renderer keys its GPU copies by it).
  std::uint64_t id() const { return id_; }
  /// The object the batch was combined under; null once it is gone.
  Object* root() const { return root_.get(); }
  const std::string& mesh() const { return mesh_; }
  Colour colour() const { return colour_; }

  /// Writes the members' triangles as they stood when combined into `out` (cleared first, its storage
  /// kept).
  void write_geometry(Geometry& out) const;
  Geometry geometry() const {
    Geometry out;
    write_geometry(out);
    return out;
  }
  /// The batch's mesh kind (render::mesh_kind of mesh()).
  std::size_t kind() const { return kind_; }
  /// Corners and indices that geometry() writes.
  std::size_t vertex_count() const;
  std::size_t index_count() const;

  /// The ball holding every member, drawn or not, and each member's own (in members() order); never too
  /// small, a little larger than the triangles need.
  const Bounds& bounds() const { return bounds_; }
  Bounds member_bounds(std::size_t member) const;
  /// Where a member stood when combined.
  const glm::mat4& member_model(std::size_t member) const { return models_[member]; }
  const std::vector<Member>& members() const { return members_; }

  /// What is drawn now: the spans of the members still drawn, neighbours merged. Worked out again on
  /// the first call after members changed, so plants cut one by one cost one walk of the members per
  /// frame at most.
  const std::vector<Range>& ranges() const;
  /// Moves on whenever ranges() changes.
  std::uint64_t revision() const { return revision_; }
  /// Members drawn now.
  int drawn_count() const { return drawn_; }

 private:
  friend class StaticBatches;
  friend class MeshRenderer;
  void set_drawn(std::uint32_t member, bool drawn);
  void forget(std::uint32_t member);

  StaticBatches* owner_ = nullptr;
  std::uint64_t id_ = 0;
  Ref<Object> root_;
  std::string mesh_;
  std::size_t kind_ = 0;
  Colour colour_{1.0f};
  std::vector<Member> members_;
  std::vector<glm::mat4> models_;  // of each member, when combined
  Bounds bounds_;
  int drawn_ = 0;
  int alive_ = 0;  // members not yet destroyed
  std::uint64_t revision_ = 0;
  mutable std::vector<Range> ranges_;
  mutable bool dirty_ = true;
};

/// Static batching, a service of the world: mesh renderers that never move are combined, by material
/// and by square cell of the ground, into shared vertex buffers in world space, each StaticBatch drawn
/// with one call instead of one instance per renderer, and a cell the camera cannot see not at all.
///
///   world.service<StaticBatches>().combine(field, plants, 6.0f);
///
/// A combined renderer keeps drawing where it stood when combined: later changes to its transform (or
/// its mesh and colour) are not followed. Switching it off, deactivating its object or destroying it
/// stops it being drawn at once (and switching it back on draws it again); a batch whose renderers are
/// all destroyed goes. Renderers never combined are drawn the ordinary instanced way. Batches of one root
/// never take in another root's renderers, so a field that goes takes its batches with it.
class StaticBatches {
 public:
  explicit StaticBatches(World&) {}
  ~StaticBatches();
  StaticBatches(const StaticBatches&) = delete;
  StaticBatches& operator=(const StaticBatches&) = delete;

  /// Combines the mesh renderers on `objects` under `root`, a batch per material and per `cell` by
  /// `cell` square of the ground (world x and z of each renderer's origin; 0 for one cell holding them
  /// all) among them, members in the order given. Only renderers drawn now (enabled, on an active object,
  /// of a known mesh) and not combined before are taken; the rest are left as they are. Returns how many
  /// were combined; none while the world is not drawn.
  int combine(Object& root, const std::vector<Object*>& objects, float cell = 0.0f);

  /// Off for a world nothing draws (the headless runtime): combining then leaves every renderer as it
  /// is, and no batch is made.
  void set_drawn(bool drawn) { drawn_ = drawn; }
  bool drawn() const { return drawn_; }

  const std::vector<std::unique_ptr<StaticBatch>>& batches() const { return batches_; }
  /// Moves on whenever a batch is made or goes.
  std::uint64_t revision() const { return revision_; }

 private:
  friend class StaticBatch;
  void drop(StaticBatch& batch);

  std::vector<std::unique_ptr<StaticBatch>> batches_;
  std::uint64_t next_id_ = 1;
  std::uint64_t revision_ = 0;
  bool drawn_ = true;
};

/// The size of the screen the game is drawn on, in pixels. The windowed runtime keeps it up to date;
/// headless it stays at the portrait phone size the game is laid out for.
class Screen {
 public:
  explicit Screen(World&) {}
  int width() const { return width_; }
  int height() const { return height_; }
  void set_size(int width, int height);

 private:
  int width_ = kPhoneWidth;
  int height_ = kPhoneHeight;
};

/// A view into the scene. The active camera with the highest depth draws last, over the others.
class Camera : public Component {
 public:
  /// The camera the player looks through: the active, enabled camera with the highest depth (the first
  /// enabled of equals), or null. Cameras keep a list of themselves, so this does not walk the scene.
  static Camera* main(World& world);

  /// World space to clip space, for a screen of `aspect` width over height. The world is left-handed.
  glm::mat4 view_projection(float aspect) const;
  /// Where `point` shows on the screen: x and y in pixels from the bottom left, z its distance in front
  /// of the camera in world units (negative behind it).
  Vec3 world_to_screen(Vec3 point) const;

  /// Vertical field of view, degrees.
  float field_of_view = 60.0f;
  float near_plane = 0.3f;
  float far_plane = 1000.0f;
  int depth = 0;

 protected:
  void on_enabled() override;
  void on_disabled() override;
};

}  // namespace fh
