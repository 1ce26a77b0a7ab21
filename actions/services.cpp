/*
 * Looks up the registered interface services for the graph actions and turns a missing one into a
 * single warning plus a null that the caller must test. The lookups and the neutral popup share
 * one log-once record, keyed by service name, which ResetWarnings() empties. The neutral popup
 * runs the caller's delegate inside the call itself, so the follow-up code has already run when
 * the Show method returns.
 */
#include "actions/services.h"

#include "platform/engine/core/log_once.h"

namespace MOSK::VARN::Actions {

namespace {

ostrel::LogOnce g_missing;

template <class T>
T* OrWarn(T* entry, const char* what) {
  if (entry == nullptr) g_missing.Warning(what, std::string(what) + " is not registered; taking the neutral path");
  return entry;
}

// Answers in the caller's stack: nothing is left waiting for a popup that
// does not exist.
class NeutralMessagePopup : public IMessagePopup {
 public:
  bool IsShowingMessage() const override { return false; }
  bool ShowNormalMessage(const std::string&, const PopupOptions&, bool, ProgressDelegate progress) override {
    Warn();
    if (progress) progress();
    return true;
  }
  bool ShowConfirmCancelMessage(const std::string&, const std::string&, const std::string&, const PopupOptions&,
                                DecisionDelegate decision) override {
    Warn();
    if (decision) decision(false);
    return true;
  }
  bool ShowMultipleChoiceMessage(const std::string&, const PopupOptions&, const std::vector<MessageChoiceItem>&,
                                 const std::optional<MessageChoiceItem>& cancelChoice, ChoiceSelectedDelegate choice,
                                 CanProceedDelegate) override {
    Warn();
    // Without a cancel choice the delegate still gets an item, a default-constructed one.
    if (choice) choice(cancelChoice ? *cancelChoice : MessageChoiceItem{});
    return true;
  }
  bool ShowAdditionalInformationMessage(const std::string&, const PopupOptions&, const MessageAdditionalInfo&,
                                        ProgressDelegate progress) override {
    Warn();
    if (progress) progress();
    return true;
  }
  bool ShowChallengeMessage(const std::string&, const PopupOptions&, bool, DecisionDelegate challenge,
                            ChallengeValueChangedDelegate) override {
    Warn();
    if (challenge) challenge(true);
    return true;
  }
  bool ShowPlayerSelectMessage(const std::string&, const PopupOptions&, const PlayerTextures&, CanProceedDelegate,
                               PlayerChoiceDelegate choice, PlayerChoiceValueChangedDelegate, bool) override {
    Warn();
    if (choice) choice(true);
    return true;
  }
  bool ShowHighlightSelectMessage(const std::string&, const PopupOptions&,
                                  const std::vector<ostrel::Ref<ostrel::GameObject>>&, CanProceedDelegate,
                                  HighlightChoiceDelegate choice, HighlightChoiceValueChangedDelegate, bool) override {
    Warn();
    if (choice) choice(true);
    return true;
  }
  void Close(bool, std::function<void()> finished) override {
    // Callers hang their next step on this callback; dropping it would leave them waiting.
    if (finished) finished();
  }
  void SetVisibility(bool) override {}

 private:
  // Passes null on purpose to reach the warning. All questions share this key, so a second one
  // logs nothing until ResetWarnings().
  static void Warn() { OrWarn<IMessagePopup>(nullptr, "MessagePopup"); }
};

}  // namespace

ITutorialArrows* ActionServices::TutorialArrows() { return OrWarn(arrows_, "UITutorialHighlightController"); }
IActionAudio* ActionServices::Audio() { return OrWarn(audio_, "AudioController"); }
IHighlightSelection* ActionServices::HighlightSelection() { return OrWarn(selection_, "GameViewHighlightManager"); }
void ActionServices::ResetWarnings() { g_missing.Forget(); }

IMessagePopup* ActionServices::NeutralPopup() {
  // Built on the first call and shared by all callers, which must not delete it. It holds no
  // state, so nested questions cannot disturb each other.
  static NeutralMessagePopup popup;
  return &popup;
}

}  // namespace MOSK::VARN::Actions
