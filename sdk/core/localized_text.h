#pragma once
// A label component that shows the text of its key in the SDK's current
// language and follows language changes.

#include <string>
#include <string_view>

#include "platform/canvas/text.h"
#include "platform/engine/core/component.h"

namespace KelvaneNet::Foundation {
class CoreApplication;
}

namespace KelvaneNet::Foundation::Localization {

class LocalizationManager;

class LocalizedText : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "LocalizedText";

  const std::string& Key() const { return _key; }
  // Stores the key, initialises when needed and shows the key's text.
  void SetKey(std::string key);

  void Awake() override { _Init(); }
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { _Unsubscribe(); }

 private:
  void _Init();
  void _Show();
  void _Unsubscribe();
  static LocalizationManager* Manager();

  std::string _key;
  bool _isInit = false;
  ostrel::Ref<ostrel::canvas::Text> _txt;
  ostrel::Ref<ostrel::canvas::RichTextLabel> _richTxt;
  // The manager subscribed to, with the shell that owns it.
  ostrel::Ref<Foundation::CoreApplication> _shell;
  LocalizationManager* _manager = nullptr;
  int _subscription = 0;
};

}  // namespace KelvaneNet::Foundation::Localization
