#pragma once
// Where a scene object is: a local pose under an optional parent, and its ordered children.

#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"

namespace fh {

class Object;
class Transform;

enum class Space { Self, World };

/// Hears that a transform's pose in the world may have changed: its own local pose, an ancestor's, or
/// its place in the hierarchy. The first change after the world matrix was worked out tells every
/// watcher; later ones stay quiet until local_to_world() is read again, so a watcher reads it each time
/// it has dealt with a change. Told from inside the setter: take note, change nothing.
class TransformWatcher {
 public:
  virtual void on_transform_changed(Transform& transform) = 0;

 protected:
  TransformWatcher() = default;
  virtual ~TransformWatcher() = default;
  TransformWatcher(const TransformWatcher&) = delete;
  TransformWatcher& operator=(const TransformWatcher&) = delete;

 private:
  friend class Transform;
  TransformWatcher* next_ = nullptr;  // the next watcher of the same transform
};

/// Takes the first name off a path of names separated by '/' ("Deck/CollectionPoint" gives "Deck" and
/// leaves "CollectionPoint").
std::string_view take_path_name(std::string_view& path);

class Transform : public Live {
 public:
  Object& object() const { return *object_; }

  // Pose relative to the parent (the world for a root).
  Vec3 local_position() const { return local_position_; }
  void set_local_position(Vec3 p);
  Quat local_rotation() const { return local_rotation_; }
  void set_local_rotation(Quat q);
  Vec3 local_scale() const { return local_scale_; }
  void set_local_scale(Vec3 s);
  Vec3 local_euler_angles() const { return fh::euler_angles(local_rotation_); }
  void set_local_euler_angles(Vec3 degrees) { set_local_rotation(euler(degrees)); }

  // Pose in the world.
  Vec3 position() const;
  void set_position(Vec3 p);
  Quat rotation() const;
  void set_rotation(Quat q);
  void set_position_and_rotation(Vec3 p, Quat q);
  Vec3 euler_angles() const { return fh::euler_angles(rotation()); }
  void set_euler_angles(Vec3 degrees) { set_rotation(euler(degrees)); }
  /// World scale, exact while no parent is both rotated and non-uniformly scaled.
  Vec3 lossy_scale() const;

  Vec3 forward() const { return rotation() * kWorldForward; }
  Vec3 right() const { return rotation() * kWorldRight; }
  Vec3 up() const { return rotation() * kWorldUp; }

  /// Turns by `degrees` about `axis`, an axis of this transform's own frame (Space::Self) or of the world.
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  /// Moves by `delta`, given in this transform's own axes (Space::Self) or in world axes.
  void translate(Vec3 delta, Space space = Space::Self);

  const glm::mat4& local_to_world() const;
  glm::mat4 world_to_local() const { return glm::inverse(local_to_world()); }
  Vec3 transform_point(Vec3 local) const { return Vec3(local_to_world() * glm::vec4(local, 1.0f)); }
  Vec3 inverse_transform_point(Vec3 world) const { return Vec3(world_to_local() * glm::vec4(world, 1.0f)); }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  /// Moves under `parent` (null: to the scene root), last among its children. With `keep_world_pose`
  /// the world position, rotation and (as near as it can) scale stay put; without it the local pose does.
  void set_parent(Transform* parent, bool keep_world_pose = true);
  std::size_t child_count() const { return children_.size(); }
  Transform& child(std::size_t index) const { return *children_.at(index); }
  const std::vector<Transform*>& children() const { return children_; }
  std::size_t sibling_index() const;
  /// A descendant by names separated by '/', e.g. "Deck/CollectionPoint"; "" is this transform.
  Transform* find(std::string_view path) const;
  bool is_child_of(const Transform& ancestor) const;

  /// Starts telling `watcher` of changes (see TransformWatcher); it must stop watching before either
  /// of the two goes. Most transforms have none, which costs them a pointer.
  void add_watcher(TransformWatcher& watcher);
  void remove_watcher(TransformWatcher& watcher);

 private:
  friend class Object;
  friend class World;
  friend class Template;
  explicit Transform(Object& object) : object_(&object) {}
  void invalidate();

  Object* object_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 local_position_{0.0f};
  Quat local_rotation_ = kIdentity;
  Vec3 local_scale_{1.0f};
  TransformWatcher* watchers_ = nullptr;
  mutable glm::mat4 world_matrix_{1.0f};
  mutable bool world_dirty_ = true;
};

}  // namespace fh
