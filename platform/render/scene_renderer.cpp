/*
 * Draws the world's meshes and particles by instancing. The constructor builds one shader program
 * and uploads the triangles of a few unit-sized shapes once; render() then walks the live scene
 * each frame and queues one Instance record per mesh or particle in the batch of its shape. Each
 * queue with anything in it is streamed to the GPU, drawn in one call and emptied, so nothing
 * carries over to the next frame. A shape's index in kMeshes is also the index of its batch, and
 * particles count on the box being at index 0.
 */
#include "platform/render/scene_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/effects.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/world.h"

namespace fh {
namespace {

constexpr float kPi = 3.14159265358979f;

// Light travels down, a little forward and to the right, so tops are bright and sides still read.
const Vec3 kLightDirection = glm::normalize(Vec3(0.4f, -1.0f, 0.3f));
// With kDiffuse this spans the brightness: a face turned away from the light gets 0.45 of its
// colour, one facing it squarely 0.45 + 0.6 = 1.05, which the fragment shader caps at 1 per
// channel.
constexpr float kAmbient = 0.45f;
constexpr float kDiffuse = 0.6f;

// The body is kept to the GLSL ES 3.00 subset; only the version line is desktop.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in mat4 model;
layout(location = 6) in mat3 normal_matrix;
layout(location = 9) in vec4 colour;
uniform mat4 view_projection;
out vec3 world_normal;
out vec4 base_colour;
void main() {
  world_normal = normal_matrix * normal;
  base_colour = colour;
  gl_Position = view_projection * model * vec4(position, 1.0);
}
)";

// The normal is normalised per fragment because both the normal matrix and the interpolation
// between vertices change its length. The light direction points away from the light, hence the
// minus sign.
constexpr const char* kFragmentShader = R"(#version 330 core
precision mediump float;
in vec3 world_normal;
in vec4 base_colour;
uniform vec3 light_direction;
uniform float ambient;
uniform float diffuse;
out vec4 fragment;
void main() {
  float lit = ambient + diffuse * max(dot(normalize(world_normal), -light_direction), 0.0);
  fragment = vec4(min(base_colour.rgb * lit, vec3(1.0)), base_colour.a);
}
)";

// Uploaded as raw bytes: the attribute setup in the constructor reads position at offset 0 and
// normal at its offsetof, so a new or reordered field must be matched there.
struct Vertex {
  Vec3 position;
  Vec3 normal;
};

// What one instance carries: its model matrix, the matrix for its normals, its colour.
struct Instance {
  glm::mat4 model;
  glm::mat3 normal_matrix;
  Colour colour;
};
// Instances go to the GPU as raw bytes and the attributes step from column to column without gaps,
// so padding inside or between the matrices would shift what the shader reads. 29 floats make 116
// bytes.
static_assert(sizeof(Instance) == sizeof(float) * (16 + 9 + 4));

using Mesh = std::vector<Vertex>;

void add_triangle(Mesh& mesh, Vertex a, Vertex b, Vertex c) {
  mesh.push_back(a);
  mesh.push_back(b);
  mesh.push_back(c);
}

// The corners must run round the edge in order, since the quad is split along the a-c diagonal.
// Corners are not shared between faces, which keeps each face's normal flat.
void add_quad(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal) {
  add_triangle(mesh, {a, normal}, {b, normal}, {c, normal});
  add_triangle(mesh, {a, normal}, {c, normal}, {d, normal});
}

// All meshes are unit sized about the origin: a 1x1x1 box, a sphere of diameter 1, a cylinder and a cone
// of diameter 1 and height 1 along y (the cone's tip up), and a 1x1 plane in x-z facing up.
Mesh box() {
  Mesh mesh;
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      // The other two axes follow from the first by wrapping round: axis 0 with side 1 gives n =
      // (1, 0, 0), u along y and v along z, so the face is centred at (0.5, 0, 0) and reaches 0.5
      // each way.
      Vec3 n(0.0f), u(0.0f), v(0.0f);
      n[axis] = side;
      u[(axis + 1) % 3] = 0.5f;
      v[(axis + 2) % 3] = 0.5f;
      const Vec3 c = n * 0.5f;
      // Both sides of an axis use the same u and v, so their windings are opposite as seen from
      // outside. That works because render() turns face culling off.
      add_quad(mesh, c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  }
  return mesh;
}

Mesh plane() {
  Mesh mesh;
  add_quad(mesh, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.5f},
           kWorldUp);
  return mesh;
}

Vec3 on_circle(int slice, int slices, float radius, float y) {
  // Slice `slices` comes back to the angle of slice 0, which lets callers ask for slice + 1 and
  // close the ring. Slice 5 of 20 is a quarter turn and lands on +z.
  const float a = 2.0f * kPi * static_cast<float>(slice) / static_cast<float>(slices);
  return {radius * std::cos(a), y, radius * std::sin(a)};
}

Mesh sphere() {
  constexpr int kStacks = 12;
  constexpr int kSlices = 20;
  Mesh mesh;
  auto point = [](int stack, int slice) {
    const float polar = kPi * static_cast<float>(stack) / kStacks;
    // The ring point lies on a sphere of radius 1, so it serves as the normal as it is and,
    // halved, as the position. Stack 0 is the top pole, stack 6 the equator, stack 12 the bottom
    // pole.
    const Vec3 ring = on_circle(slice, kSlices, std::sin(polar), std::cos(polar));
    return Vertex{ring * 0.5f, ring};
  };
  for (int stack = 0; stack < kStacks; ++stack) {
    for (int slice = 0; slice < kSlices; ++slice) {
      const Vertex a = point(stack, slice), b = point(stack, slice + 1);
      const Vertex c = point(stack + 1, slice + 1), d = point(stack + 1, slice);
      // At the top pole a and b coincide and at the bottom pole c and d do, so one of the two
      // triangles there has no area and draws nothing.
      add_triangle(mesh, a, b, c);
      add_triangle(mesh, a, c, d);
    }
  }
  return mesh;
}

// A cylinder, or a cone when the top radius is 0, with its caps.
Mesh tube(float top_radius) {
  constexpr int kSlices = 20;
  const float slope = 0.5f - top_radius;  // radial drop over the unit height, for the side normals
  Mesh mesh;
  for (int slice = 0; slice < kSlices; ++slice) {
    const Vec3 b0 = on_circle(slice, kSlices, 0.5f, -0.5f), b1 = on_circle(slice + 1, kSlices, 0.5f, -0.5f);
    const Vec3 t0 = on_circle(slice, kSlices, top_radius, 0.5f);
    const Vec3 t1 = on_circle(slice + 1, kSlices, top_radius, 0.5f);
    // The slope tilts the side normal upwards as the tube narrows: it is 0 for the cylinder, whose
    // normals stay level, and 0.5 for the cone. Sharing normals between neighbouring slices makes
    // the side look round.
    const Vec3 n0 = glm::normalize(on_circle(slice, kSlices, 1.0f, slope));
    const Vec3 n1 = glm::normalize(on_circle(slice + 1, kSlices, 1.0f, slope));
    add_triangle(mesh, {b0, n0}, {b1, n1}, {t1, n1});
    // With a top radius of 0, t0 and t1 are both the tip: one triangle per slice closes the side,
    // and the second one and the top cap would have no area.
    if (top_radius > 0.0f) {
      add_triangle(mesh, {b0, n0}, {t1, n1}, {t0, n0});
      add_triangle(mesh, {{0.0f, 0.5f, 0.0f}, kWorldUp}, {t1, kWorldUp}, {t0, kWorldUp});
    }
    add_triangle(mesh, {{0.0f, -0.5f, 0.0f}, -kWorldUp}, {b0, -kWorldUp}, {b1, -kWorldUp});
  }
  return mesh;
}

// A number in [0, 1) that is always the same for the same seed: particles fly the same way every frame.
float scatter(std::uint32_t seed) {
  seed ^= seed >> 16;
  seed *= 0x7feb352dU;
  seed ^= seed >> 15;
  seed *= 0x846ca68bU;
  seed ^= seed >> 16;
  // Only the upper 24 bits are kept because a float holds that many exactly. The largest result is
  // (2^24 - 1) / 2^24, so rounding cannot bring it up to 1.
  return static_cast<float>(seed >> 8) / static_cast<float>(1U << 24);
}

// The way particle `i` flies, for the effect's shape (y up).
Vec3 particle_direction(const ParticleEffect& effect, std::uint32_t i) {
  // Each particle takes three seeds of its own, 1 to 3 for particle 0 and 4 to 6 for particle 1,
  // so its numbers are not shared with its neighbours. They depend on the index alone, so effects
  // of the same shape scatter alike.
  const float u = scatter(i * 3U + 1U), v = scatter(i * 3U + 2U), w = scatter(i * 3U + 3U);
  const float around = u * glm::two_pi<float>();
  float up = 0.0f;
  switch (effect.shape) {
    case ParticleShape::Sphere:
      // Heights spread evenly over -1..1 cover a sphere evenly; an evenly spread polar angle would
      // crowd particles at the poles.
      up = 2.0f * v - 1.0f;
      break;
    case ParticleShape::Hemisphere:
      up = v;
      break;
    case ParticleShape::Cone:
      // The angle is in degrees from straight up to the cone's edge, so 30 gives a cone 60 degrees
      // wide in all.
      up = std::cos(glm::radians(effect.angle) * v);
      break;
    case ParticleShape::Box:
      // Leaves early: the box's vector is not of unit length and takes no speed factor, so at any
      // one age the particles fill a box that is centred in x and z and rises from the origin.
      return Vec3(u - 0.5f, w, v - 0.5f);
  }
  // The max keeps a rounding error just below zero from becoming a NaN position.
  const float side = std::sqrt(std::max(0.0f, 1.0f - up * up));
  // Speeds vary between 0.6 and 1 of the full one, so the particles fill a volume instead of
  // forming a thin shell.
  return Vec3(side * std::cos(around), up, side * std::sin(around)) * (0.6f + 0.4f * w);
}

// The effect's particles as small cubes: flown out from `origin`, pulled down by its gravity, fading
// from its colour to its end colour over its lifetime.
void add_particles(const ParticleEffect& effect, Vec3 origin, double now, std::vector<Instance>& out) {
  // Everything follows from the age alone and no particle state is kept between frames, so a
  // skipped or slow frame does not change the path.
  const float age = static_cast<float>(now - effect.started());
  // A lifetime of zero or less counts as already over, which avoids dividing by it. With a
  // lifetime of 2 and an age of 1, t is 0.5: the colour is halfway and the size is down to 0.75.
  const float t = effect.lifetime > 0.0f ? std::clamp(age / effect.lifetime, 0.0f, 1.0f) : 1.0f;
  const Colour colour = glm::mix(effect.colour, effect.end_colour, t);
  const float size = effect.size * (1.0f - 0.5f * t);
  for (int i = 0; i < effect.count; ++i) {
    const Vec3 at = origin + particle_direction(effect, static_cast<std::uint32_t>(i)) * effect.speed * age +
                    Vec3(0.0f, -0.5f * effect.gravity * age * age, 0.0f);
    Instance instance;
    instance.model = glm::scale(glm::translate(glm::mat4(1.0f), at), Vec3(size));
    // The cubes are scaled evenly and never turned, so their normals need no correction.
    instance.normal_matrix = glm::mat3(1.0f);
    instance.colour = Colour(colour.r, colour.g, colour.b, 1.0f);
    out.push_back(instance);
  }
}

struct MeshKind {
  std::string_view name;
  Mesh (*make)();
};
// The batches take their number from this array, but its own count and the list of names in
// render()'s warning are changed by hand. Names are matched exactly.
const std::array<MeshKind, 5> kMeshes{{
    {"box", box},
    {"cylinder", [] { return tube(0.5f); }},
    {"sphere", sphere},
    {"cone", [] { return tube(0.0f); }},
    {"plane", plane},
}};

// The caller owns the shader returned. On failure it is deleted here before the throw, and the
// message carries at most 1023 characters of the driver's log.
GLuint compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::array<char, 1024> text{};
    glGetShaderInfoLog(shader, text.size(), nullptr, text.data());
    glDeleteShader(shader);
    throw std::runtime_error(std::string("renderer: ") + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                             " shader does not compile: " + text.data());
  }
  return shader;
}

}  // namespace

struct SceneRenderer::Gl {
  struct Batch {
    GLuint vao = 0;
    GLuint vertices = 0;
    GLuint instances = 0;
    GLsizei vertex_count = 0;
    // Filled during the scene walk and cleared after the draw; clearing keeps the vector's
    // capacity, so a steady scene soon stops allocating here.
    std::vector<Instance> pending;
  };
  GLuint program = 0;
  GLint view_projection = -1;
  std::array<Batch, kMeshes.size()> batches;
  std::set<std::string> unknown_meshes;  // warned about once each
  bool warned_no_camera = false;
};

SceneRenderer::SceneRenderer(World& world) : world_(world), gl_(std::make_unique<Gl>()) {
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = 0;
  // A constructor that throws does not run its destructor, so GL objects made so far must be
  // deleted by hand. The same goes for the program when linking fails below.
  try {
    fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  gl_->program = glCreateProgram();
  glAttachShader(gl_->program, vs);
  glAttachShader(gl_->program, fs);
  glLinkProgram(gl_->program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(gl_->program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::array<char, 1024> text{};
    glGetProgramInfoLog(gl_->program, text.size(), nullptr, text.data());
    glDeleteProgram(gl_->program);
    throw std::runtime_error(std::string("renderer: shaders do not link: ") + text.data());
  }
  gl_->view_projection = glGetUniformLocation(gl_->program, "view_projection");
  // glUniform calls write to the program in use, so it must be bound first. The values stay with
  // the program, which is why the light is set once and not every frame.
  glUseProgram(gl_->program);
  glUniform3fv(glGetUniformLocation(gl_->program, "light_direction"), 1, glm::value_ptr(kLightDirection));
  glUniform1f(glGetUniformLocation(gl_->program, "ambient"), kAmbient);
  glUniform1f(glGetUniformLocation(gl_->program, "diffuse"), kDiffuse);

  for (std::size_t i = 0; i < kMeshes.size(); ++i) {
    Gl::Batch& batch = gl_->batches[i];
    const Mesh mesh = kMeshes[i].make();
    batch.vertex_count = static_cast<GLsizei>(mesh.size());
    glGenVertexArrays(1, &batch.vao);
    glBindVertexArray(batch.vao);
    glGenBuffers(1, &batch.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, batch.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.size() * sizeof(Vertex)), mesh.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));

    glGenBuffers(1, &batch.instances);
    // The vertex array remembers the buffer that was bound when each attribute was pointed, so
    // binding another one here leaves attributes 0 and 1 reading the vertices.
    glBindBuffer(GL_ARRAY_BUFFER, batch.instances);
    // Locations 2-5 are the model matrix's columns, 6-8 the normal matrix's, 9 the colour.
    auto instance_attribute = [](GLuint location, GLint size, std::size_t offset) {
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<const void*>(offset));
      // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
      glVertexAttribDivisor(location, 1);
    };
    for (GLuint c = 0; c < 4; ++c)
      instance_attribute(2 + c, 4, offsetof(Instance, model) + c * sizeof(glm::vec4));
    for (GLuint c = 0; c < 3; ++c)
      instance_attribute(6 + c, 3, offsetof(Instance, normal_matrix) + c * sizeof(glm::vec3));
    instance_attribute(9, 4, offsetof(Instance, colour));
  }
  glBindVertexArray(0);
  // Registered last, so a throw above leaves no half-built system in the world.
  world_.add_system(*this);
}

SceneRenderer::~SceneRenderer() {
  // Unregistered before the GL objects go, so the world holds no system whose buffers are already
  // deleted.
  world_.remove_system(*this);
  for (Gl::Batch& batch : gl_->batches) {
    glDeleteBuffers(1, &batch.instances);
    glDeleteBuffers(1, &batch.vertices);
    glDeleteVertexArrays(1, &batch.vao);
  }
  glDeleteProgram(gl_->program);
}

void SceneRenderer::set_viewport(int width, int height) {
  // At least 1 in each direction, since render() divides width by height and a minimised window
  // can report 0.
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
}

void SceneRenderer::render() {
  draw_calls_ = 0;
  instances_drawn_ = 0;
  const Camera* camera = nullptr;

  // One walk of the live scene gathers the camera and every mesh, skipping inactive branches whole.
  std::vector<const Transform*> stack(world_.roots().rbegin(), world_.roots().rend());
  while (!stack.empty()) {
    const Transform* transform = stack.back();
    stack.pop_back();
    const Object& object = transform->object();
    // Its children have not been pushed yet, so leaving here skips the whole branch.
    if (!object.active_in_hierarchy()) continue;
    for (const auto& component : object.components()) {
      if (!component->active_and_enabled()) continue;
      if (const auto* seen = dynamic_cast<const Camera*>(component.get())) {
        // The comparison is strict: among cameras of equal depth the first one met in the walk
        // wins.
        if (!camera || seen->depth > camera->depth) camera = seen;
      } else if (const auto* effect = dynamic_cast<const ParticleEffect*>(component.get())) {
        if (effect->is_playing())
          add_particles(*effect, transform->position(), world_.clock().time(), gl_->batches[0].pending);
      } else if (const auto* mesh = dynamic_cast<const MeshRenderer*>(component.get())) {
        std::size_t kind = 0;
        while (kind < kMeshes.size() && kMeshes[kind].name != mesh->mesh) ++kind;
        if (kind == kMeshes.size()) {
          // insert() reports true only for a name not seen before, so a hundred objects with the
          // same wrong mesh give one warning, naming the first of them.
          if (gl_->unknown_meshes.insert(mesh->mesh).second)
            log::warning("renderer: MeshRenderer on '" + object.path() + "' has unknown mesh '" + mesh->mesh +
                         "' (box, cylinder, sphere, cone or plane); not drawn");
          continue;
        }
        Instance instance;
        instance.model = transform->local_to_world();
        // The inverse transpose keeps normals at right angles to surfaces under uneven scaling: a
        // scale of (2, 1, 1) multiplies normals by (0.5, 1, 1).
        instance.normal_matrix = glm::transpose(glm::inverse(glm::mat3(instance.model)));
        instance.colour = mesh->colour;
        gl_->batches[kind].pending.push_back(instance);
      }
    }
    // Pushed in reverse so that the first child is popped first, as with the roots above; this
    // order decides ties between cameras.
    for (auto it = transform->children().rbegin(); it != transform->children().rend(); ++it)
      stack.push_back(*it);
  }

  glViewport(0, 0, width_, height_);
  glClearColor(kSkyColour.r, kSkyColour.g, kSkyColour.b, kSkyColour.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!camera) {
    if (!gl_->warned_no_camera) log::warning("renderer: no active camera; drawing only the sky");
    gl_->warned_no_camera = true;
    // The walk has already queued this frame's instances; left in place, they would be drawn again
    // on top of the next frame's.
    for (Gl::Batch& batch : gl_->batches) batch.pending.clear();
    return;
  }
  gl_->warned_no_camera = false;

  const glm::mat4 view_projection =
      camera->view_projection(static_cast<float>(width_) / static_cast<float>(height_));

  glEnable(GL_DEPTH_TEST);
  // Planes are seen from both sides and scaled meshes may be mirrored: no culling.
  glDisable(GL_CULL_FACE);
  glUseProgram(gl_->program);
  glUniformMatrix4fv(gl_->view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
  for (Gl::Batch& batch : gl_->batches) {
    if (batch.pending.empty()) continue;
    glBindVertexArray(batch.vao);
    glBindBuffer(GL_ARRAY_BUFFER, batch.instances);
    // The whole store is replaced each frame, so it fits any number of instances and the driver
    // need not wait for a draw still reading the old data. The buffer's name stays the same, so
    // the vertex array's attributes still hold.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.pending.size() * sizeof(Instance)),
                 batch.pending.data(), GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, batch.vertex_count, static_cast<GLsizei>(batch.pending.size()));
    ++draw_calls_;
    instances_drawn_ += static_cast<int>(batch.pending.size());
    batch.pending.clear();
  }
  glBindVertexArray(0);
}

std::vector<std::uint8_t> read_back_buffer(int width, int height) {
  const auto row = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(height));
  // The frame must be read before the buffers are swapped, as the back buffer's contents are
  // undefined afterwards.
  glReadBuffer(GL_BACK);
  // Rows are packed without padding to match `row`. Under the default alignment of 4, a width of 5
  // would write 16 bytes per row instead of 15 and run past the vector. The setting stays in the
  // context afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<std::uint8_t> top_down(bottom_up.size());
  // Rows are copied in opposite order: with a height of 3, output row 0 comes from row 2 as read.
  for (int y = 0; y < height; ++y)
    std::copy_n(
        bottom_up.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y)), row,
        top_down.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
  return top_down;
}

}  // namespace fh
