#pragma once
// Test support of the front end: a recording fake of the online services and
// a panel fixture (a UI root with its event camera, the fake interface of the
// scenario's test support, the title screen built under the root, scripted
// input and a click helper, a temporary home and preference store).

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frontend/frontend_ui.h"
#include "frontend/game_setup_controller.h"
#include "frontend/services.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/io/temp_files.h"
#include "platform/engine/world/input.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN::testing {

// Writes "online.<call>" lines into the scenario fakes' shared trace.
class FakeFrontEndOnline : public IFrontEndOnline {
 public:
  FakeFrontEndOnline() { FrontEndOnline::Set(this); }
  ~FakeFrontEndOnline() override {
    if (FrontEndOnline::Get() == this) FrontEndOnline::Set(nullptr);
  }
  std::set<int> synced;
  bool online = false;
  bool noInternet = false;
  bool acknowledged = false;
  // What the account answers when asked for the acknowledgement.
  bool accountAcknowledges = false;
  bool noConnectionDialog = false;
  std::string identity = "eu-west-1:identity";
  // Frames the cloud delete takes before the local folder goes.
  int deleteFrames = 2;

  bool IsSlotSynced(int slotIndex) override { return synced.count(slotIndex) > 0; }
  bool HasInternetAndLoggedToKelvConnect() override { return online; }
  bool LoggedToKelvConnectButNoInternet() override { return noInternet; }
  ostrel::Routine ManuallyDeleteCloudSlot(int slotIndex) override;
  void SyncLocalAndCloud() override;
  std::string AWSIdentityId() override { return identity; }
  bool LoginAcknowledged() override { return acknowledged; }
  ostrel::Routine CoroutineGetLoginAcknowledgedFromAccount() override;
  void SyncUserCollection() override;
  void AddProductToAccount(int productId) override;
  void RemoveProductFromAccount(int productId) override;
  void ShowNoConnectionDialog() override;
  bool IsNoConnectionDialogActive() override { return noConnectionDialog; }
};

// Records where a finished wizard sends the new game ("game new adventure 9001", "rest new").
class RecordingLauncher : public INewGameLauncher {
 public:
  std::vector<std::string> calls;
  std::shared_ptr<SerializedGame> record;
  void TitlescreenToGame(std::shared_ptr<SerializedGame> r, AdventureModel* adventure, bool isNew) override;
  void TitlescreenToRestScene(std::shared_ptr<SerializedGame> r, bool isNewCampaign) override;
};

// The title screen under a UI root, in a fresh home, driven frame by frame.
class PanelFixture {
 public:
  PanelFixture();
  ~PanelFixture();

  // Frames of dt game time each.
  void Frames(int n, float dt = 0.02f);
  // Frames until `seconds` of game time have passed.
  void RunFor(float seconds, float dt = 0.02f);
  // Frames until the predicate holds; false after maxFrames.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000, float dt = 0.02f);
  // A real click at the centre of the object's collider, through the event camera.
  void Click(ostrel::GameObject* go);
  // The object at path below the title root ("Menu/ButtonQuit").
  ostrel::GameObject* Find(const std::string& path) const;
  // The screen point of a UI world point.
  static ostrel::Vector2 ScreenOf(const ostrel::Vector3& world);
  ostrel::GameObject* UnderPointer(ostrel::GameObject* go) const;

  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::ScopedTemporaryFolder home;
  std::shared_ptr<ostrel::ScriptedInputSource> input;
  ostrel::GameObject* uiRoot = nullptr;
  FakeUIGame* ui = nullptr;
  TitlescreenPanel panel;
};

}  // namespace MOSK::VARN::testing
