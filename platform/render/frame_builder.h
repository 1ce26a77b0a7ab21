#pragma once
// Turns the loaded scenes into a DrawList: each enabled camera in depth order
// clears its viewport as it says and paints the mesh and sprite renderers of
// its culling mask back to front (render queue, then distance), then the
// widget trees that a UI camera on the same object shows. Widget trees that
// no camera shows are painted next in the UI root's pixel mapping (the
// screen's centre is the origin), then the SDK's canvases in their order
// (screen-space canvases in screen pixels, world canvases through their
// camera), and last the frame's full-screen quads.
//
// Material properties read: "_MainTex" with its offset and scale, "_Color"
// (a property block's colour wins), "_FillAmount" (the part of the mesh or
// sprite left of that fraction of its width is drawn) and "_SepiaFactor".
//
// Atlas sprite rectangles are image pixels from the image's top-left corner.

#include <optional>

#include "platform/engine/world/camera.h"
#include "platform/engine/math/vector.h"
#include "platform/render/draw_list.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::render {

// World to target pixels (top-left origin, y down; z is the distance along
// the camera's forward axis, or 0 in the pixel mapping).
class Projector {
 public:
  // Through a camera; without one, the UI root's mapping (origin at the centre).
  Projector(const Camera* camera, int width, int height);
  // The engine's screen pixels (origin at the bottom-left), as screen-space canvases use.
  static Projector ScreenPixels(int width, int height);
  Vector3 ToTarget(const Vector3& world) const;
  // In front of the near plane (always true for the pixel mapping).
  bool Visible(const Vector3& target) const;
  const Camera* camera() const { return camera_; }

 private:
  const Camera* camera_;
  int width_;
  int height_;
  // The camera's matrices and viewport, taken once per pass (they are costly to derive per point).
  Matrix4x4 view_;
  Matrix4x4 projection_;
  Rect pixels_;
  float near_ = 0.0f;
  bool centred_ = true;
};

class FrameBuilder {
 public:
  // The whole frame for a target of width x height pixels.
  static void Build(int width, int height, DrawList& out);

  // One camera's pass: its clear, renderers and UI.
  static void AppendCamera(const Camera& camera, int width, int height, DrawList& out);
  // The SDK's canvases, in their draw order.
  static void AppendCanvases(int width, int height, DrawList& out);
  // One widget (sprites, textures and labels; plain widgets draw nothing).
  static void AppendWidget(const ui::UIWidget& widget, const Projector& projector,
                           const std::optional<PixelRect>& clip, DrawList& out);
  // Sprites without an atlas draw from this one (by name, else a flat or
  // sliced panel); none by default.
  static void SetFallbackAtlas(std::shared_ptr<ui::UIAtlas> atlas);
  // The clipping rectangle in target pixels of a widget's panels (the
  // intersection of every clipping panel above it); none when unclipped.
  static std::optional<PixelRect> ClipFor(const ui::UIWidget& widget, const Projector& projector);
};

}  // namespace ostrel::render
