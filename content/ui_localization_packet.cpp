/*
 * Decides what a label shows and whether a language change may replace it. Each update path
 * initializes first, then either stores a key to follow or clears the key and sets fixed text. The
 * followsKey_ flag records which of the two holds, and OnLocalize does nothing for fixed text.
 */
#include "content/ui_localization_packet.h"

#include "platform/engine/io/component_registry.h"

namespace MOSK::VARN {

void UILocalizationPacket::Initialize() {
  if (_initialized) return;
  MarkStarted();
  _initialized = true;
}

void UILocalizationPacket::Start() {
  Initialize();
  // Shows an authored key when nothing else was shown yet.
  if (followsKey_) OnLocalize();
}

void UILocalizationPacket::UpdateText(const std::string& localizedText) {
  Initialize();
  followsKey_ = false;
  key.clear();
  SetValue(localizedText);
}

void UILocalizationPacket::UpdateLocalization(const std::string& newKey) {
  Initialize();
  followsKey_ = true;
  SetKey(newKey);
}

void UILocalizationPacket::UpdateLocalization(const ::LocalizationPacket* localization) {
  Initialize();
  if (localization == nullptr) return;
  // Overloads are chosen by static type, so a resolved packet passed as its base is recognized
  // here and keeps its text.
  if (const auto* packet = dynamic_cast<const IA_LocalizationPacket*>(localization)) {
    UpdateLocalization(packet);
    return;
  }
  UpdateLocalization(localization->Key.str());
}

void UILocalizationPacket::UpdateLocalization(const IA_LocalizationPacket* localization) {
  Initialize();
  if (localization == nullptr) return;
  // KeyInfo changes only when there is resolved text; with value and key both empty the label is
  // blanked.
  if (localization->LocalizedValue.empty()) {
    if (localization->Key.empty()) {
      UpdateText(std::string());
    } else {
      UpdateLocalization(localization->Key.str());
    }
    return;
  }
  KeyInfo = *localization;
  followsKey_ = false;
  key.clear();
  SetValue(localization->LocalizedValue);
}

bool UILocalizationPacket::IsValidLocalization(const ::LocalizationPacket* localization) {
  return localization != nullptr && !localization->Key.empty();
}

void UILocalizationPacket::OnLocalize() {
  if (!followsKey_) return;
  if (!key.empty()) UILocalize::OnLocalize();
}

}  // namespace MOSK::VARN
