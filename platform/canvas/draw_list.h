#pragma once
// What a drawing backend draws of the canvases, in order: root canvases by
// sorting order, then each canvas's tree in hierarchy order (parents under
// their children). Each item is one quad in world space (screen pixels for
// screen-space canvases) with its colour (already multiplied by the canvas
// groups' alpha), its texture and UV rectangle or its text runs, and the clip
// rectangle of the masks above it. Culled, disabled and fully clipped
// graphics are left out, and so are those of disabled canvases.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace ostrel {
class Camera;
class Texture;
}  // namespace ostrel

namespace ostrel::canvas {

class Canvas;
class Graphic;
enum class RenderMode;

// One piece of text of one style.
struct TextRun {
  std::string text;          // UTF-8, no mark-up
  Vector3 origin;            // world position of the run's top-left corner
  float width = 0.0f;        // in the label's own units
  float lineHeight = 0.0f;   // in the label's own units
  float scale = 1.0f;        // world units per label unit
  std::string font;
  int fontSize = 0;
  bool bold = false;
  bool italic = false;
  Color color = Color::white;  // the run's colour times the item's colour
  std::string link;          // id of the link the run belongs to, empty when none
};

struct DrawItem {
  Ref<Graphic> graphic;
  Ref<Canvas> canvas;            // the root canvas
  RenderMode renderMode{};
  Ref<Camera> camera;            // the camera of camera and world canvases
  int sortingOrder = 0;
  std::array<Vector3, 4> corners;  // bottom-left, top-left, top-right, bottom-right
  Color color = Color::white;
  std::shared_ptr<Texture> texture;  // null: a plain colour quad (or text)
  Rect uv = Rect(0, 0, 1, 1);
  std::vector<TextRun> textRuns;
  bool clipped = false;          // clipRect applies
  Rect clipRect;                 // world x/y rectangle of the masks above
};

class CanvasDrawList {
 public:
  // Brings layouts up to date (CanvasUpdate::Run) and lists every item.
  static std::vector<DrawItem> Build();
  // The items of one root canvas only.
  static std::vector<DrawItem> Build(const Canvas& rootCanvas);
  // Calls `draw` for every item in order.
  static void Visit(const std::function<void(const DrawItem&)>& draw);
};

}  // namespace ostrel::canvas
