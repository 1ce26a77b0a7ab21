/*
 * Makes the model content and the caller graph that action tests run on. Models are created one by
 * one into a single product, handed to the user collection by Publish and withdrawn again by the
 * destructor. For graphs, CallerGraph builds the states and StartCaller puts them on an object;
 * RunAction joins the two and adds the configured action as the first one in "Run".
 */
#include "actions/board_testing.h"

#include "actions/services_testing.h"
#include "content/user_collection.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/graphs/fsm_testing.h"

namespace MOSK::VARN::Actions::testing {

TestContent::TestContent() {
  db_ = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
  product_ = ostrel::ScriptableObject::CreateInstance<ProductModel>();
  product_->SetName(UserCollectionManager::kCoreSetKey);
  db_->Products.push_back(product_.get());
}

// Runs before the members are released, so the collection is cleared while the models still exist.
TestContent::~TestContent() { UserCollectionManager::Clear(); }

ItemModel* TestContent::Item(int id, ItemType type, std::vector<ItemModel*> upgrades, int cost) {
  auto m = ostrel::ScriptableObject::CreateInstance<ItemModel>();
  m->SetName("Item" + std::to_string(id));
  m->_id = id;
  m->Type = type;
  m->NameKey = "ITEM_" + std::to_string(id) + "_NAME";
  for (ItemModel* u : upgrades) m->Upgrades.push_back(u);
  m->UpgradeCost = cost;
  product_->Items.push_back(ItemQuantity{m.get(), 1});
  // The product is given a plain pointer, so this shared one is what keeps the model alive after
  // the function returns.
  keep_.push_back(m);
  return m.get();
}

TitleModel* TestContent::Title(int id, const std::string& nameKey) {
  auto m = ostrel::ScriptableObject::CreateInstance<TitleModel>();
  m->SetName("Title" + std::to_string(id));
  m->_id = id;
  // Title(5) gets the key "TITLE_5"; a key passed in is used as it stands.
  m->NameKey = nameKey.empty() ? "TITLE_" + std::to_string(id) : nameKey;
  product_->Titles.push_back(m.get());
  keep_.push_back(m);
  return m.get();
}

SkillModel* TestContent::Skill(int id) {
  auto m = ostrel::ScriptableObject::CreateInstance<SkillModel>();
  m->SetName("Skill" + std::to_string(id));
  m->_id = id;
  product_->Skills.push_back(SkillQuantity{m.get(), 1});
  keep_.push_back(m);
  return m.get();
}

HeroModel* TestContent::Hero(int id) {
  auto m = ostrel::ScriptableObject::CreateInstance<HeroModel>();
  m->SetName("Hero" + std::to_string(id));
  m->_id = id;
  product_->Heroes.push_back(m.get());
  keep_.push_back(m);
  return m.get();
}

EncounterModel* TestContent::Encounter(int id, EncounterTypes type, const std::string& exploreOverrideKey) {
  auto m = ostrel::ScriptableObject::CreateInstance<EncounterModel>();
  m->SetName("Encounter" + std::to_string(id));
  m->_id = id;
  m->Type = type;
  m->TileExploreOverrideKey = exploreOverrideKey;
  product_->Encounters.push_back(m.get());
  keep_.push_back(m);
  return m.get();
}

void TestContent::Publish() {
  UserCollectionManager::Initialize(db_.get());
  UserCollectionManager::LoadUserCollection();
}

std::unique_ptr<ostrel::graphs::Fsm> CallerGraph(std::function<void(ostrel::graphs::FsmState*)> addAction, bool hold) {
  auto fsm = std::make_unique<ostrel::graphs::Fsm>("Caller");
  fsm->variables().Add<int>("I0", 0);
  fsm->variables().Add<int>("I1", 0);
  fsm->variables().Add<int>("I2", 0);
  fsm->variables().Add<bool>("B0", false);
  ostrel::graphs::FsmState* run = fsm->AddState("Run");
  addAction(run);
  // Added after the tested action, which must stay at index 0 because ActionOf reads the first
  // action of "Run".
  if (hold) ostrel::graphs::testing::AddRecorder(run, "hold");
  run->AddTransition("FINISHED", "Done");
  run->AddTransition("YES", "YES");
  run->AddTransition("NO", "NO");
  run->AddTransition("LEAVE", "Left");
  // The transitions above refer to these states by name before they exist, so the names in both
  // places must match.
  for (const char* name : {"Done", "YES", "NO", "Left"}) fsm->AddState(name)->AddTransition("AGAIN", "Run");
  fsm->SetStartState("Run");
  return fsm;
}

ostrel::graphs::Fsm* StartCaller(std::vector<ostrel::Ref<ostrel::GameObject>>& keep,
                                 std::unique_ptr<ostrel::graphs::Fsm> fsm, const std::string& objectName) {
  ostrel::graphs::FsmComponent* c = RunGraph(objectName, std::move(fsm));
  // Keeps the object so the fixture can destroy it; the returned graph belongs to the component
  // and must not be used after that.
  keep.push_back(c->gameObject());
  return c->fsm();
}

}  // namespace MOSK::VARN::Actions::testing
