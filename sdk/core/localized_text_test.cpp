/*
 * Checks localized labels against a shell built from fake SDK options and two small translation
 * files in a temporary folder. The fixture redirects the data path, the preferences file and the
 * system language, then puts them back or clears them. Each test builds the shell and ticks the
 * engine once before it makes its label.
 */
#include "sdk/core/localized_text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/temp_files.h"
#include "sdk/core/core_application.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/localization_manager.h"
#include "sdk/core/sdk_services_testing.h"

namespace KelvaneNet::Foundation::Localization {
namespace {

// Builds a translation file with a single entry: the source text Greeting serves as the key and
// the target text is what a label should show.
std::string Xliff(const std::string& language, const std::string& text) {
  return "<?xml version=\"1.0\"?><xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file "
         "target-language=\"" + language + "\"><body><trans-unit><source>Greeting</source><target xml:lang=\"" +
         language + "\">" + text + "</target></trans-unit></body></file></xliff>";
}

class LocalizedTextTest : public testing::Test {
 protected:
  void SetUp() override {
    previousData_ = ostrel::Application::dataPath();
    std::filesystem::create_directories(data_.Path("Localization"));
    ASSERT_TRUE(ostrel::File::WriteAllAtomic(data_.Path("Localization/en.xlf"), std::string_view(Xliff("en-US", "Hello"))));
    ASSERT_TRUE(ostrel::File::WriteAllAtomic(data_.Path("Localization/fr.xlf"), std::string_view(Xliff("fr-FR", "Bonjour"))));
    // Must be in place before a test ticks the engine, because the shell starts its localization
    // in that tick.
    ostrel::Application::SetDataPath(data_.path());
    ostrel::PlayerPrefs::SetFile(data_.Path("prefs.json"));
    // Fixes the starting language, so the first expected text, Hello, does not depend on the
    // machine.
    ostrel::SystemInfoLanguage::SetOverride(ostrel::SystemLanguage::English);
  }
  void TearDown() override {
    KeyValueStore::ResetInstance();
    ostrel::PlayerPrefs::SetFile("");
    ostrel::Application::SetDataPath(previousData_);
    ostrel::SystemInfoLanguage::ClearOverride();
  }
  template <typename Label>
  std::pair<Label*, LocalizedText*> MakeLabel(const char* name, const char* key) {
    ostrel::GameObject* go = ostrel::GameObject::Create(name);
    // Kept inactive while it is put together, so the key is already set when activation subscribes
    // the component and shows the text.
    go->SetActive(false);
    go->AddComponent<ostrel::canvas::RectTransform>();
    // The label has to exist before SetKey, which looks for it only once.
    Label* label = go->AddComponent<Label>();
    LocalizedText* localized = go->AddComponent<LocalizedText>();
    localized->SetKey(key);
    go->SetActive(true);
    return {label, localized};
  }

  // Declared first and so destroyed last: the folder outlives the engine and the fake SDK.
  ostrel::ScopedTemporaryFolder data_;
  std::string previousData_;
  ostrel::Engine engine_;
  Testing::FakeSdk sdk_;
  Testing::LogRecorder log_;
};

TEST_F(LocalizedTextTest, ShowsItsKeyAndFollowsTheLanguage) {
  CoreApplicationOptions options = sdk_.Options();
  options.supportedLanguages = {Language::en_US, Language::fr_FR};
  CoreApplication* shell = BuildCoreApplication(options);
  engine_.Tick(0.016f);  // the shell starts its localization
  auto [text, localized] = MakeLabel<ostrel::canvas::Text>("plain", "Greeting");
  auto [rich, richLocalized] = MakeLabel<ostrel::canvas::RichTextLabel>("rich", "Greeting");
  EXPECT_EQ(text->text(), "Hello");
  EXPECT_EQ(rich->text(), "Hello");
  // Reaches both labels through the handlers they added in OnEnable; neither key is set again.
  shell->LocalizationManager()->SetCurrentLanguage(Language::fr_FR);
  EXPECT_EQ(text->text(), "Bonjour");
  EXPECT_EQ(rich->text(), "Bonjour");
  // A key without a translation is shown as it stands.
  localized->SetKey("Unknown.Key");
  EXPECT_EQ(text->text(), "Unknown.Key");

  // A disabled label no longer follows.
  richLocalized->SetEnabled(false);
  // Only the rich label was disabled, which removed its handler, so it keeps the French text.
  shell->LocalizationManager()->SetCurrentLanguage(Language::en_US);
  EXPECT_EQ(rich->text(), "Bonjour");
  EXPECT_EQ(localized->Key(), "Unknown.Key");
}

TEST_F(LocalizedTextTest, WithoutALabelOneErrorAndNothingShown) {
  BuildCoreApplication(sdk_.Options());
  engine_.Tick(0.016f);
  ostrel::GameObject* go = ostrel::GameObject::Create("bare");
  auto* localized = go->AddComponent<LocalizedText>();
  localized->SetKey("Greeting");
  // The second call finds the component already initialised and must not log again.
  localized->SetKey("Greeting");
  int errors = 0;
  // Each comparison adds 1 for a line that matches in full, so the sum is the number of such
  // errors.
  for (const auto& line : log_.Lines()) errors += line == "Error [LocalizedText] Missing Text or RichTextLabel component in bare";
  EXPECT_EQ(errors, 1);
}

TEST_F(LocalizedTextTest, AfterAStoppedInitialisationItSkipsTheMissingManager) {
  CoreApplicationOptions options = sdk_.Options();
  // Without network parameters the initialisation stops early, so _Show finds no manager and
  // leaves the label untouched.
  options.networkParameters = nullptr;
  BuildCoreApplication(options);
  engine_.Tick(0.016f);
  auto [text, localized] = MakeLabel<ostrel::canvas::Text>("plain", "Greeting");
  EXPECT_EQ(text->text(), "");
  localized->SetKey("Other");
  // Further frames and a new key still leave the label empty.
  engine_.TickFrames(2, 0.016f);
  EXPECT_EQ(text->text(), "");
}

}  // namespace
}  // namespace KelvaneNet::Foundation::Localization
