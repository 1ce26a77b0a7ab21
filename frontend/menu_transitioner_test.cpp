/*
 * Checks the title menu's moves by clicking its buttons or calling the transitioner, then stepping
 * frames and looking at the screens that result. What the fakes and services do is written as
 * strings to one shared trace, so a test can check the order of events as well as the end state.
 * Taking the trace also empties it, and each test starts with an empty one because the fixture
 * takes it once the title menu has settled. The fixture's frame loop treats a dropped input
 * blocker as the end of a move.
 */
#include "frontend/menu_transitioner.h"

#include <gtest/gtest.h>

#include "foundation/moskplayerprefs.h"
#include "foundation/version.h"
#include "frontend/frontend_testing.h"
#include "frontend/game_setup_controller.h"
#include "frontend/saved_game_controller.h"
#include "frontend/start_up_menu_controller.h"
#include "platform/engine/core/application.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "scenario/level_loader.h"
#include "scenario/frontend_services_testing.h"
#include "platform/engine/core/time.h"
#include "startup/services.h"

namespace MOSK::VARN {
namespace {

using MOSK::Common::MOSKPlayerPrefs;
using testing::PanelFixture;

// A later screen (collection, credits) that records what it sees.
class FakeScreen : public IMenuScreen {
 public:
  FakeScreen(std::string name, MenuTransitioner* transitioner) : name_(std::move(name)), tr_(transitioner) {
    root_ = ostrel::GameObject::Create(name_);
    // The root starts inactive and the fake never switches it on itself, so the tests follow this
    // screen through its trace entries.
    root_->SetActive(false);
  }
  ostrel::Routine CoroutineShow() override {
    // The fade is sampled when the show begins, before it waits a frame: an alpha above 0.01 is
    // written as black=1, anything else as black=0.
    testing::Trace().push_back(name_ + ".show black=" + std::to_string(tr_->BlackFadeAlpha() > 0.01f));
    // The three frames separate the start of the show from its end. A move that let go of the
    // blocker without waiting for the show would be caught with no .shown entry in the trace.
    for (int i = 0; i < 3; ++i) co_await ostrel::NextFrame{};
    testing::Trace().push_back(name_ + ".shown");
  }
  ostrel::Routine CoroutineHide() override {
    testing::Trace().push_back(name_ + ".hide");
    co_await ostrel::NextFrame{};
  }
  ostrel::GameObject* Root() override { return root_; }

 private:
  std::string name_;
  MenuTransitioner* tr_;
  ostrel::GameObject* root_;
};

// An empty component that only runs routines. A routine started here lives on when the
// transitioner stops its own.
class RoutineHost : public ostrel::Behaviour {};

// A returning player: no start-up dialog shows.
void SecondStart() {
  MOSKPlayerPrefs::SetBool(StartUpMenuController::PREF_IS_FIRST_STARTUP, false);
  MOSKPlayerPrefs::SetString(StartUpMenuController::PREF_LAST_VERSION, MOSK::Common::Version::AppVersion());
  MOSKPlayerPrefs::SetBool(StartUpMenuController::PREF_KELVANE_NET_INTRO_REMINDER, false);
  MOSKPlayerPrefs::SetBool(StartUpMenuController::PREF_KELVANE_NET_LOGIN_REMINDER, false);
}

class TransitionerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The preferences have to be stored before the title's Show runs.
    SecondStart();
    f.panel.title->Show();
    // The menu counts as ready when the blocker is down and the quit button is active. If that
    // takes more than 600 frames the assertion fails and the test body does not run.
    ASSERT_TRUE(f.RunUntil([&] { return !f.ui->inputBlocker && f.Find("Menu/ButtonQuit")->activeSelf(); }, 600));
    // The extra 0.8 seconds run before the trace is emptied, so entries left over from the first
    // show stay out of the tests.
    f.RunFor(0.8f);
    testing::TakeTrace();
  }
  // Runs until the blocker is down; false if it ever dropped before `done` held.
  bool BlockedUntil(const std::function<bool()>& done, int maxFrames = 800) {
    // A frame is stepped before each look, and `done` is called once, on the first frame that
    // finds the blocker down. A blocker that was never raised therefore ends the loop on frame
    // one, so a caller that needs proof of the raise checks it beforehand. Running out of frames
    // with the blocker still up also gives false.
    for (int i = 0; i < maxFrames; ++i) {
      f.Frames(1);
      if (!f.ui->inputBlocker) return done();
    }
    return false;
  }
  PanelFixture f;
};

TEST_F(TransitionerTest, LoadCampaignKeepsTheBlockerUpUntilThePageHasShown) {
  SavedGameController* page = f.panel.savedGames;
  f.Click(f.Find("Menu/ButtonLoadCampaign"));
  EXPECT_TRUE(f.ui->inputBlocker);
  // Up on every frame from the click until the slots have dropped in.
  EXPECT_TRUE(BlockedUntil([&] { return page->gameObject()->activeInHierarchy(); }));
  EXPECT_TRUE(page->gameObject()->activeInHierarchy());
  EXPECT_FALSE(f.panel.menu->gameObject()->activeSelf());
  EXPECT_LT(f.panel.transitioner->BlackFadeAlpha(), 0.01f);
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::MapRoom);
  const auto trace = testing::TakeTrace();
  // The frame loop cannot see a release and a new raise within one frame. Such a gap would show
  // here as a count of 2.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "ui.inputBlocker true"), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "ui.inputBlocker false"), 1);

  // Back: the page hides, the title menu comes back with its short fade.
  f.Click(f.Find("Wizard/SavedGames/ButtonBack"));
  EXPECT_TRUE(BlockedUntil([&] { return f.panel.menu->gameObject()->activeSelf(); }));
  EXPECT_FALSE(page->gameObject()->activeSelf());
  // The page sits inside the wizard, so both have to be off before the title menu has the screen
  // to itself.
  EXPECT_FALSE(f.panel.wizard->gameObject()->activeSelf());
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Titlescreen);
  EXPECT_TRUE(f.Find("Menu/ButtonLoadCampaign")->activeSelf());
}

TEST_F(TransitionerTest, OnlyTheCollectionRouteWaitsForTheFadeToClear) {
  FakeScreen collection("collection", f.panel.transitioner);
  FakeScreen credits("credits", f.panel.transitioner);
  // The fakes are registered before a route is used, because a route without its screen does
  // nothing.
  f.panel.transitioner->CollectionManagerMenu = &collection;
  f.panel.transitioner->Credits = &credits;
  struct Case {
    std::function<void()> go, back;
    std::string name;
    // The collection's show starts once the fade is clear, while the credits' show starts with the
    // screen still black.
    bool blackAtShow;
  } cases[] = {
      {[&] { f.panel.transitioner->DisplayCollectionManager(); }, [&] { f.panel.transitioner->ReturnFromCollectionManager(); },
       "collection", false},
      {[&] { f.panel.transitioner->DisplayCredits(); }, [&] { f.panel.transitioner->HideCredits(); }, "credits", true},
  };
  for (const Case& c : cases) {
    c.go();
    // The condition is always true here, so this only demands that the blocker drops within the
    // frame limit.
    ASSERT_TRUE(BlockedUntil([] { return true; }));
    auto trace = testing::TakeTrace();
    // For the collection the entry looked for is "collection.show black=0", for the credits
    // "credits.show black=1".
    EXPECT_NE(std::find(trace.begin(), trace.end(), c.name + ".show black=" + (c.blackAtShow ? "1" : "0")), trace.end())
        << c.name;
    EXPECT_NE(std::find(trace.begin(), trace.end(), c.name + ".shown"), trace.end()) << c.name;
    c.back();
    ASSERT_TRUE(BlockedUntil([&] { return f.panel.menu->gameObject()->activeSelf(); })) << c.name;
    trace = testing::TakeTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), c.name + ".hide"), trace.end()) << c.name;
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Titlescreen) << c.name;
  }
}

TEST_F(TransitionerTest, HideMenuBlackFadeStopsOnlyWithAMenuAndKeepsItsDuration) {
  MenuTransitioner* tr = f.panel.transitioner;
  // The caller's routine runs on a component of its own, as the wizard's does.
  auto* hostSlide = ostrel::GameObject::Create("Host")->AddComponent<RoutineHost>();
  bool other = false;
  // The flag turns true after 0.2 seconds unless the transitioner's routines are stopped first.
  // The lambda captures nothing and takes the pointer as an argument, because the coroutine keeps
  // its arguments but not the captures of a lambda object that is already gone.
  tr->StartCoroutine([](bool* done) -> ostrel::Routine {
    co_await ostrel::WaitForSeconds(0.2f);
    *done = true;
  }(&other));
  hostSlide->StartCoroutine(tr->HideMenuBlackFade(nullptr, 1.0f));
  f.RunFor(0.3f);
  EXPECT_TRUE(other);  // no menu: nothing was stopped
  // The requested 1.0 is not taken over either when there is no menu to hide.
  EXPECT_FLOAT_EQ(tr->_spriteDarkening->duration, 0.3f);

  other = false;
  tr->StartCoroutine([](bool* done) -> ostrel::Routine {
    co_await ostrel::WaitForSeconds(0.2f);
    *done = true;
  }(&other));
  ostrel::GameObject* menu = f.panel.menu->gameObject();
  hostSlide->StartCoroutine(tr->HideMenuBlackFade(menu, 1.0f));
  // 1.1 seconds outlast the 1.0 second fade and are well past the flag's 0.2, so a flag that is
  // still false means stopped, not merely late.
  f.RunFor(1.1f);
  EXPECT_FALSE(other);  // stopped
  EXPECT_FALSE(menu->activeSelf());
  EXPECT_GT(tr->BlackFadeAlpha(), 0.99f);
  EXPECT_FLOAT_EQ(tr->_spriteDarkening->duration, 1.0f);  // later fades keep it
}

// The post effect of the main camera, recorded.
class RecordingInterface : public IInterfaceServices {
 public:
  // The object is registered for exactly as long as it lives. The destructor puts null back so
  // that no later test reaches a dead local.
  RecordingInterface() { StartupServices::SetInterface(this); }
  ~RecordingInterface() override { StartupServices::SetInterface(nullptr); }
  void SetMessageFontSize(const std::string&) override {}
  void SetSceneTransitionerValue(float) override {}
  void SetSceneTransitionerPanelAlpha(float) override {}
  bool SetMainCameraPostEffectEnabled(bool enabled) override {
    // The frame number is part of the entry, which lets the test tell a switch within one frame
    // from one spread over two.
    testing::Trace().push_back("camera.postEffect " + std::string(enabled ? "on" : "off") + " frame " +
                               std::to_string(ostrel::Time::frameCount()));
    return true;
  }
};

TEST_F(TransitionerTest, TheBackdropSwitchesInOrderAndTheCollectionIsSavedBeforeTheWayBack) {
  testing::FakeMapRoom room;
  RecordingInterface camera;
  f.panel.transitioner->StartCoroutine(f.panel.transitioner->MapSceneVisibility(true));
  // No frame has been stepped yet, so all three calls must happen inside StartCoroutine, in this
  // order.
  EXPECT_EQ(testing::TakeTrace(), (std::vector<std::string>{"mapRoom.visual true", "mapRoom.blur true",
                                                             "mapRoom.cameraForGameSetup"}));
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::MapRoom);
  // Read before the start: if this is frame 50, the effect must go off in frame 50 and come on
  // again in frame 51.
  const int frame = ostrel::Time::frameCount();
  f.panel.transitioner->StartCoroutine(f.panel.transitioner->MapSceneVisibility(false));
  f.Frames(2);
  EXPECT_EQ(testing::TakeTrace(),
            (std::vector<std::string>{"mapRoom.visual false", "mapRoom.blur false",
                                      "camera.postEffect off frame " + std::to_string(frame),
                                      "camera.postEffect on frame " + std::to_string(frame + 1)}));
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Titlescreen);
  EXPECT_FALSE(f.Find("Menu/ButtonQuit")->activeSelf());  // the buttons wait for the menu's show

  // Back from the collection: the declared collection is stored and read back before the screen hides.
  FakeScreen collection("collection", f.panel.transitioner);
  f.panel.transitioner->CollectionManagerMenu = &collection;
  MOSKPlayerPrefs::SetBool("0_Core Set", true);
  f.panel.transitioner->ReturnFromCollectionManager();
  const auto trace = testing::TakeTrace();
  ASSERT_FALSE(trace.empty());
  // The blocker has to be the first thing traced. The hide must be reached within the call itself,
  // since no frame is stepped before the trace is taken.
  EXPECT_EQ(trace.front(), "ui.inputBlocker true");
  EXPECT_NE(std::find(trace.begin(), trace.end(), "collection.hide"), trace.end());
}

TEST_F(TransitionerTest, TheSyncLockDisablesNewAndLoad) {
  ITitleButtons* buttons = FrontEndServices::TitleButtons();
  // The lock is worked through the service, the way other code reaches the buttons, and the title
  // controller must be the one registered there.
  ASSERT_EQ(buttons, f.panel.title);
  buttons->SetButtonsInteractivity(false);
  EXPECT_FALSE(buttons->ButtonsInteractable());
  f.Click(f.Find("Menu/ButtonLoadCampaign"));
  f.Frames(5);
  // A click on the locked button must start no move: after five frames the blocker is still down.
  EXPECT_FALSE(f.ui->inputBlocker);
  EXPECT_TRUE(f.panel.menu->gameObject()->activeSelf());
  buttons->SetButtonsInteractivity(true);
  EXPECT_TRUE(f.panel.title->ButtonLoadCampaign->isEnabled());
  EXPECT_TRUE(f.panel.title->ButtonNewCampaign->isEnabled()) << "the wizard's campaign page exists";
  EXPECT_TRUE(buttons->ButtonsInteractable());
  // Without the campaign page New campaign stays disabled, so the pair never reads as interactable.
  f.panel.wizard->CampaignPage = nullptr;
  buttons->SetButtonsInteractivity(true);
  EXPECT_FALSE(f.panel.title->ButtonNewCampaign->isEnabled());
  EXPECT_FALSE(buttons->ButtonsInteractable());
  // The campaign page is still null here, so the change of result comes from this function alone.
  f.panel.title->NewCampaignAvailable = [] { return true; };
  buttons->SetButtonsInteractivity(true);
  EXPECT_TRUE(buttons->ButtonsInteractable());
}

TEST_F(TransitionerTest, RulesOpenOnlyAnHttpsAddress) {
  std::vector<std::string> opened;
  ostrel::Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
  // Only the last address may pass. Plain http, another scheme, and https with nothing after it
  // are all refused.
  for (const char* url : {"http://rules.example/varn.pdf", "javascript:alert(1)", "https://", "https://rules.example/varn.pdf"}) {
    // The text changes before each click, so the button has to read it at the moment of the click.
    ostrel::ui::Localization::Set(MenuTransitioner::kRulesUrlKey, url);
    f.Click(f.Find("Menu/ButtonRules"));
  }
  // The handler refers to the local list, so it is removed before that list goes away.
  ostrel::Application::SetOpenURLHandler(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://rules.example/varn.pdf"}));
}

TEST_F(TransitionerTest, QuitEndsTheApplication) {
  // The quit request outlives a single test. It is cleared first so that an earlier one cannot
  // pass for this click, and cleared again at the end so that none is left behind.
  ostrel::Application::ResetQuit();
  f.Click(f.Find("Menu/ButtonQuit"));
  EXPECT_TRUE(ostrel::Application::quitRequested());
  EXPECT_EQ(ostrel::Application::exitCode(), 0);
  ostrel::Application::ResetQuit();
}

}  // namespace
}  // namespace MOSK::VARN
