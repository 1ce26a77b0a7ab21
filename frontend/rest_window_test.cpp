// The rest screen in a real window (scripts/test runs it under xvfb-run):
// its pages keep the menu out of reach while they are open, and the skill
// cards read clearly in every state. Clicks go through device events.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "varn/source_root.h"

#include <cmath>
#include <filesystem>
#include <functional>

#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "frontend/frontend_ui.h"
#include "frontend/interlude.h"
#include "frontend/rest_scene.h"
#include "frontend/rest_views.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/screen.h"
#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"
#include "scenario/services.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN {
namespace {

using ostrel::Color32;
using ostrel::render::WindowBackend;

// PixelOf and RectOf count one world unit as one pixel of this window, with the world's origin at
// its centre.
constexpr int kW = 1280, kH = 720;

// Takes the place of the real scene changes and notes each as text, so a test can tell which
// button a click reached. It registers itself for its own lifetime, so two at once would displace
// each other.
class RecordingMoves : public IInterludeMoves {
 public:
  RecordingMoves() { InterludeMoves::Set(this); }
  ~RecordingMoves() override { InterludeMoves::Set(nullptr); }
  void MapSceneToRestScene() override { calls.push_back("MapSceneToRestScene"); }
  void RestSceneToMapScene() override { calls.push_back("RestSceneToMapScene"); }
  void RestSceneToTitlescreen() override { calls.push_back("RestSceneToTitlescreen"); }
  void RestSceneToGame(AdventureModel* a) override {
    // The id is part of the entry, as in "RestSceneToGame 72"; -1 stands for a null adventure.
    calls.push_back("RestSceneToGame " + std::to_string(a != nullptr ? a->Id() : -1));
  }
  std::vector<std::string> calls;
};

// WCAG relative luminance and contrast of two drawn colours.
double Luminance(Color32 c) {
  // Undoes the sRGB curve, as the weights below apply to linear light. White comes out as 1 and
  // black as 0.
  const auto channel = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(Color32 a, Color32 b) {
  const double la = Luminance(a), lb = Luminance(b);
  // Putting the lighter colour on top makes the order of arguments irrelevant. Equal colours give
  // 1, black on white 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Sum of the channel differences, from 0 to 765; alpha is left out.
int Distance(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Opens a window, builds a small content database, a saved game and the rest panel on top of them,
// then drives the panel with clicks and fixed time steps. Much of this lives in process-wide
// state, which SetUp fills and TearDown puts back.
class RestWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once, but GoogleTest still calls TearDown, which therefore checks
    // whether the window was opened.
    if (!WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    ostrel::Screen::ResetForTests();
    ostrel::Input::ResetForTests();
    std::string error;
    ASSERT_TRUE(backend.Open(ostrel::render::testing::TestWindowOptions(kW, kH), &error)) << error;
    const auto table = ostrel::File::ReadAllText(std::string(VARN_SOURCE_ROOT) + "/data/localization/Main/Main_en.csv");
    ASSERT_TRUE(table.has_value());
    ostrel::ui::Localization::LoadCSV(*table);
    // Names for the test's own roles and skills, loaded after the game's table.
    ostrel::ui::Localization::LoadCSV(
        "KEY,English\nROLE_1_NAME,Zealot\nROLE_2_NAME,Archer\nSKILL_40,Quick Hands\nSKILL_42,Old Habits\n"
        "SKILL_43,Far Sight\nSKILL_44,Iron Will\n",
        true);

    // Two heroes; the Zealot's skills in each state for hero 0: 40 learnable (cost 3 of 3 XP),
    // 43 too dear (cost 5), 42 learnt, 44 held by hero 1.
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    auto product = Make<ProductModel>(0);
    product->SetName("CoreSetRestWindow");
    db->Products.push_back(ContentRef<ProductModel>(product.get()));
    for (int id = 1; id <= 2; ++id) {
      auto hero = Make<HeroModel>(id);
      hero->NameKey = "HERO_" + std::to_string(id);
      product->Heroes.push_back(ContentRef<HeroModel>(hero.get()));
    }
    // Hero 1 wears a portrait of data/, hero 2 none.
    dataPath = ostrel::Application::dataPath();
    // This path is global to the process; the old one was saved just above for TearDown to
    // restore.
    ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
    product->Heroes[0]->Portrait.SetPath("Textures_Runtime/Portraits/Portrait_Elena");
    for (int id = 1; id <= 2; ++id) {
      auto role = Make<RoleModel>(id);
      role->NameKey = "ROLE_" + std::to_string(id) + "_NAME";
      product->Roles.push_back(ContentRef<RoleModel>(role.get()));
      roles.push_back(role.get());
    }
    // Skill 40 costs exactly the 3 XP that hero 0 owns, so it tests the edge of what can be
    // afforded.
    for (auto [id, cost] : {std::pair{40, 3}, std::pair{43, 5}, std::pair{42, 1}, std::pair{44, 2}}) {
      auto skill = Make<SkillModel>(id);
      skill->Cost = cost;
      skill->NameKey = "SKILL_" + std::to_string(id);
      // One copy of each skill, so the 44 that hero 1 has equipped leaves none for hero 0.
      product->Skills.push_back(SkillQuantity{ContentRef<SkillModel>(skill.get()), 1});
      roles[0]->UpgradeSkills.push_back(ContentRef<SkillModel>(skill.get()));
    }
    auto campaign = Make<CampaignModel>(7);
    for (int a : {71, 72}) campaign->Adventures.push_back(ContentRef<AdventureModel>(Make<AdventureModel>(a).get()));
    db->Campaigns.push_back(ContentRef<CampaignModel>(campaign.get()));
    // The flag is keyed by the product's name, so the name must be set by now, and it is written
    // before the collection is loaded.
    Common::MOSKPlayerPrefs::SetBool(product->name(), true);
    UserCollectionManager::Initialize(db.get());
    UserCollectionManager::LoadUserCollection();

    record = std::make_shared<SerializedGame>();
    record->CampaignId = 7;
    // With 71 done, 72 is the adventure left in the campaign, and the one Embark is expected to
    // start.
    record->CompletedAdventureIds = {71};
    // Index i holds hero id i + 1: HeroView_0 shows hero id 1, while the "hero 1" who holds skill
    // 44 is an index and has id 2.
    for (int i = 0; i < 2; ++i) record->HeroInfo.push_back(SerializedHero(i + 1));
    record->HeroInfo[0].RoleId = 1;
    record->HeroInfo[1].RoleId = 2;
    record->HeroInfo[0].AvailableXP = {SerializedRole(1, 3)};
    record->HeroInfo[0].EquippedSkillIds = {42};
    record->HeroInfo[1].EquippedSkillIds = {44};
    dataObject = ostrel::GameObject::Create("GameData");
    data = dataObject->AddComponent<GameData>();
    GameData::Initialize(record);
    LevelLoaderScenes::SetCurrent(Scene::Rest);

    ui = ostrel::GameObject::Create("UI_Game")->AddComponent<testing::FakeUIGame>();
    ScenarioServices::SetUIGame(ui);
    root = ostrel::GameObject::Create("UI Root");
    root->SetLayer(5);
    root->AddComponent<ostrel::ui::UIRoot>();
    root->AddComponent<ostrel::ui::UIPanel>();
    ostrel::GameObject::Create("UICamera")->AddComponent<ostrel::ui::UICamera>();
    // Built last, once the collection, the game data, the current scene and the UI service are in
    // place.
    screen = FrontEndUI::BuildRestPanel(root);
    shots = std::filesystem::path(VARN_SCREENSHOT_DIR);
    std::filesystem::create_directories(shots);
    Frame(2);
  }
  void TearDown() override {
    if (!backend.isOpen()) return;
    // Either pointer is still null if SetUp stopped early. The screen goes before the game data
    // that its cards read.
    for (auto* go : {root, dataObject})
      if (go != nullptr) ostrel::Object::DestroyImmediate(go);
    UserCollectionManager::Initialize(nullptr);
    LevelLoaderScenes::ResetState();
    ScenarioServices::SetUIGame(nullptr);
    ostrel::ui::Localization::Reset();
    ostrel::Application::SetDataPath(dataPath);
    backend.Close();
    ostrel::Input::ResetForTests();
    ostrel::ui::UICamera::ResetState();
    ostrel::Screen::ResetForTests();
  }

  // The models list keeps a shared pointer to what is made here, so the raw pointers handed to
  // ContentRef and roles stay valid for the whole test.
  template <class T>
  std::shared_ptr<T> Make(int id) {
    auto m = ostrel::ScriptableObject::CreateInstance<T>();
    m->_id = id;
    models.push_back(m);
    return m;
  }
  // Events are pumped before the tick, so input is there for the same frame's update. The step is
  // fixed at 0.02 s, which makes the waits independent of the machine's speed.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      backend.PumpEvents(engine);
      engine.Tick(0.02f);
      backend.Present();
    }
  }
  // Adding 0.5 rounds to the nearest frame. 0.6 s is 30 frames, and a quotient just below 30 would
  // otherwise be cut to 29.
  void RunFor(float seconds) { Frame(static_cast<int>(seconds / 0.02f + 0.5f)); }
  // Old moves are cleared first, so each case judges its own clicks. The wait of 60 frames gives
  // the screen time to open.
  void OpenMainMenu() {
    moves.calls.clear();
    screen->ResetScene();
    RunFor(1.2f);
  }
  // Searches depth first from the screen and returns the first match, inactive objects included. A
  // name used on several pages yields just one of them, so such a button has to be looked up under
  // its page.
  ostrel::GameObject* Find(const std::string& name) {
    std::function<ostrel::Transform*(ostrel::Transform*)> walk = [&](ostrel::Transform* t) -> ostrel::Transform* {
      if (t->gameObject()->name() == name) return t;
      for (int i = 0; i < t->childCount(); ++i)
        if (ostrel::Transform* found = walk(t->GetChild(i))) return found;
      return nullptr;
    };
    ostrel::Transform* t = walk(screen->transform());
    return t != nullptr ? t->gameObject() : nullptr;
  }
  // The pixel (top-left origin) of an object's collider centre.
  static SDL_Point PixelOf(ostrel::GameObject* go) {
    // World y points up and pixel y down, hence the opposite signs: a centre at (0, 0) becomes
    // (640, 360). The object must have a BoxCollider.
    const ostrel::Vector3 c = go->GetComponent<ostrel::BoxCollider>()->bounds().center;
    return {static_cast<int>(c.x + kW / 2.0f), static_cast<int>(kH / 2.0f - c.y)};
  }
  void ClickAt(SDL_Point p) {
    // The callback lets the helper run frames while the click is under way.
    ostrel::render::testing::PushClick(p.x, p.y, [this] { Frame(); });
  }
  // A failed ASSERT leaves this method alone; the calling test goes on, already marked as failed.
  void Click(const std::string& name) {
    ostrel::GameObject* go = Find(name);
    ASSERT_NE(go, nullptr) << name;
    ASSERT_TRUE(go->activeInHierarchy()) << name;
    ClickAt(PixelOf(go));
  }
  // Reads back the whole window, so take it once and sample from the copy.
  std::vector<Color32> Pixels() { return backend.ReadPixels()->GetPixels32(); }
  // Rows are stored from the bottom up, so y = 0 reads row 719. There is no range check: x and y
  // must lie inside the window.
  static Color32 At(const std::vector<Color32>& px, int x, int y) {
    return px[static_cast<size_t>(kH - 1 - y) * kW + x];
  }
  // A widget's rectangle in pixels (top-left origin).
  static SDL_Rect RectOf(const ostrel::ui::UIWidget* w) {
    const auto c = w->worldCorners();  // bottom-left, top-left, top-right, bottom-right
    // Corner 1 is the top left and corner 3 the bottom right, so width and height come out
    // positive after the y flip.
    const int x0 = static_cast<int>(std::lround(c[1].x + kW / 2.0f)), y0 = static_cast<int>(std::lround(kH / 2.0f - c[1].y));
    const int x1 = static_cast<int>(std::lround(c[3].x + kW / 2.0f)), y1 = static_cast<int>(std::lround(kH / 2.0f - c[3].y));
    return {x0, y0, x1 - x0, y1 - y0};
  }
  // The drawn colour of a label's text on its face: the pixel of its box farthest from the face.
  static Color32 InkOn(const std::vector<Color32>& px, const SDL_Rect& r, Color32 face) {
    // Starting from the face means that a box without visible text returns the face itself, whose
    // contrast of 1 fails the checks. Taking the farthest pixel passes over blended glyph edges.
    Color32 ink = face;
    for (int y = std::max(0, r.y); y < std::min(kH, r.y + r.h); ++y)
      for (int x = std::max(0, r.x); x < std::min(kW, r.x + r.w); ++x)
        if (Distance(At(px, x, y), face) > Distance(ink, face)) ink = At(px, x, y);
    return ink;
  }
  // Counts over the whole capture, not since the last click, so it suits checks that a text never
  // appeared.
  int Logged(std::string_view text) const {
    int n = 0;
    for (const auto& e : log.entries()) n += e.message.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  void Capture(const std::string& name) { EXPECT_TRUE(backend.CaptureToPng((shots / (name + ".png")).string())); }

  // Members are destroyed in reverse order, so the engine and the window outlive the models and
  // the recorder below.
  ostrel::Engine engine;
  WindowBackend backend;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::LogCapture log;
  std::shared_ptr<VARN_Database> db;
  std::vector<std::shared_ptr<ostrel::ScriptableObject>> models;
  // Not owned here: the models list keeps these alive.
  std::vector<RoleModel*> roles;
  std::shared_ptr<SerializedGame> record;
  ostrel::GameObject* dataObject = nullptr;
  GameData* data = nullptr;
  testing::FakeUIGame* ui = nullptr;
  ostrel::GameObject* root = nullptr;
  UIRestScene* screen = nullptr;
  RecordingMoves moves;
  std::filesystem::path shots;
  std::string dataPath;
};

// Opens each page, clicks the menu buttons around it and expects silence, then closes it and
// clicks Embark again. That last click shows that the page had blocked the earlier ones and that
// they had not simply missed.
TEST_F(RestWindowTest, AnOpenPageKeepsEmbarkAndSaveAndQuitOutOfReachUntilItCloses) {
  struct Case {
    std::string name, open, close;
    std::function<ostrel::ui::TweenAlpha*()> page;
  };
  const std::vector<Case> cases = {
      {"skills", "HeroView_0", "ButtonClose", [this] { return screen->SkillsTween.get(); }},
      {"inventory", "ButtonInventory", "ButtonClose", [this] { return screen->InventoryTween.get(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenMainMenu();
    // Embark must be enabled beforehand, or its silence under the page would prove nothing.
    ASSERT_TRUE(screen->ButtonEmbark->isEnabled());
    Click(c.open);
    RunFor(0.6f);
    ostrel::GameObject* page = c.page()->gameObject();
    ASSERT_TRUE(page->activeInHierarchy());
    Capture("rest_page_" + c.name);
    // Embark and Save and Quit lie beside the page's frame, the epilogue partly below it.
    for (const char* button : {"ButtonEmbark", "ButtonSaveQuit", "ButtonEpilogue"}) {
      Click(button);
      RunFor(0.3f);
      // The message is evaluated only on failure, when calls has an entry, so front() is never
      // asked of an empty list.
      EXPECT_TRUE(moves.calls.empty()) << button << " reached under the open page: " << moves.calls.front();
      // Save and Quit might fail before it changes scene, so the log is watched for its error as
      // well.
      EXPECT_EQ(Logged(UIRestScene::kSaveError), 0) << button;
      EXPECT_TRUE(page->activeInHierarchy()) << button;
    }
    if (c.name == "skills") {
      // The hero row above the page stays free: another card switches the page to its hero.
      Click("HeroView_1");
      RunFor(0.6f);
      ASSERT_NE(screen->CurrentSelectedHero(), nullptr);
      EXPECT_EQ(screen->CurrentSelectedHero()->Index(), 1);
    }
    // The page's own close button, found under the page.
    ostrel::Transform* close = page->transform()->Find(c.close);
    ASSERT_NE(close, nullptr);
    ClickAt(PixelOf(close->gameObject()));
    RunFor(0.8f);
    EXPECT_FALSE(page->activeInHierarchy());
    Click("ButtonEmbark");
    RunFor(0.3f);
    // The whole list is compared, so a late move from one of the blocked clicks would fail here
    // too.
    EXPECT_EQ(moves.calls, (std::vector<std::string>{"RestSceneToGame 72"}));
  }
}

// Draws the four skill states side by side and measures them in one picture: text against its own
// face, and each face against the others.
TEST_F(RestWindowTest, EverySkillStateReadsClearlyOnItsOwnFace) {
  OpenMainMenu();
  Click("HeroView_0");
  RunFor(0.8f);
  ASSERT_TRUE(screen->SkillsTween->gameObject()->activeInHierarchy());
  // Away from the cards, so no card shows its hover colour.
  ClickAt({640, 30});
  RunFor(0.5f);
  Capture("rest_skill_states");
  const std::vector<Color32> px = Pixels();
  // The hero cards: Elena's portrait shows her face (below her hair, above her mouth); hero 2 keeps its icon.
  {
    ostrel::ui::UITexture* portrait = screen->HeroViews[0]->HeroPortrait.get();
    ASSERT_NE(portrait, nullptr);
    ASSERT_TRUE(portrait->gameObject()->activeInHierarchy());
    const SDL_Rect r = RectOf(portrait);
    const Color32 face = At(px, r.x + r.w / 2, r.y + r.h * 160 / 320);
    // The tolerance is a sum over three channels, for example 10 in each.
    EXPECT_LE(Distance(face, Color32(236, 196, 166, 255)), 30) << int(face.r) << "," << int(face.g) << "," << int(face.b);
    EXPECT_FALSE(screen->HeroViews[1]->HeroPortrait->gameObject()->activeInHierarchy());
  }
  struct Case {
    int skill;
    const char* state;
  };
  // Collects the faces seen so far. Each card is compared with those before it, which covers all
  // six pairs of the four states.
  std::vector<Color32> faces;
  for (const Case& c : {Case{40, "learnable"}, Case{43, "too dear"}, Case{42, "learnt"}, Case{44, "held by hero 1"}}) {
    SCOPED_TRACE(c.state);
    ostrel::GameObject* card = Find("Skill_" + std::to_string(c.skill));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->activeInHierarchy());
    const SDL_Rect face = RectOf(card->GetComponent<ostrel::ui::UISprite>());
    // Between the name and the cost, on the face itself.
    const Color32 faceColour = At(px, face.x + face.w * 4 / 5 - 10, face.y + face.h / 2);
    const auto* name = card->transform()->Find("LabelSkill")->gameObject()->GetComponent<ostrel::ui::UILabel>();
    const Color32 nameInk = InkOn(px, RectOf(name), faceColour);
    EXPECT_GE(Contrast(nameInk, faceColour), 4.5) << "name ink " << int(nameInk.r) << "," << int(nameInk.g) << ","
                                                  << int(nameInk.b) << " on face " << int(faceColour.r) << ","
                                                  << int(faceColour.g) << "," << int(faceColour.b);
    const auto* cost = card->transform()->Find("LabelCost")->gameObject()->GetComponent<ostrel::ui::UILabel>();
    // Refresh blanks the cost of a skill another hero holds. With no ink to find, the contrast
    // would be 1 and the check would fail for no reason.
    if (!cost->text().empty()) {
      EXPECT_GE(Contrast(InkOn(px, RectOf(cost), faceColour), faceColour), 3.0) << "cost";
    }
    // By the colours in the header the closest pair is too dear and occupied, about (69, 64, 59)
    // and (41, 46, 64): 28 + 18 + 5 = 51. Moving either much nearer to the other breaks this
    // check.
    for (const Color32& other : faces) EXPECT_GT(Distance(other, faceColour), 40) << "two states share a face";
    faces.push_back(faceColour);
  }
}

}  // namespace
}  // namespace MOSK::VARN
