#pragma once
// The scene's shaders, without their version line (the backend's, gl::kShaderVersion, goes first). They
// keep to what GLSL 3.30 core and GLSL ES 3.00 share.
// Attribute locations: 0 position, 1 normal, 2-5 the model matrix's columns, 6-8 the normal matrix's,
// 9 the instance's colour, 10 the corner's own colour. The scene's vertex shader comes two ways: for
// instances, placed by their matrices, and, with WORLD_SPACE defined first, for static batches, whose
// corners are in the world already. The two light a corner alike to the bit: an identity matrix
// changes no number it multiplies, so leaving it out leaves only less work for a rasteriser that shades
// corners on the CPU.

namespace fh::shaders {

// Lit per corner, not per pixel: llvmpipe shades every pixel on the CPU, and a field has far fewer
// corners than pixels.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
#ifndef WORLD_SPACE
layout(location = 2) in mat4 model;
layout(location = 6) in mat3 normal_matrix;
#endif
layout(location = 9) in vec4 colour;
layout(location = 10) in vec4 corner_colour;
uniform mat4 view_projection;
uniform vec3 eye;
uniform vec3 light_direction;
uniform vec3 sun;
uniform vec3 sky_light;
uniform vec3 ground_light;
uniform vec2 fog_range;
// 1 for shadows, which darken by their colour as it stands.
uniform float unlit;
out vec3 shade;
out float fog;
void main() {
#ifdef WORLD_SPACE
  vec4 world = vec4(position, 1.0);
  vec3 n = normalize(normal);
#else
  vec4 world = model * vec4(position, 1.0);
  vec3 n = normalize(normal_matrix * normal);
#endif
  // Leaves and planes are seen from both sides: light the side in view.
  vec3 to_eye = eye - world.xyz;
  if (dot(n, to_eye) < 0.0) n = -n;
  // The corner's own colour, tinted by the renderer's as far as the corner takes a tint.
  vec3 base = corner_colour.rgb * mix(vec3(1.0), colour.rgb, corner_colour.a);
  vec3 light = mix(ground_light, sky_light, 0.5 + 0.5 * n.y) + sun * max(dot(n, -light_direction), 0.0);
  shade = mix(min(base * light, vec3(1.0)), base, unlit);
  float far = clamp((length(to_eye) - fog_range.x) / (fog_range.y - fog_range.x), 0.0, 1.0);
  fog = far * far * 0.7 * (1.0 - unlit);
  gl_Position = view_projection * world;
}
)";

inline constexpr const char* kSceneFragment = R"(
precision mediump float;
in vec3 shade;
in float fog;
uniform vec3 haze;
out vec4 fragment;
void main() {
  fragment = vec4(mix(shade, haze, fog), 1.0);
}
)";

}  // namespace fh::shaders
