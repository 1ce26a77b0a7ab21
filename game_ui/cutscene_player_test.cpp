/*
 * Runs the player on a bare engine: one test registers a template under "7", plays it and taps it,
 * the other asks for a number that has no template. Both build a Player first, because
 * PlayCutscene does nothing until the controller instance exists.
 */
#include "game_ui/cutscene_player.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/widgets/ui_events.h"

namespace MOSK::Common {
namespace {

struct Player {
  Player() {
    ostrel::GameObject* go = ostrel::GameObject::Create("CutscenePlayer");
    audio = go->AddComponent<CutsceneAudio>();
    root = ostrel::GameObject::Create("Panel");
    controller = go->AddComponent<CutsceneController>();
    controller->UIRoot = root;
    controller->Audio = audio;
    engine.Tick(0.02f);
  }
  ~Player() {
    ostrel::Object::DestroyImmediate(controller->gameObject());
    ostrel::Object::DestroyImmediate(root);
  }
  // Built before the constructor's body creates objects, and destroyed after the destructor's body
  // has removed them.
  ostrel::Engine engine;
  CutsceneAudio* audio = nullptr;
  CutsceneController* controller = nullptr;
  ostrel::GameObject* root = nullptr;
};

TEST(CutscenePlayerTest, ATemplateFoundByItsNumberPlaysAndATapEndsIt) {
  ostrel::ObjectTemplate::Register("7", [](ostrel::GameObject& go) { go.SetName("Cutscene7"); });
  Player p;
  EXPECT_EQ(CutsceneController::GetPrefabResourcePathForCutscene(static_cast<Cutscene>(7)), "7");
  CutsceneController::PlayCutscene(static_cast<Cutscene>(7));
  // No tick lies between the call and this check, so the coroutine must already have run up to its
  // first wait.
  ASSERT_NE(p.controller->Playing(), nullptr);
  EXPECT_EQ(p.controller->Playing()->transform()->parent(), p.root->transform());
  EXPECT_TRUE(p.audio->IsPlaying());
  // A tap on the cutscene: its sound stops.
  auto* listener = p.controller->Playing()->GetComponent<ostrel::ui::UIEventListener>();
  ASSERT_NE(listener, nullptr);
  listener->OnClick();
  EXPECT_FALSE(p.audio->IsPlaying());
  // Registration is static and outlasts the Player, so it is taken back here.
  ostrel::ObjectTemplate::Unregister("7");
}

TEST(CutscenePlayerTest, AMissingTemplateStopsThePlayerWithAnError) {
  Player p;
  // In place before the call, so that an error logged at once is caught.
  ostrel::LogCapture log;
  CutsceneController::PlayCutscene(static_cast<Cutscene>(41));
  p.engine.Tick(0.02f);
  EXPECT_EQ(p.controller->Playing(), nullptr);
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "Cutscene template \"41\" is missing"));
  // The coroutine returns before it reaches the sound.
  EXPECT_FALSE(p.audio->IsPlaying());
}

}  // namespace
}  // namespace MOSK::Common
