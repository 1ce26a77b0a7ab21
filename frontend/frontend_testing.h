#pragma once
// Test support of the front end: a panel fixture (a UI root with its event camera, the fake interface of the
// scenario's test support, the title screen built under the root, scripted
// input and a click helper, a temporary home and preference store).

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frontend/frontend_ui.h"
#include "frontend/game_setup_controller.h"
#include "online/cloud_save_testing.h"
#include "online/rest_harness_testing.h"
#include "online/varn_cloud_save_controller.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/io/temp_files.h"
#include "platform/engine/world/input.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN::testing {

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

// The online side of a panel test, all real: the start scene's cloud save
// controller over the in-memory cloud (reachable and signed in until the test
// says otherwise) and the shell's gate on the test account server. Built
// after the panel fixture, in its engine.
class OnlineFixture {
 public:
  explicit OnlineFixture(PanelFixture& f);
  ~OnlineFixture();
  OnlineFixture(const OnlineFixture&) = delete;
  OnlineFixture& operator=(const OnlineFixture&) = delete;

  // Frames of the panel fixture's engine, polling the web between them,
  // until done holds; false after `seconds` of game time.
  bool Pump(const std::function<bool()>& done, double seconds = 10.0);
  // Signs "elena" in on the gate.
  bool SignIn();
  // The cloud calls of that kind ("put", "delete", ...) for the slot's GUID.
  size_t CloudCalls(const std::string& op, const std::string& guid) const;

  PanelFixture& f;
  ostrel::ScopedTemporaryFolder downloads;
  Core::CloudSave::testing::FakeCloud cloud;
  KelvaneNet::Network::Testing::AccountShell account;
  CloudSave::VarnCloudSaveController* controller = nullptr;
};

}  // namespace MOSK::VARN::testing
