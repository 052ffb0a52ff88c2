#pragma once
// The scene's shaders. Their bodies keep to the GLSL ES 3.00 subset; only the version line is desktop.
// Attribute locations: 0 position, 1 normal, 2-5 the model matrix's columns, 6-8 the normal matrix's,
// 9 the instance's colour, 10 the corner's own colour.

namespace fh::shaders {

inline constexpr const char* kSceneVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in mat4 model;
layout(location = 6) in mat3 normal_matrix;
layout(location = 9) in vec4 colour;
layout(location = 10) in vec4 corner_colour;
uniform mat4 view_projection;
uniform mat4 shadow_matrix;
uniform vec3 eye;
out vec3 world_normal;
out vec3 base_colour;
out vec4 shadow_position;
out float eye_distance;
void main() {
  vec4 world = model * vec4(position, 1.0);
  world_normal = normal_matrix * normal;
  // The corner's own colour, tinted by the renderer's as far as the corner takes a tint.
  base_colour = corner_colour.rgb * mix(vec3(1.0), colour.rgb, corner_colour.a);
  // Looked up a little off the surface along its normal, so a face does not shadow itself.
  shadow_position = shadow_matrix * vec4(world.xyz + normalize(world_normal) * 0.06, 1.0);
  eye_distance = length(world.xyz - eye);
  gl_Position = view_projection * world;
}
)";

inline constexpr const char* kSceneFragment = R"(#version 330 core
precision mediump float;
precision mediump sampler2DShadow;
in vec3 world_normal;
in vec3 base_colour;
in vec4 shadow_position;
in float eye_distance;
uniform vec3 light_direction;
uniform vec3 sun;
uniform vec3 sky_light;
uniform vec3 ground_light;
uniform vec3 haze;
uniform vec2 fog_range;
uniform float shadow_texel;
uniform sampler2DShadow shadow_map;
out vec4 fragment;
float sunlit() {
  vec3 p = shadow_position.xyz / shadow_position.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Four filtered taps a texel and a half apart: a soft edge without many lookups.
  float d = shadow_texel * 0.75;
  return 0.25 * (texture(shadow_map, p + vec3(-d, -d, 0.0)) + texture(shadow_map, p + vec3(d, -d, 0.0)) +
                 texture(shadow_map, p + vec3(-d, d, 0.0)) + texture(shadow_map, p + vec3(d, d, 0.0)));
}
void main() {
  // Leaves and planes are seen from both sides: light the side in view.
  vec3 n = normalize(world_normal) * (gl_FrontFacing ? 1.0 : -1.0);
  float facing = dot(n, -light_direction);
  vec3 ambient = mix(ground_light, sky_light, 0.5 + 0.5 * n.y);
  vec3 lit = ambient + sun * max(facing, 0.0) * (facing > 0.0 ? sunlit() : 1.0);
  vec3 colour = min(base_colour * lit, vec3(1.0));
  float fog = clamp((eye_distance - fog_range.x) / (fog_range.y - fog_range.x), 0.0, 1.0);
  fragment = vec4(mix(colour, haze, fog * fog * 0.7), 1.0);
}
)";

inline constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 2) in mat4 model;
uniform mat4 view_projection;
void main() {
  gl_Position = view_projection * model * vec4(position, 1.0);
}
)";

inline constexpr const char* kShadowFragment = R"(#version 330 core
precision mediump float;
out vec4 fragment;
void main() {
  fragment = vec4(1.0);
}
)";

}  // namespace fh::shaders
