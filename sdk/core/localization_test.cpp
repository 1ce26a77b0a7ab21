/*
 * Checks language names, the key hash, the reading and editing of one XLIFF document, and the
 * manager's choice and fallback of languages. Documents come from fixture files or from the Xliff
 * helper; manager tests write theirs into a temporary data folder and keep preferences in memory.
 * Most tests compare recorded log lines as well as results, so changing the wording of a message
 * breaks them. Authoring mode, the exact-case switch, the data path and the store are shared by
 * the whole process, so whatever a test changes there has to be put back for the next one.
 */
#include "sdk/core/localization.h"
#include "varn/source_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/io/temp_files.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/localization_manager.h"
#include "sdk/core/sdk_services_testing.h"

namespace KelvaneNet::Foundation::Localization {
namespace {

using Testing::LogRecorder;

// Built from the source root, so the tests do not depend on the working directory.
std::string Fixture(const std::string& name) { return std::string(VARN_SOURCE_ROOT) + "/sdk/core/testdata/xliff/" + name; }

// Builds a small document with one file element and one unit per pair, in the given order. Keys
// and values are inserted without escaping, so they must not contain markup characters such as &
// or <. The same language goes on the file and on each target, so no unit is skipped for a
// language mismatch.
std::string Xliff(const std::string& language, const std::vector<std::pair<std::string, std::string>>& units) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xliff version=\"1.2\" "
                     "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n<file target-language=\"" +
                     language + "\"><body>\n";
  for (const auto& [key, value] : units)
    text += "<trans-unit><source>" + key + "</source><target xml:lang=\"" + language + "\">" + value +
            "</target></trans-unit>\n";
  return text + "</body></file></xliff>\n";
}

// --- Languages ---------------------------------------------------------------------------

TEST(LanguageTest, NamesXliffFormsAndCodes) {
  EXPECT_EQ(LanguageHelper::ToXsdLanguage(Language::zh_CHS), "zh-CHS");
  EXPECT_EQ(LanguageHelper::LanguageFromXsdLanguage("fr-FR"), Language::fr_FR);
  // Matching is exact: the lower-case region makes this unknown instead of fr_FR.
  EXPECT_EQ(LanguageHelper::LanguageFromXsdLanguage("fr-fr"), Language::unknown);
  EXPECT_EQ(LanguageHelper::LanguageFromXsdLanguage(""), Language::unknown);
  EXPECT_EQ(LanguageHelper::LanguageFromXsdLanguage(std::nullopt), Language::unknown);
  EXPECT_EQ(LocalizationManager::GetLanguageCode(Language::zh_CHT), "zh");
  EXPECT_EQ(LocalizationManager::GetLanguageCode(Language::unknown), "un");
  EXPECT_EQ(LocalizationManager::DefaultLanguageCode(), "en");
}

TEST(LanguageTest, GetLanguageFromString) {
  // "en-US" and "fr-FR" both have the accepted length of five, but names use an underscore, so
  // neither matches and both end at the en_US fallback. "zh" takes the first Chinese entry of the
  // enum. "english" is refused by its length, and "FR" by its case.
  const std::vector<std::pair<std::string, Language>> cases = {
      {"", Language::en_US},      {"  ", Language::en_US},    {"en-US", Language::en_US}, {"fr-FR", Language::en_US},
      {"pt", Language::pt_PT},    {"zh", Language::zh_CN},    {"fr", Language::fr_FR},    {"fr_FR", Language::fr_FR},
      {"sv_SE", Language::sv_SE}, {"xx", Language::en_US},    {"english", Language::en_US}, {"FR", Language::en_US}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(LocalizationManager::GetLanguageFromString(text), expected) << '"' << text << '"';
}

TEST(LanguageTest, KeyHashKnownAnswers) {
  // These numbers pin the ids written into files; a different result would mean that new ids no
  // longer agree with those already stored.
  EXPECT_EQ(XliffKeyHash("Alpha"), 55079499);
  // No unit is mixed in, so this is the bare FNV offset basis 2166136261 read as a signed number:
  // 2166136261 - 4294967296 = -2128831035.
  EXPECT_EQ(XliffKeyHash(""), -2128831035);
  EXPECT_EQ(XliffKeyHash("Standard.Error.Unknown"), -609685708);
  // The two bytes decode to the single unit 0xE9. XORed into the basis it turns the low byte C5
  // into 2C, and multiplying by the prime 16777619 modulo 2^32 gives 1812687940, which still fits
  // a positive signed number.
  EXPECT_EQ(XliffKeyHash("\xC3\xA9"), 1812687940);  // one UTF-16 unit, not two bytes
}

// --- Reading one document ---------------------------------------------------------------

TEST(DataModelTest, UnitRulesInTheApplicationAndInAuthoring) {
  // The same fixture is read in both modes, because the mode decides what happens to a unit that
  // still waits for translation.
  for (bool authoring : {false, true}) {
    SCOPED_TRACE(authoring ? "authoring" : "application");
    LocalizationDataModel::SetAuthoringMode(authoring);
    LogRecorder log;
    auto model = LocalizationDataModel::CreateModelFromTextFile(Fixture("units.xlf"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->TargetLanguage, Language::fr_FR);
    std::vector<LocalizationDataModel::Entry> expected = {{"NoLang", "sans langue"},
                                                          {"OwnLangNeedsTranslation", "Chargé"},
                                                          {"Twice", "second"},
                                                          {"Mixed", "un gras mot"},
                                                          {"Plain", "Bonjour"}};
    // Authoring keeps the waiting unit at its place, second in the list; the application drops it.
    // The rest of the list is the same in both modes.
    if (authoring) expected.insert(expected.begin() + 1, {"OtherLangWaiting", "Waiting"});
    EXPECT_EQ(model->keyToTranslation(), expected);
    // The waiting key is listed as needing translation only when it was also kept, so the
    // application sees an empty list.
    EXPECT_EQ(model->KeyNeedingTranslation,
              authoring ? std::vector<std::string>{"OtherLangWaiting"} : std::vector<std::string>{});
    const std::string file = "\nFile: " + Fixture("units.xlf");
    // The warnings do not depend on the mode: even authoring, which keeps OtherLangWaiting, says
    // that the key will be ignored at runtime.
    const std::vector<std::string> warnings = {
        "Warning No traduction have been found for the key: 'NoTarget' for the language: 'fr_FR'. Key will be ignored "
        "at runtime." + file,
        "Warning The key: 'OtherLangWaiting' is still waiting for being translated. Key will be ignored at runtime" + file,
        "Warning The key: 'OtherLang' is defined for the following language: 'de-DE' which does not match the target "
        "language of the file : 'fr_FR'. Key will be ignored at runtime" + file,
        "Warning The key: Twice is present more than one time in the file. The previous translation will be "
        "overridden."};
    // Comparing the whole vector also fixes the order and rules out further warnings, for instance
    // one about OwnLangNeedsTranslation.
    EXPECT_EQ(log.Module("LocalizationDataModel"), warnings);
  }
  // The mode is static, so it would otherwise carry over into the tests that follow.
  LocalizationDataModel::SetAuthoringMode(false);
}

TEST(DataModelTest, RefusedDocuments) {
  LogRecorder log;
  EXPECT_EQ(LocalizationDataModel::CreateModelFromTextFile(Fixture("malformed.xlf")), nullptr);
  EXPECT_EQ(LocalizationDataModel::CreateModelFromTextFile(Fixture("nofile.xlf")), nullptr);
  // This document is well-formed and has a file element; the unsupported language alone makes it
  // refused.
  EXPECT_EQ(LocalizationDataModel::CreateModelFromString(Xliff("xx-XX", {{"a", "b"}}), "mem"), nullptr);
  EXPECT_EQ(LocalizationDataModel::CreateModelFromString("key,en\nA,b\n", "table.csv"), nullptr);
  const auto lines = log.Module("LocalizationDataModel");
  // Four refusals and four lines: each refused document logs exactly one message. The loop below
  // checks that each line starts with the Error level.
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& line : lines) EXPECT_EQ(line.rfind("Error ", 0), 0u) << line;
  EXPECT_EQ(lines[2], "Error target-language xx-XX is not supported. Unable to use this file: mem");
  EXPECT_EQ(XliffUtility::GetXliffTargetLang(Fixture("units.xlf")), Language::fr_FR);
  // Unlike the model factories, which return null, the utility reports unreadable text as the
  // unknown language.
  EXPECT_EQ(XliffUtility::GetXliffTargetLangFromXml("not xml"), Language::unknown);
}

// --- The manager ------------------------------------------------------------------------------

class ManagerTest : public testing::Test {
 protected:
  // The platform is fixed because the warning about a missing preference names it. The old data
  // path is saved before it is replaced, and the in-memory store gives each test empty preferences
  // without touching real ones.
  void SetUp() override {
    ostrel::Application::SetPlatform(ostrel::RuntimePlatform::Android);
    previousData_ = ostrel::Application::dataPath();
    ostrel::Application::SetDataPath(data_.path());
    KeyValueStore::SetInstance(std::make_unique<NonPersistentKeyValueStore>());
  }
  void TearDown() override {
    KeyValueStore::ResetInstance();
    ostrel::Application::SetDataPath(previousData_);
    ostrel::SystemInfoLanguage::ClearOverride();
    // One test switches the exact-case rule off; restoring it here keeps the later ones from
    // reading the lower-case folder.
    LocalizationManager::SetExactCaseFolder(true);
  }
  // Paths are relative to the temporary data folder, and missing parent folders are created first
  // because the tests write straight into subfolders.
  void Write(const std::string& relative, const std::string& text) {
    const std::string path = data_.Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(ostrel::File::WriteAllAtomic(path, std::string_view(text)));
  }
  ostrel::ScopedTemporaryFolder data_;
  std::string previousData_;
  LogRecorder log_;
};

struct ChoiceCase {
  const char* name;
  // Empty means that no preference is stored, which sends the choice on to the system language.
  std::string stored;
  ostrel::SystemLanguage system;
  Language expected;
  // The manager's complete log during Init, in order, apart from a closing "No translation file"
  // warning, which the test removes.
  std::vector<std::string> lines;
};

class LanguageChoiceTest : public ManagerTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoiceTest, StoredElseSystemElseDefault) {
  const ChoiceCase& c = GetParam();
  // English is the only file, so each choice ends with a table, and a choice other than English
  // adds the missing-file warning.
  Write("Localization/en.xlf", Xliff("en-US", {{"Hello", "Hello"}}));
  if (!c.stored.empty()) KeyValueStore::SetString("CurrentLanguage", c.stored);
  ostrel::SystemInfoLanguage::SetOverride(c.system);
  // ja_JP and ko_KR are deliberately absent from this list although cases expect them: Init does
  // not check its choice against the supported languages, only SetCurrentLanguage does.
  const std::vector<Language> supported{Language::en_US, Language::fr_FR};
  LocalizationManager manager(&supported);
  int changed = 0, initialised = 0;
  manager.OnLanguageChanged.Add([&](LocalizationManager*) { ++changed; });
  manager.LocalizationManagerInitializedEvent.Add([&] { ++initialised; });
  // Drops the "Supported Languages" line that the constructor has just logged.
  log_.Clear();
  manager.Init();
  EXPECT_EQ(manager.CurrentLanguage(), c.expected);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(initialised, 1);
  std::vector<std::string> seen = log_.Module("LocalizationManager");
  // The table is built after the language is chosen, so this warning can only be the last line. It
  // appears for fr_FR, ja_JP and ko_KR but not for en_US, and is removed so that the cases
  // describe the choice alone.
  if (!seen.empty() && seen.back().find("No translation file") != std::string::npos) seen.pop_back();
  EXPECT_EQ(seen, c.lines);
  // Only the setter stores a language.
  EXPECT_EQ(KeyValueStore::GetString("CurrentLanguage", ""), c.stored);
}

// The first three cases set a German system language that must not show through: any stored text
// ends the search, even "klingon", which becomes en_US. Korean is taken from the system as nothing
// is stored. Thai has no entry in the language map, so all three steps log a warning before en_US
// is used.
INSTANTIATE_TEST_SUITE_P(
    Choices, LanguageChoiceTest,
    testing::Values(
        ChoiceCase{"Stored", "fr_FR", ostrel::SystemLanguage::German, Language::fr_FR,
                   {"Info Using saved language preference: fr_FR"}},
        ChoiceCase{"StoredOutsideTheList", "ja_JP", ostrel::SystemLanguage::German, Language::ja_JP,
                   {"Info Using saved language preference: ja_JP"}},
        ChoiceCase{"StoredGarbage", "klingon", ostrel::SystemLanguage::German, Language::en_US,
                   {"Info Using saved language preference: klingon"}},
        ChoiceCase{"System", "", ostrel::SystemLanguage::Korean, Language::ko_KR,
                   {"Warning Couldn't find a saved language in Android", "Info Using system language: ko_KR"}},
        ChoiceCase{"UnmappedSystem", "", ostrel::SystemLanguage::Thai, Language::en_US,
                   {"Warning Couldn't find a saved language in Android", "Warning System language is not supported: Thai",
                    "Warning Couldn't detect language, falling back on default: en_US"}}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(ManagerTest, FilesOfOneLanguageMergeWithTheFirstWinning) {
  // Both French files define Shared. The expected "premier" depends on a_fr being loaded before
  // b_fr, since the earlier file keeps the key.
  Write("Localization/a_fr.xlf", Xliff("fr-FR", {{"Shared", "premier"}, {"OnlyA", "a"}}));
  Write("Localization/b_fr.xlf", Xliff("fr-FR", {{"Shared", "second"}, {"OnlyB", "b"}}));
  Write("Localization/c_en.xlf", Xliff("en-US", {{"Shared", "english"}, {"EnOnly", "e"}}));
  // Two different reasons for skipping: this text leaves its elements open and cannot be parsed,
  // while the next one is well-formed but has no file element.
  Write("Localization/d_broken.xlf", "<xliff><file target-language=\"fr-FR\">");
  Write("Localization/e_nofile.xlf", "<xliff version=\"1.2\"><body/></xliff>");
  KeyValueStore::SetString("CurrentLanguage", "fr_FR");
  const std::vector<Language> supported{Language::en_US, Language::fr_FR};
  LocalizationManager manager(&supported);
  EXPECT_EQ(manager.GetLocalizedText("Shared"), "Shared");  // before Init: the key, silently
  log_.Clear();
  manager.Init();
  // Five files were written and two skipped. The English file is held as well, even though French
  // is current; the switch at the end of the test needs it.
  EXPECT_EQ(manager.xliffFiles.size(), 3u);
  // The resource name carries no extension, so the message says d_broken without ".xlf".
  EXPECT_TRUE(log_.Contains("Error [LocalizationManager] Skipping the XLIFF file Localization/d_broken: XML error"));
  EXPECT_TRUE(log_.Contains(
      "Error [LocalizationManager] Skipping the XLIFF file Localization/e_nofile: it has no file element"));
  EXPECT_EQ(manager.GetLocalizedText("Shared"), "premier");
  EXPECT_EQ(manager.GetLocalizedText("OnlyB"), "b");
  EXPECT_TRUE(manager.HasTranslationInCurrentLanguage("OnlyA"));
  // French files were found, so the English one is not merged in and its extra key stays unknown.
  EXPECT_FALSE(manager.HasTranslationInCurrentLanguage("EnOnly"));
  const auto lines = log_.Module("LocalizationManager");
  // The notice names the language in its XLIFF form, and each shared key then follows on a line of
  // its own.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Warning 2 files managing the same \"fr-FR\" have duplicated keys. Keys are"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Warning Shared"), lines.end());
  log_.Clear();
  EXPECT_EQ(manager.GetLocalizedText("Missing"), "Missing");
  EXPECT_EQ(log_.Module("LocalizationManager"),
            (std::vector<std::string>{"Warning The key: \"Missing\" is not defined in the .xliff file and therefore "
                                      "doesn't have any localization"}));

  // A language outside the list falls back, is stored, one event.
  int changed = 0;
  // Added after Init, so the counter sees only the event raised by SetCurrentLanguage.
  manager.OnLanguageChanged.Add([&](LocalizationManager*) { ++changed; });
  manager.SetCurrentLanguage(Language::de_DE);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(manager.CurrentLanguage(), Language::en_US);
  // The replacement is stored, not the de_DE that was asked for, so the next start begins in
  // English too.
  EXPECT_EQ(KeyValueStore::GetString("CurrentLanguage", ""), "en_US");
  // The same key now gives the English text: the table was rebuilt from the files already held,
  // without another Init.
  EXPECT_EQ(manager.GetLocalizedText("Shared"), "english");
}

TEST_F(ManagerTest, TheEnglishFilesStandInForAMissingLanguage) {
  Write("Localization/en.xlf", Xliff("en-US", {{"Hello", "Hello!"}}));
  KeyValueStore::SetString("CurrentLanguage", "ko_KR");
  // A null list counts as empty, yet the stored ko_KR is still chosen, because Init does not check
  // the list.
  LocalizationManager manager(nullptr);
  manager.Init();
  EXPECT_TRUE(manager.ready());
  EXPECT_TRUE(manager.useDefaultLanguage());
  EXPECT_EQ(manager.GetLocalizedText("Hello"), "Hello!");
  // The key has a text, but an English one, so it does not count as translated into Korean.
  EXPECT_FALSE(manager.HasTranslationInCurrentLanguage("Hello"));
  EXPECT_TRUE(log_.Contains("No translation file for the language: ko_KR has been found, English (en-US) will be used instead"));
}

// French files whose units are all skipped would show raw keys: English
// stands in, with one warning; each skipped unit is warned about once.
TEST_F(ManagerTest, ALanguageWhoseFilesGiveNoUnitFallsBackToEnglish) {
  Write("Localization/en.xlf", Xliff("en-US", {{"Hello", "Hello!"}}));
  // Neither unit is usable: the first has a German target in a French file, the second has no
  // target. The file itself is accepted, so the model exists with an empty list, which reaches the
  // second fallback and not the one for a missing file.
  Write("Localization/fr.xlf",
        "<xliff version=\"1.2\"><file target-language=\"fr-FR\"><body>"
        "<trans-unit id=\"1\"><source>Hello</source><target xml:lang=\"de-DE\">Hallo</target></trans-unit>"
        "<trans-unit id=\"2\"><source>Bye</source></trans-unit></body></file></xliff>");
  KeyValueStore::SetString("CurrentLanguage", "fr_FR");
  const std::vector<Language> supported{Language::en_US, Language::fr_FR};
  LocalizationManager manager(&supported);
  log_.Clear();
  manager.Init();
  EXPECT_TRUE(manager.ready());
  EXPECT_TRUE(manager.useDefaultLanguage());
  EXPECT_EQ(manager.GetLocalizedText("Hello"), "Hello!");
  EXPECT_FALSE(manager.HasTranslationInCurrentLanguage("Hello"));
  // Counts lines rather than testing for one, so a repeated warning makes the test fail.
  auto count = [&](const std::string& module, const std::string& text) {
    const auto lines = log_.Module(module);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count("LocalizationManager", "hold no usable unit, English (en-US) will be used instead"), 1);
  // A count of one shows that the French file is turned into a model only once; the fallback pass
  // reads the English file alone.
  EXPECT_EQ(count("LocalizationDataModel", "'Hello' is defined for the following language: 'de-DE'"), 1);
  EXPECT_EQ(count("LocalizationDataModel", "No traduction have been found for the key: 'Bye'"), 1);
}

TEST_F(ManagerTest, TheCsvTablesFolderIsNeverRead) {
  // Only the game's tables, in the lower-case folder; one of them even looks like XLIFF.
  Write("localization/ui.csv", "key,en\nHello,Hello\n");
  Write("localization/trap.xlf", Xliff("en-US", {{"Hello", "from the wrong folder"}}));
  LocalizationManager manager(nullptr);
  manager.Init();
  // The folder check fails and returns before any resource is loaded, so the list is empty and the
  // lookup below gives back the key.
  EXPECT_TRUE(manager.xliffFiles.empty());
  EXPECT_FALSE(manager.ready());
  EXPECT_EQ(manager.GetLocalizedText("Hello"), "Hello");
  EXPECT_FALSE(log_.Contains("Unable to read the XLIFF file"));

  // Without the exact-case rule the case-insensitive lookup takes that folder:
  // the table is at least refused as XLIFF, but the trap is read.
  LocalizationManager::SetExactCaseFolder(false);
  LocalizationManager loose(nullptr);
  loose.Init();
  // Two resources are found, but ui.csv is not XML and is skipped, which leaves only the trap
  // file.
  EXPECT_EQ(loose.xliffFiles.size(), 1u);
  // The name in the message is built from the manager's own folder constant, hence the capital L
  // although the file lies in the lower-case folder.
  EXPECT_TRUE(log_.Contains("Skipping the XLIFF file Localization/ui"));
  EXPECT_EQ(loose.GetLocalizedText("Hello"), "from the wrong folder");
}

// --- Editing ------------------------------------------------------------------------------------

class EditTest : public testing::Test {
 protected:
  void SetUp() override {
    model_ = LocalizationDataModel::CreateModelFromTextFile(Fixture("edit.xlf"));
    ASSERT_NE(model_, nullptr);
    log_.Clear();  // the reading's own warning about bravo
  }
  // Keys of the model's list. A unit without a target, such as bravo at the start, is missing here
  // but present in DocumentKeys, so comparing the two shows whether an edit reached both sides.
  std::vector<std::string> ListKeys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : model_->keyToTranslation()) keys.push_back(k);
    return keys;
  }
  // Keys as they stand in the document, in unit order and whether or not the unit has a target.
  std::vector<std::string> DocumentKeys() const {
    std::vector<std::string> keys;
    for (const auto& unit : ElementsNamed(model_->document().Root(), "trans-unit"))
      keys.push_back(unit.FirstChild("source").InnerText());
    return keys;
  }
  std::unique_ptr<LocalizationDataModel> model_;
  LogRecorder log_;
  ostrel::ScopedTemporaryFolder dir_;
};

TEST_F(EditTest, AddTranslationCases) {
  // The document also holds bravo, between Alpha and Delta, but without a target, so the list
  // starts with three keys for four units.
  EXPECT_EQ(ListKeys(), (std::vector<std::string>{"charlie", "Alpha", "Delta"}));
  // A language other than the file's own is refused, and so is a key that already has a
  // translation; UpdateTargetLangTranslation is the call for the latter.
  EXPECT_FALSE(model_->AddTranslation(Language::fr_FR, "echo", "E"));
  EXPECT_FALSE(model_->AddTranslation(Language::en_US, "Alpha", "again"));
  EXPECT_EQ(log_.Module("LocalizationDataModel"),
            (std::vector<std::string>{
                "Warning Unable to create the translation for the keyword: \"echo\": the chosen _targetLang does not "
                "match with the file target lang",
                "Warning Unable to create the translation for the keyword : \"Alpha\" : this keyword already exists"}));
  // The unit without a target gets one; the list gains the key at its end.
  EXPECT_TRUE(model_->AddTranslation(Language::en_US, "bravo", "B"));
  EXPECT_EQ(ListKeys(), (std::vector<std::string>{"charlie", "Alpha", "Delta", "bravo"}));
  // The unit keeps its place as the third in the document even though its key went to the end of
  // the list, so after this the two orders differ.
  auto bravo = ElementsNamed(model_->document().Root(), "trans-unit")[2];
  EXPECT_EQ(bravo.FirstChild("target").InnerText(), "B");
  EXPECT_EQ(bravo.FirstChild("target").Attribute("xml:lang"), "en-US");
  // A new key becomes a new unit at the end of the body.
  EXPECT_TRUE(model_->AddTranslation(Language::en_US, "Alpha2", "A2"));
  auto units = ElementsNamed(model_->document().Root(), "trans-unit");
  // Four units plus one: adding bravo filled an existing unit, and only Alpha2 created a new one.
  ASSERT_EQ(units.size(), 5u);
  // The id is the key hash written as a decimal number.
  EXPECT_EQ(units[4].Attribute("id"), std::to_string(XliffKeyHash("Alpha2")));
  EXPECT_EQ(units[4].Attribute("xmlns"), "urn:oasis:names:tc:xliff:document:1.2");
  EXPECT_EQ(units[4].FirstChild("source").InnerText(), "Alpha2");
  EXPECT_EQ(units[4].FirstChild("target").Attribute("xml:lang"), "en-US");
  // The document reads back the same.
  auto again = LocalizationDataModel::CreateModelFromString(model_->document().ToString(), "again");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->KeyToTranslation().at("Alpha2"), "A2");
}

TEST_F(EditTest, UpdateRemoveAndRename) {
  EXPECT_TRUE(model_->UpdateTargetLangTranslation(Language::en_US, "Alpha", "A!"));
  EXPECT_EQ(model_->keyToTranslation()[1], (LocalizationDataModel::Entry{"Alpha", "A!"}));
  // Two different refusals: bravo has a unit but no target to change, while zulu has no unit at
  // all. Each logs its own message, checked below.
  EXPECT_FALSE(model_->UpdateTargetLangTranslation(Language::en_US, "bravo", "B"));
  EXPECT_FALSE(model_->UpdateTargetLangTranslation(Language::en_US, "zulu", "Z"));
  EXPECT_FALSE(model_->UpdateKey("Alpha", "Delta"));  // would duplicate a key
  EXPECT_TRUE(model_->UpdateKey("Alpha", "Alpha.New"));
  // Renaming keeps the position in the list, and the id in the document is recomputed from the new
  // key.
  EXPECT_EQ(ListKeys(), (std::vector<std::string>{"charlie", "Alpha.New", "Delta"}));
  EXPECT_EQ(ElementsNamed(model_->document().Root(), "trans-unit")[1].Attribute("id"),
            std::to_string(XliffKeyHash("Alpha.New")));
  EXPECT_TRUE(model_->RemoveTranslation("charlie"));
  EXPECT_FALSE(model_->RemoveTranslation("charlie"));
  // charlie is gone from the document as well, while bravo, which the list does not show, is left
  // alone.
  EXPECT_EQ(DocumentKeys(), (std::vector<std::string>{"Alpha.New", "bravo", "Delta"}));
  const auto lines = log_.Module("LocalizationDataModel");
  // Only the first two lines and the last are checked, which leaves open whether the refused
  // rename logs something between them.
  EXPECT_EQ(lines[0], "Warning Unable to update the translation for the keyword : \"bravo\" : this keyword has no "
                      "target field and you try to update it");
  EXPECT_EQ(lines[1], "Warning Unable to update the translation for the keyword : \"zulu\" : this keyword does not "
                      "exist yet");
  EXPECT_EQ(lines.back(), "Warning Unable to remove the translation associated with the keyword : \"charlie\" : this "
                          "keyword does not exist");
}

TEST_F(EditTest, MovesAndSorting) {
  // Delta has index 2 of 0..2, so moving it down would need index 3; the move is refused and the
  // order stays.
  model_->MoveKeyDown("Delta");  // the last key: only the warning
  EXPECT_EQ(log_.Module("LocalizationDataModel"),
            (std::vector<std::string>{"Warning Index out of bounds sourceIdx: 2 destinationIdx: 3 [0..2]"}));
  EXPECT_EQ(ListKeys(), (std::vector<std::string>{"charlie", "Alpha", "Delta"}));
  model_->MoveKeyUp("Alpha");
  EXPECT_EQ(ListKeys(), (std::vector<std::string>{"Alpha", "charlie", "Delta"}));
  // The unit moves along with the list entry, and bravo, which is not in the list, keeps its place
  // before Delta.
  EXPECT_EQ(DocumentKeys(), (std::vector<std::string>{"Alpha", "charlie", "bravo", "Delta"}));
  // With a target for bravo the list and the document hold the same keys, which the last
  // comparison of this test needs.
  model_->AddTranslation(Language::en_US, "bravo", "B");
  model_->SortKeys();
  // The order ignores case. Sorting by character code would put the capitals first and give Alpha,
  // Delta, bravo, charlie.
  EXPECT_EQ(ListKeys(), (std::vector<std::string>{"Alpha", "bravo", "charlie", "Delta"}));
  EXPECT_EQ(DocumentKeys(), ListKeys());
}

TEST_F(EditTest, ExportLeavesTheModelAloneAndSaveWritesItBack) {
  // The text is taken before the export so that any change the export makes to the model's own
  // document shows up.
  const std::string before = model_->document().ToString();
  const std::string out = dir_.Path("fr.xlf");
  ASSERT_TRUE(model_->ExportFile(out, Language::fr_FR, {{"Alpha", "Le A"}}));
  EXPECT_EQ(model_->document().ToString(), before);
  EXPECT_EQ(model_->TargetLanguage, Language::en_US);
  auto exported = ostrel::XmlDocument::Load(out);
  ASSERT_TRUE(exported);
  EXPECT_EQ(FirstElementNamed(exported->Root(), "file").Attribute("target-language"), "fr-FR");
  auto units = ElementsNamed(exported->Root(), "trans-unit");
  // The units are charlie, Alpha, bravo and Delta. Only Alpha has a supplied translation, so its
  // target is replaced and carries no state mark.
  EXPECT_EQ(units[1].FirstChild("target").InnerText(), "Le A");
  EXPECT_FALSE(units[1].FirstChild("target").Attribute("state"));
  // Without a supplied translation the English text stays as a starting point and the target is
  // marked as waiting.
  EXPECT_EQ(units[0].FirstChild("target").Attribute("state"), "needs-translation");
  EXPECT_EQ(units[0].FirstChild("target").InnerText(), "C");
  EXPECT_EQ(units[2].FirstChild("target").Attribute("state"), "needs-translation");  // added, empty
  EXPECT_EQ(units[2].FirstChild("target").InnerText(), "");

  const std::string saved = dir_.Path("saved.xlf");
  // An edit made only in memory, so finding it in the reread file shows that the save wrote the
  // current document.
  model_->AddTranslation(Language::en_US, "Echo", "E");
  ASSERT_TRUE(model_->SaveModification(saved));
  auto reread = LocalizationDataModel::CreateModelFromTextFile(saved);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->KeyToTranslation().at("Echo"), "E");
}

TEST_F(EditTest, MergingAnImportedFileWithThePreviousOne) {
  const std::string previous = dir_.Path("previous.xlf");
  const std::string imported = dir_.Path("imported.xlf");
  // The previous file covers three situations: bravo can fill a gap, Gone has no counterpart in
  // the imported file, and Alpha competes with a newer text.
  ASSERT_TRUE(ostrel::File::WriteAllAtomic(previous, std::string_view(Xliff("en-US", {{"bravo", "old B"}, {"Gone", "g"}, {"Alpha", "old A"}}))));
  // The imported file is the edit fixture: Alpha translated, bravo without a target.
  ASSERT_TRUE(ostrel::File::WriteAllAtomic(imported, std::string_view(model_->document().ToString())));
  auto merged = LocalizationDataModel::CreateModelByMerging2Files(imported, previous);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->TargetLanguage, Language::en_US);
  // The imported file decides which keys exist and wins where both have a text, so Alpha stays
  // "A". bravo had no target there and takes "old B" from the previous file, landing at the end of
  // the list as with AddTranslation.
  EXPECT_EQ(merged->keyToTranslation(),
            (std::vector<LocalizationDataModel::Entry>{{"charlie", "C"}, {"Alpha", "A"}, {"Delta", "D"}, {"bravo", "old B"}}));
  EXPECT_EQ(merged->KeyToTranslation().count("Gone"), 0u);

  const std::string french = dir_.Path("french.xlf");
  ASSERT_TRUE(ostrel::File::WriteAllAtomic(french, std::string_view(Xliff("fr-FR", {{"bravo", "B"}}))));
  // Files with different target languages are not merged, and a previous file that does not exist
  // gives null as well.
  EXPECT_EQ(LocalizationDataModel::CreateModelByMerging2Files(imported, french), nullptr);
  EXPECT_EQ(LocalizationDataModel::CreateModelByMerging2Files(imported, dir_.Path("none.xlf")), nullptr);
}

}  // namespace
}  // namespace KelvaneNet::Foundation::Localization
