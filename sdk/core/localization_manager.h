#pragma once
// Chooses the SDK's language, loads every XLIFF file of it from the built-in
// resources under "Localization/" into one table and answers lookups.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/event.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/world/screen.h"
#include "sdk/core/localization.h"

namespace KelvaneNet::Foundation::Localization {

class LocalizationManager {
 public:
  using Language = Localization::Language;

  static constexpr std::string_view _kModuleName = "LocalizationManager";
  static constexpr std::string_view _kCurrentLanguagePreferenceKey = "CurrentLanguage";
  static constexpr Language _kDefaultLanguage = Language::en_US;
  static constexpr std::string_view kResourceFolder = "Localization";

  // A missing list counts as empty.
  explicit LocalizationManager(const std::vector<Language>* supportedLanguages);

  static Language DefaultLanguage() { return _kDefaultLanguage; }
  static std::string DefaultLanguageCode() { return "en"; }
  static std::string GetLanguageCode(Language language);
  // For languages that come from the account: "fr" gives fr_FR, "en-US" en_US.
  static Language GetLanguageFromString(std::string_view text);
  static const std::map<ostrel::SystemLanguage, Language>& EngineLanguageToIsoLanguage();

  // The resource folder is matched with its exact case: a case-insensitive
  // match would take the game's CSV string tables (data/localization/) for
  // XLIFF files. Tests may switch it off.
  static bool ExactCaseFolder();
  static void SetExactCaseFolder(bool exact);

  void Init();
  Language CurrentLanguage() const { return _currentLanguage.value_or(_kDefaultLanguage); }
  void SetCurrentLanguage(Language language);
  std::string CurrentLanguageCode() const { return GetLanguageCode(CurrentLanguage()); }
  std::string GetLocalizedText(std::string_view key) const;
  bool HasTranslationInCurrentLanguage(std::string_view key) const;
  bool ready() const { return _ready; }
  bool useDefaultLanguage() const { return _useDefaultLanguage; }
  const std::vector<Language>& supportedLanguages() const { return _supportedLanguages; }

  ostrel::Event<LocalizationManager*> OnLanguageChanged;
  ostrel::Event<> LocalizationManagerInitializedEvent;

  std::vector<std::shared_ptr<ostrel::TextAsset>> xliffFiles;

 private:
  void _LoadXliffFiles();
  void _InitLanguage();
  void _LoadLanguage();
  static Language _GetLanguageFromString(std::string_view text);

  std::optional<Language> _currentLanguage;
  bool _useDefaultLanguage = false;
  std::vector<Language> _supportedLanguages;
  std::optional<std::map<std::string, std::string>> _keyToLocalizedText;
  // Each loaded file's target language, read when the file was checked
  // (the key keeps the file, so its address is not reused).
  std::map<std::shared_ptr<ostrel::TextAsset>, Language> _xliffLanguages;
  bool _ready = false;
};

}  // namespace KelvaneNet::Foundation::Localization
