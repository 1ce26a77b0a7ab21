#pragma once
// The generic cutscene player: a cutscene object template, found by its
// number under the built-in resources, instantiated under a panel with its
// own sound. A tap on it stops the sound and the player's routines. Nothing
// of the game starts it; a project cutscene calls PlayCutscene.

#include <memory>
#include <string>

#include "foundation/singleton_behaviour.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"

namespace ostrel {
class GameObject;
namespace audio {
class AudioClip;
class AudioSource;
}  // namespace audio
}  // namespace ostrel

namespace MOSK::Common {

// Cutscene numbers; no value is named.
enum class Cutscene : int {};

// The sound of a generic cutscene, on the audio source of its object.
class CutsceneAudio : public ostrel::Behaviour {
 public:
  bool IsPlaying() const { return _isPlaying; }
  // Takes the object's audio source, once.
  void Initialize();
  void LoadCutsceneAudio(std::shared_ptr<const ostrel::audio::AudioClip> clip);
  void Play();
  void Stop();
  void Unload();

 protected:
  void Start() override { Initialize(); }
  void OnDestroy() override { Unload(); }

 private:
  ostrel::Ref<ostrel::audio::AudioSource> _audioSource;
  bool _isPlaying = false;
  bool _isInitialized = false;
};

class CutsceneController : public SingletonBehaviour<CutsceneController> {
 public:
  static constexpr const char* kBaseResourcePath = "";

  ostrel::Ref<ostrel::GameObject> UIRoot;
  ostrel::Ref<CutsceneAudio> Audio;

  // Starts the instance's player for the number; nothing without an instance.
  static void PlayCutscene(Cutscene id);
  // The template's resource path: the number in decimal under kBaseResourcePath.
  static std::string GetPrefabResourcePathForCutscene(Cutscene id);
  ostrel::Routine CoroutinePlayCutscene(Cutscene id);

  // The copy playing now, or null.
  ostrel::GameObject* Playing() const { return _playing.get(); }

  virtual void OnCutsceneTapped() { OnExitCutscene(); }
  virtual void OnExitCutscene();

 private:
  ostrel::Ref<ostrel::GameObject> _playing;
};

}  // namespace MOSK::Common
