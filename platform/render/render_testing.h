#pragma once
// A small scene for drawing tests: a camera over a coloured tile mesh and a
// sprite renderer, and a widget tree in the pixel mapping with a clipping
// panel, a sliced sprite, a button and a label. Positions are chosen so that
// each piece has pixels of its own on a 320 x 240 target.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/world/camera.h"
#include "platform/render/window_backend.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/render.h"
#include "platform/widgets/ui_atlas.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"

namespace ostrel::render::testing {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;

struct TestScene {
  Camera* camera = nullptr;
  MeshRenderer* tile = nullptr;       // red hexagon around world (-2, 0)
  SpriteRenderer* sprite = nullptr;   // green square around world (2, 0)
  ui::UIPanel* panel = nullptr;       // clips to 100 x 40 around pixel (160, 200) (top-left origin)
  ui::UISprite* clipped = nullptr;    // 300 wide blue bar inside the clipping panel
  ui::UISprite* sliced = nullptr;     // sliced yellow panel, 80 x 40 around pixel (60, 40)
  ui::UIButton* button = nullptr;     // white button, 60 x 30 around pixel (260, 40)
  ui::UILabel* label = nullptr;       // black text, 200 x 30 around pixel (160, 160)
  int clicks = 0;
};

// A one-colour atlas texture of 32 x 32 with one sprite "box" (borders 8).
std::shared_ptr<ui::UIAtlas> SolidAtlas(const Color& color);
// A hexagon of circumradius 1 in the xy plane, facing the camera.
std::shared_ptr<Mesh> HexMesh();
// Builds the scene in the active scene; scene.clicks counts button clicks.
void Build(TestScene& scene);

// The window of a window test: software drawing, no sound device, at the
// desktop's top-left corner, so pushed pixel positions are the window's.
WindowOptions TestWindowOptions(int width, int height);

// A left click at a window pixel (top-left origin) as a player makes it: the
// pointer moves there, presses and releases, each event pushed to SDL and
// followed by frame(), so that each reaches a frame of its own.
void PushClick(int x, int y, const std::function<void()>& frame);

// A window test's capture folder, "<name>_<pid>" under the temporary folder, made anew.
std::filesystem::path CaptureFolder(const std::string& name);
// Closes a window test's window and resets what it drove (input, interface
// camera, screen). The captures stay, named on stderr, when the test failed
// or VARN_KEEP_CAPTURES is set; else they go.
void CloseTestWindow(WindowBackend& backend, const std::filesystem::path& captures, bool failed);

}  // namespace ostrel::render::testing
