/*
 * Turns a shape name, a box and a colour into ImGui draw-list primitives. draw_shape chooses the
 * drawing by name and shows a partial fill by clipping, except for a bar, which shortens itself.
 * Points are mostly placed as shares of the box or of its shorter side, so a picture scales with
 * its box. Nothing is kept between calls: primitives are appended to the caller's list, and later
 * ones cover earlier ones, so their order within a shape matters.
 */
#include "runtime/window/ui_shapes.h"

#include <algorithm>
#include <cmath>

namespace fh::ui {
namespace {

constexpr float kPi = 3.14159265f;

ImVec2 im(Vec2 v) {
  return ImVec2(v.x, v.y);
}

// `by` is the brightness kept, so a smaller value is darker; alpha is left alone so that shaded
// parts fade together with the shape.
Colour darker(Colour c, float by) {
  return Colour(Vec3(c) * by, c.a);
}

// `by` is the share of the way to white: at 0.35 a channel of 0.4 becomes 0.4 + 0.6 * 0.35 = 0.61.
Colour lighter(Colour c, float by) {
  return Colour(glm::mix(Vec3(c), Vec3(1.0f), by), c.a);
}

// A point of `box` given as shares of its width and height from the top left.
ImVec2 at(const Box& box, float x, float y) {
  return ImVec2(box.min.x + box.size().x * x, box.min.y + box.size().y * y);
}

void draw_star(ImDrawList& list, Vec2 centre, float radius, ImU32 colour) {
  // Concave, so five tips around a convex pentagon.
  ImVec2 outer[5], inner[5];
  for (int i = 0; i < 5; ++i) {
    // y grows downwards, so -90 degrees puts the first tip at the top. Tips are 72 degrees apart,
    // and each inner corner lies 36 degrees after its tip.
    const float a = -kPi / 2.0f + static_cast<float>(i) * 2.0f * kPi / 5.0f;
    const float b = a + kPi / 5.0f;
    outer[i] = ImVec2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    inner[i] = ImVec2(centre.x + 0.4f * radius * std::cos(b), centre.y + 0.4f * radius * std::sin(b));
  }
  list.AddConvexPolyFilled(inner, 5, colour);
  // Each tip stands on the pentagon edge between its own inner corner and the one before; (i + 4)
  // % 5 is i - 1 wrapped round, so tip 0 uses corners 0 and 4.
  for (int i = 0; i < 5; ++i) list.AddTriangleFilled(outer[i], inner[i], inner[(i + 4) % 5], colour);
}

// A raised button: a darker lip below the face, and a light band over its upper half.
void draw_button(ImDrawList& list, const Box& box, Colour colour) {
  const float radius = corner_radius(box.size());
  const float lip = std::max(2.0f, box.size().y * 0.08f);
  // The dark body fills the whole box and the face then covers all but the bottom strip: a button
  // 100 pixels high shows a lip of 8.
  list.AddRectFilled(im(box.min), im(box.max), colour_of(darker(colour, 0.62f)), radius);
  list.AddRectFilled(im(box.min), ImVec2(box.max.x, box.max.y - lip), colour_of(colour), radius);
  const Colour gloss(1.0f, 1.0f, 1.0f, 0.1f * colour.a);
  // Pulled in at the sides to stay clear of the rounded corners. At a height of 100, with a lip of
  // 8, the band runs from 4.8 to 41.4 pixels below the top.
  list.AddRectFilled(ImVec2(box.min.x + radius * 0.5f, box.min.y + lip * 0.6f),
                     ImVec2(box.max.x - radius * 0.5f, box.min.y + (box.size().y - lip) * 0.45f),
                     colour_of(gloss), radius * 0.6f);
}

// A rounded body with a thin lighter rim.
void draw_panel(ImDrawList& list, const Box& box, Colour colour) {
  const float radius = corner_radius(box.size());
  list.AddRectFilled(im(box.min), im(box.max), colour_of(colour), radius);
  // The rim thickens slowly with height: 2 pixels on a panel 250 high, 3 on one 500 high.
  const float rim = std::max(1.0f, box.size().y * 0.004f + 1.0f);
  list.AddRect(im(box.min), im(box.max), colour_of(Colour(Vec3(lighter(colour, 0.35f)), colour.a * 0.8f)),
               radius, 0, rim);
}

// A pill; filled in part, the filled pill is never shorter than it is high, so both ends stay round.
void draw_bar(ImDrawList& list, const Box& box, Colour colour, float fill) {
  // Without this, the minimum length below would show an empty bar as a round dot.
  if (fill <= 0.0f) return;
  const float height = box.size().y;
  // A 200 by 20 bar at 0.05 would be 10 pixels long and is raised to 20. The next line stops that
  // minimum from running past a box narrower than it is high.
  const float right = box.min.x + std::max(height, box.size().x * fill);
  const ImVec2 end(std::min(right, box.max.x), box.max.y);
  list.AddRectFilled(im(box.min), end, colour_of(colour), height * 0.5f);
  // A whole bar that is translucent gets no shine; a partly filled or opaque one does.
  if (fill < 1.0f || colour.a >= 0.99f) {
    const Colour shine(1.0f, 1.0f, 1.0f, 0.22f * colour.a);
    list.AddRectFilled(ImVec2(box.min.x + height * 0.3f, box.min.y + height * 0.14f),
                       ImVec2(end.x - height * 0.3f, box.min.y + height * 0.38f), colour_of(shine),
                       height * 0.2f);
  }
}

void draw_arrow(ImDrawList& list, const Box& box, ImU32 fill, bool left) {
  // Mirrors a share about the middle for a left arrow, so 0.1 becomes 0.9. The shaft's two ends
  // then swap order, hence the min and max that keep its left corner first.
  const auto x = [&](float share) { return left ? 1.0f - share : share; };
  list.AddRectFilled(at(box, std::min(x(0.1f), x(0.55f)), 0.38f), at(box, std::max(x(0.1f), x(0.55f)), 0.62f),
                     fill, box.size().y * 0.05f);
  // The head starts at 0.5, inside the shaft's end at 0.55, so no gap shows between them.
  list.AddTriangleFilled(at(box, x(0.5f), 0.12f), at(box, x(0.95f), 0.5f), at(box, x(0.5f), 0.88f), fill);
}

void draw_play(ImDrawList& list, const Box& box, ImU32 fill) {
  const float radius = std::min(box.size().x, box.size().y) * 0.5f;
  const ImVec2 centre = at(box, 0.5f, 0.5f);
  // With a radius of 50 the ring is centred on 45 and 7 thick, so it reaches 48.5 and stays inside
  // the box.
  list.AddCircle(centre, radius * 0.9f, fill, 40, std::max(2.0f, radius * 0.14f));
  const float r = radius * 0.42f;
  // Reaches further right than left because a triangle's weight lies towards its upright side;
  // this keeps it looking centred in the ring.
  list.AddTriangleFilled(ImVec2(centre.x - r * 0.6f, centre.y - r), ImVec2(centre.x - r * 0.6f, centre.y + r),
                         ImVec2(centre.x + r, centre.y), fill);
}

void draw_cross(ImDrawList& list, const Box& box, ImU32 fill) {
  const float thickness = std::max(2.0f, box.size().y * 0.16f);
  list.AddLine(at(box, 0.18f, 0.18f), at(box, 0.82f, 0.82f), fill, thickness);
  list.AddLine(at(box, 0.82f, 0.18f), at(box, 0.18f, 0.82f), fill, thickness);
}

void draw_shield(ImDrawList& list, const Box& box, ImU32 fill, ImU32 mark) {
  // The points go round the outline in order and must stay convex, as the fill call requires.
  const ImVec2 points[] = {at(box, 0.5f, 0.04f), at(box, 0.9f, 0.18f),  at(box, 0.84f, 0.62f),
                           at(box, 0.5f, 0.96f), at(box, 0.16f, 0.62f), at(box, 0.1f, 0.18f)};
  list.AddConvexPolyFilled(points, 6, fill);
  const float thickness = std::max(2.0f, box.size().y * 0.1f);
  const ImVec2 tick[] = {at(box, 0.3f, 0.5f), at(box, 0.45f, 0.65f), at(box, 0.7f, 0.34f)};
  list.AddPolyline(tick, 3, mark, 0, thickness);
}

void draw_speaker(ImDrawList& list, const Box& box, ImU32 fill) {
  list.AddRectFilled(at(box, 0.08f, 0.36f), at(box, 0.3f, 0.64f), fill);
  const ImVec2 cone[] = {at(box, 0.28f, 0.36f), at(box, 0.55f, 0.12f), at(box, 0.55f, 0.88f),
                         at(box, 0.28f, 0.64f)};
  list.AddConvexPolyFilled(cone, 4, fill);
  const float thickness = std::max(2.0f, box.size().y * 0.08f);
  const ImVec2 centre = at(box, 0.5f, 0.5f);
  for (float r : {0.22f, 0.38f}) {
    // Angles are in radians from the right, so each wave spans about 46 degrees above and below
    // the horizontal. PathStroke empties the path, which lets the second arc start afresh.
    list.PathArcTo(centre, box.size().x * r, -0.8f, 0.8f, 16);
    list.PathStroke(fill, 0, thickness);
  }
}

void draw_vibration(ImDrawList& list, const Box& box, ImU32 fill) {
  const float thickness = std::max(2.0f, box.size().y * 0.08f);
  list.AddRect(at(box, 0.33f, 0.08f), at(box, 0.67f, 0.92f), fill, box.size().y * 0.08f, 0, thickness);
  list.AddLine(at(box, 0.44f, 0.78f), at(box, 0.56f, 0.78f), fill, thickness);
  // The inner pair of marks is longer than the outer pair, 0.4 against 0.24 of the height, so the
  // shaking seems to die away outwards.
  for (float x : {0.18f, 0.82f}) list.AddLine(at(box, x, 0.3f), at(box, x, 0.7f), fill, thickness);
  for (float x : {0.05f, 0.95f}) list.AddLine(at(box, x, 0.38f), at(box, x, 0.62f), fill, thickness);
}

}  // namespace

ImU32 colour_of(Colour c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a, 0.0f, 1.0f)));
}

// The limit on the shorter side wins only when the longer side is over about 3.9 times it: 400 by
// 40 gives 8.8, while 100 by 100 gives 9 from the sum of the sides.
float corner_radius(Vec2 size) {
  // A large panel is rounded like a button, not like a pebble.
  return std::min(std::min(size.x, size.y) * 0.22f, (size.x + size.y) * 0.045f);
}

void draw_shape(ImDrawList& list, std::string_view shape, const Box& box, Colour colour, float fill) {
  const ImU32 solid = colour_of(colour);
  const Vec2 size = box.size();
  const Vec2 centre = (box.min + box.max) * 0.5f;
  const float radius = std::min(size.x, size.y) * 0.5f;
  // Everything but a bar shows its share by being cut off on the right.
  const bool clip = fill < 1.0f && shape != "bar";
  // A 200 pixel wide shape at 0.25 shows its left 50 pixels. The final true intersects with the
  // clip already in force, so an outer clip is never widened.
  if (clip) list.PushClipRect(im(box.min), ImVec2(box.min.x + size.x * fill, box.max.y), true);
  if (shape == "button") {
    draw_button(list, box, colour);
  } else if (shape == "panel") {
    draw_panel(list, box, colour);
  } else if (shape == "bar") {
    // The bar takes the fill itself, because a clip would cut its right end square.
    draw_bar(list, box, colour, fill);
  } else if (shape == "round") {
    list.AddCircleFilled(im(centre), radius, solid, 48);
  } else if (shape == "star") {
    draw_star(list, centre, radius, solid);
  } else if (shape == "coin") {
    list.AddCircleFilled(im(centre), radius, colour_of(darker(colour, 0.78f)), 48);
    // Smaller and shifted up, the face leaves 2% of the radius of dark edge at the top and 18% at
    // the bottom, which gives the coin its thickness.
    list.AddCircleFilled(ImVec2(centre.x, centre.y - radius * 0.08f), radius * 0.9f, solid, 48);
    list.AddCircle(ImVec2(centre.x, centre.y - radius * 0.08f), radius * 0.62f,
                   colour_of(darker(colour, 0.72f)), 48, std::max(1.0f, radius * 0.12f));
  } else if (shape == "gem") {
    // A flat top, the widest points 38% of the way down, and a tip at the bottom, listed in
    // outline order.
    const ImVec2 points[] = {ImVec2(centre.x - radius * 0.5f, box.min.y + size.y * 0.1f),
                             ImVec2(centre.x + radius * 0.5f, box.min.y + size.y * 0.1f),
                             ImVec2(centre.x + radius, centre.y - size.y * 0.12f),
                             ImVec2(centre.x, box.max.y),
                             ImVec2(centre.x - radius, centre.y - size.y * 0.12f)};
    list.AddConvexPolyFilled(points, 5, solid);
    const ImVec2 facet[] = {points[0], points[1], ImVec2(centre.x, centre.y - size.y * 0.12f)};
    list.AddConvexPolyFilled(facet, 3, colour_of(lighter(colour, 0.35f)));
  } else if (shape == "harvester") {
    // The body leaves room above for the upper block, ahead for the header and below for the
    // wheels.
    const Vec2 body_min(box.min.x, box.min.y + size.y * 0.35f);
    const Vec2 body_max(box.max.x - size.x * 0.2f, box.max.y - size.y * 0.25f);
    list.AddRectFilled(im(body_min), im(body_max), solid, size.y * 0.05f);
    list.AddRectFilled(ImVec2(box.min.x + size.x * 0.45f, box.min.y), ImVec2(body_max.x, body_min.y),
                       colour_of(darker(colour, 0.8f)));
    // The header at the front, and two wheels.
    list.AddRectFilled(ImVec2(body_max.x, box.min.y + size.y * 0.45f),
                       im(box.max - Vec2(0.0f, size.y * 0.3f)), colour_of(darker(colour, 0.6f)));
    const ImU32 wheel = colour_of(Colour(0.15f, 0.15f, 0.15f, colour.a));
    // The wheels touch the bottom of the box and rise to 64% of its height, over the body's lower
    // edge at 75%, so they are drawn after it.
    const float r = size.y * 0.18f;
    list.AddCircleFilled(ImVec2(box.min.x + size.x * 0.2f, box.max.y - r), r, wheel, 24);
    list.AddCircleFilled(ImVec2(body_max.x - size.x * 0.15f, box.max.y - r), r, wheel, 24);
  } else if (shape == "arrow" || shape == "back") {
    draw_arrow(list, box, solid, shape == "back");
  } else if (shape == "play") {
    draw_play(list, box, solid);
  } else if (shape == "cross") {
    draw_cross(list, box, solid);
  } else if (shape == "shield") {
    draw_shield(list, box, solid, colour_of(Colour(0.1f, 0.12f, 0.16f, colour.a)));
  } else if (shape == "speaker") {
    draw_speaker(list, box, solid);
  } else if (shape == "vibration") {
    draw_vibration(list, box, solid);
  } else {
    list.AddRectFilled(im(box.min), im(box.max), solid);
  }
  // Must match the push above, or whatever is added to this list next would be cut off too.
  if (clip) list.PopClipRect();
}

}  // namespace fh::ui
