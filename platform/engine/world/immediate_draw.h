#pragma once
// Immediate-mode drawing of whole-screen quads (fades and covers of scene
// transitions). Drawers registered here run once per frame in the Draw phase,
// after the frame's list was emptied, and record quads; a drawing backend
// paints them over everything else, the lowest depth on top. The headless
// backend keeps the frame's list so that tests can read it.

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/world/texture.h"

namespace ostrel {

class ImmediateDraw {
 public:
  struct FullScreenQuad {
    std::shared_ptr<Texture> texture;  // null: flat colour
    Color color = Color::white;
    int depth = 0;
  };

  // Records a quad for this frame (call it from a drawer).
  static void DrawFullScreenTexture(std::shared_ptr<Texture> texture, const Color& color, int depth = 0);
  // The quads recorded this frame, in the order they were recorded.
  static const std::vector<FullScreenQuad>& frameQuads();

  // A drawer runs every frame until removed; returns an id for Remove.
  static int AddDrawer(std::function<void()> drawer);
  static void RemoveDrawer(int id);

  // Empties the list and runs the drawers (the Draw-phase hook calls it).
  static void RunDrawers();
  static void ResetForTests();
};

}  // namespace ostrel
