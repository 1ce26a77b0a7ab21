// Files the model exports, and the shipped XLIFF files, read back by another
// XLIFF reader (translate-toolkit, under Debian's own Python): its units must
// be the ones our reader sees.
#include <gtest/gtest.h>
#include "varn/source_root.h"

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/engine/io/file.h"
#include "platform/engine/io/temp_files.h"
#include "sdk/core/localization.h"
#include "sdk/core/sdk_services_testing.h"

namespace KelvaneNet::Foundation::Localization {
namespace {

const std::string kRoot = VARN_SOURCE_ROOT;

// What our reader sees of a file: its language and each unit's source,
// target (null without one) and state.
nlohmann::json Describe(const std::string& path) {
  auto document = ostrel::XmlDocument::Load(path);
  EXPECT_TRUE(document) << path;
  nlohmann::json entry{{"file", path}, {"units", nlohmann::json::array()}};
  if (!document) return entry;
  entry["targetLanguage"] = FirstElementNamed(document->Root(), "file").AttributeOr("target-language", "");
  for (const auto& unit : ElementsNamed(document->Root(), "trans-unit")) {
    ostrel::XmlElement target = unit.FirstChild("target");
    auto state = target ? target.Attribute("state") : std::nullopt;
    entry["units"].push_back({{"source", unit.FirstChild("source").InnerText()},
                              {"target", target ? nlohmann::json(target.InnerText()) : nlohmann::json()},
                              {"state", state ? nlohmann::json(std::string(*state)) : nlohmann::json()}});
  }
  return entry;
}

int RunCheck(const nlohmann::json& expected, const std::string& folder) {
  const std::string file = folder + "/expected.json";
  EXPECT_TRUE(ostrel::File::WriteAllAtomic(file, std::string_view(expected.dump(2))));
  const std::string command = "/usr/bin/python3 " + kRoot + "/sdk/core/testdata/xliff_check.py " + file;
  return std::system(command.c_str());
}

// A French file written by translate-toolkit (targets without xml:lang):
// every unit is read, in the file's target language, without a warning.
TEST(XliffIndependentCheck, AFileWrittenByTranslateToolkitIsReadWhole) {
  ostrel::ScopedTemporaryFolder dir;
  const std::string file = dir.Path("KelvaneSDK.fr-FR.xlf");
  const std::vector<std::pair<std::string, std::string>> units = {
      {"Sign in", "Se connecter"}, {"Cancel", "Annuler"}, {"Terms & conditions", "Conditions générales"}};
  std::string command = "/usr/bin/python3 " + kRoot + "/sdk/core/testdata/xliff_write.py '" + file + "' fr-FR";
  for (const auto& [source, target] : units) command += " '" + source + "=" + target + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  Testing::LogRecorder log;
  auto model = LocalizationDataModel::CreateModelFromTextFile(file);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->TargetLanguage, Language::fr_FR);
  std::vector<LocalizationDataModel::Entry> expected(units.begin(), units.end());
  EXPECT_EQ(model->keyToTranslation(), expected);
  EXPECT_TRUE(log.Module("LocalizationDataModel").empty());
}

TEST(XliffIndependentCheck, ExportedFilesReadTheSameElsewhere) {
  ostrel::ScopedTemporaryFolder dir;
  Testing::LogRecorder quiet;
  auto model = LocalizationDataModel::CreateModelFromTextFile(kRoot + "/sdk/core/testdata/xliff/edit.xlf");
  ASSERT_NE(model, nullptr);
  nlohmann::json expected = nlohmann::json::array();
  // Translated keys, untranslated keys (state marked) and a unit without a target.
  const std::string french = dir.Path("edit.fr-FR.xlf");
  ASSERT_TRUE(model->ExportFile(french, Language::fr_FR, {{"Alpha", "Le A"}, {"bravo", "Le B"}}));
  const std::string german = dir.Path("edit.de-DE.xlf");
  ASSERT_TRUE(model->ExportFile(german, Language::de_DE, {}));
  model->AddTranslation(Language::en_US, "Echo", "E & <e>");
  const std::string saved = dir.Path("edit.en-US.xlf");
  ASSERT_TRUE(model->SaveModification(saved));
  for (const std::string& path : {french, german, saved, kRoot + "/sdk/core/testdata/xliff/edit.xlf"})
    expected.push_back(Describe(path));

  // The states are the ones we meant to write.
  EXPECT_EQ(expected[0]["units"][0]["state"], "needs-translation");
  EXPECT_EQ(expected[0]["units"][1]["state"], nullptr);
  EXPECT_EQ(expected[0]["units"][2]["target"], "Le B");
  EXPECT_EQ(expected[1]["units"][2]["target"], "");
  EXPECT_EQ(expected[3]["units"][2]["target"], nullptr);
  EXPECT_EQ(RunCheck(expected, dir.path()), 0);
}

TEST(XliffIndependentCheck, ShippedFilesReadTheSameElsewhere) {
  ostrel::ScopedTemporaryFolder dir;
  nlohmann::json expected = nlohmann::json::array();
  for (const auto& entry : std::filesystem::directory_iterator(kRoot + "/data/Localization")) {
    expected.push_back(Describe(entry.path().string()));
    // Our own reader takes every unit of a shipped file.
    Testing::LogRecorder log;
    auto model = LocalizationDataModel::CreateModelFromTextFile(entry.path().string());
    ASSERT_NE(model, nullptr) << entry.path();
    EXPECT_EQ(model->keyToTranslation().size(), expected.back()["units"].size());
    EXPECT_TRUE(log.Lines().empty()) << entry.path();
  }
  ASSERT_GE(expected.size(), 2u);
  EXPECT_EQ(RunCheck(expected, dir.path()), 0);
}

}  // namespace
}  // namespace KelvaneNet::Foundation::Localization
