// The SDK interface's per-frame work: a 10 000-row table scrolled by three
// rows and reloaded, the navigation's upkeep over 200 focusables in 5 layers
// and a geometric move, and the layout of 8 anchors of 5 toasts each; the
// community hub's frame with nothing marked, its marked pass with 2 headers
// and 4 tabs, and 100 log lines drained into a shown console page of 1 000.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_testing.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/layout.h"
#include "platform/canvas/scroll_rect.h"
#include "platform/canvas/selectable.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "sdk/core/kelv_logger.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/web/web_request.h"
#include "platform/engine/world/texture.h"
#include "sdk/core/console.h"
#include "sdk/ui/community_hub.h"
#include "sdk/ui/community_hub_layout.h"
#include "sdk/ui/console_content.h"
#include "sdk/ui/interface_testing.h"
#include "varn/source_root.h"
#include "sdk/ui/navigation.h"
#include "sdk/ui/table_view.h"
#include "sdk/ui/toasts.h"

namespace {

using namespace KelvaneNet::UserInterface;
using ostrel::Vector2;
using ostrel::canvas::RectTransform;

// Times single steps of the interface: table scrolling and reloading, navigation, toasts, hub
// layout and console draining. Each scene struct builds its objects in its constructor, mostly
// running frames there so that first-time layout stays out of the timing. The loops then call the
// component's own update methods directly rather than running whole engine frames, which leaves
// other components out of the measurement. Where an iteration needs fresh input or leaves objects
// to be destroyed, that part runs with the timer paused. This small type lowers log output, and
// the scenes hold it as a member.
struct Quiet {
  Quiet() {
    ostrel::Debug::SetConsoleOutput(false);
    KelvaneNet::Utils::KelvLogger::SetGlobalLogLevel(KelvaneNet::Utils::KelvLogger::Severity::Error);
  }
};

class Cell : public TableViewCell {};

// Describes 10 000 rows of 40 units, a content height of 400 000, without storing any row.
class Rows : public ITableViewDataSource {
 public:
  int GetNumberOfCellsInTableView(TableView&) override { return 10000; }
  float GetHeightForCellIndexInTableView(TableView&, int) override { return 40.0f; }
  TableViewCell* GetCellForIndexInTableView(TableView& table, int) override {
    // A recycled cell is preferred, and a new one is made only when the table has none to give
    // back. Scrolling therefore mostly measures reuse rather than object creation.
    if (TableViewCell* cell = table.GetReusableCell("Row")) return cell;
    ostrel::GameObject* go = ostrel::GameObject::Create("Cell");
    RectTransform::Of(go);
    auto* cell = go->AddComponent<Cell>();
    // This must be the same string that is asked for above, or the cell would not be found again
    // under that name.
    cell->_reuseIdentifier = "Row";
    return cell;
  }
};

struct TableScene : ostrel::canvas::testing::CanvasTestBase {
  Quiet quiet;
  Rows rows;
  TableView* table = nullptr;
  TableScene() {
    ostrel::canvas::Canvas* canvas = MakeCanvas();
    RectTransform* view = ostrel::canvas::testing::AddRect(canvas->gameObject(), "Table", Vector2(400, 600));
    ostrel::GameObject* go = view->gameObject();
    // The object stays inactive while its parts are joined, so on activation the scroll view
    // already has its content and the table component is in place.
    go->SetActive(false);
    auto* scroll = go->AddComponent<ostrel::canvas::ScrollRect>();
    scroll->horizontal = false;
    RectTransform* content = ostrel::canvas::testing::AddRect(go, "Content", Vector2(0, 0));
    content->gameObject()->AddComponent<ostrel::canvas::VerticalLayoutGroup>();
    scroll->content = content;
    table = go->AddComponent<TableView>();
    go->SetActive(true);
    // The table gets the address of a member, so the row source lives as long as the scene.
    table->SetDataSource(&rows);
    Frame();
  }
};

void BM_TableScrollThreeRows(benchmark::State& state) {
  TableScene scene;
  float y = 0.0f, step = 120.0f;
  for (auto _ : state) {
    // The direction turns at both ends. 3250 steps of 120 reach exactly 390 000, which is still
    // allowed; the next would give 390 120, so the step becomes -120. At 0 it turns positive
    // again. The upper limit stays below the content's 400 000 less the view's 600.
    if (y + step > 390000.0f || y + step < 0.0f) step = -step;
    y += step;
    scene.table->SetScrollY(y);
    // Called by hand because no engine frame runs in the loop; the new scroll position and the
    // table's reaction to it are timed together.
    scene.table->LateUpdate();
  }
}
BENCHMARK(BM_TableScrollThreeRows)->Unit(benchmark::kMicrosecond);

void BM_TableReloadData(benchmark::State& state) {
  TableScene scene;
  for (auto _ : state) scene.table->ReloadData();
}
BENCHMARK(BM_TableReloadData)->Unit(benchmark::kMillisecond);

// Five canvases, each a non-modal layer with 40 focusable buttons, give the manager 200
// candidates.
struct NavigationScene : ostrel::canvas::testing::CanvasTestBase {
  Quiet quiet;
  Testing::InterfaceShell shell;
  Focusable* origin = nullptr;
  NavigationScene() {
    for (int l = 0; l < 5; ++l) {
      ostrel::canvas::Canvas* canvas = MakeCanvas("Layer" + std::to_string(l));
      canvas->gameObject()->AddComponent<FocusableLayer>()->modal = false;
      for (int i = 0; i < 40; ++i) {
        RectTransform* rect = ostrel::canvas::testing::AddRect(canvas->gameObject(), "F", Vector2(40, 20));
        // The 3 * i term slopes each row, so no two buttons of a layer share a height. A layer
        // rises by 117 at most, less than the 160 between layers: layer 0 spans -400 to -283 and
        // layer 1 begins at -240.
        rect->SetAnchoredPosition(Vector2(-800.0f + 40.0f * i, -400.0f + 160.0f * l + 3.0f * i));
        rect->gameObject()->AddComponent<ostrel::canvas::Image>();
        rect->gameObject()->AddComponent<ostrel::canvas::Button>();
        auto* f = rect->gameObject()->AddComponent<Focusable>();
        // The first button made is kept, at the far left of layer 0. A move to the right from
        // there has 195 buttons with a greater x to weigh.
        if (origin == nullptr) origin = f;
      }
    }
    Frame();
  }
};

void BM_NavigationUpkeep200(benchmark::State& state) {
  NavigationScene scene;
  for (auto _ : state) scene.shell.manager->Upkeep();
}
BENCHMARK(BM_NavigationUpkeep200)->Unit(benchmark::kMicrosecond);

void BM_NavigationGeometricMove(benchmark::State& state) {
  NavigationScene scene;
  // The search only returns a result and its origin is the same in each iteration, so the result
  // is consumed to keep the call from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(scene.shell.manager->FindClosest(scene.origin, Direction::Right));
}
BENCHMARK(BM_NavigationGeometricMove)->Unit(benchmark::kMicrosecond);

void BM_ToastsLayout8x5(benchmark::State& state) {
  ostrel::canvas::testing::CanvasTestBase base;
  Quiet quiet;
  Testing::InterfaceShell shell;
  std::vector<Toaster*> firsts;
  for (int a = 0; a < kAnchorCount; ++a)
    for (int i = 0; i < 5; ++i) {
      Toaster* t = ToasterController::InstantiateToaster("Title", "A message of a few words", true, true,
                                                         static_cast<Anchor>(a));
      // One toast per anchor is enough to raise the dimension event for that anchor in the loop.
      if (i == 0) firsts.push_back(t);
    }
  ToasterController* controller = ToasterController::Instance();
  for (auto _ : state) {
    // The events are raised before the step, so that the step has the changes at all anchors to
    // deal with.
    for (Toaster* t : firsts) t->OnToasterRequiresDimensionUpdate.Invoke(t);
    controller->Step(0.016f);
  }
}
BENCHMARK(BM_ToastsLayout8x5)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A header of a fixed height.
class Strip : public CommunityHubContent {
 public:
  Layout DisplayedLayout() const override { return Layout::Header; }
  void LoadDisplayedContent(DisplayMode) override {
    // A second load while the content exists does nothing, so the hub can ask again without
    // creating a duplicate.
    if (_root) return;
    ostrel::GameObject* go = ostrel::GameObject::Create("Strip");
    RectTransform::Of(go)->SetSizeDelta(Vector2(400, 60));
    _root = ostrel::Ref<ostrel::GameObject>(go);
  }
  void DisposeDisplayedContent() override {
    if (_root) ostrel::Object::Destroy(_root.get());
    // The reference is dropped at once, although Destroy may remove the object later; a following
    // load then builds a new one.
    _root = ostrel::Ref<ostrel::GameObject>();
  }
};

// A tab's content with an empty root: unlike the header it sets no size of its own.
class Page : public CommunityHubContent {
 public:
  Layout DisplayedLayout() const override { return Layout::Tab; }
  void LoadDisplayedContent(DisplayMode) override {
    if (_root) return;
    ostrel::GameObject* go = ostrel::GameObject::Create("Page");
    RectTransform::Of(go);
    _root = ostrel::Ref<ostrel::GameObject>(go);
  }
  void DisposeDisplayedContent() override {
    if (_root) ostrel::Object::Destroy(_root.get());
    _root = ostrel::Ref<ostrel::GameObject>();
  }
};

// The hub with the shipped skin, 2 headers and 4 tabs, laid out once.
struct HubScene : ostrel::canvas::testing::CanvasTestBase {
  Quiet quiet;
  ostrel::GameObject* holder = nullptr;
  CommunityHub* hub = nullptr;
  CommunityHubLayout* layout = nullptr;
  HubScene() {
    // The data path and the texture loader must be in place before the launcher starts the hub,
    // since that is when the skin is loaded.
    ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
    ostrel::RegisterTextureResourceLoader();  // the skin's icons
    // Reporting no network keeps the measurement independent of the machine's connection.
    ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
    holder = ostrel::GameObject::Create("Launcher");
    auto* launcher = holder->AddComponent<CommunityHubLauncher>();
    launcher->LaunchCommunityHub();
    hub = launcher->Hub();
    layout = hub->Layout();
    for (int i = 0; i < 2; ++i) hub->AddContent(std::make_shared<Strip>());
    for (int i = 0; i < 4; ++i) hub->AddContent(std::make_shared<Page>());
    // Several frames let the added contents be laid out, so the unmarked benchmark starts from a
    // settled hub.
    for (int i = 0; i < 5; ++i) Frame();
  }
  ~HubScene() {
    // The hub's objects go while the base class's engine still exists. The network override is
    // process-wide and is lifted so that later benchmarks do not inherit it.
    ostrel::Object::DestroyImmediate(holder);
    ostrel::NetworkStatus::SetOverride(std::nullopt);
  }
};

void BM_HubFrameUnmarked(benchmark::State& state) {
  HubScene scene;
  // A skin that fails to load leaves these pointers null, so both hub benchmarks test them before
  // the loop and skip with a message.
  if (scene.layout == nullptr || scene.layout->GetTabBar() == nullptr) {
    state.SkipWithError("the hub has no layout or tab bar (skin not loaded)");
    return;
  }
  for (auto _ : state) {
    scene.hub->Update();
    scene.layout->Update();
  }
  state.counters["tabs"] = static_cast<double>(scene.layout->GetTabBar()->TabBarItems()->size());
}
BENCHMARK(BM_HubFrameUnmarked)->Unit(benchmark::kMicrosecond);

void BM_HubMarkedPass(benchmark::State& state) {
  HubScene scene;
  if (scene.layout == nullptr || scene.layout->GetTabBar() == nullptr) {
    state.SkipWithError("the hub has no layout or tab bar (skin not loaded)");
    return;
  }
  for (auto _ : state) {
    // The mark is set anew in each iteration, so that no pass falls back to the unmarked case
    // measured above.
    scene.layout->SetNeedsUpdateLayout();
    scene.layout->UpdateLayout(false);
    scene.layout->GetTabBar()->UpdateTabs();
    state.PauseTiming();
    scene.Frame();  // the replaced tabs go
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HubMarkedPass)->Unit(benchmark::kMicrosecond);

// A shown console page bound to a full console of 1 000 lines; each
// iteration drains 100 new lines (each one in, the oldest out).
struct ConsoleScene : ostrel::canvas::testing::CanvasTestBase {
  Quiet quiet;
  KelvaneNet::Foundation::Console console{1000};
  ConsoleContentController* page = nullptr;
  ConsoleScene() {
    // The templates must be registered before the one for the page can be loaded by name.
    RegisterConsoleTemplates();
    ostrel::canvas::Canvas* canvas = MakeCanvas();
    ostrel::GameObject* go = ostrel::Instantiate(ostrel::ObjectTemplate::Load(kConsoleContentTemplate));
    go->transform()->SetParent(canvas->transform(), false);
    go->SetActive(true);
    page = go->GetComponent<ConsoleContentController>();
    // The console is filled to its 1000 lines and drained before the page is bound, so binding
    // shows a full list and each later line pushes out an old one.
    Queue(1000);
    console.HandleThreadedLogMessages();
    page->SetConsole(&console);
    Frame();
  }
  // The page goes with the engine, after the console: unbind it first.
  ~ConsoleScene() { page->SetConsole(nullptr); }
  // Only hands the lines over, as a logging thread would; they enter the console when
  // HandleThreadedLogMessages is called.
  void Queue(int n) {
    for (int i = 0; i < n; ++i)
      console.DidReceiveLogMessageThreaded("[Info][Bench] line " + std::to_string(i), "Bench::Run()",
                                           ostrel::LogType::Log);
  }
};

void BM_ConsoleDrain100Into1000(benchmark::State& state) {
  ConsoleScene scene;
  for (auto _ : state) {
    state.PauseTiming();
    // Making the 100 strings is kept out of the timing; only the drain and the page's response to
    // it are measured.
    scene.Queue(100);
    state.ResumeTiming();
    scene.console.HandleThreadedLogMessages();
  }
  state.counters["rows"] = static_cast<double>(scene.page->Items().size());
}
BENCHMARK(BM_ConsoleDrain100Into1000)->Unit(benchmark::kMicrosecond);

}  // namespace
