#pragma once
// The SDK's XLIFF localization: languages, one XLIFF document as an ordered
// key-to-text list, and the authoring operations that edit and export it.
// Element and attribute names are matched exactly, prefixes included.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/io/xml.h"

namespace ostrel {
class TextAsset;
}

namespace KelvaneNet::Foundation::Localization {

enum class Language {
  unknown = 0,
  zh_CN = 1,
  zh_CHS = 2,
  zh_CHT = 3,
  nl_NL = 4,
  en_US = 5,
  fr_FR = 6,
  de_DE = 7,
  it_IT = 8,
  ja_JP = 9,
  ko_KR = 10,
  pt_PT = 11,
  ru_RU = 12,
  es_ES = 13,
  sv_SE = 14,
};
inline constexpr int kLanguageCount = 15;

// The stored and logged form ("en_US"); "unknown" for an undefined value.
const char* LanguageName(Language language);
// An exact (case-sensitive) language name, else none.
std::optional<Language> LanguageFromName(std::string_view name);

class LanguageHelper {
 public:
  // "en_US" gives "en-US".
  static std::string ToXsdLanguage(Language language);
  // "fr-FR" gives fr_FR; empty, unknown or wrongly cased text gives unknown.
  static Language LanguageFromXsdLanguage(std::optional<std::string_view> text);
};

class XliffUtility {
 public:
  // The first `file` element's `target-language`; unknown for a text that is
  // not XML or has no such element.
  static Language GetXliffTargetLangFromXml(std::string_view xml);
  static Language GetXliffTargetLang(const std::string& path);
};

// The key hash written into new `id` attributes: FNV-1a 32 over the key's
// UTF-16 code units (each unit XORed in whole), as a signed number. Frozen:
// the ids of existing files depend on it.
int32_t XliffKeyHash(std::string_view key);

class LocalizationDataModel {
 public:
  static constexpr std::string_view _kModuleName = "LocalizationDataModel";
  using Entry = std::pair<std::string, std::string>;

  // The authoring tools switch this on; the running application keeps it off.
  static bool AuthoringMode();
  static void SetAuthoringMode(bool authoring);

  // None (with an Error) for a document that is not well-formed, has no
  // `file` element or names an unsupported language.
  static std::unique_ptr<LocalizationDataModel> CreateModelFromTextAsset(const ostrel::TextAsset& asset);
  static std::unique_ptr<LocalizationDataModel> CreateModelFromTextFile(const std::string& path);
  static std::unique_ptr<LocalizationDataModel> CreateModelFromString(std::string_view xml,
                                                                      std::string uri = {});

  // Rebuilds the ordered list from the document; none when the language is unknown.
  std::optional<std::map<std::string, std::string>> Parse();

  Language TargetLanguage = Language::unknown;
  std::vector<std::string> KeyNeedingTranslation;

  const std::vector<Entry>& keyToTranslation() const { return _keyToTranslation; }
  std::map<std::string, std::string> KeyToTranslation() const;
  std::string GetFileName() const { return _xmlDocument.FileName(); }
  const std::string& GetUri() const { return _xmlDocument.sourceUri(); }
  const ostrel::XmlDocument& document() const { return _xmlDocument; }

  // --- Editing (authoring tools) -------------------------------------------------------
  bool AddTranslation(Language language, const std::string& key, const std::string& text);
  bool UpdateTargetLangTranslation(Language language, const std::string& key, const std::string& text);
  bool RemoveTranslation(const std::string& key);
  // Refused when the new key names another unit already.
  bool UpdateKey(const std::string& oldKey, const std::string& newKey);
  void MoveKeyUp(const std::string& key);
  void MoveKeyDown(const std::string& key);
  void SortKeys();
  // Writes atomically to the path, or back to the document's own file.
  bool SaveModification(const std::string& path = {});
  // A copy for translation into another language; the model is unchanged.
  bool ExportFile(const std::string& path, Language exportLanguage,
                  const std::map<std::string, std::string>& alreadyTranslatedKeys);
  static std::unique_ptr<LocalizationDataModel> CreateModelByMerging2Files(const std::string& importedFile,
                                                                           const std::string& previousFile);

 private:
  static std::unique_ptr<LocalizationDataModel> FromDocument(ostrel::XmlDocument document);
  ostrel::XmlElement _GetTransUnitFromKey(std::string_view key) const;
  ostrel::XmlElement _AppendTarget(const ostrel::XmlElement& unit, const std::string& text, Language language) const;
  void _MoveKey(int sourceIdx, int destinationIdx);
  int _IndexOf(std::string_view key) const;
  void _NoLongerNeedsTranslation(std::string_view key);

  ostrel::XmlDocument _xmlDocument;
  std::vector<Entry> _keyToTranslation;
};

// Document-order search helpers over the XLIFF document (exact names).
ostrel::XmlElement FirstElementNamed(const ostrel::XmlElement& root, std::string_view name);
std::vector<ostrel::XmlElement> ElementsNamed(const ostrel::XmlElement& root, std::string_view name);

}  // namespace KelvaneNet::Foundation::Localization
