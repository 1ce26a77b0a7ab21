// The options page headless: the stored values, the narration rows, the
// language change with test tables, and what closing the page applies.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "foundation/moskplayerprefs.h"
#include "frontend/frontend_ui.h"
#include "frontend/options_page.h"
#include "frontend/start_up_menu_controller.h"
#include "game_ui/audio_controller.h"
#include "game_ui/audio_testing.h"
#include "game_ui/camera_controller.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/io/temp_files.h"
#include "platform/engine/world/physics.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "platform/widgets/ui_widget.h"
#include "scenario/game_scene_testing.h"
#include "scenario/master_message_cache.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN {
namespace {

using MOSK::Common::MOSKPlayerPrefs;
using ostrel::ui::Localization;

// Drives a real options page through its handlers, toggles, sliders and popups, and checks what
// reaches the preference store, the audio controller, the game UI and the cameras. PageRig loads
// this English table, builds the page hidden and gives it a fake set of language loaders. Two
// fixtures own an engine, temporary preferences and one rig: one runs outside an adventure, the
// other inside one. Stored values must be set before Show, which reads them, and Hide writes them
// back. A language change runs as a routine, so tests tick frames before checking its result.
constexpr const char* kEnglish =
    "KEY,English\nUI_SOUND_FX,Sound effects\nUI_DEFAULT,Default\nUI_SMALL,Small\nUI_LARGE,Large\n"
    "UI_OBJECTIVE_A,Find the well\nUI_RULE_A,No fire\n";

// Tables of the languages that have main texts; records every step of a change.
class FakeLanguageAssets : public IOptionsLanguageAssets {
 public:
  // The codes listed here are also the ones HasMainTexts accepts besides English, so adding a
  // table makes that language selectable in the popup. The tables are partial: a change to Korean
  // brings no objective or rule text.
  std::map<std::string, std::string> tables = {
      {"fr", "KEY,French\nUI_SOUND_FX,Effets sonores\nUI_DEFAULT,Normal\nUI_OBJECTIVE_A,Trouver le puits\nUI_RULE_A,Pas de feu\n"},
      {"ko", "KEY,Korean\nUI_SOUND_FX,효과음\nUI_DEFAULT,기본\n"},
  };
  // Codes for which the language warning must show. Empty by default, so a pick raises no warning
  // unless a test fills it.
  std::set<std::string> unsupportedByACampaign;
  // Tests compare this whole list, so both the order and the number of calls matter. The two
  // queries and the font switch add nothing to it.
  std::vector<std::string> calls;
  // Frames LoadLocalization waits before it merges a table. Zero loads without waiting; a larger
  // value holds a change open so that a test can act in the middle of it.
  int loadFrames = 0;
  bool dynamicFont = false;

  ostrel::Routine LoadLocalization(std::string code) override {
    // Recorded before the wait, so a load that has started is visible even while it is still
    // pending.
    calls.push_back("tables " + code);
    for (int i = 0; i < loadFrames; ++i) co_await ostrel::NextFrame();
    // The count check comes first because tables[code] would insert an empty entry for an unknown
    // code, and HasMainTexts would then accept that language. English has no entry, so a change to
    // it loads nothing here and relies on the table PageRig loaded.
    if (tables.count(code)) Localization::LoadCSV(tables[code], true);
  }
  ostrel::Routine LoadLocalizedLogo(std::string code) override {
    calls.push_back("logo " + code);
    // Makes the body a coroutine although it waits for nothing, so the caller gets a Routine as it
    // does from the loader that takes frames.
    co_return;
  }
  void UnloadAssets() override { calls.push_back("unload"); }
  ostrel::Routine LoadLanguageSupport() override {
    calls.push_back("support");
    co_return;
  }
  // English is accepted without a table, matching the interface's rule that its main texts exist.
  bool HasMainTexts(const std::string& code) override { return code == "en" || tables.count(code) > 0; }
  bool AnyCampaignUnsupported(const std::string& code) override { return unsupportedByACampaign.count(code) > 0; }
  // Keeps just the last value, so a test can see a later language clear what an earlier one set.
  void SetForceDynamicFont(bool on) override { dynamicFont = on; }
};

// The page under a UI root with a real audio controller over a recording audio manager.
struct PageRig {
  // Localization is static state, so it is reset before the English table is loaded. The audio
  // controller is created before the page because the page's switches read from it and act on it.
  explicit PageRig(ostrel::Engine& engine) : engine(engine) {
    Localization::Reset();
    Localization::LoadCSV(std::string(kEnglish));
    Localization::SetLanguage("English");
    ostrel::GameObject::Create("Audio")->AddComponent<MOSK::Common::AudioController>();
    ostrel::GameObject::Create("UICamera")->AddComponent<ostrel::ui::UICamera>();
    uiRoot = ostrel::GameObject::Create("UI Root");
    uiRoot->SetLayer(5);
    uiRoot->AddComponent<ostrel::ui::UIRoot>();
    uiRoot->AddComponent<ostrel::ui::UIPanel>();
    page = FrontEndUI::BuildOptionsPage(uiRoot);
    // Set before any test picks a language; otherwise the page would turn to the application
    // object's loaders.
    page->SetLanguageAssets(assets);
    engine.Tick(0.02f);
  }
  // Clears the static localization and UI camera state so that it does not carry over into the
  // next test.
  ~PageRig() {
    Localization::Reset();
    ostrel::ui::UICamera::ResetState();
  }

  // Each frame lasts 0.05 s. Six frames make 0.3 s, enough to finish the 0.2 s colour fade of a
  // row; three make 0.15 s and would stop partway.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Tick(0.05f);
  }
  MOSK::Common::AudioController* audio() { return MOSK::Common::AudioController::Instance(); }
  // Picks the popup item of a language code as a click would.
  void Pick(const std::string& code) { page->PopupLanguage->SetValue(*UIOptionsPage::GetLanguageLabelForCode(code)); }
  // Passes true to include inactive objects, since the page is built hidden and some rows stay
  // hidden. Returns the first match by name, or null, which callers here use without a check.
  ostrel::GameObject* Find(const std::string& name) {
    for (ostrel::Transform* t : page->gameObject()->GetComponentsInChildren<ostrel::Transform>(true))
      if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
  }
  ostrel::GameObject* ConfirmButton() { return Find("ButtonConfirm"); }
  // Reads the first collider found under the row, even an inactive one, to stand for the whole
  // row. The row must contain a collider.
  bool RowColliderEnabled(ostrel::GameObject* row) {
    return row->GetComponentInChildren<ostrel::Collider>(true)->enabled();
  }

  ostrel::Engine& engine;
  // Being a member, it exists before the constructor body creates the audio controller.
  MOSK::Common::testing::RecordingAudioManager manager;
  // Shared with the page, so a test can set up the loaders and read their calls while the page
  // uses them.
  std::shared_ptr<FakeLanguageAssets> assets = std::make_shared<FakeLanguageAssets>();
  ostrel::GameObject* uiRoot = nullptr;
  UIOptionsPage* page = nullptr;
};

class OptionsPageTest : public ::testing::Test {
 protected:
  // The members are constructed before this body runs, so the page already exists when the data
  // path and the fake game UI are set. Building the page must not depend on either.
  OptionsPageTest() {
    ostrel::Application::SetPersistentDataPath(home.path());
    ui = ostrel::GameObject::Create("UI_Game")->AddComponent<testing::FakeUIGame>();
    ScenarioServices::SetUIGame(ui);
  }
  // Runs before the members are destroyed, so the services drop the fake UI while the engine that
  // holds it still exists.
  ~OptionsPageTest() override { ScenarioServices::SetUIGame(nullptr); }
  // Declared before the rig, which keeps a reference to it: the engine is built first and
  // destroyed after the rig.
  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::ScopedTemporaryFolder home;
  testing::FakeUIGame* ui = nullptr;
  PageRig rig{engine};
};

TEST_F(OptionsPageTest, FirstShowTakesTheDefaults) {
  UIOptionsPage* p = rig.page;
  // Built hidden, and already the page the in-game menu opens.
  EXPECT_FALSE(p->gameObject()->activeSelf());
  EXPECT_EQ(GameUIServices::OptionsPageIfAny(), static_cast<IOptionsPage*>(p));
  p->Show(false);
  EXPECT_TRUE(p->gameObject()->activeSelf());
  EXPECT_TRUE(p->ToggleSoundFX->value());
  EXPECT_TRUE(p->ToggleMusic->value());
  EXPECT_TRUE(p->ToggleVoiceover->value());
  // In English the narration switches start as the audio controller reads them; the English row is hidden.
  EXPECT_EQ(p->ToggleLocalizedVoiceover->value(), rig.audio()->PlayEnglishVoiceoverIfUnavailable());
  EXPECT_FALSE(p->LocalizedVoiceoverParent->activeSelf());
  EXPECT_FALSE(p->ToggleShowZoomBar->value());
  EXPECT_FALSE(p->ToggleClassicBattleboard->value());
  for (ostrel::ui::UISlider* s : {p->SliderSoundFX.get(), p->SliderMusic.get(), p->SliderPanSpeed.get(),
                                  p->SliderZoomSpeed.get(), p->SliderOrbitSpeed.get()})
    EXPECT_FLOAT_EQ(s->value(), 0.5f);
  EXPECT_EQ(p->LabelSelectedLanguage->text(), "English");
  EXPECT_EQ(p->PopupLanguage->value(), "English");
  EXPECT_EQ(p->LabelSelectedFontSize->text(), "Default");
  // Index 1 is the Default size, which is also where an unknown stored size ends up.
  EXPECT_EQ(p->FontIndex(), 1);
  // The graphics button stays hidden.
  EXPECT_FALSE(p->GraphicSettingsButton->activeSelf());
}

TEST_F(OptionsPageTest, SoundEffectsOffSwitchesNarrationOffAndGreysItsRows) {
  // A language other than English is needed here, because in English the row for English narration
  // is hidden.
  MOSKPlayerPrefs::SetString("PREF_LANGUAGE", "fr");
  MOSKPlayerPrefs::SetBool("PREF_VOICEOVER", true);
  MOSKPlayerPrefs::SetBool("PREF_ENGLISH_VOICEOVER", true);
  UIOptionsPage* p = rig.page;
  p->Show(false);
  ASSERT_TRUE(p->ToggleLocalizedVoiceover->value());
  ostrel::GameObject* voiceRow = rig.Find("RowVoiceover");
  ostrel::GameObject* englishRow = rig.Find("RowLocalizedVoiceover");

  p->ToggleSoundFX->Set(false, true);
  EXPECT_FALSE(p->ToggleVoiceover->value());
  EXPECT_FALSE(p->ToggleLocalizedVoiceover->value());
  // The page is still open: audio switches reach the controller at once and do not wait for Hide.
  EXPECT_FALSE(rig.audio()->IsFXON());
  EXPECT_FALSE(rig.audio()->IsVoiceoverON());
  EXPECT_FALSE(rig.audio()->PlayEnglishVoiceoverIfUnavailable());
  EXPECT_FALSE(rig.RowColliderEnabled(voiceRow));
  EXPECT_FALSE(rig.RowColliderEnabled(englishRow));
  // Lets the fade finish, so the caption has reached grey, 0.5, rather than a shade on the way
  // from white.
  rig.Frames(6);
  auto* caption = voiceRow->transform()->Find("Caption")->gameObject()->GetComponent<ostrel::ui::UIWidget>();
  EXPECT_NEAR(caption->color().r, 0.5f, 1e-3);

  p->ToggleSoundFX->Set(true, true);
  EXPECT_TRUE(rig.audio()->IsFXON());
  EXPECT_TRUE(rig.RowColliderEnabled(voiceRow));
  // The narration row is usable again but stays off; the English row needs narration.
  EXPECT_FALSE(p->ToggleVoiceover->value());
  EXPECT_FALSE(p->ToggleLocalizedVoiceover->value());
  EXPECT_FALSE(rig.RowColliderEnabled(englishRow));
  rig.Frames(6);
  EXPECT_NEAR(caption->color().r, 1.0f, 1e-3);
  p->ToggleVoiceover->Set(true, true);
  EXPECT_TRUE(rig.RowColliderEnabled(englishRow));
  EXPECT_TRUE(rig.audio()->IsVoiceoverON());
}

TEST(OptionsLanguageTablesTest, SystemLanguageOfEveryCodeAndName) {
  struct Row {
    const char* code;
    const char* name;
    int system;
  };
  const Row rows[] = {{"en", "English", 10},   {"zh", "Chinese", 6},  {"de", "German", 15},  {"es", "Spanish", 34},
                      {"fr", "French", 14},    {"it", "Italian", 21}, {"pl", "Polish", 27},  {"pt", "Portuguese", 28},
                      {"cz", "Czech", 7},      {"ru", "Russian", 30}, {"ko", "Korean", 23},  {"hu", "Hungarian", 18},
                      {"uk", "Ukrainian", 38}};
  for (const Row& r : rows) {
    EXPECT_EQ(UIOptionsPage::GetSystemLanguage(r.code), r.system) << r.code;
    EXPECT_EQ(UIOptionsPage::GetSystemLanguage(r.name), r.system) << r.name;
    EXPECT_EQ(UIOptionsPage::GetWidgetLanguageForCode(r.code), r.name);
  }
  // Names and codes outside the tables fall back to 10, the value of English. Czech is keyed "cz"
  // here, so "cs" counts as unknown.
  for (const char* other : {"Klingon", "", "cs", "EN"}) EXPECT_EQ(UIOptionsPage::GetSystemLanguage(other), 10) << other;
  EXPECT_EQ(UIOptionsPage::GetLanguageLabelForCode("ko"), "한국어");
  EXPECT_FALSE(UIOptionsPage::GetLanguageLabelForCode("xx").has_value());
  // This lookup takes codes alone; a language name gives an empty result, unlike
  // GetSystemLanguage, which accepts both.
  EXPECT_FALSE(UIOptionsPage::GetWidgetLanguageForCode("French").has_value());
}

TEST_F(OptionsPageTest, ConfirmedFrenchMergesItsTablesAndUpdatesThePage) {
  ostrel::GameObject* title = ostrel::GameObject::Create("Title");
  auto* menu = title->AddComponent<StartUpMenuController>();
  rig.page->StartupMenu = menu;
  int refreshed = 0;
  rig.page->RefreshCampaignAvailability = [&] { ++refreshed; };
  UIOptionsPage* p = rig.page;
  p->Show(false);
  auto* caption = rig.Find("RowSoundFX")->transform()->Find("Caption")->gameObject()->GetComponent<ostrel::ui::UILabel>();
  rig.Frames(1);
  EXPECT_EQ(caption->text(), "Sound effects");

  // Picking opens the dialog and remembers the code; nothing is loaded until the change is
  // confirmed.
  rig.Pick("fr");
  EXPECT_TRUE(p->DialogLanguageConfirm->activeSelf());
  EXPECT_EQ(p->PendingLanguageCode(), "fr");
  EXPECT_TRUE(rig.assets->calls.empty());
  p->OnLanguageChangeConfirmed();
  rig.Frames(3);
  // The tables come first and the language support last. The unload step belongs to a change made
  // outside an adventure; inside one it is left out.
  EXPECT_EQ(rig.assets->calls, (std::vector<std::string>{"tables fr", "logo fr", "unload", "support"}));
  EXPECT_EQ(Localization::language(), "French");
  EXPECT_EQ(caption->text(), "Effets sonores");
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_LANGUAGE", ""), "fr");
  EXPECT_FALSE(p->DialogLanguageConfirm->activeSelf());
  EXPECT_FALSE(p->PendingLanguageCode().has_value());
  // English is index 0, and French is the fifth language, index 4.
  EXPECT_EQ(p->LanguageIndex(), 4);
  EXPECT_EQ(p->LabelSelectedLanguage->text(), "Français");
  // The selected size is shown through its key, so the label follows the language too: UI_DEFAULT
  // reads "Normal" in the French table.
  EXPECT_EQ(p->LabelSelectedFontSize->text(), "Normal");
  EXPECT_TRUE(p->LocalizedVoiceoverParent->activeSelf());
  EXPECT_FALSE(p->ToggleLocalizedVoiceover->value());
  EXPECT_TRUE(menu->LanguageChanged);
  EXPECT_EQ(refreshed, 1);
  EXPECT_FALSE(rig.assets->dynamicFont);

  // Back to English: no dialog.
  rig.assets->calls.clear();
  // English needs no confirmation, so the pick itself starts the change. The calls were cleared
  // just before, so the first entry belongs to this change.
  rig.Pick("en");
  EXPECT_FALSE(p->DialogLanguageConfirm->activeSelf());
  rig.Frames(3);
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_LANGUAGE", ""), "en");
  EXPECT_EQ(rig.assets->calls.front(), "tables en");
  EXPECT_FALSE(p->LocalizedVoiceoverParent->activeSelf());
}

TEST_F(OptionsPageTest, KoreanForcesTheDynamicFontAndFrenchClearsIt) {
  UIOptionsPage* p = rig.page;
  p->Show(false);
  rig.Pick("ko");
  p->OnLanguageChangeConfirmed();
  rig.Frames(3);
  EXPECT_TRUE(rig.assets->dynamicFont);
  EXPECT_EQ(Localization::language(), "Korean");
  // Changes straight from Korean, so the font flag is still on and French has to clear it.
  rig.Pick("fr");
  p->OnLanguageChangeConfirmed();
  rig.Frames(3);
  EXPECT_FALSE(rig.assets->dynamicFont);
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_LANGUAGE", ""), "fr");
}

TEST_F(OptionsPageTest, LanguagesWithoutMainTextsCannotBePicked) {
  UIOptionsPage* p = rig.page;
  p->Show(false);
  using Popup = MOSK::Common::MOSK_UIPopupList;
  EXPECT_TRUE(p->PopupLanguage->CanSelectItem(Popup::MakeData(std::string("en"))));
  EXPECT_TRUE(p->PopupLanguage->CanSelectItem(Popup::MakeData(std::string("fr"))));
  // German has no table in the fake, so its item is refused, while the font size "Large" below is
  // not checked against any texts.
  EXPECT_FALSE(p->PopupLanguage->CanSelectItem(Popup::MakeData(std::string("de"))));
  EXPECT_FALSE(p->PopupLanguage->CanSelectItem(nullptr));
  EXPECT_TRUE(p->PopupFontSize->CanSelectItem(Popup::MakeData(std::string("Large"))));
  // Picking it anyway does not open the confirmation.
  p->PopupLanguage->Show();
  ASSERT_TRUE(p->PopupLanguage->isOpen());
  // Guards the loop: without it, a popup that lacked the German item would pass with no colour
  // checked.
  bool sawGerman = false;
  for (const auto& label : p->PopupLanguage->labels())
    if (label->gameObject()->name() == "Item_de") {
      sawGerman = true;
      EXPECT_EQ(label->color(), p->PopupLanguage->textColorNonSelectable);
    }
  EXPECT_TRUE(sawGerman);
}

TEST_F(OptionsPageTest, TheWarningIsAboutThePickedLanguage) {
  rig.assets->unsupportedByACampaign = {"ko"};
  UIOptionsPage* p = rig.page;
  p->Show(false);
  EXPECT_FALSE(p->LabelLanguageWarning->gameObject()->activeSelf());
  // The warning is decided at the pick, before any confirmation, from the language picked and not
  // from the one in use.
  rig.Pick("ko");
  EXPECT_TRUE(p->LabelLanguageWarning->gameObject()->activeSelf());
  p->OnLanguageChangeCanceled();
  EXPECT_FALSE(p->DialogLanguageConfirm->activeSelf());
  // Cancelling puts the popup back on the stored language, so it does not go on showing Korean.
  EXPECT_EQ(p->PopupLanguage->value(), "English");
  rig.Pick("fr");
  EXPECT_FALSE(p->LabelLanguageWarning->gameObject()->activeSelf());
  // Two picks without a confirmation have stored nothing. The default of "en" covers a preference
  // that was never written.
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_LANGUAGE", "en"), "en");
}

TEST_F(OptionsPageTest, ASecondConfirmDuringAChangeIsIgnored) {
  // Four waiting frames keep the first change unfinished when the second confirmation arrives
  // after one frame; the eight frames that follow let it end.
  rig.assets->loadFrames = 4;
  UIOptionsPage* p = rig.page;
  p->Show(false);
  rig.Pick("fr");
  p->OnLanguageChangeConfirmed();
  rig.Frames(1);
  EXPECT_TRUE(p->IsChangingLanguage());
  p->OnLanguageChangeConfirmed();
  rig.Frames(8);
  // A second change would have repeated these entries, so the single run shows that the extra
  // confirmation started nothing.
  EXPECT_EQ(rig.assets->calls, (std::vector<std::string>{"tables fr", "logo fr", "unload", "support"}));
  EXPECT_FALSE(p->IsChangingLanguage());
}

TEST_F(OptionsPageTest, UnknownStoredValuesReadAsEnglishAndDefault) {
  MOSKPlayerPrefs::SetString("PREF_LANGUAGE", "xx");
  MOSKPlayerPrefs::SetString("PREF_TEXTSIZE", "Huge");
  UIOptionsPage* p = rig.page;
  // Capturing starts before the first Show, so the count covers both shows.
  ostrel::LogCapture log;
  p->Show(false);
  p->Hide(false);
  // Hide has just replaced the bad values with "en" and "Default", so they are put back to make
  // the second Show meet them again.
  MOSKPlayerPrefs::SetString("PREF_LANGUAGE", "xx");
  MOSKPlayerPrefs::SetString("PREF_TEXTSIZE", "Huge");
  p->Show(false);
  EXPECT_EQ(log.Count(ostrel::LogType::Error), 2u);  // once for each value, not at each show
  EXPECT_EQ(p->LanguageIndex(), 0);
  EXPECT_EQ(p->LabelSelectedLanguage->text(), "English");
  EXPECT_EQ(p->FontIndex(), 1);
  p->Hide(false);
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_LANGUAGE", ""), "en");
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_TEXTSIZE", ""), "Default");
}

TEST_F(OptionsPageTest, HidingAPageThatIsNotShownStoresNothing) {
  // Both values differ from what an unshown page holds. If Hide saved without a prior Show, it
  // would overwrite them with the page's defaults.
  MOSKPlayerPrefs::SetBool("PREF_MUSIC", false);
  MOSKPlayerPrefs::SetString("PREF_LANGUAGE", "fr");
  rig.page->Hide(false);
  EXPECT_FALSE(MOSKPlayerPrefs::GetBool("PREF_MUSIC", true));
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_LANGUAGE", ""), "fr");
}

TEST_F(OptionsPageTest, TextSizeIsStoredAndAppliedAtOnce) {
  UIOptionsPage* p = rig.page;
  p->Show(false);
  testing::TakeTrace();
  // The popup works with localization keys, while the preference stores the plain size name:
  // UI_LARGE becomes "Large".
  p->PopupFontSize->SetValue("UI_LARGE");
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_TEXTSIZE", ""), "Large");
  EXPECT_EQ(p->LabelSelectedFontSize->text(), "Large");
  EXPECT_EQ(ui->fontSize, "Large");
}

TEST_F(OptionsPageTest, HidingOutsideAnAdventureStoresEveryValue) {
  UIOptionsPage* p = rig.page;
  p->Show(false);
  p->ToggleMusic->Set(false, true);
  EXPECT_FALSE(rig.audio()->IsMusicON());
  p->SliderMusic->Set(0.25f, true);
  EXPECT_FLOAT_EQ(rig.audio()->MusicVolume(), 0.25f);
  p->SliderSoundFX->Set(0.75f, true);
  // The speed sliders have no change handler on the page. Their values are read when it hides, so
  // they can be set without notifying anyone.
  p->SliderPanSpeed->Set(0.1f, false);
  p->SliderZoomSpeed->Set(0.2f, false);
  p->SliderOrbitSpeed->Set(0.9f, false);
  p->ToggleShowZoomBar->Set(true, true);
  p->ToggleClassicBattleboard->Set(true, true);
  p->Hide(false);
  EXPECT_FALSE(p->gameObject()->activeSelf());
  EXPECT_FALSE(MOSKPlayerPrefs::GetBool("PREF_MUSIC", true));
  EXPECT_NEAR(MOSKPlayerPrefs::GetFloat("PREF_MUSIC_LEVEL", 0), 0.25f, 0.03f);
  EXPECT_NEAR(MOSKPlayerPrefs::GetFloat("PREF_SOUNDFX_LEVEL", 0), 0.75f, 0.03f);
  EXPECT_NEAR(MOSKPlayerPrefs::GetFloat("PREF_PAN_SPEED", 0), 0.1f, 0.03f);
  EXPECT_NEAR(MOSKPlayerPrefs::GetFloat("PREF_ZOOM_SPEED", 0), 0.2f, 0.03f);
  EXPECT_NEAR(MOSKPlayerPrefs::GetFloat("PREF_ORBIT_SPEED", 0), 0.9f, 0.03f);
  EXPECT_TRUE(MOSKPlayerPrefs::GetBool("PREF_SHOW_ZOOM_BAR", false));
  EXPECT_TRUE(MOSKPlayerPrefs::GetBool("PREF_BB_CLASSIC", false));
  // The sound effects switch was not touched, yet it is stored as well. The false default would
  // reveal a value that was never written.
  EXPECT_TRUE(MOSKPlayerPrefs::GetBool("PREF_SOUNDFX", false));
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_LANGUAGE", ""), "en");
  // Shown again, the page reads what was stored.
  p->Show(false);
  EXPECT_FALSE(p->ToggleMusic->value());
  EXPECT_TRUE(p->ToggleShowZoomBar->value());
}

// --- Inside an adventure ------------------------------------------------------------------

class OptionsInAdventureTest : public ::testing::Test {
 protected:
  OptionsInAdventureTest() {
    // A battleboard is chosen because the classic look changes the token mode there; a normal
    // adventure keeps its own.
    game.MakeAdventure(game.MakeAdventureModel(AdventureTypes::Battleboard), nullptr);
  }
  ostrel::testing::TemporaryPlayerPrefs prefs;
  testing::GameSceneFixture game;
  // Declared after the game fixture, whose engine it builds the page in.
  PageRig rig{game.engine};
};

TEST_F(OptionsInAdventureTest, HidingAppliesTheSpeedsZoomBarAndAudioToTheGame) {
  UIOptionsPage* p = rig.page;
  p->Show(false);
  p->SliderPanSpeed->Set(0.2f, false);
  p->SliderZoomSpeed->Set(0.6f, false);
  p->SliderOrbitSpeed->Set(1.0f, false);
  p->ToggleShowZoomBar->Set(true, true);
  p->Hide(false);
  // The speeds must reach both cameras, not just the one in use.
  for (testing::FakeCamera* camera : {game.world, game.battleboard}) {
    EXPECT_NEAR(camera->panSpeed, 0.2f, 0.03f);
    EXPECT_NEAR(camera->zoomSpeed, 0.6f, 0.03f);
    EXPECT_NEAR(camera->orbitSpeed, 1.0f, 0.03f);
  }
  EXPECT_TRUE(game.scene.zoom.visible);
  // On a battleboard the classic look is the flat tokens: full 3D (rivers shown) exactly when it is off.
  auto rivers = [] {
    // Keeps the last matching line, since the final state is what counts when the mode is set more
    // than once. Stays empty when the trace has no such line, which fails the comparison.
    std::string last;
    for (const std::string& line : testing::TakeTrace())
      if (line.rfind("board.rivers", 0) == 0) last = line;
    return last;
  };
  EXPECT_EQ(rivers(), "board.rivers on");
  p->Show(false);
  p->ToggleShowZoomBar->Set(false, true);
  p->ToggleClassicBattleboard->Set(true, true);
  p->ToggleMusic->Set(false, true);
  p->Hide(false);
  EXPECT_FALSE(game.scene.zoom.visible);
  EXPECT_EQ(rivers(), "board.rivers off");
  EXPECT_FALSE(rig.audio()->IsMusicON());
}

// The board's real camera rig takes the page's speeds: a slider at its end
// gives the top of the preference's range.
TEST_F(OptionsInAdventureTest, TheSlidersSetTheRealCameraRigsSpeeds) {
  // This local hides the fixture's member of the same name, which is why the page is reached
  // through this->rig below.
  CameraController* rig = BuildBoardCameraRig("CameraWorld", BoardCameraSlot::World);
  ASSERT_NE(rig, nullptr);
  game.controller->CameraWorld = rig;
  UIOptionsPage* p = this->rig.page;
  p->Show(false);
  p->SliderPanSpeed->Set(1.0f, false);
  p->SliderZoomSpeed->Set(0.0f, false);
  p->SliderOrbitSpeed->Set(0.5f, false);
  p->Hide(false);
  // The three positions cover the range: 1 gives the maximum pan speed, 0 the minimum zoom speed
  // and 0.5 an orbit speed of 30.
  EXPECT_FLOAT_EQ(rig->PanSpeed, CameraController::kMaxPanSpeed);
  EXPECT_FLOAT_EQ(rig->ZoomSpeed, CameraController::kMinZoomSpeed);
  EXPECT_FLOAT_EQ(rig->OrbitSpeed, 30.0f);
  // The fake camera goes back before the real rig is destroyed, so the controller is not left
  // pointing at a deleted object.
  game.controller->CameraWorld = game.world;
  ostrel::Object::DestroyImmediate(rig->gameObject());
}

TEST_F(OptionsInAdventureTest, ANormalAdventureKeepsItsTokenMode) {
  // Replaces the battleboard adventure that the fixture's constructor made.
  game.MakeAdventure(game.MakeAdventureModel(AdventureTypes::Normal), nullptr);
  rig.page->Show(false);
  // Discards the lines traced during set-up, so the loop below sees just what Hide does.
  testing::TakeTrace();
  rig.page->Hide(false);
  for (const std::string& line : testing::TakeTrace()) EXPECT_NE(line.rfind("board.rivers", 0), 0u) << line;
}

TEST_F(OptionsInAdventureTest, ALanguageChangeRebuildsTheAdventureTextsAndKeepsItsAssets) {
  // The record holds compressed keys and not finished text, so the same record can be turned into
  // text again in the new language.
  game.record->CurrentObjective = *MasterMessageCache::CompressKey("UI_OBJECTIVE_A", -1, -1, -1);
  game.record->CurrentAdventureRules = {*MasterMessageCache::CompressKey("UI_RULE_A", -1, -1, -1)};
  UIOptionsPage* p = rig.page;
  p->Show(false);
  testing::TakeTrace();
  rig.Pick("fr");
  p->OnLanguageChangeConfirmed();
  rig.Frames(3);
  // No unload step here: the running adventure still uses its assets.
  EXPECT_EQ(rig.assets->calls, (std::vector<std::string>{"tables fr", "logo fr", "support"}));
  // The objective comes from the French table, and reaches the game UI without the adventure being
  // restarted.
  EXPECT_EQ(game.ui->objective, "Trouver le puits");
  EXPECT_EQ(game.ui->rules, (std::vector<std::string>{"Pas de feu"}));
}

}  // namespace
}  // namespace MOSK::VARN
