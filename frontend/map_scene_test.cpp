// The campaign map: the upcoming adventures, browsing, the two-step
// Continue, the swap of a chosen alternative, and the map room's paths,
// sockets and camera, on a small catalogue and a test map template.
#include "frontend/map_scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/models.h"
#include "content/ui_localization_packet.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "frontend/frontend_ui.h"
#include "frontend/interlude.h"
#include "frontend/map_room_visuals.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/core/log_capture.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"
#include "scenario/master_message_cache.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN {
namespace {

using ostrel::Vector3;

// Records the scene moves the screens start.
class RecordingMoves : public IInterludeMoves {
 public:
  // Registers itself for as long as it lives, so the screen's InterludeMoves::Get() returns this
  // recorder and no real scene change starts.
  RecordingMoves() { InterludeMoves::Set(this); }
  ~RecordingMoves() override { InterludeMoves::Set(nullptr); }
  void MapSceneToRestScene() override { calls.push_back("MapSceneToRestScene"); }
  void RestSceneToMapScene() override { calls.push_back("RestSceneToMapScene"); }
  void RestSceneToTitlescreen() override { calls.push_back("RestSceneToTitlescreen"); }
  // The adventure's id goes into the recorded string, with -1 for null, so one comparison checks
  // both the call and its argument.
  void RestSceneToGame(AdventureModel* a) override {
    calls.push_back("RestSceneToGame " + std::to_string(a != nullptr ? a->Id() : -1));
  }
  std::vector<std::string> calls;
};

// Stands in for the rest area that SwapMainUpcomingAdventure reaches through FrontEndServices. An
// empty types list proves that a confirmation did not touch the area.
class RecordingRestArea : public IRestAreaVisuals {
 public:
  RecordingRestArea() { FrontEndServices::SetRestArea(this); }
  ~RecordingRestArea() override { FrontEndServices::SetRestArea(nullptr); }
  ostrel::GameObject* RestLocationsParent() override { return nullptr; }
  void SetRestAreaType(RestAreaTypes type) override { types.push_back(static_cast<int>(type)); }
  std::vector<int> types;
};

// Locations at x = 2 * id along a line; paths between the listed pairs, two segments each.
std::string TestRoomTemplate() {
  // Adventure 21 is missing here although a campaign owns it, so browsing to it also covers an
  // adventure without a place on the map.
  const std::vector<int> ids = {0, 1, 3, 4, 5, 7, 9, 20};
  const std::vector<std::pair<int, int>> paths = {{3, 5}, {5, 7}, {7, 9}, {0, 4}, {1, 3}, {1, 20}};
  std::string locations, children, pathRefs;
  for (int id : ids) {
    const std::string n = "loc" + std::to_string(id);
    // The reference lists put the comma before each item but the first, while children puts one
    // after each item, because the fire and the sockets follow it in the final string.
    if (!locations.empty()) locations += ",";
    locations += R"({"component": "MOSK.VARN.CampaignMapLocation", "object": ")" + n + "\"}";
    children += R"({"id": ")" + n + R"(", "name": ")" + n + R"(", "position": {"x": )" + std::to_string(2 * id) +
                R"(, "y": 0, "z": 1}, "components": [{"type": "MOSK.VARN.CampaignMapLocation", "fields": {"AdventureIds": [)" +
                std::to_string(id) + "]}}]},";
  }
  for (auto [a, b] : paths) {
    const std::string n = "path" + std::to_string(a) + "_" + std::to_string(b);
    if (!pathRefs.empty()) pathRefs += ",";
    pathRefs += R"({"component": "MOSK.VARN.CampaignMapPath", "object": ")" + n + "\"}";
    // Paths start inactive, so one that is active later was switched on by the room. Segment s0
    // has a z scale of 0.5 and s1 gives none.
    children += R"({"id": ")" + n + R"(", "name": ")" + n + R"(", "active": false, "components": [{"type": "MOSK.VARN.CampaignMapPath", "fields": {"StartMapLocation": {"object": "loc)" +
                std::to_string(a) + R"("}, "EndMapLocation": {"object": "loc)" + std::to_string(b) +
                R"("}}}], "children": [{"name": "s0", "scale": {"x": 1, "y": 1, "z": 0.5}}, {"name": "s1"}]},)";
  }
  return R"({"id": "root", "name": "MapRoomVisuals", "components": [{"type": "MOSK.VARN.MapRoomVisuals", "fields": {
    "MapParentObject": {"object": "map"}, "MapCameraParentObject": {"object": "rig"},
    "Locations": [)" + locations + R"(], "Paths": [)" + pathRefs + R"(],
    "CameraEffects": {"object": "blur"}, "MapCampfire": {"object": "fire"},
    "MapLocationSockets": [{"object": "sock0"}, {"object": "sock1"}]}}],
    "children": [{"id": "map", "name": "MapParent", "children": [)" + children +
         R"({"id": "fire", "name": "Fire"}, {"id": "sock0", "name": "Sock0", "active": false}, {"id": "sock1", "name": "Sock1", "active": false}]},
      {"id": "rig", "name": "MapCameraParent", "children": [{"name": "MapCamera", "children": [{"id": "blur", "name": "Blur", "active": false}]}]}]})";
}

class MapSceneTest : public ::testing::Test {
 protected:
  // The order matters: components are registered before the template is instantiated, the
  // campaigns are filled before the collection loads, and a game is bound before the room and the
  // screen exist. The last tick lets the new objects run once before the test body.
  void SetUp() override {
    RegisterMapRoomComponents();
    ostrel::ui::Localization::LoadCSV(
        "KEY,English\nUI_CHAPTER_1,Chapter I\nUI_CHAPTER_4,Chapter IV\nUI_CONTINUE,Continue\nUI_CONFIRM,Confirm\n"
        "ADV_REST_OVERRIDE,The pass is closed.\n");
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    campaign = MakeCampaign(7, {1, 3, 5, 7, 9});
    // The second campaign supplies alternatives from outside campaign 7, including the id 0. Ids
    // in neither campaign, such as 42, 77 and 99, count as not owned.
    MakeCampaign(8, {20, 21, 0, 4});
    UserCollectionManager::Initialize(db.get());
    UserCollectionManager::LoadUserCollection();
    dataObject = ostrel::GameObject::Create("GameData");
    data = dataObject->AddComponent<GameData>();
    Bind(7);
    LevelLoaderScenes::SetCurrent(Scene::MapRoom);
    auto tmpl = ostrel::ObjectTemplate::FromJsonText("MapRoom", TestRoomTemplate());
    ASSERT_NE(tmpl, nullptr);
    roomObject = ostrel::Instantiate(tmpl, nullptr);
    room = MapRoomVisuals::Current();
    ASSERT_NE(room, nullptr);
    uiObject = ostrel::GameObject::Create("PanelMapScene");
    // Built while its panel is off, as the interface builds it.
    uiObject->SetActive(false);
    screen = FrontEndUI::BuildMapPanel(uiObject);
    uiObject->SetActive(true);
    engine.Tick(0.02f);
  }
  void TearDown() override {
    // The null check covers a SetUp that stopped at a failed assertion before creating each
    // object. The objects go before the collection and the scene state they may still use.
    for (auto* go : {uiObject, roomObject, dataObject})
      if (go != nullptr) ostrel::Object::DestroyImmediate(go);
    UserCollectionManager::Initialize(nullptr);
    LevelLoaderScenes::ResetState();
  }

  // Text keys follow from the id, so a test can tell which adventure a label shows. Even ids get a
  // Dungeon rest area and odd ones a Forest: 20 and 21 therefore differ. The models vector holds a
  // shared pointer to each created object for the whole test.
  CampaignModel* MakeCampaign(int id, const std::vector<int>& adventureIds) {
    auto c = ostrel::ScriptableObject::CreateInstance<CampaignModel>();
    c->_id = id;
    for (int a : adventureIds) {
      auto adv = ostrel::ScriptableObject::CreateInstance<AdventureModel>();
      adv->_id = a;
      adv->NameKey = "ADV_" + std::to_string(a) + "_NAME";
      adv->LocationKey = "ADV_" + std::to_string(a) + "_LOCATION";
      adv->RestStoryKey = "ADV_" + std::to_string(a) + "_REST";
      adv->RestAreaType = a % 2 == 0 ? RestAreaTypes::Dungeon : RestAreaTypes::Forest;
      c->Adventures.push_back(ContentRef<AdventureModel>(adv.get()));
      models.push_back(adv);
    }
    db->Campaigns.push_back(ContentRef<CampaignModel>(c.get()));
    models.push_back(c);
    return c.get();
  }
  // A fresh game of the campaign bound to the session.
  SerializedGame* Bind(int campaignId) {
    // The fixture and the session share this record, so tests edit its fields directly without
    // binding again. Each call makes a new one, which a screen sees as another game.
    record = std::make_shared<SerializedGame>();
    record->CampaignId = campaignId;
    GameData::Initialize(record);
    return record.get();
  }
  // Steps in ticks of 0.05 s until the time is reached, so a run can go over by up to about one
  // tick. Timing checks leave more room than that.
  void RunFor(float seconds) {
    const float end = ostrel::Time::time() + seconds;
    while (ostrel::Time::time() < end) engine.Tick(0.05f);
  }
  // Reads what the label really displays. A missing label or packet gives "(none)", which fails a
  // comparison without a crash.
  std::string Text(const ostrel::Ref<UILocalizationPacket>& label) const {
    auto* l = label ? label->GetComponent<ostrel::ui::UILabel>() : nullptr;
    return l != nullptr ? l->text() : "(none)";
  }
  // False for a path that does not exist as well as for one that is hidden.
  bool Active(int prior, int end) const {
    ostrel::GameObject* path = room->GetMapPath(prior, end);
    return path != nullptr && path->activeSelf();
  }
  int Logged(std::string_view text) const {
    int n = 0;
    for (const auto& e : log.entries()) n += e.message.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // -1 stands for an empty entry; 0 cannot, because it is a real adventure id in this catalogue.
  int SelectedId() const { return screen->Selected() != nullptr ? screen->Selected()->Id() : -1; }

  // Members are destroyed in reverse order, so the recorders below unregister themselves first and
  // the engine goes last.
  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::LogCapture log;
  testing::ScopedInputDelay delay;
  std::shared_ptr<VARN_Database> db;
  std::vector<std::shared_ptr<ostrel::ScriptableObject>> models;
  CampaignModel* campaign = nullptr;
  ostrel::GameObject* dataObject = nullptr;
  ostrel::GameObject* roomObject = nullptr;
  ostrel::GameObject* uiObject = nullptr;
  GameData* data = nullptr;
  std::shared_ptr<SerializedGame> record;
  MapRoomVisuals* room = nullptr;
  UIMapScene* screen = nullptr;
  RecordingMoves moves;
  RecordingRestArea area;
};

// A current id decides the result alone: the unowned 99 gives null and does not fall back to the
// completed list. With -1 the adventure after the last completed one is taken, so {1, 3} gives 5,
// while 9 has no successor and 42 is not found in the campaign.
TEST_F(MapSceneTest, TheUpcomingAdventureFollowsTheGame) {
  struct Case {
    const char* what;
    int current;
    std::vector<int> completed;
    int expected;
  };
  const Case cases[] = {
      {"the current id set", 5, {1, 3}, 5},
      {"after the last completed", -1, {1, 3}, 5},
      {"the campaign's last completed", -1, {1, 3, 5, 7, 9}, -1},
      {"a completed id not in the campaign", -1, {42}, -1},
      {"nothing completed", -1, {}, 1},
      {"a current id that is not owned", 99, {}, -1},
  };
  for (const Case& c : cases) {
    record->CurrentAdventureId = c.current;
    record->CompletedAdventureIds = c.completed;
    AdventureModel* upcoming = GetUpcomingAdventure();
    EXPECT_EQ(upcoming != nullptr ? upcoming->Id() : -1, c.expected) << c.what;
  }
}

TEST_F(MapSceneTest, ANewCampaignShowsChapterOneAndTheFirstStory) {
  screen->Load(true);
  ASSERT_EQ(screen->Adventures().size(), 1u);
  EXPECT_EQ(SelectedId(), 1);
  EXPECT_EQ(Text(screen->Label_Chapter), "Chapter I");
  // The ADV_ keys of these adventures are not in the loaded table, so the packet's key is
  // compared; the chapter and the button have entries and are checked by their displayed text.
  EXPECT_EQ(screen->Label_AdventureEpilogue->key, "ADV_1_REST");
  EXPECT_EQ(screen->Label_AdventureLocation->key, "ADV_1_LOCATION");
  for (const auto& name : screen->Label_AdventureName) EXPECT_EQ(name->key, "ADV_1_NAME");
  for (auto* b : {&screen->ButtonLeft, &screen->ButtonRight, &screen->ButtonLeftDetailed, &screen->ButtonRightDetailed})
    EXPECT_FALSE((*b)->gameObject()->activeSelf());
  EXPECT_TRUE(screen->ButtonContinue->isEnabled());
  EXPECT_EQ(Text(screen->LocalizeProceedToRest), "Continue");
}

// The list is the current adventure followed by the alternatives in record order: 3, 20, 21 at
// indices 0 to 2.
TEST_F(MapSceneTest, TwoAlternativesBrowseInACircle) {
  record->CompletedAdventureIds = {1};
  record->CurrentAdventureId = 3;
  record->AlternativeAdventureIds = {20, 21};
  screen->Load(true);
  ASSERT_EQ(screen->Adventures().size(), 3u);
  EXPECT_TRUE(screen->ButtonLeft->gameObject()->activeSelf());
  EXPECT_TRUE(screen->ButtonRightDetailed->gameObject()->activeSelf());
  EXPECT_EQ(SelectedId(), 3);
  screen->OnLeftButtonClick();
  EXPECT_EQ(SelectedId(), 21);  // left from the first is the last
  screen->OnRightButtonClick();
  EXPECT_EQ(SelectedId(), 3);
  EXPECT_EQ(screen->Label_AdventureName[0]->key, "ADV_3_NAME");

  // The detailed arrows move the camera towards the location and redraw the paths.
  screen->OnRightButtonDetailedClick();
  EXPECT_EQ(SelectedId(), 20);
  ASSERT_TRUE(room->CameraTween()->enabled());
  const Vector3 loc = room->GetMapLocation(20)->position();
  // The camera stops short of the location by a fixed offset. Location 20 has x = 2 * 20 = 40 and
  // z = 1, so the target is x = 37.75 and z = -2.
  EXPECT_EQ(room->CameraTween()->to, Vector3(loc.x - 2.25f, loc.y, loc.z - 3.0f));
  EXPECT_FLOAT_EQ(room->CameraTween()->duration, 0.5f);
  // With only 1 completed, the latest path leads from 1 to the adventure being looked at, 20,
  // rather than between two completed ones.
  EXPECT_EQ(room->MostRecentlyCompletedPath(), room->GetMapPath(1, 20));
  EXPECT_TRUE(Active(1, 20));  // drawn after its 0.1 s delay
  EXPECT_EQ(room->MapCampfire->transform()->position(), loc);
  // A plain arrow leaves the camera where it goes.
  RunFor(1.0f);
  // One second is twice the tween's length, so the rig has arrived and any later movement would
  // come from the plain arrow.
  const Vector3 rig = room->MapCameraParent()->transform()->position();
  EXPECT_EQ(rig, room->CameraTween()->to);
  screen->OnLeftButtonClick();
  EXPECT_EQ(SelectedId(), 3);
  RunFor(0.3f);
  EXPECT_EQ(room->MapCameraParent()->transform()->position(), rig);
}

// In the first case the selected adventure is already current, so neither the record nor the rest
// area changes, yet the scene move still happens. In the others the old current id takes the slot
// of the chosen one: picking 21 from {20, 21} leaves {20, 3}.
TEST_F(MapSceneTest, ConfirmingSwapsAnAlternativeOnly) {
  struct Case {
    const char* what;
    int browse;  // right-arrow clicks before Continue
    int current;
    std::vector<int> alternatives;
    std::vector<int> areaTypes;
  };
  const Case cases[] = {
      {"the current one confirmed", 0, 3, {20, 21}, {}},
      {"an alternative confirmed", 1, 20, {3, 21}, {static_cast<int>(RestAreaTypes::Dungeon)}},
      {"the second alternative", 2, 21, {20, 3}, {static_cast<int>(RestAreaTypes::Forest)}},
  };
  for (const Case& c : cases) {
    Bind(7);
    record->CompletedAdventureIds = {1};
    record->CurrentAdventureId = 3;
    record->AlternativeAdventureIds = {20, 21};
    area.types.clear();
    moves.calls.clear();
    // Besides rebuilding the list for the new record, Load clears the epilogue flag the previous
    // case left set; otherwise the first Continue here would already confirm.
    screen->Load(true);
    for (int i = 0; i < c.browse; ++i) screen->OnRightButtonClick();
    screen->OnContinueButtonClicked();
    // The first press only zooms, so a recorded move at this point would mean the confirmation
    // step was skipped.
    EXPECT_TRUE(moves.calls.empty()) << c.what;
    screen->OnContinueButtonClicked();
    EXPECT_EQ(record->CurrentAdventureId, c.current) << c.what;
    EXPECT_EQ(record->AlternativeAdventureIds, c.alternatives) << c.what;
    EXPECT_EQ(area.types, c.areaTypes) << c.what;
    EXPECT_EQ(moves.calls, std::vector<std::string>{"MapSceneToRestScene"}) << c.what;
  }
}

TEST_F(MapSceneTest, ContinueZoomsThenNamesThenMarksTheLocation) {
  record->CompletedAdventureIds = {3, 5, 7};
  record->CurrentAdventureId = 9;
  // The paths are laid out by hand because Load selects without moving the camera and so does not
  // call LoadPaths.
  room->LoadPaths(9, record->CompletedAdventureIds);
  screen->Load(true);
  EXPECT_TRUE(Active(3, 5));
  EXPECT_TRUE(Active(5, 7));
  // The path to the upcoming adventure stays hidden until Continue, while those between completed
  // adventures show from the start.
  EXPECT_FALSE(Active(7, 9));
  // Three completed adventures make this the fourth chapter.
  EXPECT_EQ(Text(screen->Label_Chapter), "Chapter IV");

  screen->OnContinueButtonClicked();
  EXPECT_TRUE(screen->IsEpilogueVisible());
  EXPECT_TRUE(room->CameraAnimation()->IsPlaying(MapRoomVisuals::kZoomClip));
  const Vector3 loc = room->GetMapLocation(9)->position();
  EXPECT_EQ(room->CameraTween()->to, Vector3(loc.x - 2.25f, loc.y, loc.z - 3.0f));
  EXPECT_TRUE(Active(7, 9));  // shown at once, its segments growing in after 2 s
  // The room puts the scale tween on the path's child segments, and each segment starts 0.1 s
  // after the one before: 2.0 s, then 2.1 s.
  auto* grow = room->GetMapPath(7, 9)->transform()->GetChild(0)->gameObject()->GetComponent<ostrel::ui::TweenScale>();
  ASSERT_NE(grow, nullptr);
  EXPECT_FLOAT_EQ(grow->delay, 2.0f);
  EXPECT_FLOAT_EQ(room->GetMapPath(7, 9)->transform()->GetChild(1)->gameObject()->GetComponent<ostrel::ui::TweenScale>()->delay, 2.1f);
  // The three runs stop around the two delays: about 1.9 s is before the caption changes at 2.0,
  // about 2.1 s is after it but before the marker, and about 3.4 s is past the marker's 3.25.
  RunFor(1.9f);
  EXPECT_EQ(Text(screen->LocalizeProceedToRest), "Continue");
  RunFor(0.2f);
  EXPECT_EQ(Text(screen->LocalizeProceedToRest), "Confirm");
  EXPECT_FALSE(screen->WidgetMapMarker->gameObject()->activeSelf());
  RunFor(1.3f);
  EXPECT_TRUE(screen->WidgetMapMarker->gameObject()->activeSelf());

  // Load returns to browsing.
  screen->Load(false);
  EXPECT_FALSE(screen->IsEpilogueVisible());
  EXPECT_FALSE(screen->WidgetMapMarker->gameObject()->activeSelf());
  EXPECT_EQ(Text(screen->LocalizeProceedToRest), "Continue");
}

// Guards against treating id 0 as "nothing completed": the room uses -1 for that, as the last
// check shows.
TEST_F(MapSceneTest, AdventureZeroCountsAsCompleted) {
  // Completed 0 then 4: the walked path 0 -> 4 shows.
  room->LoadPaths(9, {0, 4});
  EXPECT_TRUE(Active(0, 4));
  // Only adventure 0 completed, paths laid out for 9, then 4 chosen by a
  // plain arrow: the first Continue draws 0 -> 4.
  record->CompletedAdventureIds = {0};
  record->CurrentAdventureId = 9;
  record->AlternativeAdventureIds = {4};
  // No path joins 0 and 9 in the template, so this layout has no latest path to draw. The choice
  // of 4 by plain arrow does not lay the paths out again, which is why Continue has to look the
  // path up itself.
  room->LoadPaths(9, {0});
  screen->Load(true);
  screen->OnRightButtonClick();
  ASSERT_EQ(SelectedId(), 4);
  EXPECT_FALSE(Active(0, 4));
  screen->OnContinueButtonClicked();
  EXPECT_EQ(room->MostRecentlyCompletedPath(), room->GetMapPath(0, 4));
  EXPECT_TRUE(Active(0, 4));
  // Nothing completed: no latest path at all.
  room->LoadPaths(4, {});
  // With an empty completed list there is no starting point, so the path from 0 to 4 must not be
  // picked even though it exists in the template.
  room->UpdateMostRecentlyCompletedPath(4);
  EXPECT_EQ(room->MostRecentlyCompletedPath(), nullptr);
  EXPECT_EQ(room->PreviousCompletedAdventureId(), -1);
}

TEST_F(MapSceneTest, TheTitleCameraCircles) {
  // Time for one full turn, with kCircleSpeed as radians per second.
  const float turn = 2.0f * 3.14159265f / MapRoomVisuals::kCircleSpeed;
  struct Case {
    float t;
    Vector3 expected;
  };
  const float aspect = 16.0f / 9.0f;
  // The height depends on the aspect ratio: at 16:9, 10.125 * 16 / 9 = 18, which gives y = -2.75.
  const float y = 15.25f - 10.125f * aspect;
  // The four samples describe a circle of radius 0.25 about (0, y, 0.25): it starts at z = 0,
  // reaches x = 0.25 after a quarter, z = 0.5 after a half, and is back at the start after a full
  // turn.
  for (const Case& c : {Case{0.0f, Vector3(0, y, 0)}, Case{turn / 4, Vector3(0.25f, y, 0.25f)},
                        Case{turn / 2, Vector3(0, y, 0.5f)}, Case{turn, Vector3(0, y, 0)}}) {
    const Vector3 p = MapRoomVisuals::CirclePosition(c.t, aspect);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.t;
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.t;
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f) << c.t;
  }
  // The loop moves the rig while the room shows and stops when it is hidden.
  room->MapVisual(true);
  RunFor(2.0f);
  const Vector3 moved = room->MapCameraParent()->transform()->position();
  EXPECT_GT(moved.x, 0.1f);
  room->MapVisual(false);
  EXPECT_FALSE(room->MapParent()->activeSelf());
  // Hiding the room also switches objects off. They are switched on again so that a loop still
  // running could move the rig; the unchanged position then shows that the loop itself has ended.
  room->gameObject()->SetActive(true);
  room->MapCameraParent()->SetActive(true);
  RunFor(1.0f);
  EXPECT_EQ(room->MapCameraParent()->transform()->position(), moved);
}

// The packed message carries a key, and the label must show the text that key resolves to, which
// the fixture's table provides.
TEST_F(MapSceneTest, ADecodedRestTextReplacesTheStory) {
  std::optional<std::string> packed = MasterMessageCache::CompressKey("ADV_REST_OVERRIDE", 1, 0, 0);
  ASSERT_TRUE(packed.has_value());
  record->RestTextOverride = *packed;
  screen->Load(true);
  EXPECT_EQ(Text(screen->Label_AdventureEpilogue), "The pass is closed.");
  // A text that does not decode leaves the label as it was, logged.
  record->RestTextOverride = "%%not a message%%";
  // UpdateTexts is called directly, as it reads the override from the record on each call and
  // needs no new Load. The earlier text staying on the label shows that a failed decode does not
  // fall back to the story key either.
  screen->UpdateTexts();
  EXPECT_EQ(Text(screen->Label_AdventureEpilogue), "The pass is closed.");
  EXPECT_EQ(Logged("does not decode"), 1);
}

TEST_F(MapSceneTest, AnotherBoundGameDropsTheCachedList) {
  record->CurrentAdventureId = 3;
  record->CompletedAdventureIds = {1};
  record->AlternativeAdventureIds = {20};
  screen->Load(true);
  ASSERT_EQ(screen->Adventures().size(), 2u);
  // Without firstLoad the same game keeps its list.
  screen->Load(false);
  // The unchanged size shows that a reload of the same game leaves its entries in place.
  EXPECT_EQ(screen->Adventures().size(), 2u);
  // The new record has the same campaign but no alternatives, so the list can only shrink to one
  // entry if it was rebuilt for the newly bound game.
  Bind(7);
  record->CurrentAdventureId = 5;
  screen->Load(false);
  ASSERT_EQ(screen->Adventures().size(), 1u);
  EXPECT_EQ(SelectedId(), 5);
  // Confirming must keep 5. With the old list still in use, the selection would have been 3 or 20,
  // neither of them this game's current adventure.
  screen->OnContinueButtonClicked();
  screen->OnContinueButtonClicked();
  EXPECT_EQ(record->CurrentAdventureId, 5);
}

TEST_F(MapSceneTest, AnEmptyEntryCannotBeConfirmed) {
  record->CurrentAdventureId = 3;
  record->AlternativeAdventureIds = {77};  // not owned
  screen->Load(true);
  // An id that is not owned still takes a place in the list as a null entry, so the count is two
  // and the arrows can reach it.
  ASSERT_EQ(screen->Adventures().size(), 2u);
  EXPECT_TRUE(screen->ButtonContinue->isEnabled());
  screen->OnRightButtonClick();
  EXPECT_EQ(screen->Selected(), nullptr);
  EXPECT_FALSE(screen->ButtonContinue->isEnabled());
  EXPECT_EQ(screen->Label_AdventureName[0]->key, "ADV_3_NAME");  // an empty slot keeps the texts
  // The handler is called directly, past the disabled button, so its own null check is what is
  // tested. Two calls cover both steps of Continue: neither the zoom state nor a scene move may
  // result.
  screen->OnContinueButtonClicked();
  screen->OnContinueButtonClicked();
  EXPECT_FALSE(screen->IsEpilogueVisible());
  EXPECT_TRUE(moves.calls.empty());
  EXPECT_EQ(record->CurrentAdventureId, 3);
}

TEST_F(MapSceneTest, SaveAndQuitNeedsASavableGame) {
  // A pending input delay makes the game refuse to save, which is the state the screen has to
  // report; setting it back to zero makes the same click succeed.
  delay.persistent->SetInputDelay(1.0f);
  screen->OnSaveAndQuitClicked();
  EXPECT_TRUE(moves.calls.empty());
  EXPECT_EQ(Logged(UIMapScene::kSaveError), 1);
  delay.persistent->SetInputDelay(0.0f);
  screen->OnSaveAndQuitClicked();
  EXPECT_EQ(moves.calls, std::vector<std::string>{"RestSceneToTitlescreen"});
}

}  // namespace
}  // namespace MOSK::VARN
