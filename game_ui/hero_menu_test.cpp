/*
 * Runs the hero menu dialog inside a simulated game scene and checks what it writes to the
 * session, the log, the popup and the sound calls. A small catalogue supplies heroes, titles,
 * tests and items, and a rig puts the dialog, a running adventure and a recording audio layer on
 * top of a three-hero scene. Tests first write the session record, then open the dialog, because
 * it reads the session when it loads. After that they press controls and advance frames, since the
 * popup and its fades need simulated time between two answers.
 */
#include "game_ui/hero_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/globals.h"
#include "content/models.h"
#include "content/user_collection.h"
#include "game_ui/audio_controller.h"
#include "game_ui/audio_testing.h"
#include "game_ui/game_view_button.h"
#include "game_ui/infinite_list.h"
#include "game_ui/interface_scene.h"
#include "game_ui/item_mini_view.h"
#include "game_ui/message_popup.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_tools.h"
#include "content/ui_localization_packet.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/game_scene_testing.h"
#include "scenario/master_message_cache.h"
#include "scenario/save_records.h"

namespace MOSK::VARN {
namespace {

using ostrel::GameObject;

constexpr int kAdventureId = 7;  // the fixture's adventure model

// The catalogue: three heroes, titles 13 and 21, the three last-stand tests and four items.
struct Catalogue {
  // With withLastStands false the campaign has no last-stand models, so the dialog finds no test
  // to ask. That is the failure path one of the tests needs.
  explicit Catalogue(bool withLastStands) {
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    product = ostrel::ScriptableObject::CreateInstance<ProductModel>();
    product->SetName(UserCollectionManager::kCoreSetKey);
    db->Products.push_back(product.get());
    // Model ids start at 1 while heroes in the session are counted from 0, so GetHero(1) carries
    // the name key HERO_2_NAME.
    for (int id = 1; id <= 3; ++id) {
      auto hero = Make<HeroModel>(id);
      hero->NameKey = "HERO_" + std::to_string(id) + "_NAME";
      product->Heroes.push_back(hero);
    }
    // These ids match kTitleSeasoned (13) and kTitleLastHeroStanding (21) in the dialog; the
    // titles have to exist here for a passed stand to award them.
    for (int id : {13, 21}) {
      auto title = Make<TitleModel>(id);
      title->NameKey = "TITLE_" + std::to_string(id);
      product->Titles.push_back(title);
    }
    campaign = ostrel::ScriptableObject::CreateInstance<CampaignModel>();
    campaign->SetName("Campaign");
    campaign->RequiredProduct = product.get();
    db->Campaigns.push_back(campaign.get());
    if (withLastStands)
      for (DamageType type : {DamageType::Physical, DamageType::Fear, DamageType::Corruption}) {
        // The enum value serves both as id and in the message key, so a test can tell from the
        // popup text which kind was picked: a corruption stand shows text starting with TEST_30.
        auto stand = Make<LastStandModel>(static_cast<int>(type));
        stand->Type = type;
        stand->MessageKeys = {"TEST_" + std::to_string(static_cast<int>(type))};
        campaign->LastStands.push_back(stand);
      }
    // Item ids are all non-zero, which lets the inventory test use 0 for an empty slot.
    for (int id = 11; id <= 14; ++id) {
      auto item = Make<ItemModel>(id);
      item->NameKey = "ITEM_" + std::to_string(id);
      product->Items.push_back(ItemQuantity{item, 1});
    }
    Publish();
  }
  // Ownership lives in the preferences: publish again once the scene has its own.
  void Publish() {
    // The manager gets a plain pointer, so the database has to outlive its use there.
    UserCollectionManager::Initialize(db.get());
    UserCollectionManager::LoadUserCollection();
  }
  // A destructor's body runs before the members are released, so the manager is cleared while the
  // database and its models still exist.
  ~Catalogue() { UserCollectionManager::Clear(); }

  // Creates a model, gives it a name and id, and returns a plain pointer. The shared pointer
  // stored in keep is what holds the model alive, so the result is valid only as long as the
  // catalogue.
  template <class T>
  T* Make(int id) {
    auto m = ostrel::ScriptableObject::CreateInstance<T>();
    m->SetName(std::string("Model") + std::to_string(id));
    m->_id = id;
    keep.push_back(m);
    return m.get();
  }

  std::shared_ptr<VARN_Database> db;
  std::shared_ptr<ProductModel> product;
  std::shared_ptr<CampaignModel> campaign;
  std::vector<std::shared_ptr<ostrel::ScriptableObject>> keep;
};

// A game scene of three heroes with the hero menu built under a widget root
// and shown, the running adventure, and an audio controller that records.
struct Rig {
  // Builds the scene in a fixed order: the catalogue is published before the dialog is built, and
  // the adventure is made current before the first tick. The dialog gets no HUD (nullptr).
  explicit Rig(bool withLastStands = true) : catalogue(withLastStands) {
    catalogue.Publish();
    root = GameObject::Create("UI Root");
    root->SetLayer(kInterfaceLayer);
    root->AddComponent<ostrel::ui::UIPanel>();
    menu = BuildHeroMenuDialog(root, nullptr);
    adventure = f.MakeAdventure(f.MakeAdventureModel(), nullptr);
    // The log is looked up by adventure id, so the record has to name the same adventure that
    // Log() asks for.
    f.record->CurrentAdventureId = kAdventureId;
    audio = GameObject::Create("Audio")->AddComponent<Common::AudioController>();
    f.engine.Tick(0.02f);
    // Drops whatever was recorded during set-up, so that a test counts only the sounds of its own
    // actions.
    sounds.Clear();
  }
  // Removes the dialog and the audio object while the fixture's engine is still alive, as members
  // are destroyed only after this body. Objects that are already gone are skipped.
  ~Rig() {
    for (GameObject* go : {root, audio->gameObject()})
      if (go->IsAlive()) ostrel::Object::DestroyImmediate(go);
  }

  // Loads before showing, and shows without a tween so that the dialog is visible at once. Session
  // values a test wants on the first page must be set before this call.
  void Open() {
    menu->Load();
    menu->Show(false);
    f.engine.Tick(0.02f);
  }
  MessagePopup* Popup() const { return menu->PopupLastStand.get(); }
  bool PopupShows() const { return Popup()->IsShowingMessage(); }
  std::string PopupText() const { return Popup()->_textLabel ? Popup()->_textLabel->text() : ""; }
  // Presses a control of the popup as a click does, then lets its fade run out.
  void Answer(const std::string& path) {
    ostrel::Transform* t = Popup()->transform()->Find(path);
    // A failed ASSERT leaves only this helper, not the calling test, so later checks still run and
    // may fail as well. The path in the message tells which answer was missing.
    ASSERT_NE(t, nullptr) << path;
    ASSERT_TRUE(PopupShows()) << path;
    // The popup takes answers once its layout delay has run out.
    for (int i = 0; i < 40 && f.delay.persistent->InputDelay() > 0.0f; ++i) f.Frames(1, 0.05f);
    t->gameObject()->GetComponent<GameViewButton>()->OnButtonClicked();
    f.Frames(4, 0.1f);
  }
  void TapPortrait(int index) {
    GameObject* go = menu->HeroPortraits[static_cast<size_t>(index)]->gameObject();
    // Goes through the button's own onClick list instead of calling the portrait, so the wiring
    // made by the builder is tested too.
    ostrel::ui::EventDelegate::Execute(go->GetComponent<ostrel::ui::UIButton>()->onClick);
    f.Frames(2, 0.1f);
  }
  // Reads the running adventure's messages of one round. A null result becomes an empty list, so
  // callers can compare sizes and contents directly.
  std::vector<std::string> Log(int round) const {
    const std::vector<std::string>* m = f.data->MessageCache->GetMessages(kAdventureId, -1, round);
    return m != nullptr ? *m : std::vector<std::string>{};
  }
  // Returns the sounds since the last call and empties the recorder, which ties each check to the
  // step just made.
  std::vector<std::string> TakeSounds() {
    std::vector<std::string> out = sounds.calls;
    sounds.Clear();
    return out;
  }
  // Looks at the whole hierarchy: an object that is switched on under a hidden page counts as
  // inactive, and so does an empty reference.
  static bool Active(const ostrel::Ref<GameObject>& go) { return go && go->activeInHierarchy(); }

  // Members are built in this order and destroyed in reverse. The catalogue stands first so that
  // its models exist before the scene and are released after it.
  Catalogue catalogue;
  testing::GameSceneFixture f{3};
  Common::testing::RecordingAudioManager sounds;
  GameObject* root = nullptr;
  UIHeroMenuDialog* menu = nullptr;
  Adventure* adventure = nullptr;
  Common::AudioController* audio = nullptr;
};

// Calls of a sound ("PlaySound <group>"), whatever their options.
int Count(const std::vector<std::string>& calls, const std::string& sound) {
  // The added space makes the match end at the group's full name: "PlaySound Default" would not
  // count a call of "PlaySound DefaultButton".
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(sound + " ", 0) == 0; }));
}

// Indices outside 0 to 4 take the nearest end: -3 gives the key of 0, and 9 gives the key of 4.
TEST(HeroMenuTest, VirtueKeysClampToTheFiveGlyphs) {
  const std::vector<std::pair<int, std::string>> rows = {{-3, "GLYPH_MIGHT"}, {0, "GLYPH_MIGHT"},  {1, "GLYPH_FOCUS"},
                                                         {2, "GLYPH_SPIRIT"}, {3, "GLYPH_WISDOM"}, {4, "GLYPH_WIT"},
                                                         {9, "GLYPH_WIT"}};
  for (const auto& [index, key] : rows) EXPECT_EQ(UIHeroMenuDialog::GetVirtueKey(index), key) << index;
}

TEST(HeroMenuTest, TheLoreCardShowsTheNameAndGrowsUnderThePointer) {
  Rig rig;
  GameObject* go = GameObject::Create("Lore");
  go->SetLayer(kInterfaceLayer);
  auto* grow = go->AddComponent<ostrel::ui::TweenScale>();
  grow->from = ostrel::Vector3(1, 1, 1);
  grow->to = ostrel::Vector3(1.2f, 1.2f, 1);
  grow->duration = 0.1f;
  // The tween starts disabled, so the card keeps scale 1 until the pointer enters it.
  grow->SetEnabled(false);
  auto* lore = go->AddComponent<UIHeroLore>();
  auto* label = ostrel::ui::UITools::AddWidget<ostrel::ui::UILabel>(go, 1, "Name");
  lore->LabelName = label->gameObject()->AddComponent<UILocalizationPacket>();
  lore->Load(rig.f.data->GetHero(1), true);
  EXPECT_EQ(lore->Model(), rig.f.data->GetHero(1));
  EXPECT_EQ(label->text(), "HERO_2_NAME");
  lore->OnHoverOver();
  // Three frames of 0.1 s are longer than the tween's 0.1 s, so the scale has reached its end
  // value exactly.
  rig.f.Frames(3, 0.1f);
  EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.2f);
  lore->OnHoverOut();
  rig.f.Frames(3, 0.1f);
  EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.0f);
  lore->Unload();
  // Unloading forgets the hero's index, so the lookup gives null although the hero is still in the
  // session.
  EXPECT_EQ(lore->Model(), nullptr);
  ostrel::Object::DestroyImmediate(go);
}

// Plays whole stands from the start to the closing page and compares the session, the log and the
// portrait with a table. Each row has a new rig, so no result carries over to the next.
TEST(HeroMenuTest, LastStandsRunToTheirResults) {
  struct Row {
    const char* name;
    std::vector<int> statuses;
    int hero;
    DamageType type;
    int difficulty;
    int corruption;
    bool pass;
    // Expected afterwards.
    int difficultyAfter;
    int statusAfter;
    int corruptionAfter;
    std::string resultKey;
    std::vector<int> titles;
    bool ends;
  };
  // The rows hold the rules. A pass raises the difficulty by one; a failure leaves it and sets the
  // status to 1. A corruption stand takes one corruption either way, 4 to 3. Title 13 comes when
  // the difficulty goes from 3 to 4, not from 2 to 3. Title 21 comes for a pass as the only hero
  // standing, and is given before 13. The game ends when the last standing hero fails.
  const std::vector<Row> rows = {
      {"physical pass at 3", {0, 0, 0}, 0, DamageType::Physical, 3, 0, true, 4, 0, 0, "UI_LAST_STAND_PASSED_PHYSICAL", {13}, false},
      {"physical pass at 2", {0, 0, 0}, 0, DamageType::Physical, 2, 0, true, 3, 0, 0, "UI_LAST_STAND_PASSED_PHYSICAL", {}, false},
      {"fear pass, last standing, at 3", {0, 1, 1}, 0, DamageType::Fear, 3, 0, true, 4, 0, 0, "UI_LAST_STAND_PASSED_FEAR",
       {21, 13}, false},
      {"physical fail", {0, 0, 0}, 1, DamageType::Physical, 2, 0, false, 2, 1, 0, "UI_LAST_STAND_FAILED", {}, false},
      {"corruption pass", {0, 0, 0}, 2, DamageType::Corruption, 1, 4, true, 2, 0, 3, "UI_LAST_STAND_PASSED_CORRUPTION", {},
       false},
      {"corruption fail, last standing", {1, 0, 1}, 1, DamageType::Corruption, 1, 4, false, 1, 1, 3, "UI_LAST_STAND_FAILED",
       {}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Rig rig;
    for (size_t i = 0; i < r.statuses.size(); ++i) rig.f.record->HeroInfo[i].Status = r.statuses[i];
    rig.f.record->HeroInfo[static_cast<size_t>(r.hero)].LastStandDifficulty = r.difficulty;
    rig.f.record->HeroInfo[static_cast<size_t>(r.hero)].Corruption = r.corruption;
    // The stand logs under the current round, which is why the messages are read back with Log(2)
    // below.
    rig.f.vars->SetRound(2);
    if (r.type == DamageType::Corruption) {
      // The game starts this one itself: its flag is up until the stand ends.
      rig.f.Frames(2, 0.1f);
      ASSERT_TRUE(rig.f.controller->IsInLastStand());
      rig.Open();
      // The scene is not told about this dialog here, so the test hands over the stand that the
      // game has started. A corruption stand skips both questions and begins with its test.
      rig.menu->PerformLastStand(rig.f.data->GetHero(r.hero), static_cast<int>(DamageType::Corruption));
    } else {
      rig.Open();
      rig.TapPortrait(r.hero);
      rig.Answer("Buttons/ButtonConfirm");
      EXPECT_EQ(rig.PopupText(), "UI_CHOOSE_LAST_STAND");
      // The kind question reuses the two answer buttons: confirm means physical, cancel means
      // fear.
      rig.Answer(r.type == DamageType::Physical ? "Buttons/ButtonConfirm" : "Buttons/ButtonCancel");
    }
    const std::string test = "TEST_" + std::to_string(static_cast<int>(r.type));
    ASSERT_TRUE(rig.PopupShows());
    // Only the start of the text is compared, as the popup may add more after the test's own
    // message.
    EXPECT_EQ(rig.PopupText().rfind(test, 0), 0u) << rig.PopupText();
    EXPECT_EQ(rig.menu->PendingLastStandHeroIndex(), r.hero);
    rig.Answer(r.pass ? "Buttons/ButtonConfirm" : "Buttons/ButtonCancel");
    EXPECT_EQ(rig.PopupText(), r.resultKey);
    rig.Answer("Buttons/ButtonNext");
    // Each title has a page of its own that must be dismissed, so the fear row needs two more
    // presses after the result page.
    for (size_t t = 0; t < r.titles.size(); ++t) rig.Answer("Buttons/ButtonNext");
    rig.f.Frames(3, 0.1f);
    EXPECT_FALSE(rig.PopupShows());

    const SerializedHero& hero = rig.f.record->HeroInfo[static_cast<size_t>(r.hero)];
    EXPECT_EQ(hero.LastStandDifficulty, r.difficultyAfter);
    EXPECT_EQ(hero.Status, r.statusAfter);
    EXPECT_EQ(hero.Corruption, r.corruptionAfter);
    EXPECT_EQ(rig.f.record->LastStandsFailed, r.pass ? 0 : 1);
    EXPECT_EQ(hero.UnlockedTitleIds, r.titles);
    const std::vector<std::string> log = rig.Log(2);
    // Three entries belong to every stand: the test, pass or fail, and the result. Each title adds
    // one, so the fear row with titles 21 and 13 logs five.
    ASSERT_EQ(log.size(), 3u + r.titles.size());
    EXPECT_EQ(log[0].rfind(test, 0), 0u) << log[0];
    EXPECT_EQ(log[1], r.pass ? "UI_PASS" : "UI_FAIL");
    EXPECT_EQ(log[2], r.resultKey);
    EXPECT_EQ(rig.menu->PendingLastStandHeroIndex(), -1);
    EXPECT_FALSE(rig.f.controller->IsInLastStand());
    EXPECT_EQ(rig.f.controller->IsEndingGame(), r.ends);
    // The dialog stays open after a stand unless the game ends with it.
    EXPECT_EQ(rig.menu->IsVisible(), !r.ends);
    // The portrait shows the new state: grey once defeated, the difficulty above 1.
    UIHeroPortrait* portrait = rig.menu->HeroPortraits[static_cast<size_t>(r.hero)].get();
    EXPECT_EQ(portrait->TextureHero->color() == UIHeroPortrait::kDefeatedTint, r.statusAfter == 1);
    EXPECT_EQ(portrait->LastStandDisplay->activeSelf(), r.difficultyAfter > 1);
    EXPECT_EQ(portrait->CorruptionDisplay->activeSelf(), r.corruptionAfter > 0);
  }
}

TEST(HeroMenuTest, APortraitTapStartsOneLastStandAtATime) {
  Rig rig;
  // Real texts are set here so that the check sees the placeholder filled with the hero's
  // translated name and not with its key.
  ostrel::ui::Localization::Set("UI_LAST_STAND_HERO_CONFIRMATION", "Will {0} make a last stand?");
  ostrel::ui::Localization::Set("HERO_2_NAME", "Brom");
  rig.f.record->HeroInfo[0].Status = 1;
  rig.Open();
  // Opening may have made sounds; they are dropped so that the silence of the defeated hero's tap
  // can be checked.
  rig.TakeSounds();
  // A defeated hero makes no last stand, silently.
  rig.TapPortrait(0);
  EXPECT_FALSE(rig.PopupShows());
  EXPECT_TRUE(rig.TakeSounds().empty());
  EXPECT_EQ(rig.menu->PendingLastStandHeroIndex(), -1);

  rig.TapPortrait(1);
  ASSERT_TRUE(rig.PopupShows());
  EXPECT_EQ(rig.PopupText(), "Will Brom make a last stand?");
  EXPECT_EQ(Count(rig.TakeSounds(), "PlaySound ButtonContinue"), 1);
  // While the question shows, and while the stand runs, other taps change nothing.
  rig.TapPortrait(2);
  EXPECT_EQ(rig.menu->PendingLastStandHeroIndex(), 1);
  EXPECT_EQ(rig.PopupText(), "Will Brom make a last stand?");
  rig.Answer("Buttons/ButtonConfirm");
  rig.TapPortrait(2);
  EXPECT_EQ(rig.PopupText(), "UI_CHOOSE_LAST_STAND");
  rig.Answer("Buttons/ButtonConfirm");
  rig.TapPortrait(2);
  // The tap on hero 2 changes neither the pending hero nor the chosen kind, even with the test on
  // screen.
  EXPECT_EQ(rig.menu->PendingLastStandHeroIndex(), 1);
  EXPECT_EQ(rig.menu->PendingLastStandType(), DamageType::Physical);
  rig.Answer("Buttons/ButtonConfirm");
  rig.Answer("Buttons/ButtonNext");
  EXPECT_EQ(rig.f.record->HeroInfo[1].LastStandDifficulty, 2);
  // Hero 2 still has the starting difficulty of 1, so the three ignored taps left no trace in the
  // session.
  EXPECT_EQ(rig.f.record->HeroInfo[2].LastStandDifficulty, 1);

  // A cancelled question leaves nothing pending: the next tap asks again.
  rig.TapPortrait(2);
  rig.Answer("Buttons/ButtonCancel");
  EXPECT_FALSE(rig.PopupShows());
  EXPECT_EQ(rig.menu->PendingLastStandHeroIndex(), -1);
  rig.TapPortrait(2);
  EXPECT_TRUE(rig.PopupShows());
  EXPECT_EQ(rig.menu->PendingLastStandHeroIndex(), 2);
}

// A message that is already showing must not be replaced. The stand keeps its hero and waits, then
// shows its test once the popup is free.
TEST(HeroMenuTest, ATestAskedWhileThePopupIsBusyWaitsForItsTurn) {
  Rig rig;
  rig.Open();
  ASSERT_TRUE(rig.Popup()->ShowNormalMessage("busy", PopupOptions{}, true, nullptr));
  rig.f.Frames(2, 0.1f);
  rig.menu->PerformLastStand(rig.f.data->GetHero(0), static_cast<int>(DamageType::Corruption));
  // Gives the waiting stand 0.3 s in which it could wrongly take over the popup.
  rig.f.Frames(3, 0.1f);
  EXPECT_EQ(rig.PopupText(), "busy");
  rig.menu->HidePopup();
  rig.f.Frames(5, 0.1f);
  ASSERT_TRUE(rig.PopupShows());
  EXPECT_EQ(rig.PopupText().rfind("TEST_30", 0), 0u) << rig.PopupText();
  EXPECT_EQ(rig.menu->PendingLastStandHeroIndex(), 0);
}

// A stand without a model must be given up completely: one logged error, no popup, no pending hero
// and the game's flag lowered. A hero left pending would block later portrait taps.
TEST(HeroMenuTest, WithoutALastStandModelNothingStaysPending) {
  for (DamageType type : {DamageType::Physical, DamageType::Corruption}) {
    SCOPED_TRACE(static_cast<int>(type));
    Rig rig(false);
    // Corruption of 4 makes the game raise its own flag first; otherwise the later check that it
    // is down would prove nothing for this kind.
    if (type == DamageType::Corruption) {
      rig.f.record->HeroInfo[0].Corruption = 4;
      rig.f.Frames(2, 0.1f);
      ASSERT_TRUE(rig.f.controller->IsInLastStand());
    }
    rig.Open();
    rig.menu->PerformLastStand(rig.f.data->GetHero(0), static_cast<int>(type));
    EXPECT_EQ(rig.f.Logged(UIHeroMenuDialog::kNoLastStandTest), 1);
    EXPECT_FALSE(rig.PopupShows());
    EXPECT_EQ(rig.menu->PendingLastStandHeroIndex(), -1);
    // The game may start its next corruption stand.
    EXPECT_FALSE(rig.f.controller->IsInLastStand());
    rig.TapPortrait(1);
    EXPECT_TRUE(rig.PopupShows());
  }
}

// Nothing here opens the dialog by hand. The game finds the hero with 4 corruption, then loads and
// shows the menu through the override.
TEST(HeroMenuTest, TheGamesCorruptionStandShowsTheMenuWithItsTest) {
  Rig rig;
  rig.f.ui->heroMenuOverride = rig.menu;
  EXPECT_FALSE(rig.menu->IsVisible());
  rig.f.record->HeroInfo[2].Corruption = 4;
  rig.f.Frames(4, 0.1f);
  EXPECT_TRUE(rig.menu->IsVisible());
  EXPECT_TRUE(rig.menu->gameObject()->activeInHierarchy());
  ASSERT_TRUE(rig.PopupShows());
  EXPECT_TRUE(rig.Popup()->gameObject()->activeInHierarchy());
  EXPECT_EQ(rig.PopupText().rfind("TEST_30", 0), 0u) << rig.PopupText();
  EXPECT_EQ(rig.menu->PageIndex(), 0);
  EXPECT_EQ(rig.menu->PendingLastStandHeroIndex(), 2);
}

TEST(HeroMenuTest, ChroniclePagesThroughTheCompletedAdventures) {
  Rig rig;
  MasterMessageCache* cache = rig.f.data->MessageCache.get();
  // Two completed adventures (ids 101, 102) and the running one, one page each, in that order.
  rig.f.record->CompletedAdventureIds = {101, 102};
  cache->AddMessage("A101_R1", 101, 1, 0);
  cache->AddMessage("A102_R1", 102, 1, 0);
  cache->AddMessage("A102_R2", 102, 2, 0);
  // The running adventure has messages in rounds 2 and 3 but none in round 1, which gives the
  // empty page checked further down.
  for (int round : {2, 3}) {
    cache->AddMessage("RUN_R" + std::to_string(round) + "_A", kAdventureId, round, 0);
    cache->AddMessage("RUN_R" + std::to_string(round) + "_B", kAdventureId, round, 0);
  }
  ASSERT_EQ(cache->PageCount(), 3);
  rig.f.vars->SetRound(2);
  rig.Open();
  rig.menu->OnChronicleButtonClicked();
  rig.f.Frames(3, 0.05f);
  // A hidden list counts as showing nothing, whatever its data still holds.
  auto shown = [&] {
    return Rig::Active(rig.menu->MessageScrollList->gameObject()) ? rig.menu->MessageScrollList->dataList
                                                                  : std::vector<std::string>{};
  };
  auto arrows = [&] {
    return std::make_pair(Rig::Active(rig.menu->ButtonAdventureLeft), Rig::Active(rig.menu->ButtonAdventureRight));
  };
  EXPECT_EQ(rig.menu->PageIndex(), 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"RUN_R2_A", "RUN_R2_B"}));
  EXPECT_EQ(rig.menu->RoundScrollList->dataList.size(), 2u);
  // The running adventure is the newest page, so only the arrow to older ones is shown.
  EXPECT_EQ(arrows(), std::make_pair(true, false));
  rig.TakeSounds();

  // Rounds: another one loads with a click; the shown one does nothing.
  rig.menu->OnChronicleRoundButtonClicked(3);
  rig.f.Frames(2, 0.05f);
  EXPECT_EQ(shown(), (std::vector<std::string>{"RUN_R3_A", "RUN_R3_B"}));
  EXPECT_EQ(Count(rig.TakeSounds(), "PlaySound DefaultButton"), 1);
  rig.menu->OnChronicleRoundButtonClicked(3);
  EXPECT_TRUE(rig.TakeSounds().empty());

  struct Step {
    bool left;
    int index;
    std::vector<std::string> messages;
    std::pair<bool, bool> arrows;
    bool click;
  };
  // The steps build on each other and the index goes -1, 1, 0, 0, 1, -1, -1. Every move starts at
  // round 1. Only moves between two completed adventures click; stepping to or from the running
  // one is silent, as is a press at either end.
  const std::vector<Step> steps = {
      {true, 1, {"A102_R1"}, {true, true}, false},  // running → last completed, round 1, silent
      {true, 0, {"A101_R1"}, {false, true}, true},
      {true, 0, {"A101_R1"}, {false, true}, false},  // nothing before the first
      {false, 1, {"A102_R1"}, {true, true}, true},
      {false, -1, {}, {true, false}, false},  // back to the running adventure: round 1 has no message
      {false, -1, {}, {true, false}, false},  // nothing after it
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    if (s.left) rig.menu->OnAdventureLeftButtonClicked();
    else rig.menu->OnAdventureRightButtonClicked();
    rig.f.Frames(2, 0.05f);
    EXPECT_EQ(rig.menu->ChronicleAdventureIndex(), s.index);
    EXPECT_EQ(rig.menu->ChronicleRound(), 1);
    EXPECT_EQ(shown(), s.messages);
    EXPECT_EQ(Rig::Active(rig.menu->ParentNoMessages), s.messages.empty());
    EXPECT_EQ(arrows(), s.arrows);
    EXPECT_EQ(Count(rig.TakeSounds(), "PlaySound DefaultButton"), s.click ? 1 : 0);
  }
  // The round list's click reaches the dialog.
  rig.menu->RoundScrollList->OnRoundClicked(2);
  rig.f.Frames(2, 0.05f);
  EXPECT_EQ(rig.menu->ChronicleRound(), 2);
  EXPECT_EQ(shown(), (std::vector<std::string>{"RUN_R2_A", "RUN_R2_B"}));
}

// With only the running adventure's page there is nowhere to go, and a direct call of the left
// handler must leave the index at -1 too.
TEST(HeroMenuTest, OneLogPageHidesBothArrows) {
  Rig rig;
  rig.f.data->MessageCache->AddMessage("RUN_R1", kAdventureId, 1, 0);
  rig.Open();
  rig.menu->OnChronicleButtonClicked();
  rig.f.Frames(2, 0.05f);
  EXPECT_FALSE(Rig::Active(rig.menu->ButtonAdventureLeft));
  EXPECT_FALSE(Rig::Active(rig.menu->ButtonAdventureRight));
  rig.menu->OnAdventureLeftButtonClicked();
  EXPECT_EQ(rig.menu->ChronicleAdventureIndex(), -1);
}

TEST(HeroMenuTest, EachCompletedAdventureKeepsItsOwnLogPage) {
  Rig rig;
  MasterMessageCache* cache = rig.f.data->MessageCache.get();
  const std::string path = ostrel::Application::persistentDataPath() + "/LogA.txt";
  // The stream is opened before the first message, so that the file holds the complete log for the
  // reload below.
  ASSERT_TRUE(cache->OpenLogStream(path, false));
  cache->AddMessage("FIRST_R1", kAdventureId, 1, 0);
  cache->AddMessage("FIRST_R2", kAdventureId, 2, 0);
  // The first adventure ends: its page ends with it, and the next adventure writes a new one.
  rig.f.controller->ProceedToNextGame();
  AdventureModel* second = rig.f.MakeAdventureModel();
  second->_id = 8;
  rig.f.MakeAdventure(second, nullptr);
  rig.f.record->CurrentAdventureId = 8;
  cache->AddMessage("SECOND_R1", 8, 1, 0);
  // The reload reads from the file, so buffered messages have to be written out first.
  ASSERT_TRUE(cache->FlushLogStream());
  ASSERT_EQ(rig.f.record->CompletedAdventureIds, std::vector<int>{kAdventureId});
  EXPECT_EQ(cache->PageCount(), 2);

  // A hot load of the log continues the running adventure's page.
  cache->Reload(path);
  cache->AddMessage("SECOND_R1_AFTER_LOAD", 8, 1, 0);
  // Still two pages: the message added after the reload joined adventure 8's page and did not
  // start a third.
  EXPECT_EQ(cache->PageCount(), 2);
  rig.f.vars->SetRound(1);
  rig.Open();
  rig.menu->OnChronicleButtonClicked();
  rig.f.Frames(2, 0.05f);
  EXPECT_EQ(rig.menu->MessageScrollList->dataList, (std::vector<std::string>{"SECOND_R1", "SECOND_R1_AFTER_LOAD"}));
  rig.menu->OnAdventureLeftButtonClicked();
  rig.f.Frames(2, 0.05f);
  EXPECT_EQ(rig.menu->ChronicleAdventureIndex(), 0);
  EXPECT_EQ(rig.menu->MessageScrollList->dataList, std::vector<std::string>{"FIRST_R1"});
  // The round list counts both rounds of the first adventure, while the message list shows only
  // round 1.
  EXPECT_EQ(rig.menu->RoundScrollList->dataList.size(), 2u);
  cache->CloseLogStream(true);
}

TEST(HeroMenuTest, InventoryFillsThreeSlotsPerHeroAndTheSharedItems) {
  Rig rig;
  rig.f.record->HeroInfo[0].HeroItemIds = {11, 12, 13};
  rig.f.record->HeroInfo[1].HeroItemIds = {14};
  rig.Open();
  // One portrait and one icon per player.
  int portraits = 0, icons = 0;
  for (const auto& p : rig.menu->HeroPortraits) portraits += p->gameObject()->activeSelf() ? 1 : 0;
  for (const auto& i : rig.menu->HeroIcons) icons += i->gameObject()->activeSelf() ? 1 : 0;
  EXPECT_EQ(portraits, 3);
  EXPECT_EQ(icons, 3);

  rig.menu->OnInventoryButtonClicked();
  // Gives one id per slot, with 0 for a slot that is empty or hidden, so a whole page can be
  // compared at once.
  auto heldIds = [&](const std::vector<ostrel::Ref<ItemMiniView>>& slots) {
    std::vector<int> out;
    for (const auto& s : slots) out.push_back(s->Model() != nullptr && s->gameObject()->activeSelf() ? s->Model()->Id() : 0);
    return out;
  };
  // Fifteen slots are five heroes of three. Slot s of hero h is at 3 * h + s, so hero 1's only
  // item, 14, is at index 3.
  std::vector<int> expected(15, 0);
  expected[0] = 11, expected[1] = 12, expected[2] = 13, expected[3] = 14;
  EXPECT_EQ(heldIds(rig.menu->Items_HeroInventory), expected);
  EXPECT_TRUE(Rig::Active(rig.menu->Content_HeroInventory));
  EXPECT_FALSE(Rig::Active(rig.menu->Content_GroupInventory));

  // A reload empties what the heroes no longer carry.
  rig.f.record->HeroInfo[0].HeroItemIds = {12};
  rig.f.record->HeroInfo[2].HeroItemIds = {11, 13};
  rig.menu->OnHeroInventoryClicked();
  expected.assign(15, 0);
  // Hero 2's items start at 3 * 2 = 6. The old entries at 1 and 2 must be back to 0.
  expected[0] = 12, expected[3] = 14, expected[6] = 11, expected[7] = 13;
  EXPECT_EQ(heldIds(rig.menu->Items_HeroInventory), expected);

  rig.TakeSounds();
  rig.menu->OnGroupInventoryClicked();
  EXPECT_EQ(Count(rig.TakeSounds(), "PlaySound ButtonContinue"), 1);
  EXPECT_TRUE(Rig::Active(rig.menu->GONoItems));
  EXPECT_EQ(rig.menu->LabelGroupInventory->color(), Globals::GoldenHighlight);
  EXPECT_EQ(rig.menu->LabelHeroInventory->color(), UIHeroMenuDialog::kCaptionColor);
  rig.f.record->ItemIds = {13, 11};
  // A press on the view already shown still reloads it, so the new items appear, but it makes no
  // sound.
  rig.menu->OnGroupInventoryClicked();
  EXPECT_TRUE(rig.TakeSounds().empty()) << "the view was shown already";
  EXPECT_FALSE(Rig::Active(rig.menu->GONoItems));
  std::vector<int> group(rig.menu->Items_GroupInventory.size(), 0);
  // Shared items keep the order of the record, 13 before 11, with no sorting by id.
  group[0] = 13, group[1] = 11;
  EXPECT_EQ(heldIds(rig.menu->Items_GroupInventory), group);
}

TEST(HeroMenuTest, TabsShowOnePageAndMarkItsCaption) {
  Rig rig;
  rig.Open();
  struct Tab {
    void (UIHeroMenuDialog::*click)();
    int page;
  };
  // Status comes last because the dialog opens on it. In this order each click changes the page,
  // so each must sound exactly once.
  for (const Tab& t : {Tab{&UIHeroMenuDialog::OnChronicleButtonClicked, 1}, Tab{&UIHeroMenuDialog::OnInventoryButtonClicked, 2},
                       Tab{&UIHeroMenuDialog::OnStatusButtonClicked, 0}}) {
    SCOPED_TRACE(t.page);
    rig.TakeSounds();
    (rig.menu->*t.click)();
    EXPECT_EQ(rig.menu->PageIndex(), t.page);
    const std::vector<ostrel::Ref<GameObject>> pages = {rig.menu->ParentHeroStatus, rig.menu->ParentChronicle,
                                                        rig.menu->ParentInventory};
    const std::vector<ostrel::ui::UILabel*> captions = {rig.menu->LabelStatus.get(), rig.menu->LabelChronicle.get(),
                                                        rig.menu->LabelInventory.get()};
    const std::vector<ostrel::Transform*> tabs = {rig.menu->TabStatus.get(), rig.menu->TabChronicle.get(),
                                                  rig.menu->TabInventory.get()};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(pages[static_cast<size_t>(i)]->activeSelf(), i == t.page) << i;
      EXPECT_EQ(captions[static_cast<size_t>(i)]->color(),
                i == t.page ? Globals::GoldenHighlight : UIHeroMenuDialog::kCaptionColor);
    }
    EXPECT_EQ(rig.menu->TabHighlight->position(), tabs[static_cast<size_t>(t.page)]->position());
    EXPECT_EQ(Count(rig.TakeSounds(), "PlaySound ButtonContinue"), 1);
  }
  rig.menu->OnCloseButtonClicked();
  // Closing fades out over time, so visibility is checked only after half a second of frames.
  rig.f.Frames(5, 0.1f);
  EXPECT_FALSE(rig.menu->IsVisible());
}

}  // namespace
}  // namespace MOSK::VARN
