/*
 * Turns the current scene into a flat list of clear, geometry and text commands in target pixels,
 * with the origin at the top left and later commands drawn over earlier ones. Build handles the
 * cameras that draw to the screen, then the widgets none of them shows, then canvases, then
 * full-screen quads. Within a camera, renderers are collected and sorted before its panels are
 * appended. Points pass through a Projector, and most geometry ends in AddPolygon, which adds
 * vertices and indices to one command. The fallback atlas is the one piece of state kept here
 * between frames.
 */
#include "platform/render/frame_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "platform/canvas/canvas.h"
#include "platform/canvas/draw_list.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/immediate_draw.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/text/utf.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"

namespace ostrel::render {

// Rectangles that do not meet give a zero size, not a negative one: spans 0..10 and 20..30 yield x
// = 20 and width 0.
PixelRect PixelRect::Intersect(const PixelRect& o) const {
  const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

size_t DrawList::triangleCount() const {
  // Text commands add nothing to the count, since they carry glyphs and not indices.
  size_t n = 0;
  for (const DrawCommand& c : commands)
    if (const auto* g = std::get_if<GeometryCommand>(&c)) n += g->indices.size() / 3;
  return n;
}

Projector::Projector(const Camera* camera, int width, int height) : camera_(camera), width_(width), height_(height) {
  // Without a camera there are no matrices to take, and ToTarget maps units to pixels directly.
  if (camera_ == nullptr) return;
  view_ = camera_->worldToCameraMatrix();
  projection_ = camera_->projectionMatrix();
  pixels_ = camera_->pixelRect();
  near_ = camera_->nearClipPlane();
}

// Camera::WorldToScreenPoint with the matrices taken once.
Vector3 Projector::ToTarget(const Vector3& world) const {
  if (camera_ != nullptr) {
    const Vector3 cam = view_.MultiplyPoint3x4(world);
    const Vector4 clip = projection_ * Vector4(cam.x, cam.y, cam.z, 1.0f);
    float w = clip.w;
    // Keeps the divisor away from zero while preserving its sign, so a point in the camera's plane
    // still gives a finite quotient for ordinary coordinates.
    if (std::fabs(w) < 1e-12f) w = w < 0.0f ? -1e-12f : 1e-12f;
    // Moves -1..1 to 0..1 and then into the camera's pixel rectangle: with x = 0 and width 800, a
    // quotient of 0 lands on 400.
    const float sx = pixels_.x + (clip.x / w + 1.0f) * 0.5f * pixels_.width;
    const float sy = pixels_.y + (clip.y / w + 1.0f) * 0.5f * pixels_.height;
    // Screen y grows upwards and target y downwards, hence the subtraction. Camera space looks
    // along negative z, so the negated z is the distance in front of the camera that Visible and
    // the sorting use.
    return {sx, static_cast<float>(height_) - sy, -cam.z};
  }
  // Here world units are pixels from the bottom-left corner, so the origin lands at (0, height).
  if (!centred_) return {world.x, static_cast<float>(height_) - world.y, 0.0f};
  // Here the origin is the middle of the target: on 800 by 600, world (0, 0) becomes (400, 300).
  return {world.x + width_ * 0.5f, height_ * 0.5f - world.y, 0.0f};
}

// Makes a camera-less projector whose origin is the bottom-left corner instead of the centre, as
// the canvases' screen coordinates need.
Projector Projector::ScreenPixels(int width, int height) {
  Projector p(nullptr, width, height);
  p.centred_ = false;
  return p;
}

// Expects a point already returned by ToTarget, whose z is a depth. Without a camera that z is 0
// and there is no near plane to compare with.
bool Projector::Visible(const Vector3& target) const { return camera_ == nullptr || target.z >= near_; }

namespace {

// A polygon in some local plane, with texture coordinates, before projection.
struct LocalVertex {
  Vector3 p;
  float u = 0.0f;
  float v = 0.0f;
  // White leaves the tint unchanged, because AddPolygon multiplies the two.
  Color color = Color::white;
};

// Blends position, texture coordinates and colour by the same t, so a vertex made by a cut carries
// the values the uncut edge had there.
LocalVertex Lerp(const LocalVertex& a, const LocalVertex& b, float t) {
  LocalVertex o;
  o.p = Vector3::Lerp(a.p, b.p, t);
  o.u = a.u + (b.u - a.u) * t;
  o.v = a.v + (b.v - a.v) * t;
  o.color = Color::Lerp(a.color, b.color, t);
  return o;
}

// Keeps the part of a convex polygon with p.x <= limit (into `out`, reused
// from polygon to polygon).
void ClipRightOf(std::span<const LocalVertex> poly, float limit, std::vector<LocalVertex>& out) {
  // The result may have no vertices at all, or one more than the input, so callers must not assume
  // a triangle comes back.
  out.clear();
  for (size_t i = 0; i < poly.size(); ++i) {
    const LocalVertex& a = poly[i];
    // The index wraps round so that the closing edge is cut too.
    const LocalVertex& b = poly[(i + 1) % poly.size()];
    const bool ain = a.p.x <= limit, bin = b.p.x <= limit;
    if (ain) out.push_back(a);
    // The edge crosses the limit, so the two x values differ and the division is defined. From x =
    // 0 to x = 4 with a limit of 1, t is 0.25.
    if (ain != bin) out.push_back(Lerp(a, b, (limit - a.p.x) / (b.p.x - a.p.x)));
  }
}

// Adds a convex polygon as a fan, projected; a polygon with a vertex behind
// the camera is dropped whole (the board is always in front of it).
void AddPolygon(std::span<const LocalVertex> poly, const Matrix4x4& toWorld, const Projector& projector,
                const Color& tint, GeometryCommand& cmd) {
  // ClipRightOf can leave nothing or too little to fill, and such a remainder is dropped here.
  if (poly.size() < 3) return;
  // Several polygons share one command, so indices have to start from the vertices already in it.
  const int base = static_cast<int>(cmd.vertices.size());
  for (const LocalVertex& lv : poly) {
    const Vector3 t = projector.ToTarget(toWorld.MultiplyPoint3x4(lv.p));
    if (!projector.Visible(t) || !std::isfinite(t.x) || !std::isfinite(t.y)) {
      // Takes back the vertices this polygon has already added. Indices are written only after the
      // loop, so there are none to undo.
      cmd.vertices.resize(base);
      return;
    }
    const Color c(lv.color.r * tint.r, lv.color.g * tint.g, lv.color.b * tint.b, lv.color.a * tint.a);
    cmd.vertices.push_back({t.x, t.y, Color32(c), lv.u, lv.v});
  }
  // Four vertices give 0 1 2 and 0 2 3, relative to base. A fan like this covers the polygon
  // correctly only when it is convex.
  for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i) {
    cmd.indices.push_back(base);
    cmd.indices.push_back(base + i);
    cmd.indices.push_back(base + i + 1);
  }
}

// A local rectangle with its texture rectangle (u0, v0 at the bottom-left corner).
void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
             const Matrix4x4& toWorld, const Projector& projector, const Color& tint, GeometryCommand& cmd) {
  // Empty or reversed rectangles add nothing, which lets callers pass zero-width slices freely.
  // Mirroring must therefore swap texture coordinates, never the corners.
  if (x1 <= x0 || y1 <= y0) return;
  const LocalVertex q[4] = {{Vector3(x0, y0, 0), u0, v0},
                            {Vector3(x0, y1, 0), u0, v1},
                            {Vector3(x1, y1, 0), u1, v1},
                            {Vector3(x1, y0, 0), u1, v0}};
  AddPolygon(q, toWorld, projector, tint, cmd);
}

// The appearance of a renderer after its material and property block have been combined by LookOf;
// the defaults stand for a renderer that has neither.
struct MaterialLook {
  std::shared_ptr<Texture> texture;
  Color color = Color::white;
  Vector2 offset = Vector2::zero;
  Vector2 scale = Vector2::one;
  // Share of the width that is kept, measured from the left edge; 0 draws nothing and 1 draws the
  // whole shape.
  float fill = 1.0f;
  float sepia = 0.0f;
  // "_AlphaSlider": the fade of token materials, multiplied into the colour's alpha.
  float alphaSlider = 1.0f;
  // Lower queues are drawn first when AppendCamera sorts.
  int queue = 2000;
};

// Reads the shared material first and then lets the renderer's property block override it, value
// by value. The order matters: reversed, the material would undo per-renderer changes.
MaterialLook LookOf(const Renderer& renderer) {
  MaterialLook look;
  // The property ids are looked up on the first call and kept for later ones.
  static const int kFill = Shader::PropertyToID("_FillAmount");
  static const int kSepia = Shader::PropertyToID("_SepiaFactor");
  static const int kAlphaSlider = Shader::PropertyToID("_AlphaSlider");
  if (std::shared_ptr<Material> m = renderer.sharedMaterial()) {
    look.texture = m->mainTexture();
    look.color = m->color();
    look.offset = m->mainTextureOffset();
    look.scale = m->mainTextureScale();
    if (m->HasProperty(kFill)) look.fill = m->GetFloat(kFill);
    if (m->HasProperty(kSepia)) look.sepia = m->GetFloat(kSepia);
    if (m->HasProperty(kAlphaSlider)) look.alphaSlider = m->GetFloat(kAlphaSlider);
    look.queue = m->renderQueue();
  }
  // Only properties present in the block replace what the material gave; the rest keep their
  // values.
  if (renderer.HasPropertyBlock()) {
    MaterialPropertyBlock block;
    renderer.GetPropertyBlock(block);
    Color c;
    std::shared_ptr<Texture> t;
    if (block.properties().FindColor(Material::ColorId(), &c)) look.color = c;
    if (block.properties().FindTexture(Material::MainTexId(), &t)) look.texture = t;
    float f;
    if (block.properties().FindFloat(kFill, &f)) look.fill = f;
    if (block.properties().FindFloat(kSepia, &f)) look.sepia = f;
    if (block.properties().FindFloat(kAlphaSlider, &f)) look.alphaSlider = f;
  }
  // Applied after the overrides so that the slider also fades a colour taken from the block: alpha
  // 0.8 with a slider of 0.5 gives 0.4.
  look.color.a *= Mathf::Clamp01(look.alphaSlider);
  look.fill = Mathf::Clamp01(look.fill);
  look.sepia = Mathf::Clamp01(look.sepia);
  return look;
}

// One renderer's geometry waiting to be sorted; distance is the projected z of its centre, so
// larger means farther from the camera.
struct SortedItem {
  int queue;
  float distance;
  size_t order;
  GeometryCommand cmd;
};

// The mask has one bit per layer: layer 3 is tested against the value 8.
bool OnMask(const Component& c, int mask) { return (mask & (1 << c.gameObject()->layer())) != 0; }

// Projects a mesh into a single command and queues it for sorting. A renderer with no mesh,
// nothing filled or no triangle left after projection queues nothing.
void CollectMesh(const MeshRenderer& r, const Projector& projector, std::vector<SortedItem>& items) {
  const MeshFilter* filter = r.GetComponent<MeshFilter>();
  if (filter == nullptr || !filter->sharedMesh()) return;
  const Mesh& mesh = *filter->sharedMesh();
  const MaterialLook look = LookOf(r);
  if (look.fill <= 0.0f) return;
  const Matrix4x4 toWorld = r.transform()->localToWorldMatrix();
  const auto& verts = mesh.vertices();
  const auto& tris = mesh.triangles();
  const auto& uv = mesh.uv();
  const auto& colors = mesh.colors();
  const Bounds b = mesh.bounds();
  // The cut is placed in local space, so it turns with the object: bounds from -2 to 2 with a fill
  // of 0.25 keep x up to -1.
  const float limit = b.min().x + (b.max().x - b.min().x) * look.fill;

  GeometryCommand cmd;
  cmd.texture = look.texture;
  cmd.sepia = look.sepia;
  std::vector<LocalVertex> clipped;
  // Indices are read in threes, and an incomplete group at the end is ignored.
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    std::array<LocalVertex, 3> poly;
    for (int k = 0; k < 3; ++k) {
      const int idx = tris[i + k];
      LocalVertex& lv = poly[k];
      lv.p = verts[idx];
      // A mesh may have fewer texture coordinates or colours than vertices; the missing ones stay
      // at zero and white.
      if (static_cast<size_t>(idx) < uv.size()) {
        const Vector2 t(uv[idx].x * look.scale.x + look.offset.x, uv[idx].y * look.scale.y + look.offset.y);
        lv.u = t.x;
        // The material's scale and offset are applied before the flip, because they are defined
        // with v = 0 at the bottom, while the target has it at the top.
        lv.v = 1.0f - t.y;
      }
      if (static_cast<size_t>(idx) < colors.size()) lv.color = colors[idx];
    }
    if (look.fill < 1.0f) {
      ClipRightOf(poly, limit, clipped);
      AddPolygon(clipped, toWorld, projector, look.color, cmd);
    } else {
      AddPolygon(poly, toWorld, projector, look.color, cmd);
    }
  }
  if (cmd.indices.empty()) return;
  // The whole mesh sorts by one depth, that of its bounds' centre, so its triangles are not
  // ordered against other objects one by one.
  const Vector3 centre = projector.ToTarget(r.bounds().center);
  items.push_back({look.queue, centre.z, items.size(), std::move(cmd)});
}

// Draws the sprite as one rectangle, using its bounds for the shape and its pixel rectangle for
// the texture part.
void CollectSprite(const SpriteRenderer& r, const Projector& projector, std::vector<SortedItem>& items) {
  const std::shared_ptr<Sprite>& sprite = r.sprite();
  if (!sprite || !sprite->texture()) return;
  MaterialLook look = LookOf(r);
  if (look.fill <= 0.0f) return;
  const Texture2D& tex = *sprite->texture();
  const Rect rect = sprite->rect();
  const Bounds b = sprite->bounds();
  float u0 = rect.x / tex.width(), u1 = (rect.x + rect.width) / tex.width();
  // Texture rows are stored bottom first; the target's v = 0 is the top row.
  float v0 = 1.0f - rect.y / tex.height(), v1 = 1.0f - (rect.y + rect.height) / tex.height();
  // Flipping swaps texture coordinates and leaves the corners alone, since AddQuad drops reversed
  // rectangles. It comes before the fill, so the kept part is on the left of the unrotated sprite
  // whether flipped or not.
  if (r.flipX()) std::swap(u0, u1);
  if (r.flipY()) std::swap(v0, v1);
  float x0 = b.min().x, x1 = b.max().x;
  if (look.fill < 1.0f) {
    const float cut = x0 + (x1 - x0) * look.fill;
    // The texture is cut by the same share as the shape, so the image is cropped and not squeezed.
    // Flipped, with u from 1 to 0, a fill of 0.25 ends at 0.75.
    u1 = u0 + (u1 - u0) * look.fill;
    x1 = cut;
  }
  GeometryCommand cmd;
  // The sprite's own texture is used here, not the one LookOf found; the material supplies colour,
  // fill, sepia and queue.
  cmd.texture = sprite->texture();
  cmd.sepia = look.sepia;
  const Color c = r.color() * look.color;
  AddQuad(x0, b.min().y, x1, b.max().y, u0, v0, u1, v1, r.transform()->localToWorldMatrix(), projector, c, cmd);
  if (cmd.indices.empty()) return;
  // Sprites sort by their transform's position, unlike meshes, which use the centre of their
  // bounds.
  const Vector3 centre = projector.ToTarget(r.transform()->position());
  items.push_back({look.queue, centre.z, items.size(), std::move(cmd)});
}

// --- widgets ----------------------------------------------------------------

struct Source {
  // SpriteSource and TextureSource both fill this structure, so AddImage can slice, tile and fill
  // without knowing which kind of widget it draws.
  std::shared_ptr<Texture> texture;
  // The image's rectangle in texture coordinates: left, right, top and bottom v.
  float u0 = 0, u1 = 1, vTop = 0, vBottom = 1;
  // Borders in texture coordinates (left, bottom, right, top).
  float bl = 0, bb = 0, br = 0, bt = 0;
  // The image's size in local units (tiling).
  float w = 0, h = 0;
  // Borders in local units (left, bottom, right, top), for slicing.
  Vector4 localBorder = Vector4::zero;
};

// Returned by reference so that SetFallbackAtlas can assign through it. While it is empty, sprites
// without an atlas are not drawn.
std::shared_ptr<ui::UIAtlas>& FallbackAtlas() {
  static std::shared_ptr<ui::UIAtlas> atlas;
  return atlas;
}

// Finds the atlas image behind a sprite and converts its pixel rectangle. Returns false when there
// is no image or texture, and the widget is then left out.
bool SpriteSource(const ui::UISprite& s, Source& out) {
  std::shared_ptr<ui::UIAtlas> atlas = s.atlas();
  const ui::UISpriteData* d = s.GetAtlasSprite();
  if (!atlas && FallbackAtlas()) {
    // No atlas yet: the built-in art, by name where it has the sprite.
    atlas = FallbackAtlas();
    d = atlas->GetSprite(s.spriteName());
    if (d == nullptr) d = atlas->GetSprite(s.type() == ui::UIBasicSprite::Type::Sliced ? "Panel" : "White");
  }
  if (d == nullptr || !atlas || !atlas->texture) return false;
  const Texture& t = *atlas->texture;
  // A size of zero is raised to one so that the divisions below stay finite.
  const float tw = static_cast<float>(std::max(1, t.width())), th = static_cast<float>(std::max(1, t.height()));
  const float px = atlas->pixelSize;
  out.texture = atlas->texture;
  out.u0 = d->x / tw;
  out.u1 = (d->x + d->width) / tw;
  // Atlas rows are counted from the top, like the target's v, so no flip is needed. Along x, an
  // image 64 wide at 128 in an atlas of 256 spans u from 0.5 to 0.75.
  out.vTop = d->y / th;
  out.vBottom = (d->y + d->height) / th;
  out.bl = d->borderLeft / tw;
  out.br = d->borderRight / tw;
  out.bt = d->borderTop / th;
  out.bb = d->borderBottom / th;
  // Multiplying by the atlas's pixel size turns pixels into local units; slicing and tiling work
  // in those, while the texture borders above are fractions.
  out.w = d->width * px;
  out.h = d->height * px;
  out.localBorder = Vector4(d->borderLeft * px, d->borderBottom * px, d->borderRight * px, d->borderTop * px);
  return true;
}

bool TextureSource(const ui::UITexture& t, Source& out) {
  if (!t.mainTexture()) return false;
  const Texture& tex = *t.mainTexture();
  const Rect uv = t.uvRect();
  const float tw = static_cast<float>(std::max(1, tex.width())), th = static_cast<float>(std::max(1, tex.height()));
  out.texture = t.mainTexture();
  out.u0 = uv.x;
  out.u1 = uv.x + uv.width;
  // The texture rectangle is measured from the bottom, so top and bottom are turned over: y = 0
  // with height 1 gives vTop 0 and vBottom 1.
  out.vTop = 1.0f - (uv.y + uv.height);
  out.vBottom = 1.0f - uv.y;
  const Vector4 b = t.border();
  out.bl = b.x / tw;
  out.bb = b.y / th;
  out.br = b.z / tw;
  out.bt = b.w / th;
  // One tile covers just the part of the texture that the rectangle selects, at one local unit per
  // texel.
  out.w = tex.width() * uv.width;
  out.h = tex.height() * uv.height;
  out.localBorder = b;
  return true;
}

// Radial fills: the part of the rectangle swept from the start direction,
// clockwise (counter-clockwise when inverted), as a fan around the centre.
void AddRadial(const Vector4& d, const Source& src, ui::UIBasicSprite::FillDirection dir, float amount, bool invert,
               const Matrix4x4& toWorld, const Projector& projector, const Color& tint, GeometryCommand& cmd) {
  using FD = ui::UIBasicSprite::FillDirection;
  Vector2 centre;
  float start = 0.0f, sweep = 0.0f;  // degrees, counter-clockwise from +x
  // Each case fixes a pivot and a first ray: the full circle starts straight up from the middle,
  // the half circle points left from the middle of the bottom edge, and the quarter points up from
  // the bottom-left corner.
  if (dir == FD::Radial360) {
    centre = Vector2((d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f);
    start = 90.0f;
    sweep = 360.0f;
  } else if (dir == FD::Radial180) {
    centre = Vector2((d.x + d.z) * 0.5f, d.y);
    start = 180.0f;
    sweep = 180.0f;
  } else {
    centre = Vector2(d.x, d.y);
    start = 90.0f;
    sweep = 90.0f;
  }
  // The swept angle is proportional to the amount: half of a full circle is 180 degrees.
  const float total = sweep * amount;
  const float sign = invert ? 1.0f : -1.0f;  // clockwise unless inverted
  auto uvAt = [&](const Vector2& p, LocalVertex& lv) {
    // Texture coordinates follow from the position in the whole rectangle, so the image stays in
    // place while the fill grows. A side of zero length gives 0 instead of a division by zero.
    const float fx = (d.z > d.x) ? (p.x - d.x) / (d.z - d.x) : 0.0f;
    const float fy = (d.w > d.y) ? (p.y - d.y) / (d.w - d.y) : 0.0f;
    lv.u = src.u0 + (src.u1 - src.u0) * fx;
    lv.v = src.vBottom + (src.vTop - src.vBottom) * fy;
  };
  // Where a ray from the centre leaves the rectangle.
  auto edgePoint = [&](float degrees) {
    const float a = degrees * Mathf::Deg2Rad;
    const float dx = std::cos(a), dy = std::sin(a);
    // For each side the ray heads towards, the distance to it is a candidate, and the nearest one
    // is where the ray leaves. Directions almost parallel to a side skip it, which avoids dividing
    // by nearly zero.
    float t = std::numeric_limits<float>::infinity();
    if (dx > 1e-6f) t = std::min(t, (d.z - centre.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (d.x - centre.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (d.w - centre.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (d.y - centre.y) / dy);
    if (!std::isfinite(t)) t = 0.0f;
    return Vector2(centre.x + dx * t, centre.y + dy * t);
  };
  // A step covers at most 5 degrees: a sweep of 180 degrees takes 36 triangles, and the smallest
  // sweep still takes one.
  const int steps = std::max(1, static_cast<int>(std::ceil(total / 5.0f)));
  for (int i = 0; i < steps; ++i) {
    std::array<LocalVertex, 3> tri;
    // Angles are computed from the step number and not accumulated, so the end of one triangle is
    // exactly the start of the next.
    const Vector2 a = edgePoint(start + sign * total * i / steps);
    const Vector2 b = edgePoint(start + sign * total * (i + 1) / steps);
    tri[0].p = Vector3(centre.x, centre.y, 0);
    tri[1].p = Vector3(a.x, a.y, 0);
    tri[2].p = Vector3(b.x, b.y, 0);
    uvAt(centre, tri[0]);
    uvAt(a, tri[1]);
    uvAt(b, tri[2]);
    AddPolygon(tri, toWorld, projector, tint, cmd);
  }
}

// Lays an image out as its widget type asks: filled, sliced, tiled or plainly stretched. It works
// in the widget's local plane and leaves projection to AddQuad and AddRadial.
void AddImage(const ui::UIBasicSprite& w, const Source& src, const Matrix4x4& toWorld, const Projector& projector,
              const Color& tint, GeometryCommand& cmd) {
  using T = ui::UIBasicSprite::Type;
  using FD = ui::UIBasicSprite::FillDirection;
  Source s = src;
  // Bit 1 mirrors horizontally and bit 2 vertically, so 3 does both. Borders are swapped together
  // with the edges, so each border stays with its side of the art.
  const int flip = static_cast<int>(w.flip);
  if (flip & 1) std::swap(s.u0, s.u1), std::swap(s.bl, s.br), std::swap(s.localBorder.x, s.localBorder.z);
  if (flip & 2) std::swap(s.vTop, s.vBottom), std::swap(s.bt, s.bb), std::swap(s.localBorder.y, s.localBorder.w);
  // After a flip the coordinates run backwards, and these signs make the border offsets below
  // still point into the image.
  const float du = s.u1 >= s.u0 ? 1.0f : -1.0f, dv = s.vBottom >= s.vTop ? 1.0f : -1.0f;
  // Left, bottom, right and top in local units, the order in which the code below reads x, y, z
  // and w.
  const Vector4 d = w.drawingDimensions();

  if (w.type() == T::Filled) {
    const float amount = Mathf::Clamp01(w.fillAmount());
    if (amount <= 0.0f) return;
    if (w.fillDirection() == FD::Horizontal || w.fillDirection() == FD::Vertical) {
      // The widget supplies the already shortened rectangle, and the texture is cut at the same
      // fractions: a right edge at 25 in a width of 100 stops u a quarter of the way across.
      const Vector4 f = w.filledDimensions();
      auto fx = [&](float x) { return d.z > d.x ? (x - d.x) / (d.z - d.x) : 0.0f; };
      auto fy = [&](float y) { return d.w > d.y ? (y - d.y) / (d.w - d.y) : 0.0f; };
      AddQuad(f.x, f.y, f.z, f.w, s.u0 + (s.u1 - s.u0) * fx(f.x), s.vBottom + (s.vTop - s.vBottom) * fy(f.y),
              s.u0 + (s.u1 - s.u0) * fx(f.z), s.vBottom + (s.vTop - s.vBottom) * fy(f.w), toWorld, projector, tint,
              cmd);
    } else {
      AddRadial(d, s, w.fillDirection(), amount, w.invert(), toWorld, projector, tint, cmd);
    }
    return;
  }
  if (w.type() == T::Sliced || w.type() == T::Advanced) {
    const Vector4 b = s.localBorder;  // local units: left, bottom, right, top
    // Cuts the widget into a three by three grid whose border strips keep their size while the
    // middle stretches: a width of 100 with borders of 10 gives 0, 10, 90 and 100.
    const float xs[4] = {d.x, std::min(d.z, d.x + b.x), std::max(d.x, d.z - b.z), d.z};
    const float ys[4] = {d.y, std::min(d.w, d.y + b.y), std::max(d.y, d.w - b.w), d.w};
    // The same cuts in the texture, measured inwards from each edge, so cell for cell the art
    // matches the grid above.
    const float us[4] = {s.u0, s.u0 + du * std::abs(s.bl), s.u1 - du * std::abs(s.br), s.u1};
    const float vs[4] = {s.vBottom, s.vBottom - dv * std::abs(s.bb), s.vTop + dv * std::abs(s.bt), s.vTop};
    // Cells without width or height, such as those of a missing border, are dropped by AddQuad.
    for (int iy = 0; iy < 3; ++iy)
      for (int ix = 0; ix < 3; ++ix)
        AddQuad(xs[ix], ys[iy], xs[ix + 1], ys[iy + 1], us[ix], vs[iy], us[ix + 1], vs[iy + 1], toWorld, projector,
                tint, cmd);
    return;
  }
  // An image smaller than one unit on either axis is not tiled but stretched by the last line of
  // this function.
  if (w.type() == T::Tiled && s.w >= 1.0f && s.h >= 1.0f) {
    // Bounded so that a tiny image on a huge widget cannot flood the frame.
    const float tw = std::max(s.w, (d.z - d.x) / 256.0f), th = std::max(s.h, (d.w - d.y) / 256.0f);
    for (float y = d.y; y < d.w; y += th) {
      const float y1 = std::min(d.w, y + th);
      // Tiles start at the bottom left, and the last ones are cropped instead of squeezed: a tile
      // of 40 across 100 ends with one 20 wide, showing half of the image.
      const float fv = (y1 - y) / th;
      for (float x = d.x; x < d.z; x += tw) {
        const float x1 = std::min(d.z, x + tw);
        const float fu = (x1 - x) / tw;
        AddQuad(x, y, x1, y1, s.u0, s.vBottom, s.u0 + (s.u1 - s.u0) * fu, s.vBottom + (s.vTop - s.vBottom) * fv,
                toWorld, projector, tint, cmd);
      }
    }
    return;
  }
  AddQuad(d.x, d.y, d.z, d.w, s.u0, s.vBottom, s.u1, s.vTop, toWorld, projector, tint, cmd);
}

void AddLabel(const ui::UILabel& label, const Projector& projector, const std::optional<PixelRect>& clip,
              DrawList& out) {
  // The label's layout is taken as it stands; nothing here wraps or measures it anew beyond
  // placing the glyphs.
  if (label.printedLines().empty()) return;
  const Matrix4x4 toWorld = label.transform()->localToWorldMatrix();
  const Vector3 o = projector.ToTarget(toWorld.MultiplyPoint3x4(Vector3::zero));
  const Vector3 ux = projector.ToTarget(toWorld.MultiplyPoint3x4(Vector3::right));
  // Length in target pixels of one local unit along the label's x axis, which holds for rotated
  // labels too.
  const float scale = std::hypot(ux.x - o.x, ux.y - o.y);
  // Written as a negated comparison so that a scale that is not a number is rejected along with
  // tiny ones.
  if (!(scale > 0.01f) || !projector.Visible(o)) return;

  ui::FontInfo font;
  font.name = label.fontName();
  font.style = label.fontStyle();
  font.size = label.finalFontSize();
  // One run of glyphs per face ("[b]" and "[i]" pick the bold and italic faces).
  ui::FontInfo faces[4];
  TextCommand cmds[4];
  // The array index is the style's numeric value, which is why styles are masked with 3 before
  // they pick a face.
  for (int s = 0; s < 4; ++s) {
    faces[s] = font;
    faces[s].style = static_cast<ui::FontStyle>(s);
    cmds[s].clip = clip;
    cmds[s].font = faces[s];
    // Glyphs are drawn at their size on the target, while positions are still worked out in the
    // label's own units: size 20 at a scale of 1.5 is drawn at 30.
    cmds[s].font.size = std::max(1, static_cast<int>(std::lround(font.size * scale)));
  }

  const ui::ITextMetrics& metrics = ui::UILabel::textMetrics();
  Color base = label.color();
  // The final alpha replaces the colour's own before the mark-up is read, so it serves as the base
  // for the characters' colours.
  base.a = label.CalculateFinalAlpha();
  // Colours and styles are indexed by position in the visible text, so the string they are matched
  // with must have the same mark-up removed.
  const std::vector<Color> colours = ui::UILabel::VisibleColors(label.text(), base, label.supportEncoding());
  const std::vector<ui::FontStyle> styles =
      ui::UILabel::VisibleStyles(label.text(), label.fontStyle(), label.supportEncoding());
  const std::u32string visible =
      Utf8ToUtf32(label.supportEncoding() ? ui::UILabel::StripSymbols(label.text()) : label.text());
  const Vector4 d = label.drawingDimensions();
  const float lineHeight = metrics.LineHeight(font);
  std::vector<GeometryCommand> symbols;
  size_t cursor = 0;  // into visible: printed lines drop the spaces and breaks they wrapped at
  for (const ui::UILabel::PrintedLine& line : label.printedLines()) {
    const std::u32string chars = Utf8ToUtf32(line.text);
    float x = d.x + line.x;
    const float top = d.w + line.y;
    for (size_t i = 0; i < chars.size(); ++i) {
      // Looks ahead for the printed character, passing over what wrapping dropped. With "ab cd"
      // printed as "ab" and "cd", the cursor stands at 2 after the first line and c is found at 3.
      size_t at = cursor;
      while (at < visible.size() && visible[at] != chars[i]) ++at;
      Color c = base;
      int face = static_cast<int>(font.style) & 3;
      // A printed character that is not in the visible text keeps the base colour and face, and
      // leaves the cursor where it was for the next one.
      if (at < visible.size()) {
        if (at < colours.size()) c = colours[at];
        if (at < styles.size()) face = static_cast<int>(styles[at]) & 3;
        cursor = at + 1;
      }
      const ui::FontInfo& f = faces[face];
      // Spacing and kerning apply between two characters, so a line's first one starts exactly at
      // the line's offset.
      if (i > 0) x += label.spacingX() + metrics.Kerning(f, chars[i - 1], chars[i]);
      if (const ui::UIFontSymbol* symbol = ui::UIFont::SymbolFor(font.name, chars[i])) {
        // A symbol is its atlas sprite, the line's height tall.
        const float advance = symbol->Advance(lineHeight);
        const ui::UISpriteData* sprite = symbol->Sprite();
        if (sprite != nullptr && symbol->atlas->texture) {
          const Texture& t = *symbol->atlas->texture;
          const float tw = static_cast<float>(std::max(1, t.width())), th = static_cast<float>(std::max(1, t.height()));
          GeometryCommand quad;
          quad.texture = symbol->atlas->texture;
          quad.clip = clip;
          AddQuad(x, top - lineHeight, x + advance, top, sprite->x / tw, (sprite->y + sprite->height) / th,
                  (sprite->x + sprite->width) / tw, sprite->y / th, toWorld, projector, c, quad);
          // Symbols are held back and added after the text commands, each as its own command
          // because its atlas may differ.
          if (!quad.vertices.empty()) symbols.emplace_back(std::move(quad));
        }
        // The space is taken even when the sprite or its texture is absent, so the text after it
        // does not move.
        x += advance;
        continue;
      }
      const Vector3 p = projector.ToTarget(toWorld.MultiplyPoint3x4(Vector3(x, top, 0)));
      // A space moves the pen but needs no glyph.
      if (chars[i] != U' ') cmds[face].glyphs.push_back({chars[i], p.x, p.y, Color32(c)});
      x += metrics.Advance(f, chars[i]);
    }
  }
  // The label's own face first, so that a label without mark-up keeps one command.
  const int own = static_cast<int>(font.style) & 3;
  if (!cmds[own].glyphs.empty()) out.commands.emplace_back(std::move(cmds[own]));
  for (int s = 0; s < 4; ++s)
    if (s != own && !cmds[s].glyphs.empty()) out.commands.emplace_back(std::move(cmds[s]));
  for (GeometryCommand& quad : symbols) out.commands.emplace_back(std::move(quad));
}

// The widget layers a camera shows: those of its culling mask when a UI
// camera on the same object is enabled, else none.
int WidgetLayers(const Camera& cam) {
  const ui::UICamera* ui = cam.GetComponent<ui::UICamera>();
  // A culling mask has one bit per layer, so results from several cameras can be joined with a
  // bitwise or.
  return ui != nullptr && ui->enabled() ? cam.cullingMask() : 0;
}

// The whole pixels of the box with opposite corners a and b (target points).
PixelRect PixelsBetween(const Vector3& a, const Vector3& b) {
  // Minimum and maximum are needed because y turns over in projection, making a lower corner the
  // larger y. Edges are rounded before subtracting, so neighbouring boxes meet without a gap: 10.4
  // to 20.6 becomes 10 to 21, 11 wide.
  const int x0 = static_cast<int>(std::lround(std::min(a.x, b.x)));
  const int y0 = static_cast<int>(std::lround(std::min(a.y, b.y)));
  const int x1 = static_cast<int>(std::lround(std::max(a.x, b.x)));
  const int y1 = static_cast<int>(std::lround(std::max(a.y, b.y)));
  return {x0, y0, x1 - x0, y1 - y0};
}

// With a camera: the widgets its UI camera shows. Without: those no camera
// shows. The layers are worked out once for the pass, not per widget.
void AppendPanels(const Projector& projector, const Camera* camera, DrawList& out) {
  int layers = 0;
  if (camera != nullptr) {
    layers = WidgetLayers(*camera);
  } else {
    for (const Camera* cam : Camera::allCameras())
      if (cam->targetTexture() == nullptr) layers |= WidgetLayers(*cam);
    // The complement leaves the layers that no on-screen camera shows; with no UI camera at all,
    // that is every layer.
    layers = ~layers;
  }
  if (layers == 0) return;
  for (ui::UIPanel* panel : ui::UIPanel::list()) {
    // A disabled or inactive panel takes its widgets with it.
    if (!panel->isActiveAndEnabled()) continue;
    for (ui::UIWidget* w : panel->widgets()) {
      // The widget's own layer decides, not that of its panel. Widgets are appended in the panel's
      // order, which becomes their drawing order.
      if ((layers & (1 << w->gameObject()->layer())) == 0) continue;
      FrameBuilder::AppendWidget(*w, projector, FrameBuilder::ClipFor(*w, projector), out);
    }
  }
}

}  // namespace

// Walks from the widget up to the root and intersects the regions of the clipping panels on the
// way, so nested panels can only narrow the result. No value means unclipped, which differs from
// an empty rectangle, where nothing shows.
std::optional<PixelRect> FrameBuilder::ClipFor(const ui::UIWidget& widget, const Projector& projector) {
  std::optional<PixelRect> clip;
  for (const Transform* t = widget.transform(); t != nullptr; t = t->parent()) {
    const ui::UIPanel* panel = t->gameObject()->GetComponent<ui::UIPanel>();
    if (panel == nullptr || !panel->hasClipping()) continue;
    const Vector4 r = panel->finalClipRegion();
    const Matrix4x4 m = panel->transform()->localToWorldMatrix();
    // The region holds a centre in x and y and a size in z and w: centre 0 with size 100 spans -50
    // to 50.
    const Vector3 a = projector.ToTarget(m.MultiplyPoint3x4(Vector3(r.x - r.z * 0.5f, r.y - r.w * 0.5f, 0)));
    const Vector3 b = projector.ToTarget(m.MultiplyPoint3x4(Vector3(r.x + r.z * 0.5f, r.y + r.w * 0.5f, 0)));
    const PixelRect here = PixelsBetween(a, b);
    clip = clip ? clip->Intersect(here) : here;
  }
  return clip;
}

// Adds one widget's commands, dispatching on its actual type. Widgets that are practically
// transparent, clipped away, without an image or of another type add nothing.
void FrameBuilder::AppendWidget(const ui::UIWidget& widget, const Projector& projector,
                                const std::optional<PixelRect>& clip, DrawList& out) {
  const float alpha = widget.CalculateFinalAlpha();
  if (alpha <= 0.001f) return;
  if (clip && clip->empty()) return;
  if (const auto* label = dynamic_cast<const ui::UILabel*>(&widget)) {
    AddLabel(*label, projector, clip, out);
    return;
  }
  const auto* image = dynamic_cast<const ui::UIBasicSprite*>(&widget);
  if (image == nullptr) return;
  Source src;
  bool ok = false;
  if (const auto* s = dynamic_cast<const ui::UISprite*>(image))
    ok = SpriteSource(*s, src);
  else if (const auto* t = dynamic_cast<const ui::UITexture*>(image))
    ok = TextureSource(*t, src);
  if (!ok) return;
  Color tint = widget.color();
  // The final alpha replaces the colour's own alpha and is not multiplied with it.
  tint.a = alpha;
  GeometryCommand cmd;
  cmd.texture = src.texture;
  cmd.clip = clip;
  AddImage(*image, src, widget.transform()->localToWorldMatrix(), projector, tint, cmd);
  if (!cmd.indices.empty()) out.commands.emplace_back(std::move(cmd));
}

// Appends one camera's view: its clear, then renderers from back to front, then the panels its UI
// camera shows, which therefore cover the renderers.
void FrameBuilder::AppendCamera(const Camera& camera, int width, int height, DrawList& out) {
  const Rect px = camera.pixelRect();
  // The viewport in target pixels (top-left origin).
  const PixelRect viewport{static_cast<int>(std::lround(px.x)),
                           static_cast<int>(std::lround(height - (px.y + px.height))),
                           static_cast<int>(std::lround(px.width)), static_cast<int>(std::lround(px.height))};
  const CameraClearFlags flags = camera.clearFlags();
  // A skybox is cleared to the background colour like a solid one. With other flags nothing is
  // cleared, and what earlier cameras drew stays visible.
  if (flags == CameraClearFlags::SolidColor || flags == CameraClearFlags::Skybox) {
    Color c = camera.backgroundColor();
    // The clear is opaque whatever alpha the background colour carries.
    c.a = 1.0f;
    out.commands.emplace_back(ClearCommand{viewport, c});
  }
  const Projector projector(&camera, width, height);
  std::vector<SortedItem> items;
  for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>())
    if (r->isActiveAndEnabled() && OnMask(*r, camera.cullingMask())) CollectMesh(*r, projector, items);
  for (SpriteRenderer* r : FindObjectsOfType<SpriteRenderer>())
    if (r->isActiveAndEnabled() && OnMask(*r, camera.cullingMask())) CollectSprite(*r, projector, items);
  // Queues go in rising order and, within one, the farthest item first, so nearer ones paint over
  // it. The sort is stable: on a full tie, meshes stay before sprites, as collected.
  std::stable_sort(items.begin(), items.end(), [](const SortedItem& a, const SortedItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    return a.distance > b.distance;
  });
  for (SortedItem& item : items) {
    // Keeps renderers inside this camera's viewport, so they cannot spill into another camera's
    // part of the target.
    item.cmd.clip = item.cmd.clip ? item.cmd.clip->Intersect(viewport) : viewport;
    out.commands.emplace_back(std::move(item.cmd));
  }
  AppendPanels(projector, &camera, out);
}

// Appends canvas items in the order in which they are visited. World-space items use their own
// camera; the others are placed in screen pixels from the bottom-left corner.
void FrameBuilder::AppendCanvases(int width, int height, DrawList& out) {
  const Projector screen = Projector::ScreenPixels(width, height);
  const ui::ITextMetrics& metrics = ui::UILabel::textMetrics();
  canvas::CanvasDrawList::Visit([&](const canvas::DrawItem& item) {
    const bool world = item.renderMode == canvas::RenderMode::WorldSpace;
    if (world && !item.camera) return;  // nothing sees it
    const Projector projector = world ? Projector(item.camera.get(), width, height) : screen;
    std::optional<PixelRect> clip;
    if (item.clipped) {
      const Vector3 a = projector.ToTarget(Vector3(item.clipRect.x, item.clipRect.y, 0));
      const Vector3 b = projector.ToTarget(Vector3(item.clipRect.x + item.clipRect.width,
                                                   item.clipRect.y + item.clipRect.height, 0));
      clip = PixelsBetween(a, b);
      if (clip->empty()) return;
    }
    // An item counts as either text or a quad: once it has text runs, its texture and corners are
    // not drawn.
    if (item.textRuns.empty()) {
      GeometryCommand cmd;
      cmd.texture = item.texture;
      cmd.clip = clip;
      // Corners: bottom-left, top-left, top-right, bottom-right; uv rows from the bottom.
      const float u0 = item.uv.x, u1 = item.uv.x + item.uv.width;
      // Canvas rows count from the bottom, so v is turned over: y = 0 with height 1 gives 1 at the
      // bottom and 0 at the top.
      const float vb = 1.0f - item.uv.y, vt = 1.0f - (item.uv.y + item.uv.height);
      const LocalVertex q[4] = {
          {item.corners[0], u0, vb}, {item.corners[1], u0, vt}, {item.corners[2], u1, vt}, {item.corners[3], u1, vb}};
      AddPolygon(q, Matrix4x4::identity, projector, item.color, cmd);
      if (!cmd.indices.empty()) out.commands.emplace_back(std::move(cmd));
      return;
    }
    // Runs may differ in font, size and style, and a text command carries one font, so each run
    // gets its own.
    for (const canvas::TextRun& run : item.textRuns) {
      TextCommand cmd;
      cmd.clip = clip;
      ui::FontInfo font;
      font.name = run.font;
      font.size = run.fontSize;
      font.style = run.bold ? (run.italic ? ui::FontStyle::BoldAndItalic : ui::FontStyle::Bold)
                            : (run.italic ? ui::FontStyle::Italic : ui::FontStyle::Normal);
      const Vector3 o = projector.ToTarget(run.origin);
      // Projects a point one font unit further along x; the distance to the origin gives pixels
      // per font unit, including the run's scale. Size 20 at 0.5 pixels per unit is drawn at 10.
      const Vector3 ox = projector.ToTarget(run.origin + Vector3(run.scale, 0, 0));
      const float pixelsPerUnit = std::hypot(ox.x - o.x, ox.y - o.y);
      cmd.font = font;
      cmd.font.size = std::max(1, static_cast<int>(std::lround(run.fontSize * pixelsPerUnit)));
      const Color32 colour(run.color);
      const std::u32string chars = Utf8ToUtf32(run.text);
      // The pen moves in unscaled font units, because the metrics are asked at the run's own size;
      // the scale enters when a position is projected.
      float x = 0.0f;
      for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0) x += metrics.Kerning(font, chars[i - 1], chars[i]);
        const Vector3 p = projector.ToTarget(run.origin + Vector3(x * run.scale, 0, 0));
        if (chars[i] != U' ') cmd.glyphs.push_back({chars[i], p.x, p.y, colour});
        x += metrics.Advance(font, chars[i]);
      }
      if (!cmd.glyphs.empty()) out.commands.emplace_back(std::move(cmd));
    }
  });
}

// The atlas stays in force for later frames until it is replaced; setting an empty pointer turns
// the fallback off.
void FrameBuilder::SetFallbackAtlas(std::shared_ptr<ui::UIAtlas> atlas) { FallbackAtlas() = std::move(atlas); }

// Rebuilds the list from nothing for one frame. The order of the calls is the stacking order, so
// moving one changes what covers what.
void FrameBuilder::Build(int width, int height, DrawList& out) {
  out.width = width;
  out.height = height;
  out.Clear();
  for (Camera* camera : Camera::allCameras())
    if (camera->targetTexture() == nullptr) AppendCamera(*camera, width, height, out);
  // This pass has no camera, so its widgets are placed with the origin at the centre of the
  // target.
  AppendPanels(Projector(nullptr, width, height), nullptr, out);
  AppendCanvases(width, height, out);
  // Full-screen quads: the lowest depth ends on top.
  std::vector<ImmediateDraw::FullScreenQuad> quads = ImmediateDraw::frameQuads();
  // Being stable, the sort keeps quads of equal depth in the order they were issued, the later one
  // on top.
  std::stable_sort(quads.begin(), quads.end(),
                   [](const auto& a, const auto& b) { return a.depth > b.depth; });
  for (const auto& q : quads) {
    GeometryCommand cmd;
    cmd.texture = q.texture;
    const Color32 c(q.color);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The corners are already target pixels, clockwise from the top left with v = 0 on the top
    // row, so no projector is involved.
    cmd.vertices = {{0, 0, c, 0, 0}, {w, 0, c, 1, 0}, {w, h, c, 1, 1}, {0, h, c, 0, 1}};
    cmd.indices = {0, 1, 2, 0, 2, 3};
    out.commands.emplace_back(std::move(cmd));
  }
}

}  // namespace ostrel::render
