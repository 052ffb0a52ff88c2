#include "runtime/window/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/ads.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/render/draw_list.h"
#include "platform/render/meshes.h"
#include "platform/transform.h"
#include "platform/world.h"
#include "runtime/window/covered_scene.h"
#include "runtime/window/gl.h"
#include "runtime/window/scene_shaders.h"

namespace fh {
namespace {

using render::Instance;
using render::kMeshKinds;

// A high afternoon sun: light travels down, to the right and a little away from the camera, so tops
// are bright and the faces toward the camera still catch some of it.
const Vec3 kLightDirection = glm::normalize(Vec3(0.55f, -1.0f, 0.25f));
// Warm sun, a cool sky above and a warmer bounce from the ground below; together they reach a little
// over 1 on a sunlit top, which the shader clamps.
const Vec3 kSun{0.74f, 0.70f, 0.62f};
const Vec3 kSkyLight{0.47f, 0.51f, 0.58f};
const Vec3 kGroundLight{0.38f, 0.37f, 0.33f};
// The far field fades into a pale haze over this range of distances from the eye (world units).
const Vec3 kHaze{0.78f, 0.88f, 0.95f};
constexpr float kFogStart = 40.0f;
constexpr float kFogEnd = 180.0f;
// Corners of batches out of view written and uploaded in one frame, beside those in view: a few
// milliseconds of llvmpipe's time.
constexpr std::size_t kSpareUploadVertices = 60000;

// The body after the backend's version line, which must come first, and the definitions it is given.
GLuint compile(GLenum kind, const char* defines, const char* body) {
  const GLuint shader = glCreateShader(kind);
  const char* const source[] = {gl::kShaderVersion, "\n", defines, body};
  glShaderSource(shader, 4, source, nullptr);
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

GLuint link(const char* vertex_defines, const char* vertex, const char* fragment) {
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex_defines, vertex);
  GLuint fs = 0;
  try {
    fs = compile(GL_FRAGMENT_SHADER, "", fragment);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::array<char, 1024> text{};
    glGetProgramInfoLog(program, text.size(), nullptr, text.data());
    glDeleteProgram(program);
    throw std::runtime_error(std::string("renderer: shaders do not link: ") + text.data());
  }
  return program;
}

// Where a mesh's vertex attributes live, for both kinds of vertex array.
void vertex_attributes() {
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(10);
  glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, colour)));
}

}  // namespace

struct SceneRenderer::Gl {
  // One mesh kind, drawn instanced from its indexed mesh, and the instances its buffer holds now.
  struct Batch {
    GLuint vao = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLuint instances = 0;
    GLsizei index_count = 0;
    std::vector<Instance> sent;
  };
  // A static batch's GPU copy: its world-space vertices and indices, and the spans last sent. Made
  // when the batch first comes into view, or earlier as the frames' spare uploads reach it.
  struct Static {
    const StaticBatch* batch = nullptr;
    bool uploaded = false;
    GLuint vao = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLenum index_type = GL_UNSIGNED_INT;
    std::size_t index_size = sizeof(std::uint32_t);
    std::optional<std::uint64_t> revision;  // of the spans in counts and offsets
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    GLsizei index_total = 0;                  // of the spans in counts
    std::uint32_t member_count = 0;           // members in the copy
    std::vector<render::Bounds> members;      // of each member
    std::vector<StaticBatch::Range> in_view;  // scratch for the spans in view
    bool seen = false;
  };

  static void set_spans(const std::vector<StaticBatch::Range>& ranges, Static& copy) {
    copy.counts.clear();
    copy.offsets.clear();
    copy.index_total = 0;
    for (const StaticBatch::Range& range : ranges) {
      copy.counts.push_back(static_cast<GLsizei>(range.count));
      copy.offsets.push_back(reinterpret_cast<const void*>(range.first * copy.index_size));
      copy.index_total += static_cast<GLsizei>(range.count);
    }
  }
  // The scene's shaders made for instances, and for static batches, whose corners are in the world.
  struct Program {
    GLuint id = 0;
    GLint view_projection = -1;
    GLint eye = -1;
    GLint unlit = -1;
  };
  Program instanced, batched;
  std::array<Batch, kMeshKinds> batches;
  std::unordered_map<std::uint64_t, Static> statics;  // by StaticBatch::id
  std::uint64_t statics_revision = 0;
  bool statics_synced = false;
  render::DrawList list;
  std::set<std::string> unknown_meshes;  // warned about once each
  bool warned_no_camera = false;

  std::vector<GLsizei> part_counts;  // scratch for the spans of one part of the members drawn
  std::vector<const void*> part_offsets;
  std::vector<std::uint32_t> parted;  // scratch for a batch's indices, closed parts first

  std::vector<std::uint64_t> waiting;  // batches not yet uploaded, oldest first
  StaticBatch::Geometry scratch;       // the CPU side of one upload, reused while batches wait
  std::vector<std::uint16_t> short_indices;

  void upload(Static& copy) {
    const StaticBatch& batch = *copy.batch;
    batch.write_geometry(scratch);
    copy.members = render::member_bounds(batch);
    const render::IndexedMesh& mesh = render::mesh_indexed(batch.kind());
    const std::size_t span = mesh.indices.size();
    copy.member_count = static_cast<std::uint32_t>(scratch.indices.size() / span);
    if (mesh.closed > 0 && mesh.closed < span) {
      // Every member's closed part, in member order, and then every member's open rest: the members
      // drawn, mostly neighbours, make a few long spans in each half instead of two short ones each.
      parted.clear();
      for (const bool closed : {true, false})
        for (std::size_t first = 0; first < scratch.indices.size(); first += span)
          parted.insert(
              parted.end(),
              scratch.indices.begin() + static_cast<std::ptrdiff_t>(first + (closed ? 0 : mesh.closed)),
              scratch.indices.begin() + static_cast<std::ptrdiff_t>(first + (closed ? mesh.closed : span)));
      scratch.indices.swap(parted);
    }
    glGenVertexArrays(1, &copy.vao);
    glBindVertexArray(copy.vao);
    glGenBuffers(1, &copy.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, copy.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.vertices.size() * sizeof(MeshVertex)),
                 scratch.vertices.data(), GL_STATIC_DRAW);
    vertex_attributes();
    // The per-instance attributes stay switched off: the draw sets them as constants.
    glGenBuffers(1, &copy.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, copy.indices);
    if (scratch.vertices.size() <= 0x10000) {
      // A square of the ground's batch mostly has corners enough for 16-bit indices: half the memory.
      short_indices.assign(scratch.indices.begin(), scratch.indices.end());
      copy.index_type = GL_UNSIGNED_SHORT;
      copy.index_size = sizeof(std::uint16_t);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(short_indices.size() * sizeof(std::uint16_t)),
                   short_indices.data(), GL_STATIC_DRAW);
    } else {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(scratch.indices.size() * sizeof(std::uint32_t)),
                   scratch.indices.data(), GL_STATIC_DRAW);
    }
    glBindVertexArray(0);
    copy.uploaded = true;
  }

  static void release(Static& copy) {
    if (!copy.uploaded) return;
    glDeleteBuffers(1, &copy.indices);
    glDeleteBuffers(1, &copy.vertices);
    glDeleteVertexArrays(1, &copy.vao);
  }

  // Notes batches made since the last frame, to upload later, and frees the copies of those gone.
  void sync(const StaticBatches& service) {
    if (statics_synced && service.revision() == statics_revision) return;
    statics_synced = true;
    statics_revision = service.revision();
    for (auto& [id, copy] : statics) copy.seen = false;
    for (const auto& batch : service.batches()) {
      auto [it, fresh] = statics.try_emplace(batch->id());
      if (fresh) {
        it->second.batch = batch.get();
        waiting.push_back(batch->id());
      }
      it->second.seen = true;
    }
    for (auto it = statics.begin(); it != statics.end();) {
      if (it->second.seen) {
        ++it;
      } else {
        release(it->second);
        it = statics.erase(it);
      }
    }
  }

  // Uploads every waiting batch the view reaches, since it is drawn this frame, and then as many of the
  // others as kSpareUploadVertices allows, so that a new field's thousands of plants reach the GPU over
  // the frames of the deck's ride instead of in one.
  void upload_waiting(const render::Frustum& frustum) {
    if (waiting.empty()) return;
    std::size_t spare = kSpareUploadVertices;
    std::erase_if(waiting, [&](std::uint64_t id) {
      const auto it = statics.find(id);
      if (it == statics.end()) return true;  // gone before it was drawn
      Static& copy = it->second;
      const std::size_t size = copy.batch->vertex_count();
      const bool now = frustum.sees(copy.batch->bounds());
      // One batch larger than a frame's spare uploads still goes, alone in its frame.
      if (!now && size > spare && spare < kSpareUploadVertices) return false;
      if (!now) spare -= std::min(size, spare);
      upload(copy);
      return true;
    });
    if (waiting.empty()) {
      // Nothing more to write: the CPU copy goes.
      scratch = {};
      short_indices = {};
      parted = {};
    }
  }
};

SceneRenderer::SceneRenderer(World& world)
    : world_(world), gl_(std::make_unique<Gl>()), covered_(std::make_unique<CoveredScene>()) {
  gl_->instanced.id = link("", shaders::kSceneVertex, shaders::kSceneFragment);
  try {
    gl_->batched.id = link("#define WORLD_SPACE\n", shaders::kSceneVertex, shaders::kSceneFragment);
  } catch (...) {
    glDeleteProgram(gl_->instanced.id);
    throw;
  }
  for (Gl::Program* program : {&gl_->instanced, &gl_->batched}) {
    const GLuint id = program->id;
    program->view_projection = glGetUniformLocation(id, "view_projection");
    program->eye = glGetUniformLocation(id, "eye");
    program->unlit = glGetUniformLocation(id, "unlit");
    glUseProgram(id);
    const auto set3 = [&](const char* name, Vec3 value) {
      glUniform3fv(glGetUniformLocation(id, name), 1, glm::value_ptr(value));
    };
    set3("light_direction", kLightDirection);
    set3("sun", kSun);
    set3("sky_light", kSkyLight);
    set3("ground_light", kGroundLight);
    set3("haze", kHaze);
    glUniform2f(glGetUniformLocation(id, "fog_range"), kFogStart, kFogEnd);
  }

  for (std::size_t i = 0; i < kMeshKinds; ++i) {
    Gl::Batch& batch = gl_->batches[i];
    // Shared corners once each: llvmpipe shades a corner once however many triangles use it.
    const render::IndexedMesh& mesh = render::mesh_indexed(i);
    batch.index_count = static_cast<GLsizei>(mesh.indices.size());
    glGenVertexArrays(1, &batch.vao);
    glBindVertexArray(batch.vao);
    glGenBuffers(1, &batch.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, batch.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    vertex_attributes();
    glGenBuffers(1, &batch.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);

    glGenBuffers(1, &batch.instances);
    glBindBuffer(GL_ARRAY_BUFFER, batch.instances);
    // Locations 2-5 are the model matrix's columns, 6-8 the normal matrix's, 9 the colour.
    auto instance_attribute = [](GLuint location, GLint size, std::size_t offset) {
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<const void*>(offset));
      glVertexAttribDivisor(location, 1);
    };
    for (GLuint c = 0; c < 4; ++c)
      instance_attribute(2 + c, 4, offsetof(Instance, model) + c * sizeof(glm::vec4));
    for (GLuint c = 0; c < 3; ++c)
      instance_attribute(6 + c, 3, offsetof(Instance, normal_matrix) + c * sizeof(glm::vec3));
    instance_attribute(9, 4, offsetof(Instance, colour));
  }
  glBindVertexArray(0);
  world_.add_system(*this, Slot::Scene);
}

SceneRenderer::~SceneRenderer() {
  world_.remove_system(*this);
  for (auto& [id, copy] : gl_->statics) Gl::release(copy);
  for (Gl::Batch& batch : gl_->batches) {
    glDeleteBuffers(1, &batch.instances);
    glDeleteBuffers(1, &batch.indices);
    glDeleteBuffers(1, &batch.vertices);
    glDeleteVertexArrays(1, &batch.vao);
  }
  glDeleteProgram(gl_->instanced.id);
  glDeleteProgram(gl_->batched.id);
}

void SceneRenderer::set_viewport(int width, int height, int x, int y) {
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
  x_ = x;
  y_ = y;
}

void SceneRenderer::render() {
  draw_calls_ = 0;
  instances_drawn_ = 0;
  batched_drawn_ = 0;
  triangles_drawn_ = 0;
  instances_culled_ = 0;
  batches_culled_ = 0;
  picture_kept_ = false;
  put_back_owed_ = false;
  if (!drawing_) return;
  render::DrawList& list = gl_->list;
  render::gather(world_, list, gl_->unknown_meshes);
  gl_->sync(world_.service<StaticBatches>());

  glViewport(x_, y_, width_, height_);
  if (x_ > 0 || y_ > 0) {
    // The bars beside the game's part of the window are black; the sky fills only the game's part.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x_, y_, width_, height_);
  }
  glClearColor(kSkyColour.r, kSkyColour.g, kSkyColour.b, kSkyColour.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  if (!list.camera) {
    if (!gl_->warned_no_camera) log::warning("renderer: no active camera; drawing only the sky");
    gl_->warned_no_camera = true;
    return;
  }
  gl_->warned_no_camera = false;

  const glm::mat4 view_projection =
      list.camera->view_projection(static_cast<float>(width_) / static_cast<float>(height_));

  // What lies wholly outside the view is not sent at all: llvmpipe would shade its corners only to clip
  // every triangle away.
  const render::Frustum frustum(view_projection);
  gl_->upload_waiting(frustum);
  for (const auto& kind : list.instances) instances_drawn_ += static_cast<int>(kind.size());
  instances_culled_ = render::cull(list, frustum);
  send_instances();
  const bool covered = world_.service<Ads>().showing().has_value();
  if (!covered) covered_->drop();
  if (covered &&
      covered_->kept(view_projection, list.camera->transform().position(), list, x_, y_, width_, height_)) {
    picture_kept_ = true;
    put_back_owed_ = put_back_on_demand_;
    if (!put_back_owed_) covered_->put_back();
    return;
  }

  glEnable(GL_DEPTH_TEST);
  // Leaves and planes are seen from both sides, and an instance's matrix may mirror it: only a static
  // batch's closed parts are culled, their back faces always behind their front ones (draw_batch). The
  // world is left-handed, so a face wound counter-clockwise about its normal shows clockwise on the
  // screen: that is the front the shader lights.
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  for (const Gl::Program* program : {&gl_->instanced, &gl_->batched}) {
    glUseProgram(program->id);
    glUniformMatrix4fv(program->view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniform3fv(program->eye, 1, glm::value_ptr(list.camera->transform().position()));
    glUniform1f(program->unlit, 0.0f);
  }
  // Both ways in the order drawn: the batches, then the instances.
  const auto draw_scene = [&](bool shadows) {
    glUseProgram(gl_->batched.id);
    for (const StaticBatch* batch : list.batches)
      if (render::mesh_is_shadow(batch->kind()) == shadows) draw_batch(*batch, frustum);
    glUseProgram(gl_->instanced.id);
    for (std::size_t kind = 0; kind < kMeshKinds; ++kind)
      if (render::mesh_is_shadow(kind) == shadows) draw_instances(kind);
  };
  draw_scene(false);

  // Shadows last, over what they fall on: they darken what is there (the framebuffer's colour times
  // theirs), unlit, never hiding what stands on them, pulled a little toward the eye so the ground
  // does not cut through them.
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);
  for (const Gl::Program* program : {&gl_->instanced, &gl_->batched}) {
    glUseProgram(program->id);
    glUniform1f(program->unlit, 1.0f);
  }
  draw_scene(true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  if (covered) covered_->keep();
}

void SceneRenderer::put_back_kept() {
  if (put_back_owed_) covered_->put_back();
  put_back_owed_ = false;
}

int SceneRenderer::batches_waiting() const {
  return static_cast<int>(gl_->waiting.size());
}

// Every span of a batch still drawn goes in the one call.
void SceneRenderer::draw_batch(const StaticBatch& batch, const render::Frustum& frustum) {
  Gl::Static& copy = gl_->statics.at(batch.id());
  batched_drawn_ += batch.drawn_count();
  if (!frustum.sees(batch.bounds())) {
    ++batches_culled_;
    return;
  }
  if (frustum.holds(batch.bounds())) {
    // All of it in view: the batch's own spans, worked out again only when they change.
    if (copy.revision != batch.revision()) {
      copy.revision = batch.revision();
      Gl::set_spans(batch.ranges(), copy);
    }
  } else {
    // Across the edge of the view (a field seen from its end): only the members in view, every frame.
    copy.revision.reset();
    render::seen_ranges(batch, copy.members, frustum, copy.in_view);
    Gl::set_spans(copy.in_view, copy);
    if (copy.counts.empty()) return;
  }
  glBindVertexArray(copy.vao);
  // The batch's tint: its corners are in the world, and the batched shaders read no matrix.
  glVertexAttrib4fv(9, glm::value_ptr(batch.colour()));
  ++draw_calls_;
  triangles_drawn_ += copy.index_total / 3;
  const render::IndexedMesh& mesh = render::mesh_indexed(batch.kind());
  const auto span = static_cast<std::uint32_t>(mesh.indices.size());
  // Shadows darken by every face they have, turned away or not.
  const bool shadow = render::mesh_is_shadow(batch.kind());
  if (shadow || mesh.closed == 0 || mesh.closed == span) {
    if (!shadow && mesh.closed == span) glEnable(GL_CULL_FACE);
    gl::multi_draw_elements(GL_TRIANGLES, copy.counts.data(), copy.index_type, copy.offsets.data(),
                            static_cast<GLsizei>(copy.counts.size()));
    glDisable(GL_CULL_FACE);
    return;
  }
  glEnable(GL_CULL_FACE);
  // The copy holds every member's closed part first, then every member's open rest (upload): each span
  // of members drawn is a span in each half, the first culled.
  const std::uint32_t open = span - mesh.closed;
  for (const bool closed : {true, false}) {
    gl_->part_counts.clear();
    gl_->part_offsets.clear();
    for (std::size_t r = 0; r < copy.counts.size(); ++r) {
      const auto first = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(copy.offsets[r]) /
                                                    copy.index_size / span);
      const auto members = static_cast<std::uint32_t>(copy.counts[r]) / span;
      const std::uint32_t start =
          closed ? first * mesh.closed : copy.member_count * mesh.closed + first * open;
      gl_->part_counts.push_back(static_cast<GLsizei>(members * (closed ? mesh.closed : open)));
      gl_->part_offsets.push_back(reinterpret_cast<const void*>(start * copy.index_size));
    }
    gl::multi_draw_elements(GL_TRIANGLES, gl_->part_counts.data(), copy.index_type, gl_->part_offsets.data(),
                            static_cast<GLsizei>(gl_->part_counts.size()));
    glDisable(GL_CULL_FACE);
  }
}

void SceneRenderer::draw_instances(std::size_t kind) {
  const std::size_t count = gl_->list.instances[kind].size();
  if (count == 0) return;
  const Gl::Batch& batch = gl_->batches[kind];
  glBindVertexArray(batch.vao);
  glDrawElementsInstanced(GL_TRIANGLES, batch.index_count, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(count));
  ++draw_calls_;
  triangles_drawn_ += batch.index_count / 3 * static_cast<int>(count);
}

void SceneRenderer::send_instances() {
  for (std::size_t kind = 0; kind < kMeshKinds; ++kind) {
    const std::vector<Instance>& pending = gl_->list.instances[kind];
    Gl::Batch& batch = gl_->batches[kind];
    // A kind whose instances are byte for byte those of the last frame (nothing of it moved, came or
    // went, and the view kept the same ones) draws from the buffer as it is.
    if (pending.empty() ||
        (pending.size() == batch.sent.size() &&
         std::memcmp(pending.data(), batch.sent.data(), pending.size() * sizeof(Instance)) == 0))
      continue;
    glBindBuffer(GL_ARRAY_BUFFER, batch.instances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pending.size() * sizeof(Instance)), pending.data(),
                 GL_STREAM_DRAW);
    batch.sent = pending;
    ++uploads_;
  }
}

std::vector<std::uint8_t> read_back_buffer(int width, int height) {
  const auto row = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(height));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<std::uint8_t> top_down(bottom_up.size());
  for (int y = 0; y < height; ++y)
    std::copy_n(
        bottom_up.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y)), row,
        top_down.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
  return top_down;
}

}  // namespace fh
