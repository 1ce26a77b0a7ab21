#pragma once
// The modal message dialog: one text, placed by a PopupOptions request, with
// one of the eight answer layouts of its button controller, and the answer
// handed back through one-shot callbacks that are cleared before they run.
// A popup shows one message at a time: while it shows (or still fades out) a
// second question is refused with an error and never answered.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/core/event.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/vector.h"
#include "scenario/services.h"

namespace ostrel {
class GameObject;
}
namespace ostrel::ui {
class TweenAlpha;
class UILabel;
class UIPanel;
class UISprite;
}  // namespace ostrel::ui
namespace MOSK::Common {
class LabelClampHeight;
}

namespace MOSK::VARN {

class GameViewHighlight;
class MessageButtonController;
class UILocalizationPacket;

class MessagePopup : public ostrel::Behaviour, public IMessagePopup {
 public:
  using NumberedChoiceDelegate = std::function<void(int number)>;
  using CanProceedDelegate = std::function<bool()>;
  // Whether a popup may take clicks now (the heads-up display's top-popup rule).
  using TopJudge = std::function<bool(const MessagePopup* popup)>;

  // Seconds of the camera move of a world placement, and its zoom.
  static constexpr float kWorldMoveSeconds = 1.0f;
  static constexpr float kWorldMoveZoom = 0.5f;
  // Label widths and x of the two text layouts.
  static constexpr int kPortholeWidth = 392;
  static constexpr int kPortholeX = 60;
  static constexpr int kWideWidth = 750;

  // Parts of the popup (its builder sets them; any may be empty).
  ostrel::Ref<Common::LabelClampHeight> _labelClampHeight;
  ostrel::Ref<UILocalizationPacket> _localizedText;
  ostrel::Ref<ostrel::ui::UILabel> _textLabel;
  ostrel::Ref<MessageButtonController> _buttonController;
  ostrel::Ref<ostrel::ui::UISprite> _spriteIconInside;
  ostrel::Ref<ostrel::ui::UISprite> _spriteExtraIcon;
  ostrel::Ref<ostrel::ui::UISprite> _background;
  ostrel::Ref<ostrel::ui::TweenAlpha> _tweenAlpha;
  // The height below which a message counts as one block of text.
  int LabelMinimumHeight = 120;
  // Room under the text for the answer controls, added to the background.
  int BackgroundAnswerRoom = 120;

  ostrel::Vector3 LocalPositionTop = ostrel::Vector3(0, 270, 0);
  ostrel::Vector3 LocalPositionCenter = ostrel::Vector3(0, 0, 0);
  ostrel::Vector3 LocalPositionBottom = ostrel::Vector3(0, -150, 0);

  // --- IMessagePopup
  bool IsShowingMessage() const override;
  bool ShowNormalMessage(const std::string& messageText, const PopupOptions& placement, bool fullscreenButtonEnabled,
                         ProgressDelegate callbackProgress) override;
  bool ShowConfirmCancelMessage(const std::string& messageText, const std::string& labelConfirm,
                                const std::string& labelCancel, const PopupOptions& placement,
                                DecisionDelegate callbackDecision) override;
  bool ShowMultipleChoiceMessage(const std::string& messageText, const PopupOptions& placement,
                                 const std::vector<MessageChoiceItem>& items,
                                 const std::optional<MessageChoiceItem>& cancelChoice,
                                 ChoiceSelectedDelegate callbackChoice,
                                 std::function<bool()> callbackCanProceed) override;
  bool ShowAdditionalInformationMessage(const std::string& messageText, const PopupOptions& placement,
                                        const MessageAdditionalInfo& info, ProgressDelegate callbackProgress) override;
  bool ShowChallengeMessage(const std::string& messageText, const PopupOptions& placement, bool canCancel,
                            DecisionDelegate callbackChallenge,
                            ChallengeValueChangedDelegate callbackValueChanged) override;
  bool ShowPlayerSelectMessage(const std::string& messageText, const PopupOptions& placement,
                               const PlayerTextures& playerTextures,
                               CanProceedDelegate canProceedCallback, PlayerChoiceDelegate playerChoiceCallback,
                               PlayerChoiceValueChangedDelegate playerChoiceValueChangedCallback,
                               bool canSkip) override;
  bool ShowHighlightSelectMessage(const std::string& messageText, const PopupOptions& placement,
                                  const std::vector<ostrel::Ref<ostrel::GameObject>>& highlights,
                                  CanProceedDelegate canProceedCallback,
                                  HighlightChoiceDelegate highlightChoiceCallback,
                                  HighlightChoiceValueChangedDelegate highlightChoiceValueChangedCallback,
                                  bool canSkip) override;
  using IMessagePopup::Close;
  void Close(bool tween, std::function<void()> finishedCallback) override;
  void SetVisibility(bool isVisible) override;

  // Buttons labelled min .. max; the callback gets min plus the button's index.
  bool ShowNumberedChoiceMessage(const std::string& messageText, const PopupOptions& placement, int min, int max,
                                 NumberedChoiceDelegate callbackChoice);

  // The message label's font size, and the clamp's starting size.
  void SetTextSize(int fontSize);
  // Line spacing: 0 with the dynamic font, 4 otherwise.
  void SetYSpacing(bool isDynamicFont);
  // Forgets every pending callback and unhooks the popup from its controller.
  void ClearCallbacks();

  // The judge of the top popup (the heads-up display installs it); without
  // one every popup counts as on top.
  static void SetTopJudge(TopJudge judge);
  static bool IsPopupOnTop(const MessagePopup* popup);

  // The placement the current message was shown with.
  const PopupOptions& Placement() const { return _placement; }
  // Messages shown so far (a refused question does not count).
  int ShowCount() const { return _showCount; }
  // A normal message shown with neither its continue control nor a callback: it stays
  // until code closes it (a tutorial step that waits for a click elsewhere).
  bool IsOpenMessage() const { return IsShowingMessage() && _openMessage; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool BeginShow(const std::string& messageText, const PopupOptions& placement);
  void ApplyPlacement(PopupCenterOn pivot);
  void ReanchorBackground();
  void BecomeVisible();
  void OnTweenFinished();
  void Unsubscribe();
  template <class... A>
  void Subscribe(ostrel::Event<A...>& event, std::type_identity_t<std::function<void(A...)>> handler);

  void OnProgress();
  void OnDecision(bool confirmed);
  void OnMultipleChoice(int index);
  void OnMultipleChoiceCancelled(bool confirmed);
  void OnNumberedChoice(int index);
  void OnChallengeValueChanged(int delta);
  void OnChallengeResult(bool confirmed);
  void OnPlayerChoiceValueChanged(int index);
  void OnPlayerChoiceResult(bool wasSkipped);
  void OnHighlightChoiceValueChanged(int index);
  void OnHighlightChoiceResult(bool wasSkipped);

  DecisionDelegate _decisionCallback;
  NumberedChoiceDelegate _numberedChoiceCallback;
  ChoiceSelectedDelegate _choiceSelectedCallback;
  ChallengeValueChangedDelegate _challengeValueChangedCallback;
  PlayerChoiceValueChangedDelegate _playerChoiceValueChangedCallback;
  PlayerChoiceDelegate _playerChoiceCallback;
  HighlightChoiceValueChangedDelegate _highlightChoiceValueChangedCallback;
  HighlightChoiceDelegate _highlightChoiceCallback;
  DecisionDelegate _challengeCallback;
  ProgressDelegate _progressCallback;
  int _minNumber = 0;
  std::optional<std::vector<MessageChoiceItem>> _items;
  PopupOptions _placement;
  std::function<void()> _closeFinishedCallback;
  int _closeFinishedDelegate = 0;

  // Handlers hooked to the controller's events, removed by id.
  std::vector<std::function<void()>> _unsubscribers;
  // Raised at every show and close: a camera callback of an older show does nothing.
  int _showGeneration = 0;
  int _showCount = 0;
  bool _openMessage = false;
};

}  // namespace MOSK::VARN
