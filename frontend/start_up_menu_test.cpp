/*
 * Plays the title menu's start-up sequence in simulated frames and checks which dialogs open, when
 * the connector is asked to go online and which preference keys are written. A test first sets the
 * preferences that decide what is due, then shows the title or calls the menu directly, and lets
 * time pass through the panel fixture. Results are read from the dialogs' active state, the
 * preferences and the recording SDK's list of calls. The sign-in and no-connection tests add an
 * online fixture, with an account server and a cloud whose state the test sets.
 */
#include "frontend/start_up_menu_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "foundation/moskplayerprefs.h"
#include "foundation/version.h"
#include "content/models.h"
#include "content/user_collection.h"
#include "frontend/cloud_sync_dialogs.h"
#include "frontend/frontend_testing.h"
#include "online/account_settings.h"
#include "frontend/menu_transitioner.h"
#include "platform/engine/core/time.h"
#include "game_ui/sliding_element.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_panel.h"
#include "startup/services.h"

namespace MOSK::VARN {
namespace {

using MOSK::Common::MOSKPlayerPrefs;
using testing::PanelFixture;
using M = StartUpMenuController;

// The sign-in request of the connector, recorded; it fails.
class RecordingSdk : public ISdkServices {
 public:
  // Stays registered for the whole life of the object; the destructor clears the registration so
  // that later code does not reach a destroyed SDK.
  RecordingSdk() { StartupServices::SetSdk(this); }
  ~RecordingSdk() override { StartupServices::SetSdk(nullptr); }
  bool HasCoreApplication() override { return true; }
  // Answers inside the call, so the callback has run before this returns. An entry reads like
  // "connect silent at 1.250000"; the tests compare its beginning, since the time varies.
  void RequireOnlineStatus(std::function<void()> onSuccess, std::function<void()> onFailure, bool silent) override {
    calls.push_back(std::string("connect ") + (silent ? "silent" : "loud") + " at " + std::to_string(ostrel::Time::time()));
    (succeed ? onSuccess : onFailure)();
  }
  std::vector<std::string> calls;
  bool succeed = false;
};

// The panel fixture is built before the SDK registers, and members are destroyed in reverse, so
// the SDK is unregistered while the panel still exists.
class StartUpMenuTest : public ::testing::Test {
 protected:
  ostrel::GameObject* Dialog(const char* name) { return f.Find(name); }
  bool Open(const char* name) { return Dialog(name)->activeSelf(); }
  float Now() const { return ostrel::Time::time(); }
  // Frames until the dialog opens; the time it opened.
  float WaitOpen(const char* name, float limit = 30.0f) {
    // The limit counts simulated seconds. A timeout returns the time as well, so a caller has to
    // check Open afterwards before relying on the result.
    const float start = Now();
    while (!Open(name) && Now() - start < limit) f.Frames(1);
    return Now();
  }
  // Waits until the dialog has opened, then clicks its close button.
  void Close(const std::string& name) {
    f.RunFor(0.4f);
    f.Click(f.Find(name + "/ButtonClose"));
  }
  // Preferences of a player who has already started this version: the stored version equals the
  // current one and both reminders are off, so no dialog is due.
  void SecondStart() {
    MOSKPlayerPrefs::SetBool(M::PREF_IS_FIRST_STARTUP, false);
    MOSKPlayerPrefs::SetString(M::PREF_LAST_VERSION, MOSK::Common::Version::AppVersion());
    MOSKPlayerPrefs::SetBool(M::PREF_KELVANE_NET_INTRO_REMINDER, false);
    MOSKPlayerPrefs::SetBool(M::PREF_KELVANE_NET_LOGIN_REMINDER, false);
  }
  PanelFixture f;
  RecordingSdk sdk;
};

// A product the account declares and the device does not: the collection's sync brings it over.
struct DeclaredOnTheAccount {
  // The id 7 ties this product to the feature "varn-product-7" that the sign-in test gives the
  // account. The database is filled before the manager receives it.
  DeclaredOnTheAccount() {
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    product = ostrel::ScriptableObject::CreateInstance<ProductModel>();
    product->_id = 7;
    product->SetName("7_Box");
    product->Type = ProductModel::ExpansionType::BoxExpansion;
    db->Products.push_back(ContentRef<ProductModel>(product.get()));
    UserCollectionManager::Initialize(db.get());
    UserCollectionManager::LoadUserCollection();
  }
  // Runs before the members are released, so the manager is given null while the database it
  // pointed to is still alive.
  ~DeclaredOnTheAccount() { UserCollectionManager::Initialize(nullptr); }
  std::shared_ptr<VARN_Database> db;
  std::shared_ptr<ProductModel> product;
};

TEST_F(StartUpMenuTest, FirstStartShowsTheThreeDialogsThenConnectsLoudly) {
  const float shown = Now();
  f.panel.title->Show();
  // The uncover (one fake frame), then 0.25 s.
  const float companion = WaitOpen("DialogCompanion");
  EXPECT_NEAR(companion - shown, 0.27f, 0.05f);
  // The fallback is true, so an unset key passes too: opening the dialog must not yet mark the
  // first start as done.
  EXPECT_TRUE(MOSKPlayerPrefs::GetBool(M::PREF_IS_FIRST_STARTUP, true));
  Close("DialogCompanion");
  // Written at the start of the close.
  EXPECT_FALSE(MOSKPlayerPrefs::GetBool(M::PREF_IS_FIRST_STARTUP, true));
  WaitOpen("DialogContentUpdate", 2.0f);
  ASSERT_TRUE(Open("DialogContentUpdate"));
  EXPECT_FALSE(Open("DialogCompanion"));
  Close("DialogContentUpdate");
  WaitOpen("DialogAccountIntro", 2.0f);
  ASSERT_TRUE(Open("DialogAccountIntro"));
  // Nothing may go online while a dialog is still waiting to be closed.
  EXPECT_TRUE(sdk.calls.empty());
  Close("DialogAccountIntro");
  // Samples on both sides of the 0.25 s delay: about 0.2 s after the click the key must be
  // unwritten, and at 0.2 + 0.4 = 0.6 s it must be written.
  f.RunFor(0.2f);
  EXPECT_TRUE(MOSKPlayerPrefs::GetBool(M::PREF_KELVANE_NET_INTRO_REMINDER, true));  // only 0.25 s after the close
  f.RunFor(0.4f);
  EXPECT_FALSE(MOSKPlayerPrefs::GetBool(M::PREF_KELVANE_NET_INTRO_REMINDER, true));
  EXPECT_EQ(MOSKPlayerPrefs::GetString(M::PREF_LAST_VERSION, ""), MOSK::Common::Version::AppVersion());
  f.RunFor(1.5f);
  ASSERT_EQ(sdk.calls.size(), 1u);
  // With position 0, rfind can match nowhere but at the start, so this is a prefix test that
  // ignores the recorded time.
  EXPECT_EQ(sdk.calls[0].rfind("connect loud", 0), 0u);
  EXPECT_FALSE(MOSKPlayerPrefs::GetBool(M::PREF_KELVANE_NET_LOGIN_REMINDER, true));
}

TEST_F(StartUpMenuTest, SecondStartShowsNoDialogAndConnectsSilently) {
  SecondStart();
  f.panel.title->Show();
  f.RunFor(1.0f);
  EXPECT_FALSE(f.panel.menu->IsDialogOpen());
  // The first second shows that no dialog comes up; the connection is then expected by 1.0 + 0.4 =
  // 1.4 s after Show.
  f.RunFor(0.4f);
  ASSERT_EQ(sdk.calls.size(), 1u);
  EXPECT_EQ(sdk.calls[0].rfind("connect silent", 0), 0u);
}

TEST_F(StartUpMenuTest, ADialogLeftAloneClosesAfterTwentySeconds) {
  // The last version stays unset, which leaves the content update as the dialog that is due.
  MOSKPlayerPrefs::SetBool(M::PREF_IS_FIRST_STARTUP, false);
  MOSKPlayerPrefs::SetBool(M::PREF_KELVANE_NET_INTRO_REMINDER, false);
  f.panel.title->Show();
  const float opened = WaitOpen("DialogContentUpdate");
  ASSERT_TRUE(Open("DialogContentUpdate"));
  // Brackets the 20 s limit: the dialog is still open 19.5 s after it was seen to open and closed
  // by 20.5 s.
  f.RunFor(19.5f);
  EXPECT_TRUE(Open("DialogContentUpdate"));
  f.RunFor(1.0f);
  EXPECT_FALSE(Open("DialogContentUpdate"));
  EXPECT_GT(Now() - opened, 20.0f);
  EXPECT_TRUE(f.panel.menu->_contentUpdateDone);
}

TEST_F(StartUpMenuTest, EscapeOnALaterStartClosesTheUpdateAndWritesNoFirstStart) {
  // A later start of a new version: the content update shows; the skipped reminder must stay untouched.
  MOSKPlayerPrefs::SetBool(M::PREF_IS_FIRST_STARTUP, false);
  MOSKPlayerPrefs::SetString(M::PREF_LAST_VERSION, "v0");
  MOSKPlayerPrefs::SetBool(M::PREF_KELVANE_NET_INTRO_REMINDER, false);
  f.panel.title->Show();
  WaitOpen("DialogContentUpdate");
  ASSERT_TRUE(Open("DialogContentUpdate"));
  // Were the skipped reminder's hide to run, it would write this key.
  MOSKPlayerPrefs::SetBool(M::PREF_IS_FIRST_STARTUP, true);
  // The key is scheduled relative to the current frame number, so it takes effect once the
  // following frames run. The 0.6 s after it leaves time for the dialog to finish closing.
  f.input->KeyPress(ostrel::Time::frameCount() + 1, ostrel::Time::frameCount() + 2, ostrel::KeyCode::Escape);
  f.RunFor(0.6f);
  EXPECT_FALSE(Open("DialogContentUpdate"));
  EXPECT_TRUE(f.panel.menu->_contentUpdateDone);
  EXPECT_TRUE(MOSKPlayerPrefs::GetBool(M::PREF_IS_FIRST_STARTUP, false));
  EXPECT_FALSE(f.panel.menu->_companionReminderDone);
}

TEST_F(StartUpMenuTest, EscapeClosesTheReminderOnAFirstStart) {
  f.panel.title->Show();
  WaitOpen("DialogCompanion");
  ASSERT_TRUE(Open("DialogCompanion"));
  f.input->KeyPress(ostrel::Time::frameCount() + 1, ostrel::Time::frameCount() + 2, ostrel::KeyCode::Escape);
  // A few frames are enough, because the key is written at the start of the close and not at its
  // end.
  f.Frames(3);
  EXPECT_FALSE(MOSKPlayerPrefs::GetBool(M::PREF_IS_FIRST_STARTUP, true));
  WaitOpen("DialogContentUpdate", 2.0f);
  EXPECT_TRUE(Open("DialogContentUpdate"));
}

TEST_F(StartUpMenuTest, TheButtonEntranceBlocksInputForItsWholeLength) {
  SecondStart();
  f.panel.title->Show();
  // Small steps: each of the six waits may end up to one frame late.
  ASSERT_TRUE(f.RunUntil([&] { return f.ui->inputBlocker; }, 2000, 0.005f));
  const float up = Now();
  ASSERT_TRUE(f.RunUntil([&] { return !f.ui->inputBlocker; }, 2000, 0.005f));
  const float n = static_cast<float>(f.panel.menu->MenuButtons.size());
  EXPECT_EQ(n, 6.0f) << "new, load, rules, quit, the collection and the credits (the fixture has no options page)";
  // Six buttons give 1.5 + 0.2 * 6 + 0.45 = 3.15 s. Six waits that each end up to one 0.005 s
  // frame late add at most 0.03 s, which the tolerance of 0.04 s covers.
  EXPECT_NEAR(Now() - up, 1.5f + 0.2f * n + 0.45f, 0.04f);
  for (auto& b : f.panel.menu->MenuButtons) EXPECT_TRUE(b->gameObject()->activeSelf());
}

TEST_F(StartUpMenuTest, PostLoginSyncsOnlyWithTheAcknowledgement) {
  using CloudSave::VarnKelvConnectUserSettings;
  DeclaredOnTheAccount collection;
  testing::OnlineFixture online(f);
  auto user = *online.account.server().FindUser(online.account.kUserId);
  user.features = {"varn-product-7"};
  online.account.server().UpdateUser(user);
  ASSERT_TRUE(online.SignIn());
  constexpr const char* kAsk = "/main/v1/user/me/data/varn";
  struct Case {
    bool known, accountSays;
    bool asks, syncs;  // the cloud's full sync and the collection's, together
  } cases[] = {
      {false, false, true, false},
      {false, true, true, true},
      {true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "known " << c.known << " account " << c.accountSays);
    // The acknowledgement is static and a round can change it, so it is put back to the case's
    // starting value here.
    VarnKelvConnectUserSettings::LoginAcknowledged = c.known;
    online.account.routes().SetGameData(online.account.kUserId, "varn",
                                        ostrel::Json{{"LOGIN_ACKNOWLEDGED", c.accountSays ? "True" : "False"}});
    // A round that syncs adds the product, so it is removed again; the ownership check below must
    // start from not owned.
    UserCollectionManager::RemoveFromUserCollection(collection.product.get());
    UserCollectionManager::SaveUserCollection();
    // The request count keeps growing over the rounds, so the checks use the difference from this
    // value.
    const size_t asksBefore = online.account.Count("GET", kAsk);
    online.cloud.calls.clear();
    f.panel.menu->gameObject()->SetActive(true);
    f.panel.menu->OnKelvConnectionSuccessful();
    // A second success while the first still asks the account starts nothing.
    if (!c.known) f.panel.menu->OnKelvConnectionSuccessful();
    // The account is asked before anything syncs.
    std::optional<size_t> asksWhenListed;
    online.Pump([&] {
      const bool listed = std::count(online.cloud.calls.begin(), online.cloud.calls.end(), "list ") > 0;
      // Freezes the number of account requests at the first sight of a cloud listing. A value of 1
      // shows that the question went out before the sync; a listing that came first would give 0.
      if (listed && !asksWhenListed) asksWhenListed = online.account.Count("GET", kAsk) - asksBefore;
      return !f.panel.menu->IsPostLoginRunning() && !online.controller->IsSyncing();
    });
    // The predicate stays false, so this runs to its limit of 0.3 and gives a stray second request
    // or sync the chance to show up in the counts.
    online.Pump([] { return false; }, 0.3);
    EXPECT_EQ(online.account.Count("GET", kAsk) - asksBefore, c.asks ? 1u : 0u);
    EXPECT_EQ(std::count(online.cloud.calls.begin(), online.cloud.calls.end(), "list "), c.syncs ? 1 : 0);
    if (c.syncs && c.asks) {
      EXPECT_EQ(asksWhenListed, std::optional<size_t>(1u));
    }
    EXPECT_EQ(UserCollectionManager::IsOwned(collection.product.get()), c.syncs);
    // A True from the account is kept locally. The third case starts in that state, which is why
    // it syncs without asking.
    EXPECT_EQ(VarnKelvConnectUserSettings::LoginAcknowledged, c.known || c.accountSays);
  }
}

// Three conditions must hold together: the cloud is unreachable, the player is signed in and the
// dialog is not up yet. The first case meets them, and the other three break one each.
TEST_F(StartUpMenuTest, TheNoConnectionDialogOnlySignedInAndOffline) {
  testing::OnlineFixture online(f);
  // The interface's dialog: a fading panel under the sync UI.
  ostrel::GameObject* sync = ostrel::GameObject::Create("KelvConnectSync");
  auto* ui = sync->AddComponent<KelvConnectSyncUI>();
  ostrel::GameObject* dialogGo = ostrel::GameObject::Create("KelvConnectNoConnection");
  dialogGo->transform()->SetParent(sync->transform(), false);
  auto* dialog = dialogGo->AddComponent<UINoConnection>();
  ostrel::GameObject* panel = ostrel::GameObject::Create("PanelNoConnection");
  panel->transform()->SetParent(dialogGo->transform(), false);
  panel->AddComponent<ostrel::ui::UIPanel>();
  auto* fade = panel->AddComponent<ostrel::ui::TweenAlpha>();
  fade->from = 0.0f;
  fade->to = 1.0f;
  fade->duration = 0.35f;
  dialog->PanelNoConnection = fade;
  ui->KelvConnectNoConnection = dialog;
  ASSERT_EQ(KelvConnectSyncUI::Current(), ui);
  struct Case {
    bool reachable, signedIn, alreadyShown, expected;
  } cases[] = {{false, true, false, true}, {true, true, false, false}, {false, true, true, false}, {false, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "reachable " << c.reachable << " signed in " << c.signedIn << " shown "
                                      << c.alreadyShown);
    online.cloud.reachable = c.reachable;
    online.cloud.signedIn = c.signedIn;
    dialogGo->SetActive(c.alreadyShown);
    if (c.alreadyShown) {
      // Puts the panel in the state of a finished fade, opaque and with the tween disabled. If the
      // failure restarted the fade, the value would no longer be 1.
      fade->SetValue(1.0f);
      fade->SetEnabled(false);
    }
    f.panel.menu->OnKelvConnectConnectionFailed();
    f.Frames(1);
    EXPECT_EQ(ui->IsNoConnectionShown(), c.expected || c.alreadyShown);
    // Shown anew, the panel fades in from nothing; a dialog already up is left as it is.
    if (c.expected) {
      EXPECT_LT(fade->value(), 0.5f);
    }
    if (c.alreadyShown) {
      EXPECT_FLOAT_EQ(fade->value(), 1.0f);
    }
  }
  ostrel::Object::DestroyImmediate(sync);
}

TEST_F(StartUpMenuTest, TheReturningShowFadesTheFinishedMenuIn) {
  SecondStart();
  f.panel.menu->gameObject()->SetActive(true);
  // Runs the coroutine directly with true, without the title. In this entrance the buttons are
  // active from the start and the panel's alpha does the work.
  f.panel.menu->StartCoroutine(f.panel.menu->CoroutineShow(true));
  f.Frames(2);
  for (auto& b : f.panel.menu->MenuButtons) EXPECT_TRUE(b->gameObject()->activeSelf());
  EXPECT_LT(f.panel.menu->Panel()->alpha(), 0.2f);
  f.RunFor(0.8f);
  EXPECT_FLOAT_EQ(f.panel.menu->Panel()->alpha(), 1.0f);
  EXPECT_FALSE(f.ui->inputBlocker);
  // Coming back to the menu does not count as a start, so no connection is requested and no dialog
  // opens.
  EXPECT_TRUE(sdk.calls.empty());
  EXPECT_FALSE(f.panel.menu->IsDialogOpen());
}

}  // namespace
}  // namespace MOSK::VARN
