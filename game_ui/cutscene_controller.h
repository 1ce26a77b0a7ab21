#pragma once
// The cutscene screen of the HUD: a full-screen picture between cinematic
// borders, a title, a text box that slides in, optional narration and the
// cutscene's own music, and a continue button. The scene loader loads one,
// plays it until the players press continue, and unloads it.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "scenario/services.h"

namespace ostrel {
class GameObject;
namespace ui {
class TweenHeight;
class TweenPosition;
class UITexture;
class UIWidget;
}  // namespace ui
}  // namespace ostrel

namespace MOSK::Common {
class CutsceneModel;
}

namespace MOSK::VARN {

class UILocalizationPacket;
class CampaignModel;
class SlidingElement;

class CutsceneController : public ostrel::Behaviour, public ICutsceneController {
 public:
  static constexpr const char* kContinueNewGameKey = "UI_EMBARK";
  static constexpr const char* kContinueKey = "UI_ENDING";
  static constexpr const char* kNarrationGroup = "Narration";
  static constexpr const char* kPrefLanguage = "PREF_LANGUAGE";
  static constexpr float kTextFadeSeconds = 0.7f;

  ostrel::Ref<UILocalizationPacket> CutsceneTitle;
  ostrel::Ref<UILocalizationPacket> CutsceneText;
  ostrel::Ref<ostrel::ui::UITexture> CutsceneImage;
  ostrel::Ref<UILocalizationPacket> ContinueButtonText;
  ostrel::Ref<SlidingElement> ButtonContinue;
  ostrel::Ref<SlidingElement> TextContainer;
  ostrel::Ref<ostrel::ui::UIWidget> WidgetText;
  ostrel::Ref<ostrel::ui::TweenHeight> TweenTextContainer;
  ostrel::Ref<ostrel::ui::TweenPosition> TweenTopBorder;
  ostrel::Ref<ostrel::ui::TweenPosition> TweenBottomBorder;
  // What SetActive turns on and off: the screen under the HUD's cutscene panel.
  ostrel::Ref<ostrel::GameObject> Screen;
  bool IsPlaying = false;

  // One narration clip to load: (campaign code, language code, clip name).
  struct NarrationClipRef {
    std::string campaign, language, clip;
    friend bool operator==(const NarrationClipRef&, const NarrationClipRef&) = default;
  };
  // The clips a cutscene's narration loads: none without voice-over, a
  // campaign or a clip name; the language's clip, and the English one too when
  // the language is not English and the fallback is on.
  static std::vector<NarrationClipRef> NarrationLoads(bool voiceover, const CampaignModel* campaign,
                                                      const std::string& clipName, const std::string& language,
                                                      bool englishFallback);
  // The stored language when the string tables know it, else "en" (with a warning).
  static std::string NarrationLanguage();

  bool IsLoaded() const { return _isLoaded; }
  const Common::CutsceneModel* LoadedCutscene() const { return _loadedCutscene; }

  // ICutsceneController.
  void SetActive(bool on) override;
  ostrel::Routine CoroutineLoadCutscene(const Common::CutsceneModel* cutscene, std::string titleKey,
                                        bool isNewGame) override;
  ostrel::Routine CoroutinePlayCutscene() override;
  void Unload() override;

  void OnContinueButtonClicked();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  const Common::CutsceneModel* _loadedCutscene = nullptr;
  bool _isLoaded = false;
};

// The cutscene screen under `panel` (the HUD's cutscene panel) and its
// controller on a new child of `host`, registered as the front end's
// cutscene controller. The screen starts hidden.
CutsceneController* BuildCutsceneScreen(ostrel::GameObject* host, ostrel::GameObject* panel);

}  // namespace MOSK::VARN
