/*
 * Drives the real title screen in tests without a window. PanelFixture redirects input and
 * storage, builds the panel under a UI root and advances the engine frame by frame, while clicks
 * travel through the event camera. OnlineFixture borrows that engine and adds a cloud save
 * controller over an in-memory cloud, polling web requests between frames. RecordingLauncher
 * stands at the wizard's exit and notes what would have been started.
 */
#include "frontend/frontend_testing.h"

#include "content/models.h"
#include "frontend/cloud_save_access.h"
#include "online/account_settings.h"

#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/web/web_request.h"
#include "platform/engine/world/screen.h"

#include <gtest/gtest.h>
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "scenario/save_load_utility.h"

namespace MOSK::VARN::testing {

void RecordingLauncher::TitlescreenToGame(std::shared_ptr<SerializedGame> r, AdventureModel* adventure, bool isNew) {
  record = std::move(r);
  calls.push_back(std::string("game ") + (isNew ? "new" : "saved") + " adventure " +
                  (adventure != nullptr ? std::to_string(adventure->Id()) : std::string("none")));
}

void RecordingLauncher::TitlescreenToRestScene(std::shared_ptr<SerializedGame> r, bool isNewCampaign) {
  record = std::move(r);
  calls.push_back(std::string("rest ") + (isNewCampaign ? "new" : "saved"));
}

// The order matters: scripted input, the temporary data path and the fake interface are in place
// before the panel is built, so nothing built here reads the real ones. The closing frame lets the
// new components start.
PanelFixture::PanelFixture() {
  ostrel::Input::ResetForTests();
  input = std::make_shared<ostrel::ScriptedInputSource>();
  ostrel::Input::SetSource(input);
  ostrel::Application::SetPersistentDataPath(home.path());
  ScenarioServices::ResetWarnings();
  FrontEndServices::ResetWarnings();
  ResetFrontEndCloudSaveWarning();
  TakeTrace();
  ostrel::GameObject* uiObject = ostrel::GameObject::Create("UI_Game");
  ui = uiObject->AddComponent<FakeUIGame>();
  ScenarioServices::SetUIGame(ui);
  uiRoot = ostrel::GameObject::Create("UI Root");
  uiRoot->SetLayer(5);
  uiRoot->AddComponent<ostrel::ui::UIRoot>();
  uiRoot->AddComponent<ostrel::ui::UIPanel>();
  ostrel::GameObject::Create("UICamera")->AddComponent<ostrel::ui::UICamera>();
  panel = FrontEndUI::BuildTitlescreenPanel(uiRoot);
  engine.Tick(0.02f);
}

// The body runs before the members are destroyed, so the global pointer to the fake interface is
// cleared while the engine that holds it still exists.
PanelFixture::~PanelFixture() {
  ScenarioServices::SetUIGame(nullptr);
  ostrel::Input::ResetForTests();
  ostrel::ui::UICamera::ResetState();
  TakeTrace();
}

void PanelFixture::Frames(int n, float dt) {
  for (int i = 0; i < n; ++i) engine.Tick(dt);
}

void PanelFixture::RunFor(float seconds, float dt) {
  // The end is kept as a double and compared with a small margin, so rounding does not add a
  // frame: 0.1 s at 0.02 s takes five.
  const double end = ostrel::Time::timeAsDouble() + seconds;
  while (ostrel::Time::timeAsDouble() < end - 1e-6) engine.Tick(dt);
}

// The condition is tested before each frame, so one that already holds costs no frames, and once
// more after the last.
bool PanelFixture::RunUntil(const std::function<bool()>& done, int maxFrames, float dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    engine.Tick(dt);
  }
  return done();
}

// UI world coordinates have their origin at the screen's centre, with one unit per pixel. On a
// 1280 x 720 screen the world origin maps to (640, 360).
ostrel::Vector2 PanelFixture::ScreenOf(const ostrel::Vector3& world) {
  return {world.x + ostrel::Screen::width() / 2.0f, world.y + ostrel::Screen::height() / 2.0f};
}

// Returns what the event camera hits at the collider's centre. That may be another object covering
// this one, which lets a test check for overlap.
ostrel::GameObject* PanelFixture::UnderPointer(ostrel::GameObject* go) const {
  auto* box = go != nullptr ? go->GetComponent<ostrel::BoxCollider>() : nullptr;
  if (box == nullptr) return nullptr;
  return ostrel::ui::UICamera::Raycast(ScreenOf(box->bounds().center));
}

void PanelFixture::Click(ostrel::GameObject* go) {
  auto* box = go != nullptr ? go->GetComponent<ostrel::BoxCollider>() : nullptr;
  if (box == nullptr) {
    ADD_FAILURE() << "no collider to click on " << (go ? go->name() : "(none)");
    return;
  }
  // The press is scripted for the next frame and the release for the one after, so exactly two
  // ticks play the whole click.
  const int f = ostrel::Time::frameCount() + 1;
  input->Click(f, f + 1, 0, ScreenOf(box->bounds().center));
  engine.TickFrames(2, 0.02f);
}

ostrel::GameObject* PanelFixture::Find(const std::string& path) const {
  ostrel::Transform* t = panel.root != nullptr ? panel.root->transform()->Find(path) : nullptr;
  return t != nullptr ? t->gameObject() : nullptr;
}

// The downloads folder is declared before the cloud and so exists when its path is passed on.
OnlineFixture::OnlineFixture(PanelFixture& fixture)
    : f(fixture), downloads(), cloud(downloads.path()) {
  CloudSave::VarnKelvConnectUserSettings::Reset();
  controller = ostrel::GameObject::Create("CloudSaveController")->AddComponent<CloudSave::VarnCloudSaveController>();
  controller->SetBackend(&cloud);
  f.engine.Tick(0.02f);
}

OnlineFixture::~OnlineFixture() {
  if (controller != nullptr) {
    // The controller is detached and destroyed at once because the backend it points to is a
    // member of this fixture and dies with it.
    controller->SetBackend(nullptr);
    ostrel::Object::DestroyImmediate(controller->gameObject());
  }
  CloudSave::VarnKelvConnectUserSettings::Reset();
}

bool OnlineFixture::Pump(const std::function<bool()>& done, double seconds) {
  // The time limit counts game time in 0.02 s frames, not the real time spent in PollWait.
  for (double waited = 0; !done(); waited += 0.02) {
    if (waited >= seconds) return false;
    ostrel::WebRequestScheduler::PollWait(1);
    f.engine.Tick(0.02f);
  }
  return true;
}

bool OnlineFixture::SignIn() {
  // Signing in needs web replies, so Pump is handed over to keep frames and requests moving
  // meanwhile.
  return account.SignIn([this](const std::function<bool()>& done) { return Pump(done); });
}

size_t OnlineFixture::CloudCalls(const std::string& op, const std::string& guid) const {
  size_t n = 0;
  // Counts calls that begin with the operation and GUID. The slash ends the GUID, so "put ab/"
  // does not match a call for "abc".
  for (const auto& call : cloud.calls) n += call.rfind(op + " " + guid + "/", 0) == 0;
  return n;
}

}  // namespace MOSK::VARN::testing
