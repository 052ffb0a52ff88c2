#include "models.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "mesh_builder.h"

namespace fh::render {
namespace {

using Mesh = std::vector<MeshVertex>;
constexpr float kPi = glm::pi<float>();

const Colour kLeaf = own(0.22f, 0.58f, 0.18f);
const Colour kLightLeaf = own(0.45f, 0.75f, 0.25f);
const Colour kDarkLeaf = own(0.12f, 0.40f, 0.14f);
const Colour kStem = own(0.35f, 0.55f, 0.15f);
const Colour kBark = own(0.45f, 0.29f, 0.15f);
const Colour kSteel = own(0.62f, 0.64f, 0.68f);
const Colour kGlass = own(0.22f, 0.32f, 0.42f);

// The same few numbers for the same inputs: lumps and shades that do not flicker between runs.
float noise(float x, float y) {
  const float s = std::sin(x * 12.9898f + y * 78.233f) * 43758.547f;
  return s - std::floor(s);
}

MeshBuilder::Paint plain(Colour colour) {
  return [colour](float, float) { return colour; };
}

// A point of a body of revolution: u round about y, v from the bottom (0) to the top (1); the body's
// radius and height at (u, v) come from the caller.
template <class Radius, class Height>
MeshBuilder::Surface revolved(Radius radius, Height height) {
  return [=](float u, float v) {
    const float a = glm::two_pi<float>() * u;
    const float r = radius(u, v);
    return Vec3(r * std::cos(a), height(u, v), r * std::sin(a));
  };
}

// Small flat flecks on a body of revolution, each lifted a little off the surface along its normal.
template <class Surface>
void flecks(MeshBuilder& b, const Surface& point, int count, float size, float v_low, float v_high,
            Colour colour) {
  for (int i = 0; i < count; ++i) {
    const float u = (static_cast<float>(i) + 0.5f * noise(static_cast<float>(i), 1.0f)) / count;
    const float v = v_low + (v_high - v_low) * noise(static_cast<float>(i), 2.0f);
    const Vec3 p = point(u, v);
    const Vec3 du = point(u + 0.01f, v) - p, dv = point(u, v + 0.01f) - p;
    const Vec3 n = glm::normalize(glm::cross(dv, du));
    const Vec3 t = glm::normalize(du) * size, s = glm::normalize(dv) * size;
    const Vec3 c = p + n * 0.012f;
    b.triangle(c - t * 0.5f - s * 0.6f, c + s * 0.8f, c + t * 0.5f - s * 0.6f, colour);
  }
}

// A crown of `count` leaves fanning out and drooping from `top`.
void crown(MeshBuilder& b, Vec3 top, int count, float length, float width, float rise, Colour colour) {
  for (int i = 0; i < count; ++i) {
    const float a =
        glm::two_pi<float>() * (static_cast<float>(i) + 0.3f * noise(static_cast<float>(i), 5.0f)) / count;
    const Vec3 out(std::cos(a), 0.0f, std::sin(a));
    const Vec3 across(-out.z, 0.0f, out.x);
    b.leaf(top, out * length + Vec3(0.0f, rise, 0.0f), across * width, length * 0.25f, colour);
  }
}

// A plant's shadow on its soil, baked in: a dark disc with a softer rim, a little toward where the sun
// casts, just above the soil's top (which lies a hair over the plant's foot). The shadow map leaves
// the hundreds of plants out, which would cost the sun's pass more than all else in view.
void contact_shadow(MeshBuilder& b, float radius) {
  const Vec3 middle{0.1f, -0.44f, 0.05f};
  constexpr int kSlices = 10;
  const Colour dark = own(0.26f, 0.17f, 0.10f), rim = own(0.34f, 0.23f, 0.14f);
  for (int i = 0; i < kSlices; ++i) {
    const float a0 = glm::two_pi<float>() * static_cast<float>(i) / kSlices;
    const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / kSlices;
    const auto at = [&](float a, float r) { return middle + Vec3(std::cos(a) * r, 0.0f, std::sin(a) * r); };
    b.triangle(middle, at(a1, radius * 0.65f), at(a0, radius * 0.65f), dark);
    b.quad(at(a0, radius * 0.65f), at(a1, radius * 0.65f), at(a1, radius), at(a0, radius), rim);
  }
}

template <Mesh (*Crop)()>
Mesh planted() {
  MeshBuilder b;
  contact_shadow(b, 0.5f);
  Mesh mesh = b.take();
  const Mesh crop = Crop();
  mesh.insert(mesh.end(), crop.begin(), crop.end());
  return mesh;
}

Mesh strawberry() {
  MeshBuilder b;
  // A heart-shaped berry, tip down, its shoulders under the crown.
  const auto point =
      revolved([](float, float v) { return 0.46f * std::sin(kPi * v) * (0.35f + 0.65f * std::sqrt(v)); },
               [](float, float v) { return -0.5f + 0.82f * 0.5f * (1.0f - std::cos(kPi * v)); });
  b.surface(point, 12, 8, true, plain(tinted()));
  flecks(b, point, 20, 0.08f, 0.18f, 0.82f, own(0.98f, 0.86f, 0.35f));
  crown(b, {0.0f, 0.3f, 0.0f}, 6, 0.3f, 0.14f, 0.02f, kLeaf);
  b.box({0.0f, 0.38f, 0.0f}, {0.05f, 0.16f, 0.05f}, kStem);
  return b.take();
}

Mesh pumpkin() {
  MeshBuilder b;
  // Eight ribs with grooves between them; the top sinks in round the stem.
  const auto rib = [](float u) { return 0.86f + 0.14f * std::sqrt(std::abs(std::cos(8.0f * kPi * u))); };
  b.surface(revolved([&](float u, float v) { return 0.5f * std::sin(kPi * v) * rib(u); },
                     [](float, float v) {
                       return -0.42f + 0.72f * 0.5f * (1.0f - std::cos(kPi * v)) - 0.08f * std::pow(v, 6.0f);
                     }),
            24, 6, true,
            [](float u, float) { return tinted(0.9f + 0.1f * std::abs(std::cos(8.0f * kPi * u))); });
  b.at = glm::rotate(glm::translate(glm::mat4(1.0f), {0.0f, 0.22f, 0.0f}), 0.25f, Vec3(0.0f, 0.0f, 1.0f));
  b.lathe({{0.07f, 0.0f}, {0.055f, 0.14f}, {0.045f, 0.24f}, {0.0f, 0.26f}}, 6,
          plain(own(0.40f, 0.45f, 0.16f)));
  b.at = glm::mat4(1.0f);
  b.leaf({0.03f, 0.27f, 0.0f}, {0.3f, 0.02f, 0.12f}, {-0.08f, 0.0f, 0.2f}, 0.08f, kLeaf);
  return b.take();
}

// A cob of kernels about y: rows of bumps, every other kernel a shade darker.
void cob(MeshBuilder& b, float radius, float low, float high) {
  b.surface(revolved(
                [=](float u, float v) {
                  const float kernel = 1.0f + 0.05f * std::abs(std::sin(8.0f * kPi * u));
                  return radius * std::pow(std::sin(kPi * (0.08f + 0.84f * v)), 0.5f) * kernel;
                },
                [=](float, float v) { return low + (high - low) * v; }),
            16, 6, true, [](float u, float v) {
              const int ring = static_cast<int>(v * 6.0f), row = static_cast<int>(u * 16.0f);
              return tinted((ring + row) % 2 ? 1.0f : 0.86f);
            });
}

Mesh corn() {
  MeshBuilder b;
  cob(b, 0.2f, -0.42f, 0.5f);
  // Three husk leaves, each a third of the way round and a little open.
  for (int i = 0; i < 3; ++i) {
    const float a0 = static_cast<float>(i) / 3.0f;
    b.surface(
        [=](float u, float v) {
          const float a = glm::two_pi<float>() * (a0 + 0.28f * u);
          const float r = 0.21f + 0.14f * v * v;
          return Vec3(r * std::cos(a), -0.5f + 0.62f * v, r * std::sin(a));
        },
        4, 3, false, plain(i % 2 ? kLightLeaf : kLeaf));
  }
  b.lathe({{0.06f, -0.5f}, {0.05f, -0.38f}}, 6, plain(kStem));
  return b.take();
}

Mesh corn_plant() {
  MeshBuilder b;
  contact_shadow(b, 0.3f);
  b.lathe({{0.06f, -0.5f}, {0.045f, 0.1f}, {0.02f, 0.5f}}, 6, plain(kStem));
  for (int i = 0; i < 4; ++i) {
    const float a = static_cast<float>(i) * 2.3f;
    const Vec3 out(std::cos(a), 0.0f, std::sin(a));
    b.leaf({0.0f, -0.35f + 0.2f * static_cast<float>(i), 0.0f}, out * 0.42f + Vec3(0.0f, 0.25f, 0.0f),
           Vec3(-out.z, 0.0f, out.x) * 0.1f, 0.18f, i % 2 ? kLeaf : kLightLeaf);
  }
  // One ripe cob on the stalk's side, leaning out.
  b.at = glm::rotate(glm::translate(glm::mat4(1.0f), {0.1f, 0.0f, 0.0f}), -0.35f, Vec3(0.0f, 0.0f, 1.0f));
  b.at = glm::scale(b.at, Vec3(0.5f));
  cob(b, 0.22f, -0.35f, 0.45f);
  for (int i = 0; i < 2; ++i) {
    const float a0 = 0.5f * static_cast<float>(i);
    b.surface(
        [=](float u, float v) {
          const float a = glm::two_pi<float>() * (a0 + 0.3f * u);
          const float r = 0.23f + 0.12f * v;
          return Vec3(r * std::cos(a), -0.4f + 0.5f * v, r * std::sin(a));
        },
        3, 2, false, plain(kLightLeaf));
  }
  return b.take();
}

Mesh dragon_fruit() {
  MeshBuilder b;
  const auto point =
      revolved([](float, float v) { return 0.4f * std::sin(kPi * v); },
               [](float, float v) { return -0.48f + 0.9f * 0.5f * (1.0f - std::cos(kPi * v)); });
  b.surface(point, 10, 6, true, plain(tinted()));
  // Scales: leafy flaps lying along the skin, their tips curling out, green at the top.
  for (int ring = 0; ring < 3; ++ring) {
    for (int i = 0; i < 5; ++i) {
      const float u = (static_cast<float>(i) + 0.5f * static_cast<float>(ring)) / 5.0f;
      const float v = 0.3f + 0.22f * static_cast<float>(ring);
      const Vec3 p = point(u, v), up = glm::normalize(point(u, v + 0.1f) - p);
      const Vec3 out = glm::normalize(Vec3(p.x, 0.0f, p.z));
      b.leaf(p + out * 0.01f, up * 0.26f + out * 0.06f, glm::cross(up, out) * 0.14f, -0.06f,
             ring == 2 ? kLightLeaf : own(0.62f, 0.78f, 0.25f));
    }
  }
  crown(b, {0.0f, 0.4f, 0.0f}, 4, 0.16f, 0.09f, 0.1f, kLightLeaf);
  return b.take();
}

Mesh carrot() {
  MeshBuilder b;
  contact_shadow(b, 0.4f);
  // The root's shoulder above the soil, with a few rings, and a tuft of leaves.
  b.lathe({{0.0f, -0.5f}, {0.12f, -0.3f}, {0.2f, -0.1f}, {0.24f, 0.02f}, {0.18f, 0.08f}, {0.0f, 0.1f}}, 10,
          [](float, float v) { return tinted(static_cast<int>(v * 5.0f) % 2 ? 1.0f : 0.9f); });
  for (int i = 0; i < 5; ++i) {
    const float a = glm::two_pi<float>() * static_cast<float>(i) / 5.0f;
    const Vec3 out(std::cos(a), 0.0f, std::sin(a));
    b.leaf({0.0f, 0.08f, 0.0f}, out * 0.14f + Vec3(0.0f, 0.4f, 0.0f), Vec3(-out.z, 0.0f, out.x) * 0.12f,
           -0.05f, i % 2 ? kLeaf : kLightLeaf);
  }
  return b.take();
}

Mesh tree() {
  MeshBuilder b;
  b.lathe({{0.08f, -0.5f}, {0.055f, -0.3f}, {0.045f, -0.05f}}, 7, plain(kBark));
  // Three layers of leafage, lumpy, darker underneath, lighter toward the sun.
  const struct {
    float y, radius, height;
    Colour colour;
  } layers[] = {
      {-0.12f, 0.3f, 0.2f, kDarkLeaf}, {0.08f, 0.26f, 0.2f, kLeaf}, {0.26f, 0.18f, 0.16f, kLightLeaf}};
  int seed = 0;
  for (const auto& layer : layers) {
    ++seed;
    b.surface(revolved(
                  [&](float u, float v) {
                    return layer.radius * std::sin(kPi * v) *
                           (0.85f + 0.3f * noise(std::round(u * 9.0f), static_cast<float>(seed)));
                  },
                  [&](float, float v) { return layer.y + layer.height * 0.5f * -std::cos(kPi * v); }),
              9, 5, true, [&](float, float v) {
                const float shade = 0.85f + 0.2f * v;
                return Colour(layer.colour.r * shade, layer.colour.g * shade, layer.colour.b * shade, 0.0f);
              });
  }
  return b.take();
}

// Cylinders and discs about y, as the primitive cylinder is laid (diameter 1, height 1).
Mesh wheel() {
  MeshBuilder b;
  // A tyre with a rounded shoulder and tread ribs, a pale rim and a hub with bolts on each side, so a
  // turning wheel shows it turns.
  b.lathe({{0.38f, -0.5f}, {0.48f, -0.42f}, {0.5f, -0.25f}, {0.5f, 0.25f}, {0.48f, 0.42f}, {0.38f, 0.5f}}, 12,
          [](float u, float v) {
            return tinted(v > 0.2f && v < 0.8f && static_cast<int>(u * 12.0f) % 2 ? 0.7f : 1.0f);
          });
  for (float side : {-1.0f, 1.0f}) {
    b.at = glm::scale(glm::mat4(1.0f), Vec3(1.0f, side, 1.0f));
    b.lathe({{0.38f, 0.5f}, {0.3f, 0.48f}, {0.12f, 0.52f}, {0.0f, 0.54f}}, 10,
            [](float, float v) { return v < 0.4f ? own(0.9f, 0.85f, 0.6f) : own(0.95f, 0.75f, 0.15f); });
    for (int i = 0; i < 3; ++i) {
      const float a = glm::two_pi<float>() * static_cast<float>(i) / 3.0f;
      b.box({0.2f * std::cos(a), 0.52f, 0.2f * std::sin(a)}, {0.07f, 0.05f, 0.07f}, kSteel);
    }
  }
  return b.take();
}

// The reel in front of the harvester, about x (length 1, diameter 1): an axle with arms, and bats that
// sweep the crop in as it turns.
Mesh reel() {
  MeshBuilder b;
  b.at = glm::rotate(glm::mat4(1.0f), kPi / 2.0f, Vec3(0.0f, 0.0f, 1.0f));
  b.lathe({{0.06f, -0.5f}, {0.06f, 0.5f}}, 6, plain(kSteel));
  b.at = glm::mat4(1.0f);
  constexpr int kBats = 5;
  for (int i = 0; i < kBats; ++i) {
    const float a = glm::two_pi<float>() * static_cast<float>(i) / kBats;
    const Vec3 out(0.0f, std::cos(a), std::sin(a));
    b.at = glm::translate(glm::mat4(1.0f), out * 0.42f);
    b.box({}, {0.96f, 0.1f, 0.1f}, tinted());
    b.at = glm::mat4(1.0f);
    for (float x : {-0.42f, 0.0f, 0.42f}) {
      const Vec3 across = glm::normalize(glm::cross(Vec3(1.0f, 0.0f, 0.0f), out)) * 0.02f;
      const Vec3 inner = Vec3(x, 0.0f, 0.0f) + out * 0.05f, outer = Vec3(x, 0.0f, 0.0f) + out * 0.4f;
      b.quad(inner - across, outer - across, outer + across, inner + across, kSteel);
      // Tines hang from the bats, raking the crop toward the cutter.
      const Vec3 tine = outer + out * 0.04f;
      b.quad(tine - across, tine + out * 0.08f + glm::cross(Vec3(1.0f, 0.0f, 0.0f), out) * 0.08f - across,
             tine + out * 0.08f + glm::cross(Vec3(1.0f, 0.0f, 0.0f), out) * 0.08f + across, tine + across,
             kSteel);
    }
  }
  return b.take();
}

// A box whose faces are grids painted at (u, v) of the top (u along x, v along z): what grounds, decks
// and awnings are made of. The sides take the paint of the top's edge they meet.
void slab(MeshBuilder& b, int columns, int rows, const MeshBuilder::Paint& paint) {
  const auto flat = [&](Vec3 origin, Vec3 du, Vec3 dv, int cs, int rs, const MeshBuilder::Paint& p) {
    b.surface([=](float u, float v) { return origin + du * u + dv * v; }, cs, rs, false, p);
  };
  flat({-0.5f, 0.5f, -0.5f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, columns, rows, paint);
  flat({-0.5f, -0.5f, -0.5f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, columns, 1,
       [&](float u, float) { return paint(u, 0.0f); });
  flat({0.5f, -0.5f, 0.5f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, columns, 1,
       [&](float u, float) { return paint(1.0f - u, 1.0f); });
  flat({-0.5f, -0.5f, 0.5f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, rows, 1,
       [&](float v, float) { return paint(0.0f, 1.0f - v); });
  flat({0.5f, -0.5f, -0.5f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, rows, 1,
       [&](float v, float) { return paint(1.0f, v); });
  b.quad({-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f},
         tinted(0.6f));
}

Mesh meadow() {
  MeshBuilder b;
  // Patches of lighter and darker grass, so the ground reads as a meadow and shows the harvester moving.
  slab(b, 22, 30, [](float u, float v) {
    const float patch = noise(std::floor(u * 11.0f), std::floor(v * 15.0f));
    return tinted(0.95f + 0.07f * patch);
  });
  return b.take();
}

Mesh furrows() {
  MeshBuilder b;
  // Ridges and furrows across the plot, one pair per row of plants.
  slab(b, 1, 14, [](float, float v) { return tinted(static_cast<int>(v * 14.0f) % 2 ? 1.0f : 0.78f); });
  return b.take();
}

Mesh planks() {
  MeshBuilder b;
  // Boards across the deck, each its own shade of the wood.
  slab(b, 22, 1, [](float u, float) { return tinted(0.86f + 0.18f * noise(std::floor(u * 22.0f), 3.0f)); });
  return b.take();
}

Mesh awning() {
  MeshBuilder b;
  // Stripes of the kiosk's colour and white, like a market stall's.
  slab(b, 1, 8,
       [](float, float v) { return static_cast<int>(v * 8.0f) % 2 ? own(0.97f, 0.96f, 0.92f) : tinted(); });
  return b.take();
}

Mesh water() {
  MeshBuilder b;
  // A flat sheet with bands of lighter ripples.
  b.surface([](float u, float v) { return Vec3(u - 0.5f, 0.0f, v - 0.5f); }, 32, 32, false,
            [](float u, float v) {
              const float ripple = std::sin(u * 70.0f + 4.0f * std::sin(v * 23.0f)) * std::sin(v * 50.0f);
              return tinted(ripple > 0.6f
                                ? 1.18f
                                : 0.96f + 0.06f * noise(std::floor(u * 32.0f), std::floor(v * 32.0f)));
            });
  return b.take();
}

Mesh hedge() {
  MeshBuilder b;
  // A clipped hedge: a darker foot and a rounded, lumpy top; laid end to end along x.
  b.box({0.0f, -0.3f, 0.0f}, {1.0f, 0.4f, 0.9f}, tinted(0.7f));
  b.surface(
      [](float u, float v) {
        const float lump = 1.0f + 0.12f * std::sin(u * 2.0f * glm::two_pi<float>()) * std::sin(kPi * v);
        return Vec3(u - 0.5f, -0.1f + 0.6f * std::sin(kPi * v) * lump, -0.5f * std::cos(kPi * v) * lump);
      },
      4, 6, false,
      [](float u, float v) { return tinted(0.9f + 0.15f * v + 0.05f * noise(std::floor(u * 4.0f), v)); });
  return b.take();
}

Mesh fence() {
  MeshBuilder b;
  // Two posts and two rails, laid end to end along x.
  for (float x : {-0.45f, 0.45f}) b.box({x, 0.0f, 0.0f}, {0.1f, 1.0f, 0.12f}, tinted(0.9f));
  b.box({0.0f, 0.28f, 0.0f}, {1.0f, 0.12f, 0.06f}, tinted());
  b.box({0.0f, -0.08f, 0.0f}, {1.0f, 0.12f, 0.06f}, tinted());
  return b.take();
}

// The harvester's body (unit box, front toward +z): a hull with a narrower deck on top, a dark skirt,
// a grille and headlights in front.
Mesh hull() {
  MeshBuilder b;
  b.box({0.0f, -0.1f, 0.0f}, {1.0f, 0.6f, 1.0f}, tinted());
  b.box({0.0f, 0.35f, -0.02f}, {0.84f, 0.3f, 0.96f}, tinted(0.88f));
  b.box({0.0f, -0.43f, 0.0f}, {1.02f, 0.14f, 1.01f}, own(0.18f, 0.18f, 0.2f));
  constexpr float kFront = 0.503f;
  b.quad({-0.34f, -0.3f, kFront}, {0.34f, -0.3f, kFront}, {0.34f, 0.1f, kFront}, {-0.34f, 0.1f, kFront},
         own(0.16f, 0.16f, 0.18f));
  for (float x : {-0.4f, 0.4f}) b.box({x, 0.06f, 0.5f}, {0.12f, 0.14f, 0.02f}, own(1.0f, 0.96f, 0.75f));
  return b.take();
}

Mesh cab() {
  MeshBuilder b;
  b.box({0.0f, -0.05f, 0.0f}, {1.0f, 0.9f, 1.0f}, tinted());
  b.box({0.0f, 0.45f, 0.0f}, {1.06f, 0.1f, 1.06f}, tinted(0.85f));
  // Glass all round the upper half, a hair proud of the faces.
  constexpr float kOut = 0.502f;
  b.quad({-0.42f, 0.05f, kOut}, {0.42f, 0.05f, kOut}, {0.42f, 0.38f, kOut}, {-0.42f, 0.38f, kOut}, kGlass);
  b.quad({0.42f, 0.05f, -kOut}, {-0.42f, 0.05f, -kOut}, {-0.42f, 0.38f, -kOut}, {0.42f, 0.38f, -kOut},
         kGlass);
  b.quad({kOut, 0.05f, 0.42f}, {kOut, 0.05f, -0.42f}, {kOut, 0.38f, -0.42f}, {kOut, 0.38f, 0.42f}, kGlass);
  b.quad({-kOut, 0.05f, -0.42f}, {-kOut, 0.05f, 0.42f}, {-kOut, 0.38f, 0.42f}, {-kOut, 0.38f, -0.42f},
         kGlass);
  return b.take();
}

Mesh bin() {
  MeshBuilder b;
  // An open hopper: a floor and four low walls, so the load shows over them.
  b.box({0.0f, -0.45f, 0.0f}, {1.0f, 0.1f, 1.0f}, tinted(0.8f));
  b.box({0.0f, 0.0f, 0.47f}, {1.0f, 1.0f, 0.06f}, tinted());
  b.box({0.0f, 0.0f, -0.47f}, {1.0f, 1.0f, 0.06f}, tinted());
  b.box({0.47f, 0.0f, 0.0f}, {0.06f, 1.0f, 0.88f}, tinted());
  b.box({-0.47f, 0.0f, 0.0f}, {0.06f, 1.0f, 0.88f}, tinted());
  b.box({0.0f, 0.5f, 0.47f}, {1.04f, 0.06f, 0.1f}, own(0.95f, 0.78f, 0.2f));
  b.box({0.0f, 0.5f, -0.47f}, {1.04f, 0.06f, 0.1f}, own(0.95f, 0.78f, 0.2f));
  return b.take();
}

// A pointer's arrow, pointing along +z as a LookAt turns it: a flat shaft and a wide head, so from above
// and from the side it reads as an arrow whichever way it turns.
Mesh arrow() {
  MeshBuilder b;
  constexpr float kHalf = 0.5f, kNeck = 0.0f;
  b.box({0.0f, 0.0f, (kNeck - kHalf) / 2.0f}, {0.44f, 2.0f * kHalf, kHalf - kNeck}, tinted(0.92f));
  const Vec3 left(-kHalf, 0.0f, kNeck), right(kHalf, 0.0f, kNeck), tip(0.0f, 0.0f, kHalf);
  const Vec3 up(0.0f, kHalf, 0.0f);
  b.triangle(left + up, tip + up, right + up, tinted());
  b.triangle(right - up, tip - up, left - up, tinted(0.8f));
  b.quad(left - up, tip - up, tip + up, left + up, tinted(0.9f));
  b.quad(tip - up, right - up, right + up, tip + up, tinted(0.9f));
  b.quad(right - up, left - up, left + up, right + up, tinted(0.85f));
  return b.take();
}

// A soft shadow to lay under something that moves or stands on grounds of any colour: a disc in x-z,
// darkest in the middle and fading to white (which darkens nothing) at its rim.
Mesh shadow() {
  MeshBuilder b;
  constexpr int kSlices = 16;
  const float rings[] = {0.0f, 0.3f, 0.42f, 0.5f};
  const float shades[] = {0.55f, 0.6f, 0.78f, 1.0f};
  const auto at = [](int slice, float r) {
    const float a = glm::two_pi<float>() * static_cast<float>(slice) / kSlices;
    return Vec3(std::cos(a) * r, 0.0f, std::sin(a) * r);
  };
  for (int ring = 0; ring < 3; ++ring) {
    for (int slice = 0; slice < kSlices; ++slice) {
      const MeshVertex corners[4] = {
          {at(slice, rings[ring]), kWorldUp, own(shades[ring], shades[ring], shades[ring])},
          {at(slice + 1, rings[ring]), kWorldUp, own(shades[ring], shades[ring], shades[ring])},
          {at(slice + 1, rings[ring + 1]), kWorldUp,
           own(shades[ring + 1], shades[ring + 1], shades[ring + 1])},
          {at(slice, rings[ring + 1]), kWorldUp, own(shades[ring + 1], shades[ring + 1], shades[ring + 1])}};
      b.corners(corners[0], corners[1], corners[2]);
      b.corners(corners[0], corners[2], corners[3]);
    }
  }
  return b.take();
}

}  // namespace

const std::vector<Model>& models() {
  static const std::vector<Model> all = {
      {"strawberry", strawberry},
      {"strawberry plant", planted<strawberry>},
      {"pumpkin", pumpkin},
      {"pumpkin plant", planted<pumpkin>},
      {"corn", corn},
      {"corn plant", corn_plant},
      {"dragon fruit", dragon_fruit},
      {"carrot", carrot},
      {"tree", tree},
      {"wheel", wheel},
      {"reel", reel},
      {"hull", hull},
      {"cab", cab},
      {"bin", bin},
      {"arrow", arrow},
      {"hedge", hedge},
      {"fence", fence},
      {"awning", awning},
      {"meadow", meadow},
      {"furrows", furrows},
      {"planks", planks},
      {"water", water},
      {"shadow", shadow, true},
  };
  return all;
}

}  // namespace fh::render
