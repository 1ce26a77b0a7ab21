/*
 * Turns the XLIFF resources into one key-to-text table for the current language and serves lookups
 * from it. Init runs the whole chain: read and check the files, settle the language, build the
 * table, then raise the events. SetCurrentLanguage reuses the files already held and only rebuilds
 * the table. Lookups never touch the files; they read the table together with the ready and
 * default-language flags, so each rebuild has to set all three together.
 */
#include "sdk/core/localization_manager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "platform/engine/core/application.h"
#include "platform/engine/io/player_prefs.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/key_value_store.h"

namespace KelvaneNet::Foundation::Localization {

using Utils::KelvLogger;

namespace {
// Shared by all managers in the process and read only while the files are being loaded, so a
// change has no effect on a manager until its next Init.
std::atomic<bool> gExactCase{true};
constexpr std::string_view kModule = LocalizationManager::_kModuleName;
}  // namespace

bool LocalizationManager::ExactCaseFolder() { return gExactCase.load(); }
void LocalizationManager::SetExactCaseFolder(bool exact) { gExactCase = exact; }

const std::map<ostrel::SystemLanguage, Language>& LocalizationManager::EngineLanguageToIsoLanguage() {
  using S = ostrel::SystemLanguage;
  // Built on the first call and then shared. A system language without an entry here makes
  // _InitLanguage fall back to the default language.
  static const std::map<S, Language> map = {
      {S::Chinese, Language::zh_CN},  {S::ChineseSimplified, Language::zh_CHS},
      {S::ChineseTraditional, Language::zh_CHT}, {S::Dutch, Language::nl_NL},
      {S::English, Language::en_US},  {S::French, Language::fr_FR},
      {S::German, Language::de_DE},   {S::Italian, Language::it_IT},
      {S::Japanese, Language::ja_JP}, {S::Korean, Language::ko_KR},
      {S::Portuguese, Language::pt_PT}, {S::Russian, Language::ru_RU},
      {S::Spanish, Language::es_ES},  {S::Swedish, Language::sv_SE},
  };
  return map;
}

// With a null list the supported list stays empty, and SetCurrentLanguage then replaces whatever
// it is given with the default. Init does not consult the list.
LocalizationManager::LocalizationManager(const std::vector<Language>* supportedLanguages) {
  if (supportedLanguages) _supportedLanguages = *supportedLanguages;
  std::string names;
  for (Language language : _supportedLanguages) {
    if (!names.empty()) names += ", ";
    names += LanguageName(language);
  }
  KelvLogger::Info(kModule, "Supported Languages: " + names);
}

// Cuts the name to two letters, so variants share a code: zh_CN and zh_CHT both give "zh", and
// unknown gives "un".
std::string LocalizationManager::GetLanguageCode(Language language) {
  return std::string(LanguageName(language)).substr(0, 2);
}

Language LocalizationManager::GetLanguageFromString(std::string_view text) {
  const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (blank || (text.size() != 2 && text.size() != 5)) return Language::en_US;
  if (auto exact = LanguageFromName(text)) return *exact;
  // Takes the first name in enum order that starts with the text, so "zh" gives zh_CN, not zh_CHS.
  // Case counts: "FR" matches nothing and ends as en_US.
  for (int i = 0; i < kLanguageCount; ++i) {
    std::string_view name = LanguageName(static_cast<Language>(i));
    if (name.substr(0, text.size()) == text) return static_cast<Language>(i);
  }
  return Language::en_US;
}

// Unlike GetLanguageFromString this accepts full names only; a stored "fr" gives en_US, not fr_FR.
Language LocalizationManager::_GetLanguageFromString(std::string_view text) {
  return LanguageFromName(text).value_or(Language::en_US);
}

// The order matters: the table is selected from the loaded files by the settled language, and the
// events come last so that handlers can already look up texts.
void LocalizationManager::Init() {
  _LoadXliffFiles();
  _InitLanguage();
  _LoadLanguage();
  LocalizationManagerInitializedEvent.Invoke();
  OnLanguageChanged.Invoke(this);
}

void LocalizationManager::_LoadXliffFiles() {
  xliffFiles.clear();
  _xliffLanguages.clear();
  if (ExactCaseFolder()) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(ostrel::Application::dataPath()) / kResourceFolder;
    // The error_code overload keeps a failed query from throwing; it counts as a missing folder.
    // Returning here leaves both containers empty, so no table can be built.
    if (!std::filesystem::is_directory(folder, ec)) {
      KelvLogger::Warning(kModule, "No XLIFF folder " + folder.string());
      return;
    }
  }
  // A resource that is not well-formed XML, or has no file element, is
  // skipped with an Error rather than taken for a file of no language.
  for (auto& asset : ostrel::Resources::LoadAll<ostrel::TextAsset>(kResourceFolder)) {
    if (!asset) continue;
    const std::string uri = std::string(kResourceFolder) + "/" + asset->name();
    ostrel::XmlError error;
    // The parsed document serves only for the check and the language; the list keeps the asset,
    // which _LoadLanguage turns into a model later.
    auto document = ostrel::XmlDocument::Parse(asset->text(), &error, uri);
    if (!document) {
      KelvLogger::Error(kModule, "Skipping the XLIFF file " + uri + ": " + error.message);
      continue;
    }
    const ostrel::XmlElement file = FirstElementNamed(document->Root(), "file");
    if (!file) {
      KelvLogger::Error(kModule, "Skipping the XLIFF file " + uri + ": it has no file element");
      continue;
    }
    // Has to come before the push_back, which moves the pointer out of asset. A language that is
    // not recognised is recorded as unknown and the file still stays in the list.
    _xliffLanguages[asset] = LanguageHelper::LanguageFromXsdLanguage(file.Attribute("target-language"));
    xliffFiles.push_back(std::move(asset));
  }
}

void LocalizationManager::_InitLanguage() {
  // A language set before Init, or kept from an earlier Init, wins over both the stored and the
  // system language.
  if (_currentLanguage) return;
  std::optional<Language> chosen;
  const std::string stored = KeyValueStore::GetString(_kCurrentLanguagePreferenceKey, "");
  if (stored.empty()) {
    KelvLogger::Warning(kModule, std::string("Couldn't find a saved language in ") +
                                     ostrel::RuntimePlatformName(ostrel::Application::platform()));
  } else {
    KelvLogger::Info(kModule, "Using saved language preference: " + stored);
    // This yields a language for any non-empty text, so an unreadable preference such as "klingon"
    // gives en_US and the system language is not asked.
    chosen = _GetLanguageFromString(stored);
  }
  if (!chosen) {
    const ostrel::SystemLanguage system = ostrel::Application::systemLanguage();
    auto it = EngineLanguageToIsoLanguage().find(system);
    if (it != EngineLanguageToIsoLanguage().end()) {
      KelvLogger::Info(kModule, std::string("Using system language: ") + LanguageName(it->second));
      chosen = it->second;
    } else {
      KelvLogger::Warning(kModule, std::string("System language is not supported: ") +
                                       ostrel::SystemLanguageName(system));
    }
  }
  if (!chosen) {
    KelvLogger::Warning(kModule, std::string("Couldn't detect language, falling back on default: ") +
                                     LanguageName(_kDefaultLanguage));
    chosen = _kDefaultLanguage;
  }
  _currentLanguage = chosen;
}

void LocalizationManager::_LoadLanguage() {
  // Dropping the old table first keeps texts of the previous language from mixing with the new
  // ones, since merge adds to whatever table exists.
  _keyToLocalizedText.reset();
  _ready = false;
  const Language current = CurrentLanguage();
  // Files added to the list by hand have not been read yet.
  auto languageOf = [&](const std::shared_ptr<ostrel::TextAsset>& file) {
    auto it = _xliffLanguages.find(file);
    return it != _xliffLanguages.end() ? it->second : XliffUtility::GetXliffTargetLangFromXml(file->text());
  };
  auto select = [&](Language language) {
    std::vector<std::shared_ptr<ostrel::TextAsset>> out;
    for (const auto& file : xliffFiles)
      if (file && languageOf(file) == language) out.push_back(file);
    return out;
  };
  auto selected = select(current);
  if (!selected.empty()) {
    _useDefaultLanguage = false;
  } else {
    _useDefaultLanguage = true;
    selected = select(Language::en_US);
    KelvLogger::Warning(kModule, std::string("No translation file for the language: ") + LanguageName(current) +
                                     " has been found, English (en-US) will be used instead");
  }
  auto merge = [&](const std::vector<std::shared_ptr<ostrel::TextAsset>>& files) {
    for (const auto& file : files) {
      auto model = LocalizationDataModel::CreateModelFromTextAsset(*file);
      if (!model) continue;
      // Read once when the model was made; its skipped units were warned about then.
      auto map = model->KeyToTranslation();
      // Tests for a table, not for a filled one: a first model without units still creates an
      // empty table, and later files add to it.
      if (!_keyToLocalizedText) {
        _keyToLocalizedText = std::move(map);
        continue;
      }
      // Collected before the insertion below, after which every key of this file would be found in
      // the table.
      std::vector<std::string> shared;
      for (const auto& [key, text] : map)
        if (_keyToLocalizedText->count(key)) shared.push_back(key);
      if (!shared.empty()) {
        KelvLogger::Warning(kModule, "2 files managing the same \"" + LanguageHelper::ToXsdLanguage(model->TargetLanguage) +
                                         "\" have duplicated keys. Keys are");
        for (const std::string& key : shared) KelvLogger::Warning(kModule, key);
      }
      // The earlier file wins a shared key.
      for (auto& [key, text] : map) _keyToLocalizedText->emplace(key, text);
    }
  };
  merge(selected);
  // Skipped when English was already selected, because a second pass would merge the same files
  // again.
  if (!_useDefaultLanguage && current != Language::en_US && (!_keyToLocalizedText || _keyToLocalizedText->empty())) {
    // Files that give no unit would show every key raw.
    KelvLogger::Warning(kModule, std::string("The translation files for the language: ") + LanguageName(current) +
                                     " hold no usable unit, English (en-US) will be used instead");
    _useDefaultLanguage = true;
    _keyToLocalizedText.reset();
    merge(select(Language::en_US));
  }
  // An empty table counts as ready too; only the lack of any usable model leaves this false.
  _ready = _keyToLocalizedText.has_value();
}

void LocalizationManager::SetCurrentLanguage(Language language) {
  if (std::find(_supportedLanguages.begin(), _supportedLanguages.end(), language) == _supportedLanguages.end()) {
    KelvLogger::Warning(kModule, std::string(LanguageName(language)) +
                                     " is not part of supported languages (Check CoreApplication > Supported "
                                     "Languages). Fall back to default: " +
                                     LanguageName(_kDefaultLanguage));
    language = _kDefaultLanguage;
  }
  // Set and stored after the replacement above, so asking for an unsupported de_DE stores "en_US".
  // The event follows the rebuild and is raised even if the language did not change.
  _currentLanguage = language;
  KelvLogger::Info(kModule, std::string("Save language preference: ") + LanguageName(language));
  KeyValueStore::SetString(_kCurrentLanguagePreferenceKey, LanguageName(language));
  KeyValueStore::Save();
  _LoadLanguage();
  OnLanguageChanged.Invoke(this);
}

std::string LocalizationManager::GetLocalizedText(std::string_view key) const {
  // Before a table exists the key comes back without a warning; afterwards each lookup of a
  // missing key logs one.
  if (!_ready || !_keyToLocalizedText) return std::string(key);
  auto it = _keyToLocalizedText->find(std::string(key));
  if (it != _keyToLocalizedText->end()) return it->second;
  KelvLogger::Warning(kModule, "The key: \"" + std::string(key) +
                                   "\" is not defined in the .xliff file and therefore doesn't have any localization");
  return std::string(key);
}

bool LocalizationManager::HasTranslationInCurrentLanguage(std::string_view key) const {
  // While English stands in for another language the answer is false even for keys the table
  // holds, although GetLocalizedText returns their English text.
  if (!_ready || _useDefaultLanguage || !_keyToLocalizedText) return false;
  return _keyToLocalizedText->count(std::string(key)) > 0;
}

}  // namespace KelvaneNet::Foundation::Localization
