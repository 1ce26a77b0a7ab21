#pragma once
// The answer area of a message popup: every button, counter, portrait and
// panel of the eight kinds of question. Each layout hides what the previous
// one showed, hooks the buttons, shows its own set and raises the global input
// delay to at least half a second. Presses are dropped while that delay runs
// or while another popup covers this one; an answer unhooks every button
// before it goes out, so a question is answered once.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "platform/engine/world/texture.h"
#include "scenario/services.h"

namespace ostrel::ui {
class UIGrid;
class UILabel;
class UISprite;
class UITable;
class UIWidget;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class GameViewButton;
class GameViewHighlight;
class MessagePopup;

class MessageButtonController : public ostrel::Behaviour {
 public:
  using CanProceedDelegate = std::function<bool()>;

  // Least input delay a new layout leaves, in seconds.
  static constexpr float kLayoutInputDelay = 0.5f;
  static constexpr int kChallengeMax = 99;

  ostrel::Event<> MessageProgress;
  ostrel::Event<bool> MessageResult;
  ostrel::Event<int> MessageMultipleChoiceResult;
  ostrel::Event<bool> MessageChallengeResult;
  ostrel::Event<int> MessageChallengeValueChanged;
  ostrel::Event<int> MessagePlayerChoiceValueChanged;
  ostrel::Event<bool> MessagePlayerChoiceResult;
  ostrel::Event<int> MessageHighlightChoiceValueChanged;
  ostrel::Event<bool> MessageHighlightChoiceResult;
  CanProceedDelegate CanProceed;

  // The widgets (the popup's builder sets them; any may be empty).
  ostrel::Ref<GameViewButton> _buttonNext;
  ostrel::Ref<GameViewButton> _buttonCancel;
  ostrel::Ref<GameViewButton> _buttonConfirm;
  ostrel::Ref<GameViewButton> _buttonIncrease;
  ostrel::Ref<GameViewButton> _buttonDecrease;
  ostrel::Ref<GameViewButton> _buttonConfirmChallenge;
  ostrel::Ref<GameViewButton> _buttonCancelChallenge;
  ostrel::Ref<ostrel::ui::UIGrid> _gridConfirmCancelChallenge;
  ostrel::Ref<ostrel::ui::UISprite> _spriteChallengeValue;
  ostrel::Ref<ostrel::ui::UILabel> _labelChallengeValue;
  std::vector<ostrel::Ref<GameViewButton>> _linkedButtons;
  ostrel::Ref<GameViewButton> _buttonCancelMultipleChoice;
  ostrel::Ref<ostrel::GameObject> _spriteContinueFrame;
  ostrel::Ref<ostrel::ui::UIGrid> _gridMultipleChoice;
  ostrel::Ref<GameViewButton> _buttonConfirmAdditionalInfo;
  ostrel::Ref<ostrel::GameObject> _parentAdditionalInfo;
  ostrel::Ref<ostrel::ui::UITable> _tableAdditionalInfoLayout;
  ostrel::Ref<ostrel::ui::UIGrid> _gridAdditionalInfo;
  std::vector<ostrel::Ref<ostrel::ui::UILabel>> _labelsAdditionalInfo;
  ostrel::Ref<ostrel::ui::UILabel> _labelAdditionalInfoEffect;
  ostrel::Ref<ostrel::GameObject> _widgetBottomAnchor;
  ostrel::Ref<ostrel::ui::UISprite> _spriteBG;
  ostrel::Ref<ostrel::GameObject> _parentPlayerChoice;
  ostrel::Ref<ostrel::ui::UIGrid> _gridPlayerChoice;
  ostrel::Ref<ostrel::ui::UIGrid> _gridPlayerChoiceConfirmation;
  std::vector<ostrel::Ref<GameViewButton>> _buttonsPlayerChoice;
  ostrel::Ref<GameViewButton> _buttonSkipPlayerChoice;
  ostrel::Ref<GameViewButton> _buttonConfirmPlayerChoice;
  ostrel::Ref<ostrel::GameObject> _highlightPlayerChoice;
  ostrel::Ref<ostrel::GameObject> _parentHighlightChoice;
  std::vector<ostrel::Ref<GameViewHighlight>> _selectableHighlightsChoice;
  ostrel::Ref<GameViewButton> _buttonSkipHighlightChoice;
  ostrel::Ref<GameViewButton> _buttonConfirmHighlightChoice;

  // The layouts.
  void InitializeEmpty(bool fullscreenButtonEnabled);
  void InitializeConfirmCancel(const std::string& labelConfirm, const std::string& labelCancel);
  void InitializeMultipleChoice(const std::vector<MessageChoiceItem>* items,
                                const std::optional<MessageChoiceItem>& cancelChoice,
                                CanProceedDelegate canProceedCallback);
  void InitializeNumberedChoice(int min, int max);
  void InitializeChallenge(bool canCancel);
  void InitializeAdditionalInfo(const MessageAdditionalInfo& additionalInfo);
  void InitializePlayerSelect(CanProceedDelegate canProceedCallback,
                              const std::vector<std::shared_ptr<ostrel::Texture>>& playerTextures, bool canSkip);
  void InitializeHighlightSelect(CanProceedDelegate canProceedCallback,
                                 const std::vector<GameViewHighlight*>& highlights, bool canSkip);

  // Hooks every click handler, after unhooking them all.
  void Register();
  // Unhooks every click handler and forgets CanProceed.
  void Unregister();
  // Hides every control of every layout.
  void HideAll();

  int Sum() const { return _sum; }
  MessagePopup* PopupParent() const { return _popupParent.get(); }
  // Whether any button is hooked (an answer unhooks them all).
  bool IsHooked() const { return !_hooks.empty(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void StartInputDelay();
  void SetNextButtonVisibility(bool isVisible, bool tween);
  bool IsPopupOnTop() const;
  bool Accepts() const;
  bool Proceeds() const { return !CanProceed || CanProceed(); }
  void Hook(const ostrel::Ref<GameViewButton>& button, void (MessageButtonController::*handler)(GameViewButton*));
  void Activate();

  void OnContinueClicked(GameViewButton* button);
  void OnConfirmClicked(GameViewButton* button);
  void OnCancelClicked(GameViewButton* button);
  void OnChoiceClicked(GameViewButton* button);
  void OnChallengeConfirmClicked(GameViewButton* button);
  void OnChallengeCancelClicked(GameViewButton* button);
  void OnIncreaseClicked(GameViewButton* button);
  void OnDecreaseClicked(GameViewButton* button);
  void OnPortraitClicked(GameViewButton* button);
  void OnPlayerConfirmClicked(GameViewButton* button);
  void OnPlayerSkipClicked(GameViewButton* button);
  void OnHighlightClicked(GameViewHighlight* highlight);
  void OnHighlightConfirmClicked(GameViewButton* button);
  void OnHighlightSkipClicked(GameViewButton* button);

  struct ButtonHook {
    ostrel::Ref<GameViewButton> button;
    int id;
  };
  struct HighlightHook {
    ostrel::Ref<GameViewHighlight> highlight;
    int id;
  };
  std::vector<ButtonHook> _hooks;
  std::vector<HighlightHook> _highlightHooks;
  int _sum = 0;
  ostrel::Ref<MessagePopup> _popupParent;
};

}  // namespace MOSK::VARN
