// Drawing one frame with the software renderer into an off-screen target:
// 50 textured tile meshes under a perspective camera and 500 widgets
// (sprites simple and sliced, labels, in two clipping panels); and building
// that frame's draw list alone.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/world/camera.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/world/render.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/core/transform.h"
#include "platform/render/default_art.h"
#include "platform/render/frame_builder.h"
#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace {

using namespace ostrel;

// Times repeated drawing of one unchanging scene, once through the whole renderer and once through
// the building of its draw list. Both benchmarks set the window size, create an engine, fill it
// with the scene built here and tick it a single time, in that order, since the scene's objects
// need a live engine. The timed loops never tick, so each iteration works on the same objects and
// the two triangle counters describe the same scene.
void BuildScene() {
  GameObject* cam = GameObject::Create("Camera");
  cam->transform()->SetPosition(Vector3(0, -12, -14));
  cam->transform()->SetRotation(Quaternion::Euler(-40, 0, 0));
  auto* camera = cam->AddComponent<Camera>();
  camera->SetClearFlags(CameraClearFlags::SolidColor);
  // The mask has only bit 0 set, while the interface root below is put on layer 5.
  camera->SetCullingMask(1);
  auto material = std::make_shared<Material>("Tile");
  material->SetMainTexture(render::DefaultArt::TileTexture());
  for (int i = 0; i < 50; ++i) {
    GameObject* tile = GameObject::Create("Tile" + std::to_string(i));
    // Integer division gives the row: tile 23 is column 3, row 2, so x = 3 * 1.8 - 9 = -3.6 and y
    // = 2 * 1.6 - 4 = -0.8.
    tile->transform()->SetPosition(Vector3((i % 10) * 1.8f - 9.0f, (i / 10) * 1.6f - 4.0f, 0));
    tile->AddComponent<MeshFilter>()->SetSharedMesh(render::testing::HexMesh());
    tile->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  }
  GameObject* ui = GameObject::Create("UI");
  ui->SetLayer(5);
  ui->AddComponent<ui::UIPanel>();
  auto atlas = render::DefaultArt::Atlas();
  for (int p = 0; p < 2; ++p) {
    GameObject* panelGo = ui::UITools::AddChild(ui, "Panel");
    panelGo->transform()->SetLocalPosition(Vector3(p == 0 ? -320.0f : 320.0f, 0, 0));
    auto* panel = panelGo->AddComponent<ui::UIPanel>();
    panel->clipping = ui::UIPanel::Clipping::SoftClip;
    panel->SetBaseClipRegion(Vector4(0, 0, 600, 680));
    panel->SetDepth(p + 1);
    for (int i = 0; i < 250; ++i) {
      // Ten columns by 25 rows, with x from -260 to 262 and y from -320 to 304, which keeps the
      // positions within the panel's 600 by 680 clip region.
      const float x = (i % 10) * 58.0f - 260.0f, y = (i / 10) * 26.0f - 320.0f;
      // In each run of ten, 4 and 9 are labels, 1, 3, 5 and 7 sliced buttons, and 0, 2, 6 and 8
      // plain fills.
      if (i % 5 == 4) {
        auto* label = ui::UITools::AddWidget<ui::UILabel>(panelGo, i, "Label");
        label->SetDimensions(56, 20);
        label->SetFontSize(14);
        label->SetText("Hex " + std::to_string(i));
        label->transform()->SetLocalPosition(Vector3(x, y, 0));
      } else {
        ui::UISprite* s = ui::UITools::AddSprite(panelGo, atlas, i % 2 ? "Button" : "HexFill", i);
        if (i % 2) s->SetType(ui::UIBasicSprite::Type::Sliced);
        s->SetDimensions(56, 24);
        s->transform()->SetLocalPosition(Vector3(x, y, 0));
      }
    }
  }
}

void BM_SoftwareFrame(benchmark::State& state) {
  Screen::BackendSetWindowSize(1280, 720);
  Engine engine;
  render::WindowBackend backend;
  std::string error;
  if (!backend.OpenOffscreen(1280, 720, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  BuildScene();
  engine.Tick(0.016f);
  backend.Present();  // first uploads and glyphs outside the timing
  for (auto _ : state) {
    backend.Present();
    benchmark::DoNotOptimize(backend.lastFrame().commands.size());
  }
  state.counters["triangles"] = static_cast<double>(backend.lastFrame().triangleCount());
}
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMillisecond);

// The same scene's draw list alone, without painting it.
void BM_BuildFrame(benchmark::State& state) {
  Screen::BackendSetWindowSize(1280, 720);
  Engine engine;
  BuildScene();
  engine.Tick(0.016f);
  // The list outlives the loop, so constructing and destroying it is not timed and the last build
  // can still be counted afterwards.
  render::DrawList list;
  for (auto _ : state) {
    render::FrameBuilder::Build(1280, 720, list);
    benchmark::DoNotOptimize(list.commands.size());
  }
  state.counters["triangles"] = static_cast<double>(list.triangleCount());
}
BENCHMARK(BM_BuildFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
