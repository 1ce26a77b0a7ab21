// The user's collection over a small set of products: a core set, a box
// expansion (id 3) and a DLC that share an item, and a quest-launcher campaign.
#include "content/user_collection.h"
#include "varn/source_root.h"

#include <gtest/gtest.h>

#include "content/content_loader.h"
#include "content/owns_products.h"
#include "foundation/moskplayerprefs.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/graphs/action_registry.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_json.h"

namespace MOSK::VARN {
namespace {

using UCM = UserCollectionManager;
using Common::MOSKPlayerPrefs;

// Each test starts from temporary preferences, a freshly loaded content set and an initialized but
// not yet loaded collection, so a test that needs the stored ownership must call
// LoadUserCollection itself. The collection is reached through static calls and outlives a test
// object, which is why TearDown clears it.
class UserCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefs_.ok());
    previous_ = ostrel::Application::dataPath();
    // The old path is kept first because this setting is global to the process, and the content
    // must be loaded after the switch to come from the test data.
    ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/content/testdata/collection");
    set_ = ContentSet::Load("content");
    set_->MakeCurrent();
    UCM::Initialize(set_->database());
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the collection is cleared before the set whose
    // database it was given is released.
    UCM::Clear();
    set_.reset();
    ostrel::Application::SetDataPath(previous_);
  }
  ProductModel* Product(const char* name) { return set_->Find<ProductModel>(name); }
  template <class T>
  static bool Contains(const std::vector<ostrel::Ref<T>>& list, const T* model) {
    // Compares addresses, so only the very object held by the content set counts as a match.
    for (const auto& e : list)
      if (e.get() == model) return true;
    return false;
  }

  // A fixture member, so it is constructed before SetUp runs and also captures what is logged
  // while the content loads.
  ostrel::LogCapture log;
  ostrel::testing::TemporaryPlayerPrefs prefs_;
  std::string previous_;
  std::shared_ptr<ContentSet> set_;
};

// After SetUp alone the core set's preference already reads true, yet the list of owned products
// stays empty until LoadUserCollection has run.
TEST_F(UserCollectionTest, FirstStartOwnsExactlyTheCoreSet) {
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "Enemy Group:  has no EnemyModel"));
  EXPECT_TRUE(MOSKPlayerPrefs::GetBool("0_Core Set"));
  EXPECT_TRUE(UCM::GetProducts(true, true).empty());  // nothing owned before the first load
  UCM::LoadUserCollection();
  // An ASSERT, because the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(UCM::GetProducts(true, true).size(), 1u);
  EXPECT_EQ(UCM::GetProducts(true, true)[0]->name(), "0_Core Set");
  EXPECT_EQ(UCM::GetCampaigns(true, false).size(), 2u);  // every campaign is owned
  EXPECT_EQ(UCM::GetAdventures(true).size(), 3u);
  EXPECT_EQ(UCM::GetLastStands(true).size(), 1u);
  EXPECT_EQ(UCM::GetHeroes(true).size(), 1u);
  EXPECT_EQ(UCM::GetHeroes(false).size(), 2u);  // listed by two products, held once
  EXPECT_EQ(UCM::GetEnemyBonus(7, true)->name(), "Bonus_A");
  EXPECT_EQ(UCM::GetSkillMaxCount(1), 2);
}

// The maximum count of an item follows the owned products that hold it: 0 with the core set alone,
// 3 with the box and the DLC, and 2 once the DLC is gone.
TEST_F(UserCollectionTest, ItemCountsFollowTheOwnedProducts) {
  ItemModel* shared = set_->Find<ItemModel>("Item_Shared");
  UCM::LoadUserCollection();
  EXPECT_EQ(UCM::GetItemMaxCount(shared->Id()), 0);  // only undeclared products have it
  EXPECT_EQ(UCM::GetItem(shared->Id(), false), shared);
  // The second argument limits the lookup to owned content: the same id finds the item with false
  // and gives null with true.
  EXPECT_EQ(UCM::GetItem(shared->Id(), true), nullptr);

  UCM::AddToUserCollection(Product("3_Box Expansion"));
  UCM::AddToUserCollection(Product("4_DLC"));
  UCM::SaveUserCollection();
  UCM::LoadUserCollection();
  EXPECT_EQ(UCM::GetItemMaxCount(shared->Id()), 3);
  int listed = 0;
  // Each comparison adds 0 or 1, so the sum would be 2 if the item were listed once for each of
  // the two products that share it.
  for (const auto& item : UCM::GetItems(true)) listed += item.get() == shared;
  EXPECT_EQ(listed, 1);

  UCM::RemoveFromUserCollection(Product("4_DLC"));
  UCM::SaveUserCollection();
  UCM::LoadUserCollection();
  EXPECT_EQ(UCM::GetItemMaxCount(shared->Id()), 2);
  // The default of -1 tells a stored 0 from a missing key: removing a product and saving writes 0
  // and keeps the entry.
  EXPECT_EQ(MOSKPlayerPrefs::GetInt("4_DLC", -1), 0);
}

// Ownership and the product list change as soon as a product is added, while the hero list keeps
// its old content until the collection has been saved and loaded again.
TEST_F(UserCollectionTest, AddingTakesEffectOnTheViewsAfterSaveAndLoad) {
  UCM::LoadUserCollection();
  ProductModel* box = Product("3_Box Expansion");
  HeroModel* heroB = set_->Find<HeroModel>("Hero_B");
  UCM::AddToUserCollection(box);
  UCM::AddToUserCollection(box);  // once only
  UCM::AddToUserCollection(nullptr);
  EXPECT_TRUE(UCM::IsOwned(box));
  // Two entries, the core set and the box: neither the repeated add nor the null one left a trace.
  EXPECT_EQ(UCM::GetProducts(true, true).size(), 2u);
  EXPECT_FALSE(Contains(UCM::GetHeroes(true), static_cast<const HeroModel*>(heroB)));
  UCM::SaveUserCollection();
  UCM::LoadUserCollection();
  EXPECT_TRUE(Contains(UCM::GetHeroes(true), static_cast<const HeroModel*>(heroB)));
  EXPECT_EQ(MOSKPlayerPrefs::GetInt("3_Box Expansion"), 1);
  EXPECT_FALSE(UCM::IsOwned(nullptr));
}

// A reset empties the owned list completely, core set included; the load that follows brings back
// the core set but not the box.
TEST_F(UserCollectionTest, ResetThenLoadKeepsTheCoreSetOwned) {
  UCM::AddToUserCollection(Product("3_Box Expansion"));
  UCM::SaveUserCollection();
  UCM::ResetOwnedCollection(true);
  EXPECT_TRUE(UCM::GetProducts(true, true).empty());
  // Reads 0 with no save after the reset, so the reset itself has overwritten the stored 1.
  EXPECT_EQ(MOSKPlayerPrefs::GetInt("3_Box Expansion", -1), 0);
  UCM::LoadUserCollection();
  ASSERT_EQ(UCM::GetProducts(true, true).size(), 1u);
  EXPECT_TRUE(UCM::IsOwned(Product("0_Core Set")));
  EXPECT_FALSE(UCM::IsOwned(Product("3_Box Expansion")));
}

// Nothing is loaded here, so the core set is not owned and the DLC is the only owned product. In
// GetProducts the first flag keeps owned products only and the second lets DLCs in: over the whole
// catalogue that gives 2 without the DLC and 3 with it.
TEST_F(UserCollectionTest, ProductAndCampaignLists) {
  UCM::AddToUserCollection(Product("4_DLC"));
  EXPECT_EQ(UCM::GetProducts(true, false).size(), 0u);  // the DLC is left out
  EXPECT_EQ(UCM::GetProducts(true, true).size(), 1u);
  EXPECT_EQ(UCM::GetProducts(false, false).size(), 2u);
  EXPECT_EQ(UCM::GetProducts(false, true).size(), 3u);
  // The lists are the caller's: a later change of the collection leaves them be.
  const auto& owned = UCM::GetProducts(true, true);
  // A separate copy to compare with after the reset. If GetProducts returned a reference to a live
  // list, `owned` would change along with the collection and no longer equal this copy.
  const auto ownedBefore = owned;
  UCM::ResetOwnedCollection(true);
  ASSERT_NE(UCM::GetProducts(true, true), ownedBefore);  // the collection did change
  EXPECT_EQ(owned, ownedBefore);
  UCM::AddToUserCollection(Product("4_DLC"));

  // The second flag works the other way round from GetProducts: true leaves the quest launcher
  // out, so only campaign 1 remains of the two.
  auto withoutLauncher = UCM::GetCampaigns(false, true);
  ASSERT_EQ(withoutLauncher.size(), 1u);
  EXPECT_EQ(withoutLauncher[0]->Id(), 1);
  auto all = UCM::GetCampaigns(false, false);
  EXPECT_EQ(all.size(), 2u);
  all.clear();  // a copy: the catalogue keeps its campaigns
  EXPECT_EQ(UCM::GetCampaigns(false, false).size(), 2u);
  // The quest launcher's id is -1, so a negative campaign id is a valid key and must not be
  // treated as "none".
  EXPECT_EQ(UCM::GetCampaign(-1, false)->name(), "C_QuestLauncher");
  EXPECT_EQ(UCM::GetAdventures(false).size(), 3u);
}

// A tile can be looked up by its number or by its name, and both ways lead to the same object. A
// tile listed by several products keeps the box of the first one.
TEST_F(UserCollectionTest, TilesAreKeyedByHashIdWithTheirBox) {
  TileModel* first = UCM::GetTile(111, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name(), "Tile_1A");
  EXPECT_EQ(first->GetTileBox(), TileBox::CoreSet);  // the core set lists it first
  TileModel* second = UCM::GetTile("Tile_2A", false);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetTileBox(), TileBox::Veilroad);
  // The number is checked before it serves as a key, so that the lookup below is a real round trip
  // from name to number and back.
  EXPECT_NE(second->HashId, 0);
  EXPECT_EQ(UCM::GetTile(second->HashId, false), second);
  EXPECT_EQ(UCM::GetTiles(false).size(), 2u);
  EXPECT_EQ(UCM::GetTile("Tile_9Z", false), nullptr);
}

// HasProductRequirements judges only the two lists it is handed, so this test needs no load and
// leaves the collection alone.
TEST_F(UserCollectionTest, ProductRequirements) {
  ProductModel* core = Product("0_Core Set");
  ProductModel* box = Product("3_Box Expansion");
  const UCM::List<ProductModel> owned = {core};
  const UCM::List<ProductModel> none;
  // The leading null entry is deliberate: a requirement without a product is skipped, so owning
  // the core set is enough to meet this list.
  const std::vector<ContentRef<ProductModel>> needsCore = {nullptr, core};
  const std::vector<ContentRef<ProductModel>> needsBox = {box};
  struct Row {
    const UCM::List<ProductModel>* owned;
    const std::vector<ContentRef<ProductModel>>* required;
    bool result;
  };
  // A missing owned list fails, a missing requirement list passes, and otherwise each product
  // named must be among the owned ones.
  for (const Row& row : {Row{nullptr, &needsCore, false}, Row{&owned, nullptr, true}, Row{&none, &needsBox, false},
                         Row{&owned, &needsCore, true}, Row{&owned, &needsBox, false}}) {
    EXPECT_EQ(UCM::HasProductRequirements(row.owned, row.required), row.result);
  }
}

// Runs the OwnsProducts action inside a small state machine and reads the answer from the state it
// ends in. The content and the collection come from the base fixture.
class OwnsProductsTest : public UserCollectionTest {
 protected:
  // A graph that runs the action at once and parks in OWN or NOT.
  std::string Run(const std::string& products) {
    // Repeated on each call of Run, so registering the same actions again has to be harmless.
    RegisterContentActions();
    // `products` is pasted in as it is and must be a complete JSON array.
    const std::string text = R"({"name": "Check", "startState": "Check",
      "states": [
        {"name": "Check", "actions": [{"type": "MOSK.VARN.OwnsProducts", "fields": {"Products": )" + products +
                             R"(, "EventOwnAll": "OWN", "EventDoesntOwnAll": "NOT"}}],
         "transitions": [{"event": "OWN", "to": "Own"}, {"event": "NOT", "to": "Not"}]},
        {"name": "Own"}, {"name": "Not"}]})";
    auto fsm = ostrel::graphs::LoadFsmText(text, "check");
    // Not the name of a state, so a graph that fails to load shows up plainly in the failed
    // comparison.
    if (!fsm) return "load failed";
    ostrel::GameObject* go = ostrel::GameObject::Create("Checker");
    auto* component = go->AddComponent<ostrel::graphs::FsmComponent>();
    component->SetFsm(std::move(fsm));
    // One tick has to cover both the action and the transition it triggers; otherwise the name
    // returned would still be "Check".
    engine.Tick(0.02f);
    return component->fsm()->ActiveStateName();
  }
  ostrel::Engine engine;
};

// OWN is sent only when every entry is owned. With just the core set owned, [0] gives Own, while
// [0, 3] and the unknown id 42 give Not.
TEST_F(OwnsProductsTest, SendsOneOfItsEvents) {
  UCM::LoadUserCollection();
  EXPECT_EQ(Run(R"([{"model": "ProductModel", "id": 0}])"), "Own");
  EXPECT_EQ(Run(R"([{"model": "ProductModel", "id": 0}, {"model": "ProductModel", "id": 3}])"), "Not");
  // Stricter than HasProductRequirements, which skips an empty entry.
  EXPECT_EQ(Run(R"([{"model": "ProductModel", "id": 0}, null])"), "Not");  // an empty entry is not owned
  EXPECT_EQ(Run(R"([{"model": "ProductModel", "id": 42}])"), "Not");
  // No save and load follow, because the action sees the change of ownership at once.
  UCM::AddToUserCollection(Product("3_Box Expansion"));
  EXPECT_EQ(Run(R"([{"model": "ProductModel", "id": 0}, {"model": "ProductModel", "id": 3}])"), "Own");
}

// Covers the Products field by itself, without a graph: its default, its JSON form in both
// directions and the references it refuses.
TEST_F(OwnsProductsTest, DefaultAndMalformedReferences) {
  UCM::LoadUserCollection();
  RegisterContentActions();
  auto action = ostrel::graphs::FsmActionRegistry::Create("MOSK.VARN.OwnsProducts");
  ASSERT_NE(action, nullptr);
  auto* owns = dynamic_cast<OwnsProducts*>(action.get());
  ASSERT_EQ(owns->Products.size(), 1u);  // one empty entry
  EXPECT_FALSE(owns->Products[0].IsSet());
  // An empty entry is written as null, the same form the graph test above passes in.
  const ostrel::Json written = ostrel::graphs::FsmActionRegistry::FieldsToJson(*owns);
  EXPECT_TRUE(written["Products"][0].is_null());

  // In turn: a wrong model type, a missing id, an unexpected key and a bare number in place of an
  // object. Each must throw rather than turn into an empty entry.
  for (const char* bad : {R"([{"model": "HeroModel", "id": 0}])", R"([{"model": "ProductModel"}])",
                          R"([{"model": "ProductModel", "id": 0, "extra": 1}])", R"([0])"}) {
    EXPECT_THROW(ostrel::graphs::FsmActionRegistry::FieldsFromJson(*owns, ostrel::Json::parse(std::string(
                                                                              R"({"Products": )") + bad + "}")),
                 ostrel::JsonError)
        << bad;
  }
  // The same action object is used after the failed reads, and a valid reference still replaces
  // its default entry.
  ostrel::graphs::FsmActionRegistry::FieldsFromJson(*owns, ostrel::Json::parse(R"({"Products": [{"model": "ProductModel", "id": 3}]})"));
  EXPECT_EQ(owns->Products[0].Get(), Product("3_Box Expansion"));
  // Compared as text, so the order of the keys is fixed as well: model first, then id.
  EXPECT_EQ(ostrel::graphs::FsmActionRegistry::FieldsToJson(*owns)["Products"][0].dump(),
            R"({"model":"ProductModel","id":3})");
}

}  // namespace
}  // namespace MOSK::VARN
