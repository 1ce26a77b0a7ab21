#pragma once
// The message actions: a graph tells the players something or asks them, in
// one of the display's message popups, and turns the answer into a graph
// event or variable. A message waits until its popup is free, shows once per
// visit of its state (a refused show is tried again the next frame), and
// answers that arrive after the visit is over do nothing.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "content/localization_packet.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"
#include "scenario/services.h"

namespace MOSK::VARN {
class GameNode;
}

namespace MOSK::VARN::Actions {

// One authored choice of a multiple-choice message.
struct MessageChoiceItem {
  ::LocalizationPacket Localization;
  bool HasDependencies = false;
  ostrel::graphs::FsmBool Requirement;
  ostrel::graphs::FsmEvent Event;

  // An entry was authored (a label or an event).
  bool IsSet() const { return !Localization.Key.empty() || !Event.IsNone(); }
  // The popup's form of the choice.
  VARN::MessageChoiceItem ToPopupItem() const;
  // The popup answered with this choice (same label and event).
  bool Matches(const VARN::MessageChoiceItem& item) const;
  bool IsValid(bool allowNull, std::string& errorMessage) const;
};

class DisplayMessageBase : public ostrel::graphs::FsmStateAction {
 public:
  enum class MessagePopupDialogType : int { Automatic = 0, GameViewNormal = 4, GameViewTutorial = 8 };

  IA_LocalizationPacket Message;
  ostrel::graphs::FsmBool IgnoreLog;
  PopupCenterOn MessageLocation = PopupCenterOn::Top;
  bool OverridePopupDialog = false;
  MessagePopupDialogType PopupOverride = MessagePopupDialogType::Automatic;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  std::string ErrorCheck() override;

  // The popup in use this visit (null before entry).
  IMessagePopup* Popup() const { return _popup; }
  // The message was handed to the popup in this visit.
  bool WasShown() const { return _shown; }

 protected:
  // The popup when no override applies: the main one in the game scene.
  virtual IMessagePopup* LoadPopup();
  // Hands the message to the popup; false when the popup refused it.
  virtual bool PerformAction() = 0;
  // Tries to show while the popup is free and nothing was shown yet.
  void TryShow();

  void BeginDisplayMessage(const ostrel::graphs::FsmGameObject* messageSource);
  GameNode* GetNodeSource() const;
  PopupOptions GetPopupOptions() const;
  // The resolved text of Message.
  std::string MessageText() const;
  void LogMessage();
  // The key form of the log, for chosen labels.
  void LogKey(const std::string& key);
  void FinishAction() { Finish(); }
  // Wraps a popup callback so that it runs only while this visit lasts.
  template <class F>
  auto Guard(F f) {
    const ostrel::graphs::FsmVisitToken visit = VisitToken();
    return [visit, f = std::move(f)](auto&&... args) {
      if (visit.IsCurrent()) f(std::forward<decltype(args)>(args)...);
    };
  }
  // A can-proceed answer of this visit; false once the visit is over.
  template <class F>
  std::function<bool()> GuardCanProceed(F f) {
    const ostrel::graphs::FsmVisitToken visit = VisitToken();
    return [visit, f = std::move(f)] { return visit.IsCurrent() && f(); };
  }
  // Closes the popup with a tween; `then` runs once it has closed, in this visit only.
  void CloseThen(std::function<void()> then);

  ostrel::Ref<GameNode> _nodeSource;
  ostrel::Ref<ostrel::GameObject> _messageSource;
  bool _hasSource = false;
  IMessagePopup* _popup = nullptr;
  bool _shown = false;
};

class DisplayMessage : public DisplayMessageBase {
 public:
  ostrel::graphs::FsmGameObject MessageSource;

  void Reset() override;
  std::string ErrorCheck() override;

 protected:
  bool PerformAction() override;
  virtual void OnHideFinished() { FinishAction(); }
};

class DisplayMessageAndReveal : public DisplayMessageBase {
 public:
  ostrel::graphs::FsmGameObject MessageSource;

  void Reset() override;
  void OnExit() override;

 protected:
  bool PerformAction() override;

 private:
  void ReturnHighlight();
  ostrel::Ref<ostrel::GameObject> _highlight;
  bool _revealed = false;
};

class DisplayMessageCancelConfirm : public DisplayMessage {
 public:
  ::LocalizationPacket ConfirmLabel{"UI_CONFIRM"};
  ::LocalizationPacket CancelLabel{"UI_CANCEL"};

  std::string ErrorCheck() override;
  std::vector<std::string> FixedEventNames() const override { return {"CONFIRM", "CANCEL"}; }

 protected:
  bool PerformAction() override;
};

class DisplayMessageChallenge : public DisplayMessage {
 public:
  struct ChallengeResultPairs {
    ostrel::graphs::FsmInt Sum;
    ostrel::graphs::FsmEvent Event;
  };

  ostrel::graphs::FsmInt Sum;
  std::vector<ChallengeResultPairs> ResultPairs;

  std::string ErrorCheck() override;
  // The event of the first pair whose threshold is at least `sum`, else the last pair's.
  ostrel::graphs::FsmEvent PickEvent(int sum) const;

 protected:
  bool PerformAction() override;
};

class DisplayMessageMultipleChoice : public DisplayMessage {
 public:
  std::vector<MessageChoiceItem> Choices;
  MessageChoiceItem CancelChoice;

  std::string ErrorCheck() override;

 protected:
  bool PerformAction() override;

 private:
  std::optional<MessageChoiceItem> _selectedChoice;
};

class DisplayTutorialMessage : public DisplayMessage {
 public:
  bool WaitForUI = false;
  MOSK::Common::UI_Element UIToWaitFor = MOSK::Common::UI_Element::Invalid;
  bool ClearArrowsOnExit = true;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
  std::string ErrorCheck() override;

 protected:
  IMessagePopup* LoadPopup() override;
  bool PerformAction() override;

 private:
  bool _isWaiting = false;
  bool _uiLockPrevValue = false;
  bool _finishedAction = false;
  // Our message left the popup without us closing it (another close).
  bool _ownMessageGone = false;
};

class DisplayMessagePlayerChoice : public DisplayMessageBase {
 public:
  ostrel::graphs::FsmBool CanSkip;
  ostrel::graphs::FsmInt PlayerIndex;
  ostrel::graphs::FsmEvent SkipEvent;

  // The hero portraits handed to the popup; shared, since one popup shows at a time.
  static IMessagePopup::PlayerTextures s_playerTextures;

  void OnExit() override;
  std::string ErrorCheck() override;

 protected:
  bool PerformAction() override;

 private:
  int _playerIndex = -1;
  bool _performSkip = false;
};

class DisplayMessageSelectHighlight : public DisplayMessageBase {
 public:
  std::vector<ostrel::graphs::FsmGameObject> Positions;
  ostrel::graphs::FsmInt HighlightIndex;

  void OnExit() override;
  std::string ErrorCheck() override;

  const std::vector<ostrel::Ref<ostrel::GameObject>>& Highlights() const { return _highlights; }

 protected:
  bool PerformAction() override;

 private:
  std::vector<ostrel::Ref<ostrel::GameObject>> _highlights;
  bool _placed = false;
  int _selectedIndex = -1;
};

OSTREL_FIELDS(MessageChoiceItem, Localization, HasDependencies, Requirement, Event)
OSTREL_FIELDS(DisplayMessageBase, Message, IgnoreLog, MessageLocation, OverridePopupDialog, PopupOverride)
OSTREL_FIELDS_DERIVED(DisplayMessage, DisplayMessageBase, MessageSource)
OSTREL_FIELDS_DERIVED(DisplayMessageAndReveal, DisplayMessageBase, MessageSource)
OSTREL_FIELDS_DERIVED(DisplayMessageCancelConfirm, DisplayMessage, ConfirmLabel, CancelLabel)
OSTREL_FIELDS(DisplayMessageChallenge::ChallengeResultPairs, Sum, Event)
OSTREL_FIELDS_DERIVED(DisplayMessageChallenge, DisplayMessage, Sum, ResultPairs)
OSTREL_FIELDS_DERIVED(DisplayMessageMultipleChoice, DisplayMessage, Choices, CancelChoice)
OSTREL_FIELDS_DERIVED(DisplayTutorialMessage, DisplayMessage, WaitForUI, UIToWaitFor, ClearArrowsOnExit)
OSTREL_FIELDS_DERIVED(DisplayMessagePlayerChoice, DisplayMessageBase, CanSkip, PlayerIndex, SkipEvent)
OSTREL_FIELDS_DERIVED(DisplayMessageSelectHighlight, DisplayMessageBase, Positions, HighlightIndex)

}  // namespace MOSK::VARN::Actions
