/*
 * Tells whether two posed shapes meet by picking a test from their kinds: centre distance for two
 * spheres, nearest point for a sphere and a box, separating axes for two boxes. Any kind other
 * than Sphere is handled as a box. Nothing is kept between calls.
 */
#include "overlap.h"

#include <algorithm>
#include <cmath>

namespace fh::physics_detail {
namespace {

float radius_of(const Shape& s) {
  // The cast is unchecked, so callers must have tested the kind first.
  return static_cast<const btSphereShape&>(*s.geometry).getRadius();
}
btVector3 half_extents_of(const Shape& s) {
  return static_cast<const btBoxShape&>(*s.geometry).getHalfExtentsWithMargin();
}

bool sphere_box(const btVector3& centre, float radius, const btVector3& half, const btTransform& box) {
  // In the box's own frame its faces line up with the axes, and lengths are unchanged.
  const btVector3 local = box.invXform(centre);
  btVector3 nearest = local;
  // With half extent 1, a local 3 clamps to 1, a gap of 2; a centre inside stays put, giving
  // distance zero.
  for (int i = 0; i < 3; ++i) nearest[i] = std::clamp(local[i], -half[i], half[i]);
  return (local - nearest).length2() <= radius * radius;
}

// Separating axes of two oriented boxes: their six face normals and the nine edge cross products.
bool box_box(const btVector3& ha, const btTransform& ta, const btVector3& hb, const btTransform& tb) {
  btVector3 a[3], b[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = ta.getBasis().getColumn(i);
    b[i] = tb.getBasis().getColumn(i);
  }
  const btVector3 d = tb.getOrigin() - ta.getOrigin();
  float t[3], r[3][3], abs_r[3][3];
  for (int i = 0; i < 3; ++i) {
    t[i] = d.dot(a[i]);
    for (int j = 0; j < 3; ++j) {
      r[i][j] = a[i].dot(b[j]);
      // Without the small addition, rounding could exceed a reach of about zero and part
      // overlapping boxes.
      abs_r[i][j] = std::abs(r[i][j]) + 1e-6f;  // parallel edges give a near-zero cross product
    }
  }
  for (int i = 0; i < 3; ++i)
    if (std::abs(t[i]) > ha[i] + hb[0] * abs_r[i][0] + hb[1] * abs_r[i][1] + hb[2] * abs_r[i][2])
      return false;
  for (int j = 0; j < 3; ++j) {
    const float along = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(along) > ha[0] * abs_r[0][j] + ha[1] * abs_r[1][j] + ha[2] * abs_r[2][j] + hb[j])
      return false;
  }
  // The axis is a[i] x b[j], perpendicular to both, so each box's reach needs only its other two
  // extents. It isn't normalised: both sides carry the same scale.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ha[i1] * abs_r[i2][j] + ha[i2] * abs_r[i1][j];
      const float rb = hb[j1] * abs_r[i][j2] + hb[j2] * abs_r[i][j1];
      if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

}  // namespace

bool overlap(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb) {
  const bool sphere_a = a.kind == Geometry::Sphere, sphere_b = b.kind == Geometry::Sphere;
  if (sphere_a && sphere_b) {
    const float reach = radius_of(a) + radius_of(b);
    return (ta.getOrigin() - tb.getOrigin()).length2() <= reach * reach;
  }
  if (sphere_a) return sphere_box(ta.getOrigin(), radius_of(a), half_extents_of(b), tb);
  if (sphere_b) return sphere_box(tb.getOrigin(), radius_of(b), half_extents_of(a), ta);
  return box_box(half_extents_of(a), ta, half_extents_of(b), tb);
}

}  // namespace fh::physics_detail
