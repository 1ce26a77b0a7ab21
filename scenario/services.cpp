/*
 * Holds one borrowed pointer each for the interface, the audio and the cloud save, and routes
 * scenario calls to them or to a fallback when the pointer is null. Nothing here deletes a
 * provider, so its entry must be cleared before it goes away. Popups come in as arguments instead,
 * and without one the helpers answer the callback themselves. The input blocker follows a count
 * shared by all holds, while the input delay is read from and written to the start-up object.
 */
#include "scenario/services.h"

#include <filesystem>
#include <system_error>

#include "foundation/exceptions.h"
#include "platform/crypto/digest.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/log_once.h"
#include "platform/graphs/fsm_variables.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {

bool MessageChoiceItem::HasMetRequirement() const {
  if (!HasDependencies) return true;
  // The null test has to stay first: it stops the evaluation before Value() is called through an
  // empty pointer.
  return Requirement != nullptr && Requirement->Value();
}

bool MessageChoiceItem::IsValid(bool allowNull, std::string& errorMessage) const {
  // The event is checked before the label, so allowNull has no influence on an item without an
  // event.
  if (Event.empty()) {
    errorMessage = "Null event detected!";
    return false;
  }
  return Localization.IsValid(allowNull, errorMessage);
}

namespace {

IUIGame* g_ui = nullptr;
IScenarioAudio* g_audio = nullptr;
ICloudSaveController* g_cloud = nullptr;

ostrel::LogOnce g_missing;

template <class T>
T* OrWarn(T* entry, const char* what) {
  // The entry passes through unchanged, so callers still have to test the result for null.
  if (entry == nullptr) g_missing.Warning(what, std::string(what) + " is not registered; taking the neutral path");
  return entry;
}

}  // namespace

void ScenarioServices::SetUIGame(IUIGame* ui) {
  g_ui = ui;
  // The common layer keeps its own entry, so both are set together; passing null clears both.
  MOSK::Common::InGameInterface::SetUIGame(ui);
}
IUIGame* ScenarioServices::UIGame() { return g_ui; }
void ScenarioServices::SetAudio(IScenarioAudio* audio) {
  g_audio = audio;
  MOSK::Common::InGameInterface::SetAudio(audio);
}
IScenarioAudio* ScenarioServices::Audio() { return g_audio; }
void ScenarioServices::SetCloudSave(ICloudSaveController* cloud) { g_cloud = cloud; }
ICloudSaveController* ScenarioServices::CloudSave() { return g_cloud; }

IUIGame* ScenarioServices::UIGameOrWarn() { return OrWarn(g_ui, "UI_Game"); }
IScenarioAudio* ScenarioServices::AudioOrWarn() { return OrWarn(g_audio, "AudioController"); }
ICloudSaveController* ScenarioServices::CloudSaveOrWarn() { return OrWarn(g_cloud, "CloudSaveController"); }
namespace {
int g_inputHolds = 0;
}  // namespace

InputHold ScenarioServices::HoldInput() {
  // Only the step from 0 to 1 raises the blocker; a second hold takes the count to 2 without a
  // call. The count rises even when no interface is registered.
  if (g_inputHolds++ == 0)
    if (IUIGame* ui = UIGame()) ui->SetInputBlocker(true);
  // The returned hold owns one count, so a caller that drops the result releases it immediately.
  return InputHold(true);
}

int ScenarioServices::InputHolds() { return g_inputHolds; }

void InputHold::Release() {
  if (!held_) return;
  // Clearing the flag first makes a repeated release harmless, such as an explicit Release()
  // followed by the destructor.
  held_ = false;
  // With two holds, the first release goes from 2 to 1 and leaves the blocker up; the second
  // reaches 0 and lowers it.
  if (--g_inputHolds == 0)
    if (IUIGame* ui = ScenarioServices::UIGame()) ui->SetInputBlocker(false);
}

void ScenarioServices::ResetWarnings() { g_missing.Forget(); }

bool ScenarioServices::ShowNormalMessage(IMessagePopup* popup, const std::string& messageText,
                                         IMessagePopup::ProgressDelegate callbackProgress) {
  if (popup == nullptr) {
    OrWarn<IMessagePopup>(nullptr, "MessagePopup");
    // Runs inside this call, before true is returned, so the caller's state must be ready
    // beforehand.
    if (callbackProgress) callbackProgress();
    return true;
  }
  // With the continue control: a message the player cannot continue would wait forever.
  return popup->ShowNormalMessage(messageText, PopupOptions{}, true, std::move(callbackProgress));
}

bool ScenarioServices::ShowConfirmCancelMessage(IMessagePopup* popup, const std::string& messageText,
                                                const std::string& labelConfirm, const std::string& labelCancel,
                                                IMessagePopup::DecisionDelegate callbackDecision) {
  if (popup == nullptr) {
    OrWarn<IMessagePopup>(nullptr, "MessagePopup");
    if (callbackDecision) callbackDecision(false);
    return true;
  }
  return popup->ShowConfirmCancelMessage(messageText, labelConfirm, labelCancel, PopupOptions{},
                                         std::move(callbackDecision));
}

bool ScenarioServices::ShowMultipleChoiceMessage(IMessagePopup* popup, const std::string& messageText,
                                                 const std::vector<MessageChoiceItem>& items,
                                                 const std::optional<MessageChoiceItem>& cancelChoice,
                                                 IMessagePopup::ChoiceSelectedDelegate callbackChoice) {
  if (popup == nullptr) {
    OrWarn<IMessagePopup>(nullptr, "MessagePopup");
    // Without a cancel choice the callback is not run, though the result is still true.
    if (cancelChoice && callbackChoice) callbackChoice(*cancelChoice);
    return true;
  }
  return popup->ShowMultipleChoiceMessage(messageText, PopupOptions{}, items, cancelChoice,
                                          std::move(callbackChoice), nullptr);
}

bool ScenarioServices::IsShowingMessage() {
  IUIGame* ui = UIGameOrWarn();
  return ui != nullptr && ui->IsShowingMessage();
}

namespace {
PersistentGameObject* StartupObjectOrWarn() {
  if (PersistentGameObject::IsInitialized()) return PersistentGameObject::Instance();
  g_missing.Warning("PersistentGameObject", "PersistentGameObject is not registered; taking the neutral path");
  return nullptr;
}
}  // namespace

float ScenarioServices::InputDelay() {
  PersistentGameObject* persistent = StartupObjectOrWarn();
  return persistent != nullptr ? persistent->InputDelay() : 0.0f;
}

void ScenarioServices::SetInputDelay(float seconds) {
  if (PersistentGameObject* persistent = StartupObjectOrWarn()) persistent->SetInputDelay(seconds);
}

void ScenarioServices::RaiseInputDelay(float seconds) {
  PersistentGameObject* persistent = StartupObjectOrWarn();
  // Overlapping requests keep the longer wait: with 0.5 s left, raising to 0.3 changes nothing,
  // while raising to 1 sets 1.
  if (persistent != nullptr && persistent->InputDelay() < seconds) persistent->SetInputDelay(seconds);
}

bool ScenarioServices::IsCameraMoving(const ICameraController* camera) {
  if (camera == nullptr) {
    OrWarn<const ICameraController>(nullptr, "CameraController");
    return false;
  }
  return camera->IsCameraMoving();
}

std::string CloudSaveTools::GetFileChecksum(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports failure as false instead of throwing, so a directory or an
  // unreachable path also ends in FileNotFoundException.
  if (!std::filesystem::is_regular_file(path, ec))
    throw MOSK::Common::FileNotFoundException("Could not find file '" + path + "'.");
  std::optional<std::string> hex = ostrel::crypto::Md5FileHex(path);
  if (!hex) throw MOSK::Common::IOException("Unable to read file '" + path + "'.");
  return *hex;
}

}  // namespace MOSK::VARN
