// Location highlights placed by a graph, drawn in a real window over a board
// camera: the ring shows at the node's screen point while the state lasts and
// is gone once the state is left.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "actions/common_actions.h"
#include "actions/registration.h"
#include "game_ui/game_view_highlight.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/screen.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_json.h"
#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"

namespace MOSK::VARN {
namespace {

// The fixture opens the window at this size and uses the same numbers to flip rows and bound pixel
// reads, so the two must stay equal.
constexpr int kWidth = 480;
constexpr int kHeight = 360;
const ostrel::Color kBoard(0.15f, 0.3f, 0.15f, 1.0f);

// A pixel with y counted down from the top row, the reverse of the camera's screen points and of
// the pixel array; ScreenOf and Marked convert at each end.
struct Px {
  int x, y;
};

// Each test gets a real window, a flat-coloured board seen by one camera, and a node to highlight.
// Frame advances the world, ScreenOf finds where the node should appear, and Marked counts what
// was really drawn there.
class HighlightWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before the backend opens, which is why TearDown asks isOpen before it
    // closes anything.
    if (!ostrel::render::WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    ostrel::Screen::ResetForTests();
    ostrel::render::WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.software = true;
    options.openAudio = false;
    std::string error;
    ASSERT_TRUE(backend.Open(options, &error)) << error;
    Actions::RegisterActions();
    // The board camera looks down on the board's x-y plane.
    ostrel::GameObject* cam = ostrel::GameObject::Create("CameraWorld");
    cam->transform()->SetPosition(ostrel::Vector3(0, 0, -10));
    camera = cam->AddComponent<ostrel::Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(4.0f);
    camera->SetClearFlags(ostrel::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(kBoard);
    camera->SetCullingMask(~0);
    manager = GameViewHighlightManager::Build(nullptr);
    node = ostrel::GameObject::Create("Node");
    // Off centre on both axes, so a wrongly flipped axis would miss the ring and the mirrored
    // point lies on the other side of the board.
    node->transform()->SetPosition(ostrel::Vector3(1.5f, -1.0f, 0));
    captures = ostrel::render::testing::CaptureFolder("varn_highlight_window");
  }
  void TearDown() override {
    if (!backend.isOpen()) return;
    ostrel::render::testing::CloseTestWindow(backend, captures, HasFailure());
  }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // Events, update, then present: a pixel read after Frame sees the state the last tick left.
      backend.PumpEvents(engine);
      engine.Tick(0.02f);
      backend.Present();
    }
  }
  Px ScreenOf(ostrel::GameObject* go) {
    const ostrel::Vector3 s = camera->WorldToScreenPoint(go->transform()->position());
    // Flips the upward screen y into a row counted from the top: y 100 becomes 360 - 1 - 100 =
    // 259.
    return {static_cast<int>(std::lround(s.x)), kHeight - 1 - static_cast<int>(std::lround(s.y))};
  }
  // Pixels within `radius` of the point that are not the board's colour.
  int Marked(Px at, int radius) {
    auto frame = backend.ReadPixels();
    // -1 fails both the "equals 0" and the "more than 100" expectations, so a failed read can't
    // pass as an empty board.
    if (!frame) return -1;
    const auto px = frame->GetPixels32();
    const ostrel::Color32 board = kBoard;
    int marked = 0;
    // The area is a square, not a disc: radius 30 covers 61 by 61, or 3721 pixels.
    for (int y = at.y - radius; y <= at.y + radius; ++y)
      for (int x = at.x - radius; x <= at.x + radius; ++x) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
        // Undoes the flip of ScreenOf, as the array starts at the bottom row: y 259 reads row 100.
        const ostrel::Color32 c = px[static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)];
        // The three channel differences are summed, and up to 40 in total still counts as board,
        // which absorbs small rounding differences.
        if (std::abs(c.r - board.r) + std::abs(c.g - board.g) + std::abs(c.b - board.b) > 40) ++marked;
      }
    return marked;
  }
  void Capture(const std::string& name) { EXPECT_TRUE(backend.CaptureToPng((captures / (name + ".png")).string())); }

  // Declared first and so destroyed last, after the log and the window backend.
  ostrel::Engine engine;
  ostrel::LogCapture log;
  ostrel::render::WindowBackend backend;
  ostrel::Camera* camera = nullptr;
  GameViewHighlightManager* manager = nullptr;
  ostrel::GameObject* node = nullptr;
  std::filesystem::path captures;
};

TEST_F(HighlightWindowTest, TheRingShowsAtTheNodeWhileItsStateLasts) {
  auto fsm = ostrel::graphs::LoadFsmText(R"({"name": "FSM",
    "variables": [{"name": "Spot", "type": "gameObject"}, {"name": "Hold", "type": "bool", "value": false}],
    "states": [
      {"name": "Wait", "transitions": [{"event": "GO", "to": "Show"}]},
      {"name": "Show", "actions": [
         {"type": "MOSK.Common.Actions.HighlightLocations", "fields": {"Positions": [{"var": "Spot"}]}},
         {"type": "MOSK.Common.Actions.WaitForFlag", "fields": {"boolVariable": {"var": "Hold"}, "EventToFire": "LEAVE"}}],
       "transitions": [{"event": "LEAVE", "to": "Gone"}]},
      {"name": "Gone"}]})", "highlight graph");
  // Spot is filled before the graph is moved into the component; afterwards its variables are
  // reached through graph->fsm().
  fsm->variables().FindGameObject("Spot")->SetValue(node);
  ostrel::GameObject* owner = ostrel::GameObject::Create("Graph");
  auto* graph = owner->AddComponent<ostrel::graphs::FsmComponent>();
  graph->SetFsm(std::move(fsm));
  Frame(2);
  const Px at = ScreenOf(node);
  ASSERT_GT(at.x, kWidth / 2);  // right of the centre and below it: where (1.5, -1) lies
  ASSERT_GT(at.y, kHeight / 2);
  Capture("board_plain");
  // This baseline ties later marks to the highlight rather than to something already standing
  // there.
  EXPECT_EQ(Marked(at, 30), 0) << "nothing on the board yet";

  graph->fsm()->Event("GO");
  Frame(3);
  Capture("board_highlight");
  const int ring = Marked(at, 30);
  EXPECT_GT(ring, 100) << "the ring is drawn around the node's point";
  // Its circle lies on the node's point itself, light on the dark board.
  auto frame = backend.ReadPixels();
  ASSERT_NE(frame, nullptr);
  // The same row flip as in Marked. The sum of channels can reach 765, while the board's own is
  // about 153, so 600 separates the two clearly.
  const ostrel::Color32 centre = frame->GetPixels32()[static_cast<size_t>(kHeight - 1 - at.y) * kWidth + at.x];
  EXPECT_GT(centre.r + centre.g + centre.b, 600);
  // Nowhere else: the opposite corner of the board stays plain.
  EXPECT_EQ(Marked({kWidth - at.x, kHeight - at.y}, 30), 0);

  // WaitForFlag sees Hold and fires LEAVE, which takes the graph from Show to Gone.
  graph->fsm()->variables().FindBool("Hold")->SetValue(true);
  Frame(3);
  ASSERT_EQ(graph->fsm()->ActiveStateName(), "Gone");
  Capture("board_after");
  EXPECT_EQ(Marked(at, 30), 0) << "the highlight went back with the state";
  // Clean pixels alone could mean a hidden ring; the empty list shows that the highlight was also
  // returned to its pool.
  EXPECT_TRUE(manager->PoolLocationHighlights()->SpawnedItems().empty());
  ostrel::Object::DestroyImmediate(owner);
}

}  // namespace
}  // namespace MOSK::VARN
