/*
 * Loads XLIFF translation files and edits them, keeping the XML document and an ordered list of
 * key and text pairs side by side. Loading parses the XML, requires a file element with a
 * supported target-language, and then has Parse fill the list in document order. A unit's source
 * text serves as its key: the editing methods look the unit up by it, change the XML and then the
 * matching entry. Edits stay in memory until SaveModification or ExportFile writes a file. A
 * process-wide authoring switch decides whether units still waiting for translation are listed.
 */
#include "sdk/core/localization.h"

#include <algorithm>
#include <atomic>

#include "platform/engine/text/format.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/text/text_compare.h"
#include "platform/engine/text/utf.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Foundation::Localization {

using Utils::KelvLogger;

namespace {
// The position in this table is the enum's numeric value, and both conversions below cast on that
// basis. Adding or moving a language here means changing the enum in the same way.
constexpr const char* kNames[kLanguageCount] = {"unknown", "zh_CN", "zh_CHS", "zh_CHT", "nl_NL",
                                                 "en_US",   "fr_FR", "de_DE",  "it_IT",  "ja_JP",
                                                 "ko_KR",   "pt_PT", "ru_RU",  "es_ES",  "sv_SE"};
// Atomic, so it can be set and read from different threads. Models keep no copy: a change takes
// effect at their next check.
std::atomic<bool> gAuthoring{false};

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

void Warn(const std::string& message) { KelvLogger::Warning(LocalizationDataModel::_kModuleName, message); }

// Document-order walk over the elements below (and including) root.
template <typename F>
void WalkElements(pugi::xml_node root, F&& visit) {
  if (!root) return;
  pugi::xml_node current = root;
  // Follows parent links instead of recursing, so deep nesting does not use up the stack. For a
  // root holding a and c, with b inside a, the order is root, a, b, c: after b the walk climbs to
  // a and steps on to c.
  while (current) {
    // Text and comment nodes are passed over without a visit. A visitor returning false ends the
    // whole walk, not just this branch.
    if (current.type() == pugi::node_element && !visit(current)) return;
    if (current.first_child()) {
      current = current.first_child();
      continue;
    }
    while (current && current != root && !current.next_sibling()) current = current.parent();
    // Back at the root, after climbing or because it has no children. Its own siblings lie outside
    // the requested part and must not be visited.
    if (!current || current == root) return;
    current = current.next_sibling();
  }
}

std::optional<ostrel::XmlDocument> ParseOrLog(std::string_view xml, const std::string& uri) {
  ostrel::XmlError error;
  auto document = ostrel::XmlDocument::Parse(xml, &error, uri);
  if (!document) {
    KelvLogger::Error(LocalizationDataModel::_kModuleName,
                      "Unable to read the XLIFF file " + uri + ": " + error.message);
    return std::nullopt;
  }
  return document;
}
}  // namespace

const char* LanguageName(Language language) {
  const int value = static_cast<int>(language);
  // A number outside the table, for instance from a cast, reads as "unknown" instead of indexing
  // past the end.
  return value >= 0 && value < kLanguageCount ? kNames[value] : "unknown";
}

// Compares exactly, case included: "en_us" gives no value. The name "unknown" is itself in the
// table, so it yields Language::unknown and not an empty result.
std::optional<Language> LanguageFromName(std::string_view name) {
  for (int i = 0; i < kLanguageCount; ++i)
    if (name == kNames[i]) return static_cast<Language>(i);
  return std::nullopt;
}

// The names use an underscore where language tags use a hyphen: "zh_CN" becomes "zh-CN".
std::string LanguageHelper::ToXsdLanguage(Language language) {
  std::string text = LanguageName(language);
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

// The reverse of ToXsdLanguage: "en-US" is looked up as "en_US". A missing, empty or unsupported
// tag, such as a bare "en", ends as unknown, which callers treat as failure.
Language LanguageHelper::LanguageFromXsdLanguage(std::optional<std::string_view> text) {
  if (!text || text->empty()) return Language::unknown;
  std::string name(*text);
  std::replace(name.begin(), name.end(), '-', '_');
  return LanguageFromName(name).value_or(Language::unknown);
}

// Reads the language without building a model. Broken XML, no file element and an unsupported
// language all give unknown, and none is logged here; with several file elements the first one
// counts.
Language XliffUtility::GetXliffTargetLangFromXml(std::string_view xml) {
  auto document = ostrel::XmlDocument::Parse(xml);
  if (!document) return Language::unknown;
  ostrel::XmlElement file = FirstElementNamed(document->Root(), "file");
  if (!file) return Language::unknown;
  return LanguageHelper::LanguageFromXsdLanguage(file.Attribute("target-language"));
}

Language XliffUtility::GetXliffTargetLang(const std::string& path) {
  auto document = ostrel::XmlDocument::Load(path);
  if (!document) return Language::unknown;
  ostrel::XmlElement file = FirstElementNamed(document->Root(), "file");
  if (!file) return Language::unknown;
  return LanguageHelper::LanguageFromXsdLanguage(file.Attribute("target-language"));
}

// 32-bit FNV-1a, but over UTF-16 units instead of bytes, so non-ASCII keys differ from the usual
// byte-wise result. Unsigned arithmetic makes the overflow wrap as intended; the final cast can
// give negative ids, for example -2128831035 for an empty key. The ids are written into files, so
// changing this changes the ids of existing keys.
int32_t XliffKeyHash(std::string_view key) {
  uint32_t hash = 2166136261u;
  for (char16_t unit : ostrel::Utf8ToUtf16(key)) {
    hash ^= unit;
    hash *= 16777619u;
  }
  return static_cast<int32_t>(hash);
}

ostrel::XmlElement FirstElementNamed(const ostrel::XmlElement& root, std::string_view name) {
  ostrel::XmlElement found;
  WalkElements(root.node(), [&](pugi::xml_node node) {
    // The root itself can match. The node name includes any namespace prefix, so "x:file" is not
    // found as "file". Without a match the result is an empty element, which tests as false.
    if (name == node.name()) {
      found = ostrel::XmlElement(node);
      return false;
    }
    return true;
  });
  return found;
}

std::vector<ostrel::XmlElement> ElementsNamed(const ostrel::XmlElement& root, std::string_view name) {
  // Matches are gathered before the caller sees them, so loops over the result may add child
  // elements without disturbing the walk. The elements refer to nodes of the document, which must
  // stay alive while they are used.
  std::vector<ostrel::XmlElement> out;
  WalkElements(root.node(), [&](pugi::xml_node node) {
    if (name == node.name()) out.emplace_back(node);
    return true;
  });
  return out;
}

// --- LocalizationDataModel: reading --------------------------------------------------

bool LocalizationDataModel::AuthoringMode() { return gAuthoring.load(); }
void LocalizationDataModel::SetAuthoringMode(bool authoring) { gAuthoring = authoring; }

std::unique_ptr<LocalizationDataModel> LocalizationDataModel::FromDocument(ostrel::XmlDocument document) {
  auto model = std::make_unique<LocalizationDataModel>();
  model->_xmlDocument = std::move(document);
  // Looked up only after the move, so the element belongs to the document the model keeps.
  ostrel::XmlElement file = FirstElementNamed(model->_xmlDocument.Root(), "file");
  if (!file) {
    KelvLogger::Error(_kModuleName, "No file element in the XLIFF file " + model->GetUri());
    return nullptr;
  }
  auto attribute = file.Attribute("target-language");
  model->TargetLanguage = LanguageHelper::LanguageFromXsdLanguage(attribute);
  // A model without a known language would be useless later: Parse and SaveModification both give
  // up on unknown.
  if (model->TargetLanguage == Language::unknown) {
    KelvLogger::Error(_kModuleName, "target-language " + std::string(attribute.value_or("")) +
                                        " is not supported. Unable to use this file: " + model->GetUri());
    return nullptr;
  }
  // The returned map is not needed here; the call matters because it fills _keyToTranslation.
  model->Parse();
  return model;
}

std::unique_ptr<LocalizationDataModel> LocalizationDataModel::CreateModelFromTextAsset(const ostrel::TextAsset& asset) {
  return CreateModelFromString(asset.text(), "Localization/" + asset.name());
}

std::unique_ptr<LocalizationDataModel> LocalizationDataModel::CreateModelFromTextFile(const std::string& path) {
  ostrel::XmlError error;
  auto document = ostrel::XmlDocument::Load(path, &error);
  if (!document) {
    KelvLogger::Error(_kModuleName, "Unable to read the XLIFF file " + path + ": " + error.message);
    return nullptr;
  }
  return FromDocument(std::move(*document));
}

std::unique_ptr<LocalizationDataModel> LocalizationDataModel::CreateModelFromString(std::string_view xml,
                                                                                    std::string uri) {
  auto document = ParseOrLog(xml, uri);
  if (!document) return nullptr;
  return FromDocument(std::move(*document));
}

std::optional<std::map<std::string, std::string>> LocalizationDataModel::Parse() {
  // Returns before clearing, so an unknown language leaves the existing lists as they were.
  // Otherwise each call rebuilds them from the XML, with the list in document order and the
  // returned map sorted by key.
  if (TargetLanguage == Language::unknown) return std::nullopt;
  KeyNeedingTranslation.clear();
  _keyToTranslation.clear();
  std::map<std::string, std::string> map;
  const std::string uri = GetUri();
  const std::string xsd = LanguageHelper::ToXsdLanguage(TargetLanguage);
  for (const ostrel::XmlElement& unit : ElementsNamed(_xmlDocument.Root(), "trans-unit")) {
    ostrel::XmlElement source = unit.FirstChild("source");
    if (!source) continue;
    const std::string key = source.InnerText();
    ostrel::XmlElement target = unit.FirstChild("target");
    // Only the list leaves this key out. The unit stays in the document, so AddTranslation can
    // still give it a target.
    if (!target) {
      Warn("No traduction have been found for the key: '" + key + "' for the language: '" +
           LanguageName(TargetLanguage) + "'. Key will be ignored at runtime.\nFile: " + uri);
      continue;
    }
    // Without its own xml:lang a target is in the file's target-language
    // (XLIFF 1.2; translate-toolkit writes targets so).
    const std::string lang(target.Attribute("xml:lang").value_or(xsd));
    // An exact comparison, so "fr" does not match "fr-FR". The state attribute is consulted only
    // on a mismatch: in a fr-FR file, an en-US target marked "needs-translation" is waiting, while
    // one without such a state is a foreign entry and is dropped.
    if (lang != xsd) {
      auto state = target.Attribute("state");
      if (state && (*state == "needs-translation" || *state == "needs-review-translation")) {
        Warn("The key: '" + key + "' is still waiting for being translated. Key will be ignored at runtime\nFile: " +
             uri);
        // In authoring mode the unit goes on to the list with its present text, so it can be shown
        // and edited; at runtime it is left out.
        if (!AuthoringMode()) continue;
        KeyNeedingTranslation.push_back(key);
      } else {
        Warn("The key: '" + key + "' is defined for the following language: '" + lang +
             "' which does not match the target language of the file : '" + LanguageName(TargetLanguage) +
             "'. Key will be ignored at runtime\nFile: " + uri);
        continue;
      }
    }
    const std::string text = target.InnerText();
    auto it = map.find(key);
    if (it != map.end()) {
      Warn("The key: " + key + " is present more than one time in the file. The previous translation will be overridden.");
      // The entry keeps the place of the first occurrence and takes the text of the last: "OK" as
      // "Oui" and later as "Bien" gives one entry, "Bien", in the earlier position. Map and list
      // are changed together to stay equal.
      it->second = text;
      for (Entry& entry : _keyToTranslation)
        if (entry.first == key) entry.second = text;
    } else {
      map.emplace(key, text);
      _keyToTranslation.emplace_back(key, text);
    }
  }
  return map;
}

std::map<std::string, std::string> LocalizationDataModel::KeyToTranslation() const {
  // A copy sorted by key: the list's order is lost, and changing the result does not alter the
  // model.
  return {_keyToTranslation.begin(), _keyToTranslation.end()};
}

// --- LocalizationDataModel: editing --------------------------------------------------

ostrel::XmlElement LocalizationDataModel::_GetTransUnitFromKey(std::string_view key) const {
  // Searches the XML and not the list, so it also finds units that Parse left out. Each call walks
  // the document, which adds up when called in a loop.
  for (const ostrel::XmlElement& unit : ElementsNamed(_xmlDocument.Root(), "trans-unit"))
    for (const ostrel::XmlElement& source : unit.Children("source"))
      if (source.InnerText() == key) return unit;
  return {};
}

// Returns -1 for a key without an entry, which can happen even though its unit exists in the XML.
int LocalizationDataModel::_IndexOf(std::string_view key) const {
  for (size_t i = 0; i < _keyToTranslation.size(); ++i)
    if (_keyToTranslation[i].first == key) return static_cast<int>(i);
  return -1;
}

void LocalizationDataModel::_NoLongerNeedsTranslation(std::string_view key) {
  if (!AuthoringMode()) return;
  // Parse adds a key once per waiting unit, so a repeated key can be listed more than once; this
  // removes each copy.
  KeyNeedingTranslation.erase(std::remove(KeyNeedingTranslation.begin(), KeyNeedingTranslation.end(), key),
                              KeyNeedingTranslation.end());
}

ostrel::XmlElement LocalizationDataModel::_AppendTarget(const ostrel::XmlElement& unit, const std::string& text,
                                                        Language language) const {
  ostrel::XmlElement target = unit.AppendChild("target");
  // The callers have checked that this is the file's language, so the next Parse accepts the new
  // target as a translation.
  target.SetAttribute("xml:lang", LanguageHelper::ToXsdLanguage(language));
  target.SetText(text);
  return target;
}

bool LocalizationDataModel::AddTranslation(Language language, const std::string& key, const std::string& text) {
  if (language != TargetLanguage) {
    Warn("Unable to create the translation for the keyword: " + Quoted(key) +
         ": the chosen _targetLang does not match with the file target lang");
    return false;
  }
  ostrel::XmlElement unit = _GetTransUnitFromKey(key);
  // A unit that already has a target is refused, even if Parse skipped it;
  // UpdateTargetLangTranslation is the way to change it. A unit without one is completed in place,
  // and an unknown key gets a new unit at the end of the body.
  if (unit && unit.FirstChild("target")) {
    Warn("Unable to create the translation for the keyword : " + Quoted(key) + " : this keyword already exists");
    return false;
  }
  if (unit) {
    _AppendTarget(unit, text, language);
  } else {
    ostrel::XmlElement body = FirstElementNamed(_xmlDocument.Root(), "body");
    if (!body) {
      Warn("Unable to create the translation for the keyword : " + Quoted(key) + " : the file has no body");
      return false;
    }
    ostrel::XmlElement created = body.AppendChild("trans-unit");
    created.SetAttribute("xmlns", _xmlDocument.Root().NamespaceUri());
    // Derived from the key alone, so the same key gets the same id in any file. UpdateKey has to
    // renew it when the key changes.
    created.SetAttribute("id", std::to_string(XliffKeyHash(key)));
    // The source is appended before the target because XLIFF expects them in that order.
    created.AppendChild("source").SetText(key);
    _AppendTarget(created, text, language);
  }
  // The entry goes to the end even when the completed unit sits in the middle of the document; the
  // next Parse restores document order.
  _keyToTranslation.emplace_back(key, text);
  _NoLongerNeedsTranslation(key);
  return true;
}

bool LocalizationDataModel::UpdateTargetLangTranslation(Language language, const std::string& key,
                                                        const std::string& text) {
  const std::string prefix = "Unable to update the translation for the keyword : " + Quoted(key);
  if (language != TargetLanguage) {
    Warn(prefix + " : the chosen _targetLang does not match with the file target lang");
    return false;
  }
  ostrel::XmlElement unit = _GetTransUnitFromKey(key);
  if (!unit) {
    Warn(prefix + " : this keyword does not exist yet");
    return false;
  }
  ostrel::XmlElement target = unit.FirstChild("target");
  if (!target) {
    Warn(prefix + " : this keyword has no target field and you try to update it");
    return false;
  }
  // Replacing the whole element also drops its old attributes, such as a state of
  // "needs-translation" or a foreign xml:lang, which would make Parse skip the new text.
  unit.RemoveChild(target);
  _AppendTarget(unit, text, language);
  const int index = _IndexOf(key);
  // A unit skipped on reading has no entry yet: it gets one at the end.
  if (index >= 0) _keyToTranslation[static_cast<size_t>(index)].second = text;
  else _keyToTranslation.emplace_back(key, text);
  _NoLongerNeedsTranslation(key);
  return true;
}

bool LocalizationDataModel::RemoveTranslation(const std::string& key) {
  ostrel::XmlElement unit = _GetTransUnitFromKey(key);
  if (!unit) {
    Warn("Unable to remove the translation associated with the keyword : " + Quoted(key) +
         " : this keyword does not exist");
    return false;
  }
  // The whole unit goes, source included, so the key itself disappears from the file and not just
  // its translation.
  unit.Parent().RemoveChild(unit);
  const int index = _IndexOf(key);
  if (index >= 0) _keyToTranslation.erase(_keyToTranslation.begin() + index);
  _NoLongerNeedsTranslation(key);
  return true;
}

bool LocalizationDataModel::UpdateKey(const std::string& oldKey, const std::string& newKey) {
  ostrel::XmlElement unit = _GetTransUnitFromKey(oldKey);
  if (!unit) {
    Warn("Unable to update the translation associated with the keyword : " + Quoted(oldKey) +
         " : this keyword does not exist");
    return false;
  }
  // Units are found by their source text, so two with the same key could not be told apart.
  // Renaming a key to itself is let through.
  if (newKey != oldKey && _GetTransUnitFromKey(newKey)) {
    Warn("Unable to update the translation associated with the keyword : " + Quoted(oldKey) + " : the keyword " +
         Quoted(newKey) + " already exists");
    return false;
  }
  unit.FirstChild("source").SetText(newKey);
  // An existing id is replaced by the new key's hash, whatever it was before; a unit without an id
  // stays without one.
  if (unit.Attribute("id")) unit.SetAttribute("id", std::to_string(XliffKeyHash(newKey)));
  const int index = _IndexOf(oldKey);
  if (index >= 0) {
    _keyToTranslation[static_cast<size_t>(index)].first = newKey;
  } else {
    // Parse left this unit out, so it is listed now at the end, with an empty text if it has no
    // target.
    ostrel::XmlElement target = unit.FirstChild("target");
    _keyToTranslation.emplace_back(newKey, target ? target.InnerText() : std::string());
  }
  _NoLongerNeedsTranslation(newKey);
  return true;
}

void LocalizationDataModel::MoveKeyUp(const std::string& key) {
  const int index = _IndexOf(key);
  // For the first entry the destination is -1, and an unknown key gives -1 and -2. _MoveKey
  // refuses both with a warning.
  _MoveKey(index, index - 1);
}

void LocalizationDataModel::MoveKeyDown(const std::string& key) {
  const int index = _IndexOf(key);
  // An unknown key gives source -1 and destination 0, and the last entry a destination equal to
  // the count; both are refused.
  _MoveKey(index, index + 1);
}

void LocalizationDataModel::_MoveKey(int sourceIdx, int destinationIdx) {
  if (sourceIdx == destinationIdx) return;
  const int count = static_cast<int>(_keyToTranslation.size());
  if (sourceIdx < 0 || destinationIdx < 0 || sourceIdx >= count || destinationIdx >= count) {
    Warn(ostrel::Format("Index out of bounds sourceIdx: {0} destinationIdx: {1} [0..{2}]", sourceIdx,
                        destinationIdx, count - 1));
    return;
  }
  const std::string sourceKey = _keyToTranslation[static_cast<size_t>(sourceIdx)].first;
  const std::string destinationKey = _keyToTranslation[static_cast<size_t>(destinationIdx)].first;
  ostrel::XmlElement sourceUnit = _GetTransUnitFromKey(sourceKey);
  ostrel::XmlElement destinationUnit = _GetTransUnitFromKey(destinationKey);
  Warn(ostrel::Format("{0} {1} - {2} {3}", sourceIdx, sourceKey, destinationIdx, destinationKey));
  // If either unit is missing from the XML, only the list is reordered.
  if (sourceUnit && destinationUnit) {
    pugi::xml_node parent = destinationUnit.node().parent();
    // The side depends on the direction, so that the document ends up in the list's order. With A
    // B C D, moving 0 to 2 puts A after C, giving B C A D; moving 3 to 1 puts D before B, giving A
    // D B C.
    if (destinationIdx < sourceIdx) parent.insert_move_before(sourceUnit.node(), destinationUnit.node());
    else parent.insert_move_after(sourceUnit.node(), destinationUnit.node());
  }
  // Copied out first, since erasing shifts the later entries down. The destination index then
  // applies to the shortened list and is where the entry finally stands.
  Entry entry = _keyToTranslation[static_cast<size_t>(sourceIdx)];
  _keyToTranslation.erase(_keyToTranslation.begin() + sourceIdx);
  _keyToTranslation.insert(_keyToTranslation.begin() + destinationIdx, std::move(entry));
}

void LocalizationDataModel::SortKeys() {
  // The sorted copy is only the plan; the real list and the XML are reordered together through
  // _MoveKey. Keys that differ only in case keep their present order.
  std::vector<Entry> sorted = _keyToTranslation;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
    return ostrel::CompareOrdinalIgnoreCase(a.first, b.first) < 0;
  });
  // Fills positions from the front, so an entry is pulled up or stays put. C A B becomes A C B,
  // then A B C, and the last step moves nothing. The index is looked up anew because each move
  // shifts entries.
  for (size_t i = 0; i < sorted.size(); ++i) _MoveKey(_IndexOf(sorted[i].first), static_cast<int>(i));
}

bool LocalizationDataModel::SaveModification(const std::string& path) {
  if (TargetLanguage == Language::unknown) return false;
  // An empty path means saving under the document's own URI, which overwrites the file it was
  // loaded from.
  const std::string destination = path.empty() ? GetUri() : path;
  if (destination.empty()) {
    Warn("Unable to save the localization file: it has no path");
    return false;
  }
  return _xmlDocument.Save(destination);
}

bool LocalizationDataModel::ExportFile(const std::string& path, Language exportLanguage,
                                       const std::map<std::string, std::string>& alreadyTranslatedKeys) {
  // Works on a copy made by writing out and reparsing the XML, so the model keeps its own language
  // and texts while unsaved edits still reach the export.
  auto copy = ostrel::XmlDocument::Parse(_xmlDocument.ToString(false), nullptr, GetUri());
  if (!copy) return false;
  const std::string xsd = LanguageHelper::ToXsdLanguage(exportLanguage);
  if (ostrel::XmlElement file = FirstElementNamed(copy->Root(), "file")) file.SetAttribute("target-language", xsd);
  for (const ostrel::XmlElement& unit : ElementsNamed(copy->Root(), "trans-unit")) {
    ostrel::XmlElement source = unit.FirstChild("source");
    if (!source) continue;
    ostrel::XmlElement target = unit.FirstChild("target");
    auto known = alreadyTranslatedKeys.find(source.InnerText());
    if (known != alreadyTranslatedKeys.end()) {
      if (!target) target = unit.AppendChild("target");
      target.SetText(known->second);
      target.SetAttribute("xml:lang", xsd);
    } else {
      // A unit without a target gets an empty one, marked for the translator.
      if (!target) target = unit.AppendChild("target");
      // A target that already existed keeps its current text; only its state and language are
      // changed.
      target.SetAttribute("state", "needs-translation");
      target.SetAttribute("xml:lang", xsd);
    }
  }
  return copy->Save(path);
}

std::unique_ptr<LocalizationDataModel> LocalizationDataModel::CreateModelByMerging2Files(
    const std::string& importedFile, const std::string& previousFile) {
  // Both files are loaded before either is checked, so problems in both are logged in one go.
  auto imported = CreateModelFromTextFile(importedFile);
  auto previous = CreateModelFromTextFile(previousFile);
  if (!imported || !previous) return nullptr;
  if (imported->TargetLanguage != previous->TargetLanguage) return nullptr;
  auto merged = std::make_unique<LocalizationDataModel>();
  auto copy = ostrel::XmlDocument::Parse(imported->_xmlDocument.ToString(false), nullptr, imported->GetUri());
  if (!copy) return nullptr;
  merged->_xmlDocument = std::move(*copy);
  merged->TargetLanguage = imported->TargetLanguage;
  // Has to follow the assignments above, since it needs the document and a known language, and
  // precede the loop below, since it clears the list that AddTranslation extends.
  merged->Parse();
  // Units still without a translation take the previous file's text; keys
  // only the previous file knows are dropped.
  const auto previousTexts = previous->KeyToTranslation();
  for (const ostrel::XmlElement& unit : ElementsNamed(merged->_xmlDocument.Root(), "trans-unit")) {
    ostrel::XmlElement source = unit.FirstChild("source");
    // The imported file wins: any target it has is kept, even when the previous file has a
    // different text for that key.
    if (!source || unit.FirstChild("target")) continue;
    auto it = previousTexts.find(source.InnerText());
    // The unit exists without a target, so AddTranslation completes it in place and puts its entry
    // at the end of the list. Passing the model's own language satisfies its language check.
    if (it != previousTexts.end()) merged->AddTranslation(merged->TargetLanguage, it->first, it->second);
  }
  return merged;
}

}  // namespace KelvaneNet::Foundation::Localization
