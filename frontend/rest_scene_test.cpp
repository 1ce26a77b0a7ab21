// The rest screen and its cards: the two menus, role selection, Embark, the
// Reed Singer award, save and quit and the tutorial events, on a small
// catalogue of heroes, roles and one campaign.
#include "frontend/rest_scene.h"

#include <gtest/gtest.h>

#include <map>

#include "content/models.h"
#include "content/ui_localization_packet.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "frontend/frontend_ui.h"
#include "frontend/interlude.h"
#include "frontend/rest_views.h"
#include "game_ui/item_mini_view.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"
#include "scenario/services.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN {
namespace {

// Stands in for the scene transitions so that tests can check which one was asked for and in what
// order. The constructor installs the object as the global handler and the destructor clears it,
// so one instance at a time should be alive.
class RecordingMoves : public IInterludeMoves {
 public:
  RecordingMoves() { InterludeMoves::Set(this); }
  ~RecordingMoves() override { InterludeMoves::Set(nullptr); }
  void MapSceneToRestScene() override { calls.push_back("MapSceneToRestScene"); }
  void RestSceneToMapScene() override { calls.push_back("RestSceneToMapScene"); }
  void RestSceneToTitlescreen() override { calls.push_back("RestSceneToTitlescreen"); }
  void RestSceneToGame(AdventureModel* a) override {
    // The adventure id is part of the recorded text, so launching adventure 72 leaves
    // "RestSceneToGame 72". A null adventure is recorded as -1 instead of being dereferenced.
    calls.push_back("RestSceneToGame " + std::to_string(a != nullptr ? a->Id() : -1));
  }
  std::vector<std::string> calls;
};

// Builds the catalogue, a saved game and the real rest panel for each test, then drives them with
// simulated time. The default game is campaign 7 with a party of two, no completed adventure and
// no roles chosen. Tests change the record first and call ResetScene afterwards, so that the
// screen is drawn from the changed data.
class RestSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The English names are chosen so that alphabetical order (Archer, Mystic, Zealot) differs
    // from id order (Zealot 1, Archer 2, Mystic 3). A test can then tell sorting by name from
    // keeping the catalogue's order.
    ostrel::ui::Localization::LoadCSV(
        "KEY,English\nROLE_1_NAME,Zealot\nROLE_2_NAME,Archer\nROLE_3_NAME,Mystic\nTITLE_5_NAME,Reed Singer\n"
        "UI_AWARD_TITLE_FORMATTED,Earned: {0}\n");
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    auto product = Make<ProductModel>(0);
    product->SetName("CoreSetTest");
    db->Products.push_back(ContentRef<ProductModel>(product.get()));
    // Ids start at 1 while the vector starts at 0, so heroes[1] is the hero with id 2. The same
    // shift applies to the roles below: roles[2] is role 3.
    for (int id = 1; id <= 4; ++id) {
      auto hero = Make<HeroModel>(id);
      hero->NameKey = "HERO_" + std::to_string(id);
      product->Heroes.push_back(ContentRef<HeroModel>(hero.get()));
      heroes.push_back(hero.get());
    }
    for (int id = 1; id <= 3; ++id) {
      auto role = Make<RoleModel>(id);
      role->NameKey = "ROLE_" + std::to_string(id) + "_NAME";
      product->Roles.push_back(ContentRef<RoleModel>(role.get()));
      roles.push_back(role.get());
    }
    // The Mystic refuses hero id 2. Bind numbers the party from 1, so that is the party member at
    // index 1.
    roles[2]->RestrictedHeroes.push_back(ContentRef<HeroModel>(heroes[1]));
    auto title = Make<TitleModel>(5);
    title->NameKey = "TITLE_5_NAME";
    product->Titles.push_back(ContentRef<TitleModel>(title.get()));
    auto skill = Make<SkillModel>(40);
    skill->Cost = 3;
    skill->NameKey = "SKILL_40";
    product->Skills.push_back(SkillQuantity{ContentRef<SkillModel>(skill.get()), 1});
    this->skill = skill.get();
    // The Zealot's upgrades: 40 (cost 3), 43 (cost 3) and 42, which hero 1 starts with; the Archer's: 41.
    for (auto [id, cost] : {std::pair{41, 1}, std::pair{42, 1}, std::pair{43, 3}}) {
      auto more = Make<SkillModel>(id);
      more->Cost = cost;
      product->Skills.push_back(SkillQuantity{ContentRef<SkillModel>(more.get()), 1});
      skills[id] = more.get();
    }
    // Skill 40 was made before the loop and has to be entered in the map by hand. Without this the
    // lookup of 40 just below would insert and use a null pointer.
    skills[40] = skill.get();
    for (int id : {40, 43, 42}) roles[0]->UpgradeSkills.push_back(ContentRef<SkillModel>(skills[id]));
    roles[1]->UpgradeSkills.push_back(ContentRef<SkillModel>(skills[41]));
    heroes[0]->StartingSkills.push_back(SkillQuantity{ContentRef<SkillModel>(skills[42]), 1});
    // The raw pointers outlive the temporary shared pointers because Make also keeps each model in
    // the models list.
    campaign = Make<CampaignModel>(7).get();
    tutorial = Make<CampaignModel>(8).get();
    tutorial->HasTutorial = true;
    for (CampaignModel* c : {campaign, tutorial}) {
      // Adventure ids are derived from the campaign id: campaign 7 gets 71 and 72, campaign 8 gets
      // 81 and 82. Tests rely on this when they mark an adventure as completed.
      for (int a : {c->Id() * 10 + 1, c->Id() * 10 + 2}) {
        auto adv = Make<AdventureModel>(a);
        c->Adventures.push_back(ContentRef<AdventureModel>(adv.get()));
      }
      db->Campaigns.push_back(ContentRef<CampaignModel>(c));
    }
    AddContent(*product);
    Common::MOSKPlayerPrefs::SetBool(product->name(), true);
    UserCollectionManager::Initialize(db.get());
    Common::MOSKPlayerPrefs::SetBool(product->name(), true);
    UserCollectionManager::LoadUserCollection();
    dataObject = ostrel::GameObject::Create("GameData");
    data = dataObject->AddComponent<GameData>();
    Bind(7, 2);
    LevelLoaderScenes::SetCurrent(Scene::Rest);
    uiObject = ostrel::GameObject::Create("PanelRestScene");
    // Built while its panel is off, as the interface builds it.
    uiObject->SetActive(false);
    screen = FrontEndUI::BuildRestPanel(uiObject);
    uiObject->SetActive(true);
    // The popup sits on an object of its own, outside the panel, so it has to be destroyed
    // separately in TearDown. The fixture keeps its own pointer because one test clears
    // MessageDialog.
    screen->MessageDialog = popup = ostrel::GameObject::Create("Popup")->AddComponent<testing::FakeMessagePopup>();
    engine.Tick(0.02f);
  }
  // The objects go while the engine member still exists. The collection manager then lets go of
  // the catalogue before db is released, and the current scene is reset so that it does not carry
  // over into the next test.
  void TearDown() override {
    // The null checks let this run even if SetUp stopped before creating all three objects.
    for (auto* go : {uiObject, popup != nullptr ? popup->gameObject() : nullptr, dataObject})
      if (go != nullptr) ostrel::Object::DestroyImmediate(go);
    UserCollectionManager::Initialize(nullptr);
    LevelLoaderScenes::ResetState();
  }

  // More of the catalogue, added before the collection is loaded.
  virtual void AddContent(ProductModel& product) { (void)product; }

  // Creates a model with the given id and stores a shared pointer to it in the fixture. Callers
  // can therefore hold plain pointers until the test ends.
  template <class T>
  std::shared_ptr<T> Make(int id) {
    auto m = ostrel::ScriptableObject::CreateInstance<T>();
    m->_id = id;
    models.push_back(m);
    return m;
  }
  // Starts a new saved game and makes it the current one. Party member i gets hero id i + 1, so a
  // party of 3 holds heroes 1, 2 and 3. The previous record is replaced, so anything a test wrote
  // to it has to be written again, and references into it must not be kept across this call.
  SerializedGame* Bind(int campaignId, int party) {
    record = std::make_shared<SerializedGame>();
    record->CampaignId = campaignId;
    for (int i = 0; i < party; ++i) record->HeroInfo.push_back(SerializedHero(i + 1));
    GameData::Initialize(record);
    return record.get();
  }
  // Advances the engine's own clock in steps of 0.05 s until the time has passed, without real
  // waiting. It may overshoot by up to about one step, so checks on timing need more margin than
  // that.
  void RunFor(float seconds) {
    const float end = ostrel::Time::time() + seconds;
    while (ostrel::Time::time() < end) engine.Tick(0.05f);
  }
  // After an adventure: the main menu.
  void OpenAfterAdventure() {
    // Adventure 71 is the first of campaign 7. With it completed the visit no longer counts as the
    // first, and 72 is the adventure that comes next.
    record->CompletedAdventureIds = {71};
    screen->ResetScene();
    RunFor(1.0f);
  }
  // Finds a role button by the id of its model, since the buttons are ordered by translated name
  // and their positions say nothing about ids. Inactive or empty buttons are passed over. The
  // result is null when the role is not on offer.
  RoleMiniView* Button(int roleId) const {
    for (const auto& b : screen->HeroRoles)
      if (b && b->gameObject()->activeSelf() && b->Model() != nullptr && b->Model()->Id() == roleId) return b.get();
    return nullptr;
  }
  // Counts log entries that contain the text. An entry that contains it twice still counts once.
  int Logged(std::string_view text) const {
    int n = 0;
    for (const auto& e : log.entries()) n += e.message.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // Looks at the object's own flag only, so it can be true while a parent is switched off. A
  // missing reference counts as not active.
  bool Active(const ostrel::Ref<ostrel::ui::TweenAlpha>& t) const { return t && t->gameObject()->activeSelf(); }
  RestHeroView* View(int i) const { return screen->HeroViews[static_cast<size_t>(i)].get(); }

  // Members are destroyed in reverse order, so the engine, declared first, goes last. The recorder
  // at the end is removed as transition handler before anything else here is destroyed.
  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::LogCapture log;
  std::shared_ptr<VARN_Database> db;
  std::vector<std::shared_ptr<ostrel::ScriptableObject>> models;
  std::vector<HeroModel*> heroes;
  std::vector<RoleModel*> roles;
  SkillModel* skill = nullptr;
  std::map<int, SkillModel*> skills;
  CampaignModel* campaign = nullptr;
  CampaignModel* tutorial = nullptr;
  ostrel::GameObject* dataObject = nullptr;
  ostrel::GameObject* uiObject = nullptr;
  GameData* data = nullptr;
  std::shared_ptr<SerializedGame> record;
  UIRestScene* screen = nullptr;
  testing::FakeMessagePopup* popup = nullptr;
  RecordingMoves moves;
};

// With no completed adventure the screen skips the main menu and goes directly to choosing roles.
// Input is blocked from ResetScene until the reveal has played, and there is no way back because
// no main menu came before.
TEST_F(RestSceneTest, ANewCampaignOpensTheRoleSelectionOnTheFirstHero) {
  screen->ResetScene();
  EXPECT_TRUE(screen->IsFirstVisit());
  EXPECT_TRUE(UIRestScene::IsInputBlocked());
  RunFor(2.0f);
  EXPECT_FALSE(UIRestScene::IsInputBlocked());
  EXPECT_EQ(screen->RoleSelectionTitle->key, "UI_SELECT_ROLES");
  EXPECT_FALSE(screen->BackButton->gameObject()->activeSelf());
  EXPECT_TRUE(Active(screen->PanelRoleSelection));
  EXPECT_FALSE(screen->PanelMain->gameObject()->activeSelf());
  ASSERT_NE(screen->CurrentSelectedHero(), nullptr);
  EXPECT_EQ(screen->CurrentSelectedHero()->Index(), 0);
  EXPECT_TRUE(Active(screen->PanelRoleButtons));
  EXPECT_EQ(View(0)->HeroRoleLabel->key, "UI_SELECT");
  EXPECT_FALSE(View(0)->WidgetXP->activeSelf());
  EXPECT_FALSE(View(2)->gameObject()->activeSelf());  // a party of two
  // Roles by their names in the language, the catalogue's own order untouched.
  std::vector<std::string> names;
  for (const auto& b : screen->HeroRoles)
    if (b->gameObject()->activeSelf()) names.push_back(b->gameObject()->name());
  // The order follows the names Archer, Mystic, Zealot, hence ids 2, 3, 1. The next check makes
  // sure that sorting worked on a copy and did not reorder the shared role list.
  EXPECT_EQ(names, (std::vector<std::string>{"RoleButton_2", "RoleButton_3", "RoleButton_1"}));
  EXPECT_EQ(UserCollectionManager::GetRoles(true)[0]->Id(), 1);
  ASSERT_NE(Button(2), nullptr);
  EXPECT_EQ(Button(2)->LabelRole->text(), "Archer");
  // Embark stays off because neither hero has a role yet.
  EXPECT_FALSE(screen->ButtonEmbark->isEnabled());
  EXPECT_EQ(screen->LabelEmbark->key, "UI_EMBARK");
}

// Walks from the main menu to the role selection and back. The XP widgets belong to the main menu:
// they disappear while roles are being chosen and must return with it.
TEST_F(RestSceneTest, AfterAnAdventureTheMainMenuLeadsToTheRoles) {
  record->HeroInfo[0].AvailableXP = {SerializedRole(1, 3)};
  OpenAfterAdventure();
  EXPECT_FALSE(screen->IsFirstVisit());
  EXPECT_TRUE(Active(screen->PanelMain));
  EXPECT_FALSE(screen->PanelRoleSelection->gameObject()->activeSelf());
  EXPECT_EQ(screen->RoleSelectionTitle->key, "UI_CHANGE_ROLES");
  EXPECT_TRUE(screen->BackButton->gameObject()->activeSelf());
  EXPECT_TRUE(View(0)->WidgetXP->activeSelf());
  EXPECT_EQ(View(0)->LabelXPValue->text(), "3");

  screen->OnContinueClicked();
  RunFor(1.2f);
  EXPECT_TRUE(Active(screen->PanelRoleSelection));
  EXPECT_FALSE(screen->PanelMain->gameObject()->activeSelf());  // faded out
  EXPECT_EQ(screen->CurrentSelectedHero()->Index(), 0);
  EXPECT_FALSE(View(0)->WidgetXP->activeSelf());
  screen->OnBackClicked();
  RunFor(1.2f);
  EXPECT_TRUE(Active(screen->PanelMain));
  EXPECT_FALSE(screen->PanelRoleSelection->gameObject()->activeSelf());
  EXPECT_FALSE(screen->PanelRoleButtons->gameObject()->activeSelf());
  EXPECT_TRUE(View(0)->WidgetXP->activeSelf());
}

// Covers both menus, since each has its own reveal. Switching the panel off 0.2 s in interrupts
// the reveal. If it did not play again on return, the menu could stay hidden and the input
// blocked, which is why both are checked.
TEST_F(RestSceneTest, AMenuRevealCutShortByThePanelGoingOffPlaysWhenItIsBack) {
  for (bool firstVisit : {false, true}) {
    // A new record for each pass, so that the adventure completed in the first pass does not turn
    // the second into a later visit.
    Bind(7, 2);
    if (!firstVisit) record->CompletedAdventureIds = {71};
    screen->ResetScene();
    RunFor(0.2f);
    uiObject->SetActive(false);  // the interface switches its scene panels
    RunFor(0.2f);
    uiObject->SetActive(true);
    RunFor(2.0f);
    EXPECT_EQ(Active(screen->PanelMain), !firstVisit) << firstVisit;
    EXPECT_EQ(Active(screen->PanelRoleSelection), firstVisit) << firstVisit;
    EXPECT_FALSE(UIRestScene::IsInputBlocked()) << firstVisit;
  }
}

TEST_F(RestSceneTest, RestrictedAndHeldRolesAreDisabled) {
  // Hero 0 already has the Archer role, so the selection starts on index 1, the first hero without
  // a role.
  record->HeroInfo[0].RoleId = 2;
  screen->ResetScene();
  RunFor(2.0f);
  // Hero 1 (the second hero model) has no role and may not be a Mystic.
  ASSERT_EQ(screen->CurrentSelectedHero()->Index(), 1);
  EXPECT_FALSE(Button(2)->RoleButton->isEnabled());  // held by hero 0
  EXPECT_FALSE(Button(3)->RoleButton->isEnabled());  // restricted
  EXPECT_TRUE(Button(1)->RoleButton->isEnabled());
  // A disabled button's press does nothing.
  Button(3)->RoleButton->onClick.front().Execute();
  // The click handler is run directly, past the button's own enabled state, so the refusal has to
  // come from the handler. The value -1 means that the hero has no role.
  EXPECT_EQ(record->HeroInfo[1].RoleId, -1);
  // A role reached anyway is taken from its holder first.
  screen->OnRoleSelected(Button(2));
  EXPECT_EQ(record->HeroInfo[0].RoleId, -1);
  EXPECT_EQ(record->HeroInfo[1].RoleId, 2);
  EXPECT_EQ(screen->CurrentSelectedHero()->Index(), 0);  // the next hero without a role
}

// Picks a role for both heroes of the party. The selection moves to hero 1 after the first pick,
// and Embark remains off until the second.
TEST_F(RestSceneTest, TheLastRoleClosesThePanelAndEnablesEmbark) {
  screen->ResetScene();
  RunFor(2.0f);
  Button(1)->OnMiniViewButtonClicked();
  EXPECT_EQ(record->HeroInfo[0].RoleId, 1);
  EXPECT_EQ(View(0)->HeroRoleLabel->key, "ROLE_1_NAME");
  EXPECT_EQ(screen->CurrentSelectedHero()->Index(), 1);
  EXPECT_FALSE(screen->ButtonEmbark->isEnabled());
  RunFor(0.6f);
  Button(2)->OnMiniViewButtonClicked();
  EXPECT_EQ(record->HeroInfo[1].RoleId, 2);
  // Embark is enabled at once with the last pick, while the role panel needs the following half
  // second to fade out.
  EXPECT_TRUE(screen->ButtonEmbark->isEnabled());
  RunFor(0.5f);
  EXPECT_FALSE(screen->PanelRoleButtons->gameObject()->activeSelf());
}

// Hero 0 has role 1 without an XP entry and must get one of 0. Hero 1 has role 2 at -2, which is
// raised to 0, while the positive 4 for role 1 is left alone. Adventure 71 is done, so the launch
// goes to 72.
TEST_F(RestSceneTest, EmbarkClampsTheRoleXPAndLaunchesTheNextAdventure) {
  record->CompletedAdventureIds = {71};
  record->HeroInfo[0].RoleId = 1;  // no XP record for role 1
  record->HeroInfo[1].RoleId = 2;
  record->HeroInfo[1].AvailableXP = {SerializedRole(2, -2), SerializedRole(1, 4)};
  record->RestTextOverride = "packed";
  screen->ResetScene();
  RunFor(1.0f);
  screen->OnEmbarkButtonClicked();
  screen->OnEmbarkButtonClicked();  // a second click launches nothing more
  RunFor(0.2f);
  EXPECT_EQ(data->GetAvailableXP(0, 1), 0);
  EXPECT_EQ(data->GetAvailableXP(1, 2), 0);
  EXPECT_EQ(data->GetAvailableXP(1, 1), 4);
  EXPECT_EQ(moves.calls, std::vector<std::string>{"RestSceneToGame 72"});
  // The override text belongs to the rest just finished, so embarking empties it.
  EXPECT_TRUE(record->RestTextOverride.empty());
}

// Hero 1 has no role. The handler is called directly, so it must make the check itself and cannot
// depend on the button being disabled.
TEST_F(RestSceneTest, EmbarkWaitsWhileAHeroHasNoRole) {
  record->CompletedAdventureIds = {71};
  record->HeroInfo[0].RoleId = 1;
  screen->ResetScene();
  RunFor(1.0f);
  screen->OnEmbarkButtonClicked();
  RunFor(0.2f);
  EXPECT_TRUE(moves.calls.empty());
}

// A hero qualifies with at least four of the five skill ids 20, 30, 41, 52 and 63, whichever one
// is absent. If several qualify the highest index wins. If anyone in the party already has title
// 5, the result is -1 for all, wherever the holder stands.
TEST_F(RestSceneTest, TheReedSingerTitleGoesToTheLastQualifyingHero) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> skills;
    std::vector<std::vector<int>> titles;
    int expected;
  };
  // Each row gives the skills and titles of three heroes and the expected index. In the first row
  // hero 0 lacks 63 and hero 1 lacks 20, so both have four and the answer is 1. Three ids in the
  // second row are one too few.
  const Case cases[] = {
      {"two qualify: the higher index", {{20, 30, 41, 52}, {30, 41, 52, 63}, {20}}, {{}, {}, {}}, 1},
      {"three of the five", {{20, 30, 41}, {}, {}}, {{}, {}, {}}, -1},
      {"all five", {{}, {20, 30, 41, 52, 63}, {}}, {{}, {}, {}}, 1},
      {"a later holder stops everyone", {{20, 30, 41, 52}, {}, {}}, {{}, {}, {5}}, -1},
      {"an earlier holder stops everyone", {{}, {}, {20, 30, 41, 52}}, {{5}, {}, {}}, -1},
  };
  for (const Case& c : cases) {
    Bind(7, 3);
    for (size_t i = 0; i < 3; ++i) {
      record->HeroInfo[i].EquippedSkillIds = c.skills[i];
      record->HeroInfo[i].UnlockedTitleIds = c.titles[i];
    }
    EXPECT_EQ(UIRestScene::GetReedSingerPlayerIndex(), c.expected) << c.what;
  }
}

// The award happens on the way out, and the launch waits for the player to answer the message.
// With no dialog to show it, the title is still given and the launch follows without waiting.
TEST_F(RestSceneTest, EmbarkAwardsTheTitleAndWaitsForTheMessage) {
  for (bool withDialog : {true, false}) {
    // The new record matters for the second pass: if hero 1 still held the title from the first,
    // nobody could be awarded it again.
    Bind(7, 2);
    record->CompletedAdventureIds = {71};
    record->HeroInfo[0].RoleId = 1;
    record->HeroInfo[1].RoleId = 2;
    record->HeroInfo[1].EquippedSkillIds = {20, 30, 41, 52};
    screen->MessageDialog = withDialog ? popup : nullptr;
    moves.calls.clear();
    // Discards what was traced earlier, so that the search for the popup text covers this pass
    // alone.
    testing::TakeTrace();
    screen->ResetScene();
    RunFor(1.0f);
    screen->OnEmbarkButtonClicked();
    RunFor(0.5f);
    // The title is already stored at this point, before the message has been answered.
    EXPECT_EQ(record->HeroInfo[1].UnlockedTitleIds, std::vector<int>{5}) << withDialog;
    if (withDialog) {
      EXPECT_TRUE(moves.calls.empty());  // the message is still up
      const auto trace = testing::TakeTrace();
      EXPECT_NE(std::find(trace.begin(), trace.end(), "popup.normal Earned: Reed Singer"), trace.end());
      EXPECT_TRUE(popup->lastContinueOffered);
      // The fake popup takes its answer from this queue. Until one is there the embark sequence
      // keeps waiting, and with it the transition.
      popup->answers.push_back("continue");
      RunFor(0.3f);
    }
    EXPECT_EQ(moves.calls, std::vector<std::string>{"RestSceneToGame 72"}) << withDialog;
  }
}

// Both adventures of campaign 7 are done, so there is nothing to launch. The same button then
// reads as finish and leads to the title screen.
TEST_F(RestSceneTest, WithNoAdventureLeftEmbarkFinishesTheCampaign) {
  record->CompletedAdventureIds = {71, 72};
  record->HeroInfo[0].RoleId = 1;
  record->HeroInfo[1].RoleId = 2;
  screen->ResetScene();
  RunFor(1.0f);
  EXPECT_EQ(screen->LabelEmbark->key, "UI_FINISH");
  screen->OnEmbarkButtonClicked();
  RunFor(0.2f);
  EXPECT_EQ(moves.calls, std::vector<std::string>{"RestSceneToTitlescreen"});
  // GetAvailableXP gives -1 for a role without an entry. Getting -1 here and not 0 shows that the
  // XP step of a normal embark did not run.
  EXPECT_EQ(data->GetAvailableXP(0, 1), -1);  // nothing written on the way out
}

TEST_F(RestSceneTest, SaveAndQuitNeedsASavableGameAndTheEpilogueGoesToTheMap) {
  // Saving depends on the current scene. From the title screen the request is logged as an error
  // and no transition starts; from the rest scene it goes through.
  LevelLoaderScenes::SetCurrent(Scene::Titlescreen);  // not a scene that saves
  screen->OnSaveAndQuitClicked();
  EXPECT_TRUE(moves.calls.empty());
  EXPECT_EQ(Logged(UIRestScene::kSaveError), 1);
  LevelLoaderScenes::SetCurrent(Scene::Rest);
  screen->OnSaveAndQuitClicked();
  screen->OnEpilogueClicked();
  EXPECT_EQ(moves.calls, (std::vector<std::string>{"RestSceneToTitlescreen", "RestSceneToMapScene"}));
}

// The graph serves as a probe: its global transition moves it into the named state from wherever
// it is, so the active state shows whether the event arrived. Campaign 7 has no tutorial and must
// leave it in Idle, while campaign 8 must move it.
TEST_F(RestSceneTest, TutorialEventsGoToTheTaggedGraphInATutorialOnly) {
  ostrel::GameObject* go = ostrel::GameObject::Create("Tutorial");
  go->SetTag(UIRestScene::kTutorialTag);
  auto fsm = std::make_unique<ostrel::graphs::Fsm>();
  fsm->AddState("Idle");
  fsm->SetStartState("Idle");
  fsm->AddState("TUTORIAL_ROLE_SELECTION");
  fsm->DeclareEvent("TUTORIAL_ROLE_SELECTION", true);
  fsm->AddGlobalTransition("TUTORIAL_ROLE_SELECTION", "TUTORIAL_ROLE_SELECTION");
  auto* graph = go->AddComponent<ostrel::graphs::FsmComponent>();
  graph->SetFsm(std::move(fsm));
  engine.Tick(0.02f);
  for (int campaignId : {7, 8}) {
    Bind(campaignId, 2);
    // Marks the first adventure of whichever campaign is bound, 71 or 81, so that the main menu
    // opens and Continue leads to the role selection.
    record->CompletedAdventureIds = {campaignId * 10 + 1};
    // Restarting puts the graph back in Idle, so each pass starts from the same state.
    graph->fsm()->Stop();
    graph->fsm()->Start();
    screen->ResetScene();
    RunFor(1.0f);
    screen->OnContinueClicked();
    RunFor(1.2f);
    EXPECT_EQ(graph->fsm()->ActiveStateName(), campaignId == 8 ? "TUTORIAL_ROLE_SELECTION" : "Idle") << campaignId;
  }
  // The object must be gone before the last call, which checks that sending an event with no
  // receiver does no harm.
  ostrel::Object::DestroyImmediate(go);
  // Without the tagged object the event is dropped.
  UIRestScene::SendEvent("TUTORIAL_SKILLS");
}

TEST_F(RestSceneTest, TheCardsShowTheirEdgeCases) {
  Bind(7, 2);
  record->HeroInfo[0].Corruption = 0;
  record->HeroInfo[1].Corruption = 2;
  // Negative XP does not reduce the total on a hero card. Hero 0 has 3 and -1 and shows 3, not 2;
  // hero 1 has only -1 and shows 0 in grey.
  record->HeroInfo[0].AvailableXP = {SerializedRole(1, 3), SerializedRole(2, -1)};
  record->HeroInfo[1].AvailableXP = {SerializedRole(1, -1)};
  // Hero 1 now holds skill 40, which the skill card further down uses to find whose icon to show.
  record->HeroInfo[1].EquippedSkillIds = {40};
  OpenAfterAdventure();
  EXPECT_FALSE(View(0)->CorruptionDisplay->gameObject()->activeSelf());
  EXPECT_TRUE(View(1)->CorruptionDisplay->gameObject()->activeSelf());
  EXPECT_EQ(View(1)->LabelCorruption->text(), "2");
  EXPECT_EQ(View(0)->LabelXPValue->text(), "3");
  EXPECT_EQ(View(0)->LabelXPValue->color(), ostrel::Color(1, 1, 1, 1));
  EXPECT_EQ(View(1)->LabelXPValue->text(), "0");
  EXPECT_EQ(View(1)->LabelXPValue->color(), kRestGrey);

  // A role tab with no XP to spend.
  RoleMiniView* tab = screen->HeroRoles[0].get();
  auto* xp = ostrel::GameObject::Create("LabelXP")->AddComponent<ostrel::ui::UILabel>();
  tab->LabelXP = xp;
  // The XP is set before SetModel because SetModel is what writes the label.
  tab->AvailableXP = 0;
  tab->SetModel(roles[0]);
  EXPECT_EQ(xp->text(), "0");
  EXPECT_EQ(xp->color(), kRestGrey);
  tab->AvailableXP = 5;
  tab->SetModel(roles[0]);  // the same model again refreshes
  EXPECT_EQ(xp->color(), tab->NormalColor);

  // A skill another hero holds: that hero's icon, no cost, grey, even when affordable.
  ostrel::GameObject* card = ostrel::GameObject::Create("Skill");
  // The card is put together by hand with only the widgets being checked. CanLearn is left on
  // while IsAvailable is off, to show that being held by another hero wins over being affordable.
  auto* view = card->AddComponent<SkillMiniView>();
  view->SkillCost = ostrel::GameObject::Create("Cost")->AddComponent<ostrel::ui::UILabel>();
  view->SkillSprite = ostrel::GameObject::Create("Sprite")->AddComponent<ostrel::ui::UISprite>();
  view->HeroOccupied = ostrel::GameObject::Create("Occupied")->AddComponent<ostrel::ui::UISprite>();
  view->IsAvailable = false;
  view->CanLearn = true;
  view->SetModel(skill);
  view->Refresh();
  EXPECT_TRUE(view->HeroOccupied->gameObject()->activeSelf());
  EXPECT_EQ(view->HeroOccupied->color(), HeroIconColor(heroes[1]));
  EXPECT_EQ(view->SkillCost->text(), "");
  EXPECT_EQ(view->SkillSprite->color(), kSkillOccupied.face);
  EXPECT_EQ(view->SkillCost->color(), view->OrangeColor);
  // Available and learned, the same card loses the hero icon, shows its cost of 3 again and
  // switches to the selected sprite. Refresh is needed because setting the flags alone does not
  // redraw it.
  view->IsAvailable = true;
  view->IsLearned = true;
  view->Refresh();
  EXPECT_FALSE(view->HeroOccupied->gameObject()->activeSelf());
  EXPECT_EQ(view->SkillCost->text(), "3");
  EXPECT_EQ(view->SpriteName, SkillMiniView::kSpriteSelected);

  // The rest scenery: forest, dungeon, and neither for any other type.
  RestAreaVisuals* area = RestAreaVisuals::Build();
  struct Case {
    int type;
    bool forest, dungeon;
  };
  for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}}) {
    area->SetRestAreaType(static_cast<RestAreaTypes>(c.type));
    EXPECT_EQ(area->VisualsForest->activeSelf(), c.forest) << c.type;
    EXPECT_EQ(area->VisualsDungeon->activeSelf(), c.dungeon) << c.type;
  }
  // These objects were not placed under the rest panel, so TearDown would not remove them.
  for (auto* go : {card, xp->gameObject(), view->SkillCost->gameObject(), view->SkillSprite->gameObject(),
                   view->HeroOccupied->gameObject(), area->gameObject()})
    ostrel::Object::DestroyImmediate(go);
}

// The skill page of hero 0 after an adventure: XP 5 as a Zealot, 2 as an Archer, none as a Mystic.
class SkillPageTest : public RestSceneTest {
 protected:
  void SetUp() override {
    RestSceneTest::SetUp();
    // The record is filled before the scene opens, because the hero cards and the skill page are
    // drawn from it.
    record->HeroInfo[0].AvailableXP = {SerializedRole(1, 5), SerializedRole(2, 2)};
    record->HeroInfo[0].EquippedSkillIds = {42};
    record->HeroInfo[1].EquippedSkillIds = {41};
    OpenAfterAdventure();
    // On the main menu a click on a hero card opens that hero's skill page.
    View(0)->OnMiniViewButtonClicked();
  }
  RoleMiniView* Tab(int roleId) const {
    for (const auto& t : screen->RoleViews)
      if (t->gameObject()->activeSelf() && t->Model() != nullptr && t->Model()->Id() == roleId) return t.get();
    return nullptr;
  }
  // Finds a card among those of the open role tab, so a skill of another role gives null. Tests
  // look the card up again after each action and do not keep the pointer.
  SkillMiniView* Card(int skillId) const {
    for (const auto& v : screen->SkillViews)
      if (v->gameObject()->activeSelf() && v->Model() != nullptr && v->Model()->Id() == skillId) return v.get();
    return nullptr;
  }
};

TEST_F(SkillPageTest, RolesWithXPGiveTabsInNameOrder) {
  EXPECT_TRUE(Active(screen->SkillsTween));
  std::vector<std::string> names;
  for (const auto& t : screen->RoleViews)
    if (t->gameObject()->activeSelf()) names.push_back(t->gameObject()->name());
  EXPECT_EQ(names, (std::vector<std::string>{"RoleTab_2", "RoleTab_1"}));  // Archer, Zealot; no Mystic XP
  EXPECT_EQ(screen->CurrentSelectedRole(), Tab(2));
  EXPECT_EQ(Tab(2)->LabelXP->text(), "2");
  EXPECT_FALSE(screen->ButtonTitles->gameObject()->activeSelf());  // no title yet
  screen->OnSkillPageClosed();
  RunFor(0.5f);
  EXPECT_FALSE(screen->SkillsTween->gameObject()->activeSelf());
}

// Skill 40 costs 3: learning it takes the Zealot's XP from 5 to 2, and unlearning brings it back
// to 5. The hero card adds up the roles, so with the Archer's 2 it goes from 4 back to 7.
TEST_F(SkillPageTest, LearningSpendsTheRoleXPAndUnlearningRefundsIt) {
  Tab(1)->OnMiniViewButtonClicked();
  ASSERT_EQ(screen->CurrentSelectedRole(), Tab(1));
  EXPECT_EQ(screen->CurrentAvailableXP(), 5);
  ASSERT_NE(Card(40), nullptr);
  screen->OnSkillSelected(Card(40));
  EXPECT_EQ(data->GetAvailableXP(0, 1), 2);
  EXPECT_TRUE(Card(40)->IsLearned);
  EXPECT_EQ(record->HeroInfo[0].EquippedSkillIds, (std::vector<int>{42, 40}));
  EXPECT_EQ(View(0)->LabelXPValue->text(), "4");  // 2 + 2 across the roles
  // 2 XP left: the other skill of cost 3 cannot be learnt and shows its cost in the warning colour.
  EXPECT_FALSE(Card(43)->CanLearn);
  EXPECT_EQ(Card(43)->SkillCost->color(), Card(43)->OrangeColor);
  // A direct call for a skill that is too expensive must change neither the card nor the XP.
  screen->OnSkillSelected(Card(43));
  EXPECT_FALSE(Card(43)->IsLearned);
  EXPECT_EQ(data->GetAvailableXP(0, 1), 2);
  screen->OnSkillSelected(Card(40));
  EXPECT_EQ(data->GetAvailableXP(0, 1), 5);
  EXPECT_EQ(record->HeroInfo[0].EquippedSkillIds, std::vector<int>{42});
  EXPECT_EQ(View(0)->LabelXPValue->text(), "7");
}

// A click on a learned skill would normally unlearn it and refund its cost. Skill 42 is one of the
// hero's starting skills, so it stays and the XP remains 5, not 6.
TEST_F(SkillPageTest, AStartingSkillStaysAndGivesNoXP) {
  Tab(1)->OnMiniViewButtonClicked();
  ASSERT_NE(Card(42), nullptr);
  EXPECT_TRUE(Card(42)->IsLearned);
  screen->OnSkillSelected(Card(42));
  EXPECT_TRUE(Card(42)->IsLearned);
  EXPECT_EQ(data->GetAvailableXP(0, 1), 5);
  EXPECT_EQ(record->HeroInfo[0].EquippedSkillIds, std::vector<int>{42});
}

// Skill 41 costs 1 and hero 0 has 2 Archer XP, so the price is no obstacle. Only hero 1 holding
// the skill prevents it, and both heroes must come out unchanged.
TEST_F(SkillPageTest, ASkillAnotherHeroHoldsCannotBeLearnt) {
  ASSERT_NE(Card(41), nullptr);  // the Archer tab is open first
  EXPECT_FALSE(Card(41)->IsAvailable);
  EXPECT_TRUE(Card(41)->HeroOccupied->gameObject()->activeSelf());
  screen->OnSkillSelected(Card(41));
  EXPECT_FALSE(Card(41)->IsLearned);
  EXPECT_EQ(data->GetAvailableXP(0, 2), 2);
  EXPECT_EQ(record->HeroInfo[1].EquippedSkillIds, std::vector<int>{41});
}

TEST_F(SkillPageTest, TheTitlesTabListsTheHerosTitles) {
  // The page decides when it opens whether to offer the titles tab. It is therefore closed, the
  // title added, and then opened again.
  screen->OnSkillPageClosed();
  record->HeroInfo[0].UnlockedTitleIds = {5};
  RunFor(0.5f);
  View(0)->OnMiniViewButtonClicked();
  ASSERT_TRUE(screen->ButtonTitles->gameObject()->activeSelf());
  screen->OnTitleButtonSelected();
  EXPECT_TRUE(screen->GridTitles->gameObject()->activeSelf());
  EXPECT_FALSE(screen->GridSkills->gameObject()->activeSelf());
  ASSERT_NE(screen->TitleViews[0]->Model(), nullptr);
  EXPECT_EQ(screen->TitleViews[0]->Model()->Id(), 5);
  EXPECT_TRUE(screen->TitleViews[0]->gameObject()->activeSelf());
  EXPECT_FALSE(screen->TitleViews[1]->gameObject()->activeSelf());
}

// The inventory of a party of three. Items (id: level, cost, upgrades, copies owned):
// 100 Sword I, cost 5, into 101 (one copy); 130 Bow III, cost 2, into 131;
// 140 Axe IV, no upgrade; 150 Ring I, cost 2, into 151 (one copy);
// 160 Horse (a Mount), cost 2, into 161; 170 Shield I, cost 2, into 171 (one copy) or 172.
class InventoryTest : public RestSceneTest {
 protected:
  // Runs from the base SetUp before the collection is loaded, so these items are part of the
  // catalogue from the start. The virtual call reaches this version because SetUp runs after
  // construction has finished.
  void AddContent(ProductModel& product) override {
    struct Row {
      int id;
      ItemLevel level;
      ItemType type;
      int cost;
      std::vector<int> upgrades;
    };
    // Rows without upgrades that others point to come first. The loop looks up each upgrade with
    // at(), which throws if that item has not been made yet: 101 must exist before 100.
    const std::vector<Row> rows = {
        {101, ItemLevel::Level_II, ItemType::Weapon, 0, {}},  {131, ItemLevel::Level_IV, ItemType::Weapon, 0, {}},
        {151, ItemLevel::Level_II, ItemType::Item, 0, {}},    {161, ItemLevel::Level_II, ItemType::Mount, 0, {}},
        {171, ItemLevel::Level_II, ItemType::Armor, 0, {}},   {172, ItemLevel::Level_II, ItemType::Armor, 0, {}},
        {100, ItemLevel::Level_I, ItemType::Weapon, 5, {101}}, {130, ItemLevel::Level_III, ItemType::Weapon, 2, {131}},
        {140, ItemLevel::Level_IV, ItemType::Weapon, 0, {}},  {150, ItemLevel::Level_I, ItemType::Item, 2, {151}},
        {160, ItemLevel::Level_I, ItemType::Mount, 2, {161}}, {170, ItemLevel::Level_I, ItemType::Armor, 2, {171, 172}},
    };
    for (const Row& row : rows) {
      auto item = Make<ItemModel>(row.id);
      item->NameKey = "ITEM_" + std::to_string(row.id);
      item->Level = row.level;
      item->Type = row.type;
      item->UpgradeCost = row.cost;
      for (int u : row.upgrades) item->Upgrades.push_back(ContentRef<ItemModel>(items.at(u)));
      items[row.id] = item.get();
      // Three of the upgrades exist as a single copy. Once a hero or the group has that copy, no
      // other item can be upgraded into it; the remaining items have two copies.
      const bool single = row.id == 101 || row.id == 151 || row.id == 171;
      product.Items.push_back(ItemQuantity{ContentRef<ItemModel>(item.get()), single ? 1 : 2});
    }
  }
  void SetUp() override {
    RestSceneTest::SetUp();
    ostrel::ui::Localization::LoadCSV(
        "KEY,English\nITEM_100,Sword\nITEM_170,Shield\nUI_UPGRADE_INSTRUCTION_FORMATTED,Exchange {0} for:\n");
    // Replaces the party of two from the base class with three heroes.
    Bind(7, 3);
  }
  void SetLore(int lore) { GameData::GlobalVariables()->SetLore(lore); }
  // Returns a reference into the current record, so changes go directly into the saved game. It
  // must not be kept across a Bind.
  std::vector<int>& HeroItems(int h) { return record->HeroInfo[static_cast<size_t>(h)].HeroItemIds; }
  // A completed adventure is needed to reach the main menu, from which the inventory opens. It
  // starts on the hero tab.
  void Open() {
    record->CompletedAdventureIds = {71};
    screen->ResetScene();
    RunFor(1.0f);
    screen->OnInventoryClicked();
    RunFor(0.5f);
  }
  ItemMiniView* HeroCard(int k) const { return screen->Items_HeroInventory[static_cast<size_t>(k)].get(); }
  ItemMiniView* GroupCard(int k) const { return screen->Items_GroupInventory[static_cast<size_t>(k)].get(); }
  ItemMiniView* Choice(int k) const { return screen->Items_UpgradeItems[static_cast<size_t>(k)].get(); }
  // A hidden card may still have its highlight switched on, so both flags are needed before a card
  // counts as marked.
  static bool Marked(const ItemMiniView* card) {
    return card->gameObject()->activeSelf() && card->HighlightSprite->activeSelf();
  }
  bool DialogOpen() const { return screen->PanelItemUpgrade->gameObject()->activeSelf(); }
  bool Indicator() const { return screen->InventoryHighlight->activeSelf(); }
  // Gives the item id offered in place k of the dialog, or -1 if that place is hidden or empty.
  int ChoiceId(int k) const {
    return Choice(k)->gameObject()->activeSelf() && Choice(k)->Model() != nullptr ? Choice(k)->Model()->Id() : -1;
  }

  std::map<int, ItemModel*> items;
};

// Sets one situation per row and checks that the card's marker, the dialog and the menu's
// indicator follow the rules. A click opens the dialog only for a marked card. The indicator must
// also agree with IsAnyItemUpgradable and survive closing the page.
TEST_F(InventoryTest, UpgradeRulesDecideTheMarkerTheDialogAndTheIndicator) {
  struct Case {
    const char* what;
    int lore;
    std::vector<int> hero0, hero1, group;
    bool groupTab;  // the first card of that tab is looked at
    bool marked;    // its marker, and the dialog a click on it opens
    bool indicator;
  };
  // Lore must reach the cost, so 4 against 5 fails and 5 passes. A level III item is blocked when
  // the same hero carries a level IV, but not when it lies in the group. A Mount in the group gets
  // a marker and can be upgraded, yet does not light the indicator.
  const std::vector<Case> cases = {
      {"lore 4 against cost 5", 4, {100}, {}, {}, false, false, false},
      {"lore 5 against cost 5", 5, {100}, {}, {}, false, true, true},
      {"level III of a hero carrying level IV", 5, {130, 140}, {}, {}, false, false, false},
      {"level III of a hero without level IV", 5, {130}, {}, {}, false, true, true},
      {"level III in the group beside a hero's level IV", 5, {140}, {}, {130}, true, true, true},
      {"a hero item whose upgrade is all in play", 5, {150}, {151}, {}, false, false, false},
      {"a group item whose upgrade is all in play", 5, {}, {}, {150, 151}, true, false, false},
      {"a group Mount", 5, {}, {}, {160}, true, true, false},
      {"a group item below its cost", 1, {}, {}, {170}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLore(c.lore);
    // The record is reused for all rows, so both heroes, the group list and the lore are set on
    // every pass. Hero 2 stays empty.
    HeroItems(0) = c.hero0;
    HeroItems(1) = c.hero1;
    record->ItemIds = c.group;
    Open();
    EXPECT_EQ(Indicator(), c.indicator);
    EXPECT_EQ(screen->IsAnyItemUpgradable(), c.indicator);
    if (c.groupTab) screen->OnGroupInventoryClicked();
    ItemMiniView* card = c.groupTab ? GroupCard(0) : HeroCard(0);
    ASSERT_TRUE(card->gameObject()->activeSelf());
    EXPECT_EQ(Marked(card), c.marked);
    card->OnMiniViewButtonClicked();
    EXPECT_EQ(DialogOpen(), c.marked);
    screen->OnInventoryClosed();
    RunFor(0.5f);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(Indicator(), c.indicator);
  }
}

// The cards are laid out three to a hero, so card k belongs to hero k / 3, slot k % 3. Hero 2
// therefore starts at card 6, even though hero 1 has nothing to show.
TEST_F(InventoryTest, TheHeroTabShowsEachHerosSlotsInItsOwnColumn) {
  HeroItems(0) = {100};
  HeroItems(1) = {};
  HeroItems(2) = {140, 100, 999};  // 999 names no item: its card stays hidden
  Open();
  EXPECT_TRUE(screen->IsHeroInventoryVisible());
  EXPECT_FALSE(screen->Content_GroupItems->activeSelf());
  std::vector<int> shown;
  for (int k = 0; k < 15; ++k)
    if (HeroCard(k)->gameObject()->activeSelf()) shown.push_back(k * 1000 + HeroCard(k)->Model()->Id());
  // Each value is the card number times 1000 plus the item id: 6140 is the Axe on card 6 and 7100
  // the Sword on card 7. Card 8, for the unknown id 999, does not appear.
  EXPECT_EQ(shown, (std::vector<int>{100, 6140, 7100}));
  EXPECT_EQ(screen->LabelHeroInventory->color(), UIRestScene::kTabHighlightColor);
  // The group tab: no items, the notice; back to the heroes.
  screen->OnGroupInventoryClicked();
  EXPECT_FALSE(screen->IsHeroInventoryVisible());
  EXPECT_TRUE(screen->GONoItems->activeSelf());
  EXPECT_EQ(screen->LabelGroupInventory->color(), UIRestScene::kTabHighlightColor);
  EXPECT_EQ(screen->LabelHeroInventory->color(), ostrel::Color(1, 1, 1, 1));
  screen->OnHeroInventoryClicked(false);
  EXPECT_TRUE(screen->IsHeroInventoryVisible());
  EXPECT_TRUE(HeroCard(7)->gameObject()->activeSelf());
}

// Heroes 0 and 2 both carry a Sword, which tests that the upgrade goes by the clicked slot and not
// by item id. Card 7 is slot 1 of hero 2, since 2 * 3 + 1 = 7.
TEST_F(InventoryTest, ConfirmingAHeroUpgradeReplacesThatSlotOnlyAndHoldsInputDuringTheEffect) {
  SetLore(5);
  HeroItems(0) = {100};
  HeroItems(2) = {140, 100, 130};
  Open();
  ASSERT_TRUE(Indicator());
  ASSERT_TRUE(Marked(HeroCard(7)));
  EXPECT_FALSE(Marked(HeroCard(8)));  // level III beside the Axe IV
  HeroCard(7)->OnMiniViewButtonClicked();
  ASSERT_TRUE(DialogOpen());
  EXPECT_EQ(screen->LabelUpgradeConfirmation->gameObject()->GetComponent<ostrel::ui::UILabel>()->text(),
            "Exchange Sword for:");
  EXPECT_FALSE(screen->ButtonUpgradeConfirmation->isEnabled());
  EXPECT_EQ(ChoiceId(0), 101);
  EXPECT_EQ(ChoiceId(1), -1);
  Choice(0)->OnMiniViewButtonClicked();
  EXPECT_TRUE(screen->ButtonUpgradeConfirmation->isEnabled());
  EXPECT_TRUE(screen->UpgradeHighlight->activeSelf());
  // One highlight object serves all choices and is moved under the chosen card.
  EXPECT_EQ(screen->UpgradeHighlight->transform()->parent(), Choice(0)->HighlightPosition->transform());
  screen->OnUpgradeItemConfirmed();
  // The saved game changes immediately on confirming, before the effect has played. Hero 0's
  // identical Sword is not touched.
  EXPECT_EQ(HeroItems(2), (std::vector<int>{140, 101, 130}));
  EXPECT_EQ(HeroItems(0), std::vector<int>{100});
  // The cost is a threshold and not a price: lore is still 5 after an upgrade that needs 5.
  EXPECT_EQ(GameData::GlobalVariables()->Lore(), 5);
  // The effect: the old card, then the new one, the input held throughout.
  EXPECT_GT(ScenarioServices::InputHolds(), 0);
  EXPECT_EQ(screen->FXMiniview->Model(), items[100]);
  RunFor(0.5f);
  // The effect panel is up over the page, its card drawn in full.
  EXPECT_TRUE(screen->FXMiniview->gameObject()->activeInHierarchy());
  EXPECT_GT(screen->FXMiniview->Widget->CalculateFinalAlpha(), 0.99f);
  // At about 1.2 s in total the card has changed from the old item to the new one.
  RunFor(0.7f);
  EXPECT_TRUE(screen->FXParticles->gameObject()->activeInHierarchy());
  EXPECT_EQ(screen->FXMiniview->Model(), items[101]);
  EXPECT_GT(ScenarioServices::InputHolds(), 0);
  RunFor(1.4f);
  // The input is still held at about 2.6 s and must be free at about 3.0 s, so the end of the
  // effect lies between these two checks.
  EXPECT_GT(ScenarioServices::InputHolds(), 0);
  RunFor(0.4f);
  EXPECT_EQ(ScenarioServices::InputHolds(), 0);
  EXPECT_FALSE(DialogOpen());
  EXPECT_FALSE(screen->PanelReplaceFX->gameObject()->activeSelf());
  EXPECT_EQ(HeroCard(7)->Model(), items[101]);
  EXPECT_FALSE(Marked(HeroCard(7)));
  // The only copy of the Sword II is now carried: hero 0's Sword can no longer go up.
  EXPECT_FALSE(Marked(HeroCard(0)));
  // Nothing can go up any more: hero 0's Sword has no free copy to become, hero 2's Bow is blocked
  // by the Axe, and the other two items have no upgrade.
  EXPECT_FALSE(Indicator());
  EXPECT_EQ(GameData::GlobalVariables()->Lore(), 5);
}

// The group list holds two Shields, so the resulting order shows which one was taken. The clicked
// first entry is removed and the new item is added at the end.
TEST_F(InventoryTest, AGroupUpgradeMovesTheNewItemToTheEndOfTheList) {
  SetLore(5);
  HeroItems(1) = {171};  // the only Shield of that kind is in play
  record->ItemIds = {170, 100, 160, 170};
  Open();
  screen->OnGroupInventoryClicked();
  EXPECT_FALSE(screen->GONoItems->activeSelf());
  GroupCard(0)->OnMiniViewButtonClicked();
  ASSERT_TRUE(DialogOpen());
  // Shield 170 can become 171 or 172, but hero 1 has the only 171. The remaining choice moves up
  // to the first place and leaves no gap.
  EXPECT_EQ(ChoiceId(0), 172);
  EXPECT_EQ(ChoiceId(1), -1);
  // Confirm needs a chosen upgrade.
  screen->OnUpgradeItemConfirmed();
  EXPECT_EQ(record->ItemIds, (std::vector<int>{170, 100, 160, 170}));
  Choice(0)->OnMiniViewButtonClicked();
  screen->OnUpgradeItemConfirmed();
  // From 170, 100, 160, 170 the first entry goes and 172 is appended. Had the last Shield been
  // removed, the list would still begin with 170.
  EXPECT_EQ(record->ItemIds, (std::vector<int>{100, 160, 170, 172}));
  // A second confirm during the effect changes nothing more.
  screen->OnUpgradeItemConfirmed();
  EXPECT_EQ(record->ItemIds, (std::vector<int>{100, 160, 170, 172}));
  RunFor(3.0f);
  EXPECT_EQ(GameData::GlobalVariables()->Lore(), 5);
  EXPECT_EQ(GroupCard(3)->Model(), items[172]);
  EXPECT_TRUE(GroupCard(3)->gameObject()->activeSelf());
  EXPECT_TRUE(Indicator());  // the Sword, and the Shield left in the list
}

TEST_F(InventoryTest, AFullGroupListShowsEveryItem) {
  // Fills the list to exactly the number of cards with the same item. The list is taken as it is,
  // even with more copies than the collection owns.
  record->ItemIds.assign(UIRestScene::kFilteredItemsCapacity, 100);
  Open();
  screen->OnGroupInventoryClicked();
  int shown = 0;
  for (const auto& card : screen->Items_GroupInventory) shown += card->gameObject()->activeSelf() ? 1 : 0;
  EXPECT_EQ(shown, static_cast<int>(UIRestScene::kFilteredItemsCapacity));
  EXPECT_EQ(Logged("cards for"), 0);
  // One more than the cards hold: the rest is reported, the shown cards stay as they are.
  record->ItemIds.push_back(140);
  screen->LoadGroupInventoryItems(screen->GetGroupItems());
  EXPECT_EQ(Logged("cards for"), 1);
  // The extra Axe comes last in the list and has no card. The last card must still show a Sword,
  // so the overflow does not overwrite it.
  EXPECT_EQ(GroupCard(static_cast<int>(UIRestScene::kFilteredItemsCapacity) - 1)->Model(), items[100]);
}

// Both getters fill and return the same vector, so a result is valid only until the next call of
// either one. The space is reserved up front, which is why the data pointer does not change.
TEST_F(InventoryTest, TheListsShareOneBufferAndAnItemWithoutUpgradesIsLogged) {
  HeroItems(0) = {100, 140};
  HeroItems(2) = {130};
  record->ItemIds = {160, 999};
  const std::vector<ItemModel*>* group = &screen->GetGroupItems();
  // An unknown id becomes a null entry and is not dropped, so positions in the result still match
  // those in the saved list.
  EXPECT_EQ(*group, (std::vector<ItemModel*>{items[160], nullptr}));
  const ItemModel* const* buffer = group->data();
  const std::vector<ItemModel*>& heroes = screen->GetAllHeroItems();
  // From here on, group also sees the hero items, because both names refer to one vector. They
  // come in order of hero and then slot, with nothing for hero 1.
  EXPECT_EQ(&heroes, group);
  EXPECT_EQ(heroes, (std::vector<ItemModel*>{items[100], items[140], items[130]}));
  EXPECT_EQ(heroes.data(), buffer);
  EXPECT_GE(heroes.capacity(), UIRestScene::kFilteredItemsCapacity);
  screen->LoadUpgradesForItem(items[140]);
  // Item 140 has no upgrades, so the attempt is logged once with its name key and no choice is
  // shown.
  EXPECT_EQ(Logged(std::string(UIRestScene::kNoUpgrades) + "ITEM_140"), 1);
  EXPECT_EQ(ChoiceId(0), -1);
}

TEST_F(InventoryTest, TheInventorySendsItsTutorialEvents) {
  ostrel::GameObject* go = ostrel::GameObject::Create("Tutorial");
  go->SetTag(UIRestScene::kTutorialTag);
  auto fsm = std::make_unique<ostrel::graphs::Fsm>();
  fsm->AddState("Idle");
  fsm->SetStartState("Idle");
  // Each event gets a state of the same name, reachable from any state. The active state therefore
  // names the last event received, but not the ones before it.
  for (const char* e : {"TUTORIAL_INVENTORY", "TUTORIAL_HERO_INVENTORY", "TUTORIAL_GROUP_INVENTORY"}) {
    fsm->AddState(e);
    fsm->DeclareEvent(e, true);
    fsm->AddGlobalTransition(e, e);
  }
  auto* graph = go->AddComponent<ostrel::graphs::FsmComponent>();
  graph->SetFsm(std::move(fsm));
  engine.Tick(0.02f);
  // Campaign 8 is the one with a tutorial. Binding it also starts a new record with two heroes in
  // place of three.
  Bind(8, 2);
  Open();
  // Opening sends the page's event last; the hero tab's came before it.
  EXPECT_EQ(graph->fsm()->ActiveStateName(), "TUTORIAL_INVENTORY");
  screen->OnGroupInventoryClicked();
  EXPECT_EQ(graph->fsm()->ActiveStateName(), "TUTORIAL_GROUP_INVENTORY");
  screen->OnHeroInventoryClicked(false);
  EXPECT_EQ(graph->fsm()->ActiveStateName(), "TUTORIAL_HERO_INVENTORY");
  // Outside a tutorial campaign nothing is sent.
  screen->OnInventoryClosed();
  RunFor(0.5f);
  Bind(7, 2);
  // Without the restart the graph would still be in a state from the tutorial campaign, and Idle
  // at the end would not prove that nothing was sent.
  graph->fsm()->Stop();
  graph->fsm()->Start();
  Open();
  screen->OnGroupInventoryClicked();
  EXPECT_EQ(graph->fsm()->ActiveStateName(), "Idle");
  ostrel::Object::DestroyImmediate(go);
}

}  // namespace
}  // namespace MOSK::VARN
