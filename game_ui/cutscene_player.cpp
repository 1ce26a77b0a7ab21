/*
 * Plays a numbered cutscene on the singleton's coroutine: the number becomes a resource path, the
 * template loaded from it is instantiated under UIRoot with a tap handler, and then the sound
 * starts. A tap leads through OnCutsceneTapped to OnExitCutscene, which stops the sound and the
 * coroutines. The sound component looks up its audio source on first use, so its calls need not
 * wait for Start.
 */
#include "game_ui/cutscene_player.h"

#include "foundation/moskdebug.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/widgets/ui_events.h"

namespace MOSK::Common {

void CutsceneAudio::Initialize() {
  if (_isInitialized) return;
  _audioSource = GetComponent<ostrel::audio::AudioSource>();
  // Set even when no source was found: the lookup runs once, and a source added later is not
  // picked up.
  _isInitialized = true;
}

void CutsceneAudio::LoadCutsceneAudio(std::shared_ptr<const ostrel::audio::AudioClip> clip) {
  Initialize();
  if (_audioSource) _audioSource->SetClip(std::move(clip));
}

void CutsceneAudio::Play() {
  Initialize();
  if (_audioSource) _audioSource->Play();
  // Records the request, not the source's state: it turns true without a source too, and stays
  // true until Stop.
  _isPlaying = true;
}

void CutsceneAudio::Stop() {
  Initialize();
  if (_audioSource) _audioSource->Stop();
  _isPlaying = false;
}

void CutsceneAudio::Unload() {
  Initialize();
  if (_audioSource) _audioSource->SetClip(nullptr);
}

void CutsceneController::PlayCutscene(Cutscene id) {
  if (!IsInitialized()) return;
  CutsceneController* self = Instance();
  self->StartCoroutine(self->CoroutinePlayCutscene(id));
}

std::string CutsceneController::GetPrefabResourcePathForCutscene(Cutscene id) {
  return std::string(kBaseResourcePath) + std::to_string(static_cast<int>(id));
}

ostrel::Routine CutsceneController::CoroutinePlayCutscene(Cutscene id) {
  const std::string path = GetPrefabResourcePathForCutscene(id);
  // Without a template there is nothing to show: the player stops, saying why.
  if (path.empty()) {
    MOSKDebug::LogError("No resource path for cutscene " + std::to_string(static_cast<int>(id)));
    co_return;
  }
  std::shared_ptr<ostrel::ObjectTemplate> tmpl = ostrel::ObjectTemplate::Load(path);
  if (!tmpl) {
    MOSKDebug::LogError("Cutscene template \"" + path + "\" is missing");
    co_return;
  }
  _playing = ostrel::Instantiate(*tmpl, UIRoot ? UIRoot->transform() : nullptr);
  if (ostrel::GameObject* copy = _playing.get()) {
    // A tap anywhere on the cutscene ends it.
    ostrel::Ref<CutsceneController> self(this);
    // The handler sits on the copy, so it holds a Ref to the controller and tests it at the tap
    // instead of keeping a bare pointer.
    ostrel::ui::UIEventListener::Get(copy)->onClick = [self](ostrel::GameObject*) {
      if (self) self->OnCutsceneTapped();
    };
  }
  if (Audio) Audio->Play();
  co_await ostrel::NextFrame{};
}

void CutsceneController::OnExitCutscene() {
  if (Audio) Audio->Stop();
  StopAllCoroutines();
}

}  // namespace MOSK::Common
