#pragma once
// The label component that shows a localization key (following language
// changes), a packet, a resolved IA packet or a literal text.

#include <string>

#include "content/localization_packet.h"
#include "foundation/widgets/interface_services.h"
#include "platform/widgets/ui_localize.h"

namespace MOSK::VARN {

class UILocalizationPacket : public ostrel::ui::UILocalize, public Common::ILocalizedLabel {
 public:
  bool _initialized = false;
  // The last IA packet shown.
  IA_LocalizationPacket KeyInfo;

  // Once: the localizer counts as started, so its own start step does not
  // overwrite what this component shows.
  void Initialize();
  // Shows a literal text.
  void UpdateText(const std::string& localizedText);
  // Shows the key's text and follows language changes.
  void UpdateLocalization(const std::string& key) override;
  // An IA packet goes to the overload below; other packets show their key.
  void UpdateLocalization(const ::LocalizationPacket* localization);
  // Shows the resolved text (kept in KeyInfo), else the key, else nothing.
  void UpdateLocalization(const IA_LocalizationPacket* localization);
  static bool IsValidLocalization(const ::LocalizationPacket* localization);

  void OnLocalize() override;

 protected:
  void Start() override;

 private:
  // Literal texts and resolved packets are not looked up again on a language change.
  bool followsKey_ = true;
};

}  // namespace MOSK::VARN
