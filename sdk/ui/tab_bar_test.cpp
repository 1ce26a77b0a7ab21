/*
 * Checks the tab bar from its parts up to a running hub. The skin tests compare template names and
 * icon files, the bar tests build a bar by hand and call UpdateTabs themselves, and the hub tests
 * add pages to a launched hub and tick frames until the layout has passed the change on to the
 * bar. Tabs are found by tag, and a click is simulated by calling the toggle's pointer handler
 * directly. The application data path, the quit flag and the network override are shared by the
 * whole process, so tests that change the path save the earlier value and put it back at their
 * end.
 */
#include "sdk/ui/tab_bar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "online/rest_harness_testing.h"
#include "platform/canvas/event_system.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/web/web_request.h"
#include "sdk/ui/community_hub.h"
#include "sdk/ui/community_hub_layout.h"
#include "sdk/ui/templates.h"
#include "varn/source_root.h"

namespace KelvaneNet::UserInterface {
namespace {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;

// A tab page with no template of its own: a plain full rectangle.
class PlainTab : public CommunityHubContent {
 public:
  Layout DisplayedLayout() const override { return Layout::Tab; }
  // The hub may ask for the content more than once, so an existing root is kept and a second call
  // changes nothing.
  void LoadDisplayedContent(DisplayMode) override {
    if (_root) return;
    ostrel::GameObject* go = ostrel::GameObject::Create("PlainTab");
    RectTransform::Of(go);
    _root = ostrel::Ref<ostrel::GameObject>(go);
  }
  // Clearing the reference after the destroy lets a later LoadDisplayedContent build a fresh
  // object instead of returning early.
  void DisposeDisplayedContent() override {
    if (_root) ostrel::Object::Destroy(_root.get());
    _root = ostrel::Ref<ostrel::GameObject>();
  }
};

TEST(CommunityHubSkinTest, EachModeFallsBackToTheGenericTemplate) {
  // The strings stand for generic, small, regular and big, in that order. Small and Big resolve to
  // their own entry, while Regular and Unknown are expected to give the generic "G".
  PerDisplayModeGameObject prefabs{"G", "S", "", "B"};
  struct Case {
    DisplayMode mode;
    std::string expected;
  } cases[] = {{DisplayMode::Small, "S"}, {DisplayMode::Regular, "G"}, {DisplayMode::Big, "B"},
               {DisplayMode::Unknown, "G"}};
  // The mode is streamed as a number so that a failure tells which row of the table broke.
  for (const Case& c : cases) EXPECT_EQ(prefabs[c.mode], c.expected) << static_cast<int>(c.mode);
}

// Binary mode keeps the bytes as stored, which the file comparison below relies on. A file that
// cannot be opened gives an empty string rather than an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shipped skin names the built-in templates and every icon loads; the
// mini adventure carries the same skin and icons.
TEST(CommunityHubSkinTest, TheDefaultSkinNamesTheBuiltInTemplatesAndIcons) {
  const std::string previous = ostrel::Application::dataPath();
  const std::string data = std::string(VARN_SOURCE_ROOT) + "/data";
  ostrel::Application::SetDataPath(data);
  // The skin type is registered before the Load that asks for an asset of that type, and after the
  // data path points at the shipped data.
  CommunityHubSkin::RegisterDataAsset();
  auto skin = ostrel::Resources::Load<CommunityHubSkin>(kCommunityHubDefaultSkin);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->tabBarPrefabs[DisplayMode::Regular], kTabBarTemplate);
  EXPECT_EQ(skin->tabPrefabs[DisplayMode::Small], kTabTemplate);
  EXPECT_EQ(skin->expandCollapseButtonPrefabs[DisplayMode::Big], kExpandCollapseButtonTemplate);
  EXPECT_EQ(skin->consoleContentPrefabs[DisplayMode::Regular], "KelvConnect/ConsoleContent");
  // Covers the four expand and collapse icons, one pair per bar orientation, and the off and on
  // sprites of the console and account tabs.
  for (const auto& sprite : {skin->collapseButtonInHorizontalTabBarIcon, skin->expandButtonInHorizontalTabBarIcon,
                             skin->collapseButtonInVerticalTabBarIcon, skin->expandButtonInVerticalTabBarIcon,
                             skin->consoleContentIcons.spriteOff, skin->consoleContentIcons.spriteOn,
                             skin->userAccountContentIcons.spriteOff, skin->userAccountContentIcons.spriteOn})
    EXPECT_NE(sprite, nullptr);
  // The comparison that follows builds full paths from the source root, so it no longer needs the
  // changed data path.
  ostrel::Application::SetDataPath(previous);

  const std::string mini = std::string(VARN_SOURCE_ROOT) + "/app/testdata/mini_adventure";
  for (const std::string file :
       {"/CommunityHubDefaultSkin.json", "/Textures_Runtime/CommunityHub/ConsoleOn.png",
        "/Textures_Runtime/CommunityHub/AccountOff.png", "/Textures_Runtime/CommunityHub/ExpandInVerticalBar.png"}) {
    const std::string shipped = ReadFile(data + file);
    // ReadFile gives an empty string for a missing file, so two missing files would compare equal.
    // This check makes that case fail.
    EXPECT_FALSE(shipped.empty()) << file;
    EXPECT_EQ(ReadFile(mini + file), shipped) << file;
  }
}

// A bar from its template with `count` tabs, sized as a horizontal strip.
class TabBarTest : public ::testing::Test {
 protected:
  // Templates are registered first because the Load calls here and in MakeItems look them up by
  // name. The anchors span the top edge of the 1280x720 root and the offsets run from -64 to 0,
  // which makes the bar 1280 wide and 64 high.
  void SetUp() override {
    RegisterTabBarTemplates();
    root = ostrel::GameObject::Create("Canvas");
    RectTransform::Of(root)->SetSizeDelta(Vector2(1280, 720));
    barObject = ostrel::Instantiate(ostrel::ObjectTemplate::Load(kTabBarTemplate));
    barObject->transform()->SetParent(root->transform(), false);
    bar = barObject->GetComponent<TabBar>();
    RectTransform* rect = RectTransform::Of(barObject);
    rect->SetAnchors(Vector2(0, 1), Vector2(1, 1));
    rect->SetOffsetMin(Vector2(0, -64));
    rect->SetOffsetMax(Vector2(0, 0));
  }
  // The bar is a child of the root, so destroying the root takes the bar and the tabs placed in it
  // along.
  void TearDown() override { ostrel::Object::DestroyImmediate(root); }

  // Builds a list but does not hand it to the bar; a test does that with SetTabBarItems. The tabs
  // have no parent until the bar places them.
  TabBar::Items MakeItems(int count, bool horizontal = true) {
    auto items = std::make_shared<std::vector<TabBar::TabBarItem>>();
    for (int i = 0; i < count; ++i) {
      ostrel::GameObject* go = ostrel::Instantiate(ostrel::ObjectTemplate::Load(kTabTemplate));
      Tab* tab = go->GetComponent<Tab>();
      // The tabs join the bar's own toggle group, so the bar must already exist when items are
      // made.
      tab->Setup({}, bar->toggleGroup.get(), horizontal);
      // Tags are 0, 10, 20 and so on, which keeps a tag from being mistaken for a position: the
      // third tab answers to 20, not to 2.
      items->push_back({i * 10, ostrel::Ref<Tab>(tab), ostrel::Ref<RectTransform>(RectTransform::Of(go))});
    }
    return items;
  }

  ostrel::GameObject* root = nullptr;
  ostrel::GameObject* barObject = nullptr;
  TabBar* bar = nullptr;
};

TEST_F(TabBarTest, TheSameItemListKeepsTheSelectionAndANewOneResetsIt) {
  TabBar::Items items = MakeItems(3);
  bar->SetTabBarItems(items);
  // No engine ticks in this fixture, so the update that a frame would bring is made by hand.
  bar->UpdateTabs();
  bar->SetSelectedItemTag(20);
  EXPECT_TRUE((*items)[2].tab->IsOn());
  bar->SetSelectedItemTag(10);
  EXPECT_TRUE((*items)[1].tab->IsOn());
  EXPECT_FALSE((*items)[2].tab->IsOn());
  EXPECT_FALSE(bar->NeedsUpdate());

  // The list is recognised by being the same shared object. Setting it again leaves tag 10
  // selected and asks for no update.
  bar->SetTabBarItems(items);
  EXPECT_EQ(bar->SelectedItemTag(), 10);
  EXPECT_FALSE(bar->NeedsUpdate());

  // A different list drops the selection to -1, meaning no tab, even though tag 10 exists in it
  // too. The bar then stays marked for update until UpdateTabs runs.
  TabBar::Items other = MakeItems(2);
  bar->SetTabBarItems(other);
  EXPECT_EQ(bar->SelectedItemTag(), -1);
  EXPECT_TRUE(bar->NeedsUpdate());
  bar->UpdateTabs();
  // The old tabs left the containers; the new ones are under the current one.
  EXPECT_EQ(bar->TabContainer()->childRects().size(), 2u);
  EXPECT_EQ((*other)[0].transform->transform()->parent(), bar->TabContainer()->transform());
}

// A click on a tab's toggle raises the bar's selection with the item's tag;
// the tab already on raises nothing.
TEST_F(TabBarTest, AClickedTabRaisesItsTag) {
  TabBar::Items items = MakeItems(3);
  bar->SetTabBarItems(items);
  bar->UpdateTabs();
  // The first tab is selected before the handler is added, so this selection cannot show up in the
  // recorded tags.
  bar->SetSelectedItemTag(0);
  std::vector<int> raised;
  bar->OnTabBarDidSelectItem.Add([&](int tag) { raised.push_back(tag); });
  ostrel::canvas::PointerEventData click;
  click.button = ostrel::canvas::PointerEventData::InputButton::Left;
  (*items)[2].tab->ActiveOutlet().toggle->OnPointerClick(click);
  (*items)[0].tab->ActiveOutlet().toggle->OnPointerClick(click);
  (*items)[0].tab->ActiveOutlet().toggle->OnPointerClick(click);
  // Three clicks give two events: the third tab raises 20, the first raises 0, and the second
  // click on the first tab finds it already on.
  EXPECT_EQ(raised, (std::vector<int>{20, 0}));
  EXPECT_EQ(bar->SelectedItemTag(), 0);
  EXPECT_TRUE((*items)[0].tab->IsOn());
  EXPECT_FALSE((*items)[2].tab->IsOn());
}

// Where the bar puts each of three tabs, per alignment and orientation.
TEST_F(TabBarTest, SlotsFollowTheAlignment) {
  struct Case {
    bool horizontal;
    int alignment;
    Vector2 anchor2;    // the third tab's anchors
    Vector2 position2;  // and its anchored position
  } cases[] = {
      // A 96x64 tab on a 64 high bar: scale 1, slot 96 (the bar is wider than 3 x 96).
      {true, kTabAlignLeft, Vector2(0, 0), Vector2(2.5f * 96, 0)},
      {true, kTabAlignRight, Vector2(1, 0), Vector2(-2.5f * 96, 0)},
      {true, kTabAlignDistributed, Vector2(2.5f / 3, 0), Vector2(0, 0)},
      // A 64x96 tab on a 64 wide bar 720 high: slot 96.
      {false, kTabAlignTop, Vector2(1, 1), Vector2(0, -2.5f * 96)},
      {false, kTabAlignBottom, Vector2(1, 0), Vector2(0, 2.5f * 96)},
      {false, kTabAlignDistributed, Vector2(0.5f, 2.5f / 3), Vector2(0, 0)},
  };
  for (const Case& c : cases) {
    RectTransform* rect = RectTransform::Of(barObject);
    if (c.horizontal) {
      rect->SetAnchors(Vector2(0, 1), Vector2(1, 1));
      rect->SetOffsetMin(Vector2(0, -64));
      rect->SetOffsetMax(Vector2(0, 0));
    } else {
      // The vertical bar hangs on the right edge: 64 wide through the offsets, and as high as the
      // 720 root through the anchors.
      rect->SetAnchors(Vector2(1, 0), Vector2(1, 1));
      rect->SetOffsetMin(Vector2(-64, 0));
      rect->SetOffsetMax(Vector2(0, 0));
    }
    bar->SetIsHorizontal(c.horizontal);
    bar->SetAlignment(c.alignment);
    // A new list for each case makes the bar place its tabs again under the new orientation and
    // alignment. The tabs must be set up with the same orientation as the bar.
    TabBar::Items items = MakeItems(3, c.horizontal);
    bar->SetTabBarItems(items);
    bar->UpdateTabs();
    const RectTransform* third = (*items)[2].transform.get();
    // Names the failing case by its orientation flag and alignment number, since all cases share
    // the same expectations.
    SCOPED_TRACE(std::to_string(c.horizontal) + "/" + std::to_string(c.alignment));
    EXPECT_NEAR(third->anchorMin().x, c.anchor2.x, 1e-4);
    EXPECT_NEAR(third->anchorMin().y, c.anchor2.y, 1e-4);
    EXPECT_NEAR(third->anchoredPosition().x, c.position2.x, 1e-3);
    EXPECT_NEAR(third->anchoredPosition().y, c.position2.y, 1e-3);
    // The tab is 64 across and so is the bar, so the fitted scale is 64 / 64 = 1.
    EXPECT_NEAR(third->transform()->localScale().x, 1.0f, 1e-4);
    EXPECT_EQ(bar->Background()->gameObject()->activeSelf(), true);
    EXPECT_NEAR(bar->Thickness(), kTabBarThickness, 1e-4);
  }
}

// The hub with the shipped skin on a running shell: the layout drives the bar.
class HubTabBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous test's shell left the quit flag of its shutdown set.
    ostrel::Application::SetQuitting(false);
    previousData = ostrel::Application::dataPath();
    ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
    // Reports the network as unreachable, so the hub starts the same way on a machine with or
    // without a connection.
    ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
    holder = ostrel::GameObject::Create("Launcher");
    launcher = holder->AddComponent<CommunityHubLauncher>();
    launcher->LaunchCommunityHub();
    // The hub pointer is taken after the launch, and belongs to the launcher, so no test deletes
    // it.
    hub = launcher->Hub();
  }
  // The launcher goes first, while the data path and network override it ran with are still in
  // place.
  void TearDown() override {
    ostrel::Object::DestroyImmediate(holder);
    ostrel::NetworkStatus::SetOverride(std::nullopt);
    ostrel::Application::SetDataPath(previousData);
  }
  // Runs three frames of 0.02 seconds by default. Content changes reach the bar through a layout
  // pass, so tests tick before they look at it.
  void Frames(int n = 3) { harness.engine().TickFrames(n, 0.02f); }

  // As a fixture member the harness is built before SetUp and destroyed after TearDown, so its
  // engine is there for the whole life of the launcher.
  Network::Testing::RestHarness harness;
  std::string previousData;
  ostrel::GameObject* holder = nullptr;
  CommunityHubLauncher* launcher = nullptr;
  CommunityHub* hub = nullptr;
};

TEST_F(HubTabBarTest, TheBarShowsTheSelectionAndFollowsTheTabs) {
  ASSERT_NE(launcher->communityHubSkin, nullptr);
  // The pages are kept in local pointers so that the test can compare the selected content with
  // them and read their rectangles.
  auto a = std::make_shared<PlainTab>(), b = std::make_shared<PlainTab>(), c = std::make_shared<PlainTab>();
  hub->AddContent(a);
  Frames();
  CommunityHubLayout* layout = hub->Layout();
  TabBar* bar = layout->GetTabBar();
  ASSERT_NE(bar, nullptr);
  // One tab outside Small: no bar.
  EXPECT_FALSE(bar->gameObject()->activeSelf());

  hub->AddContent(b);
  hub->AddContent(c);
  Frames();
  ASSERT_TRUE(bar->gameObject()->activeSelf());
  ASSERT_EQ(bar->TabBarItems()->size(), 3u);
  // The hub numbers its tabs by position, so here the tags are 0, 1 and 2, and the first page is
  // selected without a click.
  EXPECT_EQ(bar->SelectedItemTag(), 0);
  EXPECT_TRUE((*bar->TabBarItems())[0].tab->IsOn());
  // The bar runs along the top of the tab area (the right quarter), the pages below it.
  RectTransform* barRect = RectTransform::Of(bar->gameObject());
  EXPECT_NEAR(barRect->anchorMin().x, 0.75f, 1e-3);
  EXPECT_NEAR(barRect->anchorMin().y, 1.0f, 1e-3);
  EXPECT_NEAR(a->DisplayedContent()->offsetMax().y, -kTabBarThickness, 1e-3);

  // A click on the third tab selects its page.
  ostrel::canvas::PointerEventData click;
  click.button = ostrel::canvas::PointerEventData::InputButton::Left;
  (*bar->TabBarItems())[2].tab->ActiveOutlet().toggle->OnPointerClick(click);
  // The layout takes over the selection within the click itself; the page objects are switched by
  // the frames that follow.
  EXPECT_EQ(layout->SelectedContentInTabs(), c);
  Frames();
  EXPECT_TRUE(c->DisplayedContent()->gameObject()->activeSelf());
  EXPECT_FALSE(a->DisplayedContent()->gameObject()->activeSelf());

  // A new pass with the same tabs keeps the selection on the bar.
  layout->SetNeedsUpdateLayout();
  Frames();
  EXPECT_EQ(bar->SelectedItemTag(), 2);
  EXPECT_TRUE((*bar->TabBarItems())[2].tab->IsOn());

  // Removing the selected page selects the first remaining one.
  hub->RemoveContent(c);
  Frames();
  EXPECT_EQ(layout->SelectedContentInTabs(), a);
  // The remaining tabs are numbered again from 0, so the first page has tag 0 and the second tag
  // 1. The container count shows that the removed tab's object left the bar too.
  EXPECT_EQ(bar->SelectedItemTag(), 0);
  EXPECT_EQ(bar->TabBarItems()->size(), 2u);
  EXPECT_EQ(bar->TabContainer()->childRects().size(), 2u);
  EXPECT_TRUE(a->DisplayedContent()->gameObject()->activeSelf());

  // SelectTabContent selects as the bar would.
  hub->SelectTabContent(b);
  Frames();
  EXPECT_EQ(bar->SelectedItemTag(), 1);
  EXPECT_TRUE(b->DisplayedContent()->gameObject()->activeSelf());
}

TEST_F(HubTabBarTest, WithoutTabsTheBarAndButtonHide) {
  // Two pages are added because outside Small a single page shows no bar, and the test has to see
  // the bar before it disappears.
  hub->AddContent(std::make_shared<PlainTab>());
  hub->AddContent(std::make_shared<PlainTab>());
  Frames();
  TabBar* bar = hub->Layout()->GetTabBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->gameObject()->activeSelf());
  hub->RemoveAllContent();
  Frames();
  EXPECT_FALSE(bar->gameObject()->activeSelf());
  // The bar object and its list outlive the removal: the list is empty but can still be read, and
  // the bar is merely inactive.
  EXPECT_TRUE(bar->TabBarItems()->empty());
  ASSERT_NE(hub->Layout()->GetExpandCollapseButton(), nullptr);
  EXPECT_FALSE(hub->Layout()->GetExpandCollapseButton()->gameObject()->activeSelf());
}

// Without a shell the display mode reads Unknown before and after the first
// pass: that pass still builds the bar and the button.
TEST(HubWithoutShellTest, TheFirstPassBuildsTheBarWhileTheModeReadsUnknown) {
  ostrel::Engine engine;
  const std::string previous = ostrel::Application::dataPath();
  ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
  // This test has no harness, so it registers the texture loader itself before the hub is
  // launched.
  ostrel::RegisterTextureResourceLoader();
  ostrel::GameObject* holder = ostrel::GameObject::Create("Launcher");
  auto* launcher = holder->AddComponent<CommunityHubLauncher>();
  launcher->LaunchCommunityHub();
  launcher->Hub()->AddContent(std::make_shared<PlainTab>());
  launcher->Hub()->AddContent(std::make_shared<PlainTab>());
  engine.TickFrames(3, 0.02f);
  TabBar* bar = launcher->Hub()->Layout()->GetTabBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->gameObject()->activeSelf());
  EXPECT_EQ(bar->TabBarItems()->size(), 2u);
  EXPECT_NE(launcher->Hub()->Layout()->GetExpandCollapseButton(), nullptr);
  // The launcher is destroyed explicitly while the local engine is still alive.
  ostrel::Object::DestroyImmediate(holder);
  ostrel::Application::SetDataPath(previous);
}

// A rectangle with the component is held inside the game's region while the
// hub runs, and released when disabled.
TEST_F(HubTabBarTest, AnAutoLayoutRectangleFollowsTheGameRegion) {
  ostrel::GameObject* game = ostrel::GameObject::Create("GameUi");
  RectTransform::Of(game);
  game->AddComponent<AutoLayoutRectTransform>();
  // The component reports to the hub as soon as it is added, with no frame in between.
  EXPECT_EQ(hub->TransformsToAutoLayout().size(), 1u);
  hub->AddContent(std::make_shared<PlainTab>());
  Frames();
  // With one page open the tab area takes the right quarter, so the game's region ends at 0.75 of
  // the width.
  EXPECT_NEAR(RectTransform::Of(game)->anchorMax().x, 0.75f, 1e-3);
  game->SetActive(false);
  EXPECT_TRUE(hub->TransformsToAutoLayout().empty());
  // The rectangle was created without a parent, so destroying the launcher in TearDown would not
  // reach it.
  ostrel::Object::DestroyImmediate(game);
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
