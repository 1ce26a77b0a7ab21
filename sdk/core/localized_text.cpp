/*
 * Shows the text of a key in a plain or rich label found on the same game object. A new key,
 * enabling and a language change all end in _Show, which asks the current manager for the text
 * again. The language subscription starts on enabling and ends on disabling or destruction.
 */
#include "sdk/core/localized_text.h"

#include "platform/engine/core/game_object.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/localization_manager.h"

namespace KelvaneNet::Foundation::Localization {

LocalizationManager* LocalizedText::Manager() {
  // After an initialisation that stopped early there is no manager: skip it.
  CoreApplication* app = CoreApplication::HasInstance() ? CoreApplication::Instance() : nullptr;
  return app ? app->LocalizationManager() : nullptr;
}

void LocalizedText::_Init() {
  if (_isInit) return;
  // Set before the search, so a missing label is logged once, however often SetKey runs.
  _isInit = true;
  // A rich-text label is a text label too: a plain one is looked for first.
  for (ostrel::canvas::Text* text : gameObject()->GetComponents<ostrel::canvas::Text>()) {
    if (dynamic_cast<ostrel::canvas::RichTextLabel*>(text) == nullptr) {
      _txt = text;
      break;
    }
  }
  if (!_txt) _richTxt = gameObject()->GetComponent<ostrel::canvas::RichTextLabel>();
  if (!_txt && !_richTxt)
    Utils::KelvLogger::Error(_kModuleName, "Missing Text or RichTextLabel component in " + gameObject()->name());
}

void LocalizedText::SetKey(std::string key) {
  _key = std::move(key);
  _Init();
  _Show();
}

void LocalizedText::OnEnable() {
  // Dropping an earlier subscription first keeps a repeated enable from leaving two handlers.
  _Unsubscribe();
  if (LocalizationManager* manager = Manager()) {
    _manager = manager;
    _shell = CoreApplication::Instance();
    _subscription = manager->OnLanguageChanged.Add([this](LocalizationManager*) { _Show(); });
  }
  // The language may have changed while the label was disabled and not listening.
  _Show();
}

void LocalizedText::OnDisable() {
  if (!CoreApplication::IsQuitting()) _Unsubscribe();
}

void LocalizedText::_Unsubscribe() {
  // The manager is a raw pointer, so it is used only while the shell still holds that same one.
  if (_subscription != 0 && _shell && _shell->LocalizationManager() == _manager)
    _manager->OnLanguageChanged.Remove(_subscription);
  _subscription = 0;
  _manager = nullptr;
  _shell = nullptr;
}

void LocalizedText::_Show() {
  LocalizationManager* manager = Manager();
  if (manager == nullptr) return;
  const std::string text = manager->GetLocalizedText(_key);
  if (_txt) _txt->SetText(text);
  else if (_richTxt) _richTxt->SetText(text);
}

}  // namespace KelvaneNet::Foundation::Localization
