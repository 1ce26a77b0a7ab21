/*
 * Runs the party actions in small graphs on a scene fixture and compares what they leave behind:
 * the saved record, the trace of popup and interface calls, the log, and the state the graph rests
 * in. A graph still in "Run" has an action that has not finished; "Done" means it finished, and
 * "YES" or "NO" that it sent an event. Popup answers are scripted ahead, so a test with none left
 * keeps the popup open and can look at the action while it waits. The fixture class builds one
 * shared catalogue and party, which the tests then bend by writing straight into the record before
 * they run an action.
 */
#include "actions/party_actions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "actions/board_testing.h"
#include "actions/registration.h"
#include "actions/services_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/random.h"
#include "platform/widgets/localization.h"
#include "scenario/game_scene_testing.h"

namespace MOSK::VARN::Actions {
namespace {

using ostrel::graphs::Fsm;
using ostrel::graphs::FsmInt;
using testing::ActionOf;
using testing::RunAction;
using VARN::testing::GameSceneFixture;

// Keeps the lines in their traced order. Searching backwards from position 0 can match at the very
// start alone, so a prefix found later in a line does not count.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// Holds the catalogue, the party and the graph objects for one test. Item ids are spread by
// purpose: 1 to 3 are single items, 10 to 15 the trinkets of type Item, and 21 to 23 the upgrade
// chain.
class PartyActionsTest : public ::testing::Test {
 protected:
  // The order matters: actions are registered before a graph uses them, and the models are
  // published before the party is bound to them. The trace is taken last and thrown away, so calls
  // made during the setup do not show up in a test's own checks.
  explicit PartyActionsTest(int heroes = 3) : f(heroes) {
    RegisterActions();
    // Five hero models for a party of three by default, so heroModels[3] and heroModels[4] are
    // known heroes who are not in play.
    for (int i = 1; i <= 5; ++i) heroModels.push_back(content.Hero(i));
    lorekeeper = content.Skill(kLoreCollectorSkillId);
    thistle = content.Title(AddItemToInventory::kThistleBrandTitleId, "TITLE_THISTLEBRAND");
    seven = content.Title(7, "TITLE_SEVEN");
    sword = content.Item(1, ItemType::Weapon);
    fineSword = content.Item(2, ItemType::Weapon);
    horse = content.Item(3, ItemType::Mount);
    for (int i = 0; i < 6; ++i) trinkets.push_back(content.Item(10 + i, ItemType::Item));
    // Three levels: 21 -> 22 -> 23, each step costing 4 lore.
    top = content.Item(23, ItemType::Weapon);
    // The chain is built from its end, because an item needs the pointers to its upgrades when it
    // is created.
    middle = content.Item(22, ItemType::Weapon, {top}, 4);
    base = content.Item(21, ItemType::Weapon, {middle}, 4);
    content.Publish();
    Rebind(heroes);
    ostrel::ui::Localization::Set("UI_AWARD_ITEM_FORMATTED", "You found {0}");
    ostrel::ui::Localization::Set("TITLE_ALREADY_EARNED", "{0} is already held");
    ostrel::ui::Localization::Set("TITLE_SEVEN", "The Seventh");
    VARN::testing::TakeTrace();
  }
  // The references may have gone empty during the test, hence the check. Destroying at once keeps
  // a graph that is still waiting from living on into the next test.
  ~PartyActionsTest() override {
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
  }
  // A party of n heroes (models 1..n) on the fixture's record.
  void Rebind(int n) {
    // New hero entries also drop the titles, skills, corruption and experience set earlier in the
    // same test. The player count is held apart from the record, so both have to be set or they
    // disagree.
    f.record->HeroInfo.clear();
    for (int i = 0; i < n; ++i) f.record->HeroInfo.push_back(SerializedHero(i + 1));
    GameData::Initialize(f.record);
    f.vars->SetPlayerCount(n);
  }
  // Starts a graph around one action and lets it run. One frame is enough for actions that finish
  // on entry; tests with popups ask for more, so that the message can be shown, answered and
  // closed.
  template <class T>
  Fsm* Run(std::function<void(T&)> configure, int frames = 1) {
    Fsm* fsm = RunAction<T>(objects, std::move(configure));
    f.Frames(frames);
    return fsm;
  }
  // A reference to the record's own list, so the same call sets up what the party holds and reads
  // what the action made of it.
  std::vector<int>& Inventory() { return f.record->ItemIds; }
  // Reading the calls also empties the trace: a later call returns just what happened since. Store
  // the result when two checks need the same lines.
  std::vector<std::string> Popups() { return Starting(f.Calls(), "message."); }

  GameSceneFixture f;
  testing::TestContent content;
  testing::ScopedActionServices services;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
  std::vector<HeroModel*> heroModels;
  SkillModel* lorekeeper = nullptr;
  TitleModel* thistle = nullptr;
  TitleModel* seven = nullptr;
  ItemModel *sword = nullptr, *fineSword = nullptr, *horse = nullptr, *base = nullptr, *middle = nullptr, *top = nullptr;
  std::vector<ItemModel*> trinkets;
};

// ---------------------------------------------------------------- awards

TEST_F(PartyActionsTest, UpgradesFollowTheLoreWithoutSpendingIt) {
  struct Row {
    int lore;
    ItemModel* awarded;
  };
  // Each step costs 4, so lore 3 buys nothing. Lore 4 covers 21 to 22 and then 22 to 23 as well,
  // since nothing is deducted on the way; were it spent, the award would stop at 22.
  for (const Row& r : {Row{0, base}, Row{3, base}, Row{4, top}, Row{5, top}}) {
    EXPECT_EQ(AddItemToInventory::ChooseUpgrade(base, r.lore), r.awarded) << r.lore;
  }
  // An empty upgrade entry: logged, and the authored item is awarded.
  ItemModel* broken = content.Item(30, ItemType::Weapon, {middle}, 0);
  // Overwrites the valid upgrade given at creation with a single null reference, so that the
  // choice has nothing else to fall on.
  broken->Upgrades = {ContentRef<ItemModel>(nullptr)};
  EXPECT_EQ(AddItemToInventory::ChooseUpgrade(broken, 9), broken);
  EXPECT_EQ(f.Logged("Null upgrade detected for item: Item30"), 1);
  // A looping chain ends.
  ItemModel* loopA = content.Item(31, ItemType::Weapon, {}, 0);
  ItemModel* loopB = content.Item(32, ItemType::Weapon, {loopA}, 0);
  loopA->Upgrades = {loopB};
  // Both steps cost 0 and lore 0 covers them, so cost can't end the walk from 31 to 32 and back.
  // Either item is accepted, because the point is that the call returns.
  ItemModel* end = AddItemToInventory::ChooseUpgrade(loopA, 0);
  EXPECT_TRUE(end == loopA || end == loopB);
  // A nested award in a graph: lore 5 covers both steps and stays 5.
  f.vars->SetLore(5);
  f.ui->main()->answers = {"continue"};
  Fsm* fsm = Run<AddItemToInventory>([&](AddItemToInventory& a) { a.Item = ModelReference<ItemModel>(base); }, 3);
  EXPECT_EQ(Inventory(), std::vector<int>{23});
  EXPECT_EQ(f.vars->Lore(), 5);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
}

TEST_F(PartyActionsTest, AnOwnedAwardShowsNothingAndEarnsNoLore) {
  // A collector is in the party on purpose: in the second row a trinket counted as received would
  // raise the lore from 0 to 2.
  f.record->HeroInfo[0].EquippedSkillIds = {kLoreCollectorSkillId};
  struct Row {
    const char* name;
    ItemModel* item;
    int lore;
    std::vector<int> owned;
  };
  // The upgrade is owned (lore reaches it); the item is owned and lore allows no upgrade.
  for (const Row& r : {Row{"owned upgrade", middle, 4, {23}}, Row{"owned item", trinkets[0], 0, {10}}}) {
    // In the first row lore 4 turns item 22 into 23, which is held, so ownership is judged on the
    // upgraded item and not on the authored one. No answers are scripted and one frame is enough,
    // as no popup opens.
    Inventory() = r.owned;
    f.vars->SetLore(r.lore);
    Fsm* fsm = Run<AddItemToInventory>([&](AddItemToInventory& a) { a.Item = ModelReference<ItemModel>(r.item); });
    EXPECT_EQ(fsm->ActiveStateName(), "Done") << r.name;
    EXPECT_EQ(Inventory(), r.owned) << r.name;
    EXPECT_EQ(f.vars->Lore(), r.lore) << r.name;
    EXPECT_TRUE(Popups().empty()) << r.name;
  }
}

TEST_F(PartyActionsTest, TheCollectorsSkillEarnsLoreForItemsOnly) {
  f.record->HeroInfo[1].EquippedSkillIds = {kLoreCollectorSkillId};
  f.vars->SetLore(1);
  // One answer for each of the two awards. Without them the popups would stay open and the second
  // award would wait behind the first.
  f.ui->main()->answers = {"continue", "continue"};
  Run<AddItemToInventory>([&](AddItemToInventory& a) { a.Item = ModelReference<ItemModel>(sword); }, 3);
  EXPECT_EQ(f.vars->Lore(), 1) << "a weapon earns nothing";
  Run<SpawnItem>([&](SpawnItem& a) { a.Model = ModelReference<ItemModel>(trinkets[0]); }, 3);
  // The trinket brings the bonus of 2, so 1 becomes 3. It comes through SpawnItem, which shows
  // that the bonus is not tied to AddItemToInventory.
  EXPECT_EQ(f.vars->Lore(), 3);
  // The trace was not read between the two awards, so the single lore line covers both and shows
  // that the sword caused no animation either.
  const auto calls = f.Calls();
  EXPECT_EQ(Starting(calls, "ui.lore"), std::vector<std::string>{"ui.lore 2 UI_LORE_COLLECTOR"});
}

TEST_F(PartyActionsTest, TheTitleIsOfferedToAPartyRichInItems) {
  struct Row {
    const char* name;
    int players;
    bool held;
    std::vector<std::string> answers;
    int titledHero;  // -1: nobody gets the title
    bool offered;
  };
  // The rows mark the edge: four non-mount items are enough for three players but not for four.
  // The mount must stay out of the count, or the four-player row would reach five and get the
  // offer.
  const std::vector<Row> rows = {
      {"3 players, 4 items", 3, false, {"continue", "pick:1", "confirm"}, 1, true},
      {"skipped", 3, false, {"continue", "skip"}, -1, true},
      {"4 players, 4 items", 4, false, {"continue"}, -1, false},
      {"held already", 3, true, {"continue"}, -1, false},
  };
  for (const Row& r : rows) {
    // Rebuilding the party for every row removes a title won in the row before, which would
    // otherwise suppress the offer.
    Rebind(r.players);
    if (r.held) f.record->HeroInfo[2].UnlockedTitleIds = {thistle->Id()};
    // Three non-mount items and a mount held; the fourth non-mount item arrives.
    Inventory() = {10, 11, 12, 3};
    f.ui->main()->answers.assign(r.answers.begin(), r.answers.end());
    // Six frames instead of three, because a row may go through two popups, the award and then the
    // choice of a hero.
    Fsm* fsm = Run<AddItemToInventory>([&](AddItemToInventory& a) { a.Item = ModelReference<ItemModel>(trinkets[3]); }, 6);
    EXPECT_EQ(fsm->ActiveStateName(), "Done") << r.name;
    const auto popups = Popups();
    ASSERT_FALSE(popups.empty()) << r.name;
    // The award message comes first in every row, whether or not an offer follows.
    EXPECT_EQ(popups[0], "message.normal You found ITEM_13_NAME") << r.name;
    const bool offered = std::any_of(popups.begin(), popups.end(),
                                     [](const std::string& l) { return l.rfind("message.heroes", 0) == 0; });
    EXPECT_EQ(offered, r.offered) << r.name;
    for (int i = 0; i < r.players; ++i) {
      const auto& titles = f.record->HeroInfo[static_cast<size_t>(i)].UnlockedTitleIds;
      const bool has = std::find(titles.begin(), titles.end(), thistle->Id()) != titles.end();
      // In the "held already" row titledHero is -1, so hero 2 has to keep the title and nobody
      // else may gain it.
      EXPECT_EQ(has, i == r.titledHero || (r.held && i == 2)) << r.name << " hero " << i;
    }
    // The offering rows have three players, yet five texture slots are expected.
    if (r.offered) {
      EXPECT_EQ(f.ui->main()->textureSlots.size(), 5u);
    }
  }
}

TEST_F(PartyActionsTest, TheAwardWaitsForABusyPopup) {
  f.ui->main()->answers = {};
  // With no answers scripted, this message stays open and keeps the popup busy until the test
  // closes it.
  ASSERT_TRUE(f.ui->main()->ShowNormalMessage("Busy", PopupOptions(), true, nullptr));
  Fsm* fsm = Run<AddItemToInventory>([&](AddItemToInventory& a) { a.Item = ModelReference<ItemModel>(sword); }, 3);
  EXPECT_EQ(Inventory(), std::vector<int>{1}) << "the item is the party's at once";
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  // The answer is scripted after the close, so it is there for the award's message and not used up
  // by the first one.
  f.ui->main()->Close(false, nullptr);
  f.ui->main()->answers = {"continue"};
  f.Frames(3);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  // An action that simply tried to show its message in each frame would pass the checks above but
  // leave this log line.
  EXPECT_EQ(f.Logged("Trying to display message while one is already open"), 0) << "it never asks a busy popup";
}

TEST_F(PartyActionsTest, SpawnItemAddsACopyAndPlacesItsMessage) {
  // The sword is already held. AddItemToInventory would show nothing here, while SpawnItem adds a
  // second copy and shows its message.
  Inventory() = {1};
  ostrel::GameObject* point = ostrel::GameObject::Create("SpawnPoint");
  objects.push_back(point);
  point->transform()->SetPosition(ostrel::Vector3(3, 4, 0));
  Fsm* fsm = Run<SpawnItem>([&](SpawnItem& a) {
    a.Model = ModelReference<ItemModel>(sword);
    a.Message.Key = "FOUND_IT";
    a.SpawnPoint = ostrel::Ref<ostrel::GameObject>(point);
  });
  EXPECT_EQ(Inventory(), (std::vector<int>{1, 1}));
  EXPECT_EQ(fsm->ActiveStateName(), "Run") << "waits for the popup";
  // The placement is read while the popup is still open. It must follow the spawn point's world
  // position, which was set to x = 3.
  EXPECT_TRUE(f.ui->main()->lastPlacement.UseWorldPosition);
  EXPECT_EQ(f.ui->main()->lastPlacement.Pivot, PopupCenterOn::Porthole);
  EXPECT_EQ(f.ui->main()->lastPlacement.ExtraSpriteId, -1);
  EXPECT_EQ(f.ui->main()->lastPlacement.WorldPosition.x, 3.0f);
  f.ui->main()->answers = {"continue"};
  f.Frames(3);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  SpawnItem unset;
  EXPECT_EQ(unset.ErrorCheck(), "Model cannot be null.");
}

TEST_F(PartyActionsTest, RemoveAndAskAboutTheInventory) {
  Inventory() = {1, 2, 1};
  Run<RemoveItemFromInventory>([&](RemoveItemFromInventory& a) { a.Item = ModelReference<ItemModel>(sword); });
  EXPECT_EQ(Inventory(), (std::vector<int>{2, 1})) << "the first copy goes";
  // Item is left unset here, so the numeric id decides.
  Run<RemoveItemFromInventory>([&](RemoveItemFromInventory& a) { a.ItemId = 2; });
  EXPECT_EQ(Inventory(), std::vector<int>{1});
  // An id of -1 stands for no item, and the list stays as it was.
  Run<RemoveItemFromInventory>([&](RemoveItemFromInventory& a) { a.ItemId = -1; });
  EXPECT_EQ(Inventory(), std::vector<int>{1});
  // An item the catalogue lacks still counts by its authored id, before ItemId.
  Inventory() = {99, 1};
  // With both fields set, Item wins: 99 goes and 1 stays. Had ItemId been used, 99 would have been
  // left.
  Run<RemoveItemFromInventory>([&](RemoveItemFromInventory& a) {
    a.Item = ModelReference<ItemModel>(99);
    a.ItemId = 1;
  });
  EXPECT_EQ(Inventory(), std::vector<int>{1});

  // Upgrades count at any depth.
  struct Row {
    std::vector<int> owned;
    ItemModel* asked;
    const char* state;
  };
  // Asked for 21, a party with 23 says yes, two steps up the chain. Asked for 23, a party with 21
  // says no, because owning the lower item does not count as owning its upgrade.
  for (const Row& r : {Row{{23}, base, "YES"}, Row{{21}, top, "NO"}, Row{{}, sword, "NO"}}) {
    Inventory() = r.owned;
    Fsm* fsm = Run<IsItemInInventory>([&](IsItemInInventory& a) {
      a.Item = ModelReference<ItemModel>(r.asked);
      a.InInventory = "YES";
      a.NotInInventory = "NO";
    });
    EXPECT_EQ(fsm->ActiveStateName(), r.state) << r.asked->Id();
  }
  // Missing data: logged, and the state is kept.
  Inventory() = {};
  Fsm* hangs = Run<IsItemInInventory>([&](IsItemInInventory& a) {
    a.Item = ModelReference<ItemModel>(sword);
    a.InInventory = "YES";
  });
  // With no event to send, the action neither finishes nor leaves the state. IsTitleEarned behaves
  // differently and finishes.
  EXPECT_EQ(hangs->ActiveStateName(), "Run");
  EXPECT_EQ(f.Logged("NotInInventory event is missing!"), 1);
  EXPECT_EQ(IsItemInInventory().ErrorCheck(), "Item cannot be null");
}

TEST_F(PartyActionsTest, QuestRewardsGoToTheRunningAdventure) {
  // The rewards are stored on the adventure that is running, so one has to exist before the action
  // is entered.
  Adventure* adventure = f.MakeAdventure(f.MakeAdventureModel(), nullptr);
  Run<AddQuestReward>([&](AddQuestReward& a) {
    a.Rewards = {ModelReference<ItemModel>(sword), ModelReference<ItemModel>(), ModelReference<ItemModel>(horse)};
  });
  // Three references go in and two items arrive: the empty one in the middle is skipped and the
  // order of the others is kept.
  ASSERT_EQ(adventure->CurrentRewardItems.size(), 2u);
  EXPECT_EQ(adventure->CurrentRewardItems[0].get(), sword);
  EXPECT_EQ(adventure->CurrentRewardItems[1].get(), horse);
  AddQuestReward check;
  EXPECT_EQ(check.ErrorCheck(), "1 or more rewards are required.");
  // A list holding nothing but empty references is treated like an empty list. One usable reward
  // is enough, even beside an empty one.
  check.Rewards = {ModelReference<ItemModel>()};
  EXPECT_EQ(check.ErrorCheck(), "1 or more rewards are required.");
  check.Rewards.push_back(ModelReference<ItemModel>(sword));
  EXPECT_EQ(check.ErrorCheck(), "");
}

// ---------------------------------------------------------------- lore, experience, skills

TEST_F(PartyActionsTest, LoreWaitsForItsAnimation) {
  f.vars->SetLore(2);
  // Set before the run, so the action already sees a moving lore display on its first frame. The
  // lore itself changes from 2 to 5 at once; the finish is what waits.
  f.ui->loreTweening = true;
  Fsm* fsm = Run<AddLore>([](AddLore& a) { a.Lore = 3; }, 3);
  EXPECT_EQ(f.vars->Lore(), 5);
  EXPECT_EQ(Starting(f.Calls(), "ui.lore"), std::vector<std::string>{"ui.lore 3 "});
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  f.ui->loreTweening = false;
  f.Frames(1);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  // An unset amount adds nothing and does not hold the graph up.
  Fsm* unset = Run<AddLore>([](AddLore&) {});
  EXPECT_EQ(unset->ActiveStateName(), "Done");
  EXPECT_EQ(f.vars->Lore(), 5);
}

TEST_F(PartyActionsTest, ExperienceAddsToTheCurrentRole) {
  f.record->HeroInfo[0].RoleId = 4;
  f.record->HeroInfo[1].RoleId = 5;
  // The three heroes cover three cases: no entry for the current role, an entry beside one for
  // another role, and an entry below zero.
  f.record->HeroInfo[1].AvailableXP = {SerializedRole(5, 3), SerializedRole(6, 9)};
  f.record->HeroInfo[2].RoleId = 6;
  f.record->HeroInfo[2].AvailableXP = {SerializedRole(6, -1)};
  Run<AwardXP>([](AwardXP& a) { a.XP = 2; });
  EXPECT_EQ(f.data->GetAvailableXP(0, 4), 2) << "no record: the award alone";
  // 3 + 2 = 5. For hero 2 the stored -1 is not added in, or the result would be 1 and not 2.
  EXPECT_EQ(f.data->GetAvailableXP(1, 5), 5);
  EXPECT_EQ(f.data->GetAvailableXP(1, 6), 9) << "other roles keep theirs";
  EXPECT_EQ(f.data->GetAvailableXP(2, 6), 2) << "a negative record counts as none";
  // A negative award subtracts: hero 1 goes from 5 to 2. The unset award after it leaves that 2
  // alone.
  Run<AwardXP>([](AwardXP& a) { a.XP = -3; });
  EXPECT_EQ(f.data->GetAvailableXP(1, 5), 2) << "no lower bound";
  Run<AwardXP>([](AwardXP&) {});
  EXPECT_EQ(f.data->GetAvailableXP(1, 5), 2);
}

TEST_F(PartyActionsTest, SkillsAndTheClassSkillCheck) {
  Run<AddSkill>([&](AddSkill& a) {
    a.Skill = ModelReference<SkillModel>(lorekeeper);
    a.PlayerIndex = 1;
  });
  // The same skill for the same hero again; the list below must still have a single entry. The
  // third run has no valid hero and must not touch the party.
  Run<AddSkill>([&](AddSkill& a) {
    a.Skill = ModelReference<SkillModel>(lorekeeper);
    a.PlayerIndex = 1;
  });
  Run<AddSkill>([&](AddSkill& a) {
    a.Skill = ModelReference<SkillModel>(lorekeeper);
    a.PlayerIndex = -1;
  });
  EXPECT_EQ(f.record->HeroInfo[1].EquippedSkillIds, std::vector<int>{kLoreCollectorSkillId});
  EXPECT_TRUE(f.record->HeroInfo[0].EquippedSkillIds.empty());
  EXPECT_EQ(AddSkill().ErrorCheck(), "Skill is required.");

  struct Row {
    FsmInt xp;
    const char* error;
  };
  // The accepted range includes both ends, 1 and 4. An unset amount is reported with the same
  // message as one out of range.
  for (const Row& r : {Row{FsmInt::None(), "A value between 1 and 4 is required."},
                       Row{FsmInt(0), "A value between 1 and 4 is required."}, Row{FsmInt(1), ""},
                       Row{FsmInt(4), ""}, Row{FsmInt(5), "A value between 1 and 4 is required."}}) {
    AwardClassSkill a;
    a.XpAwarded = r.xp;
    EXPECT_EQ(a.ErrorCheck(), r.error);
  }
}

// ---------------------------------------------------------------- titles

TEST_F(PartyActionsTest, AHeldTitleIsAnnouncedAndNotAwardedAgain) {
  // Hero 2 holds the title while hero 0 is to receive it: one holder anywhere in the party blocks
  // the award.
  f.record->HeroInfo[2].UnlockedTitleIds = {seven->Id()};
  // Counted before the run, so that the later check sees just the line this notice adds.
  const size_t logged = f.data->GetCurrentMessageCache()->pendingLines().size();
  Fsm* fsm = Run<AwardTitle>([&](AwardTitle& a) {
    a.Title = ModelReference<TitleModel>(seven);
    a.PlayerIndex = 0;
  });
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  f.ui->main()->answers = {"continue"};
  f.Frames(3);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  EXPECT_EQ(Popups().front(), "message.normal The Seventh is already held");
  EXPECT_TRUE(f.ui->main()->lastPlacement.UseWorldPosition);
  EXPECT_EQ(f.ui->main()->lastPlacement.ExtraSpriteId, -1);
  EXPECT_TRUE(f.record->HeroInfo[0].UnlockedTitleIds.empty());
  EXPECT_EQ(f.data->GetCurrentMessageCache()->pendingLines().size(), logged + 1) << "the notice is logged";

  // Not held: given at once, no popup; no hero index: nothing.
  Run<AwardTitle>([&](AwardTitle& a) {
    a.Title = ModelReference<TitleModel>(thistle);
    a.PlayerIndex = 1;
  });
  // Hero 2 still holds this title, yet no popup appears: without a hero index the action ends
  // before it would announce the holder.
  Run<AwardTitle>([&](AwardTitle& a) { a.Title = ModelReference<TitleModel>(seven); });
  EXPECT_EQ(f.record->HeroInfo[1].UnlockedTitleIds, std::vector<int>{thistle->Id()});
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(AwardTitle().ErrorCheck(), "Title is required.");

  // The two titles now belong to different heroes, 2 and 1, so the question has to look through
  // the whole party.
  for (TitleModel* title : {seven, thistle}) {
    Fsm* asked = Run<IsTitleEarned>([&](IsTitleEarned& a) {
      a.Title = ModelReference<TitleModel>(title);
      a.AlreadyEarned = "YES";
      a.NotEarned = "NO";
    });
    EXPECT_EQ(asked->ActiveStateName(), "YES") << title->Id();
  }
  f.record->HeroInfo[1].UnlockedTitleIds.clear();
  Fsm* notEarned = Run<IsTitleEarned>([&](IsTitleEarned& a) {
    a.Title = ModelReference<TitleModel>(thistle);
    a.AlreadyEarned = "YES";
  });
  EXPECT_EQ(notEarned->ActiveStateName(), "Done") << "always finishes";
  EXPECT_EQ(f.Logged("NotEarned event is missing!"), 1);
}

// ---------------------------------------------------------------- corruption and status

TEST_F(PartyActionsTest, CorruptionWaitsForTheLastStand) {
  f.MakeAdventure(f.MakeAdventureModel(), nullptr);
  // Corruption 3 is still allowed; the award of 1 takes it to 4, above kLastStandCorruption, and a
  // last stand falls due.
  f.record->HeroInfo[0].Corruption = 3;
  Fsm* fsm = Run<ModifyCorruption>([](ModifyCorruption& a) {
    a.PlayerIndex = 0;
    a.Corruption = 1;
  }, 2);
  EXPECT_EQ(f.record->HeroInfo[0].Corruption, 4);
  EXPECT_TRUE(f.vars->CorruptionPresence());
  EXPECT_TRUE(f.controller->IsInLastStand()) << "the controller starts the last stand";
  f.Frames(8);
  EXPECT_EQ(fsm->ActiveStateName(), "Run") << "held while the last stand is due";
  // The last stand resolves: corruption back to 0, the controller done.
  f.record->HeroInfo[0].Corruption = 0;
  f.controller->LastStandDone();
  f.Frames(2);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");

  // Lowered to 0 with nobody else corrupted: the flag goes, and it finishes at once.
  f.record->HeroInfo[0].Corruption = 1;
  // 1 - 1 = 0 and the other heroes have none, so nothing is left to keep the party's corruption
  // flag up.
  Fsm* cleared = Run<ModifyCorruption>([](ModifyCorruption& a) {
    a.PlayerIndex = 0;
    a.Corruption = -1;
  });
  EXPECT_FALSE(f.vars->CorruptionPresence());
  EXPECT_EQ(cleared->ActiveStateName(), "Done");

  struct Row {
    FsmInt value;
    const char* error;
  };
  // Lowering corruption is valid, so -2 passes; 0 is refused because it would change nothing.
  for (const Row& r : {Row{FsmInt::None(), "A Corruption value is required."},
                       Row{FsmInt(0), "Cannot modify Corruption value by 0"}, Row{FsmInt(-2), ""}}) {
    ModifyCorruption a;
    a.Corruption = r.value;
    EXPECT_EQ(a.ErrorCheck(), r.error);
  }
}

TEST_F(PartyActionsTest, DefeatingTheWholePartySignalsTheEndOnce) {
  // One defeated hero of three does not lose the adventure, so the action finishes normally and no
  // end is signalled.
  Fsm* some = Run<DefeatHero>([](DefeatHero& a) {
    a.AllHeroes = false;
    a.HeroIndex = 1;
  });
  EXPECT_EQ(f.data->GetHeroStatus(1), HeroStatus::Defeated);
  EXPECT_EQ(some->ActiveStateName(), "Done");
  EXPECT_FALSE(f.controller->IsEndingGame());

  Fsm* all = Run<DefeatHero>([](DefeatHero& a) { a.AllHeroes = true; });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.data->GetHeroStatus(i), HeroStatus::Defeated) << i;
  EXPECT_TRUE(f.controller->IsEndingGame());
  EXPECT_EQ(Starting(f.Calls(), "ui.closeAll").size(), 1u) << "one signal, with the messages closed";
  // The action does not finish here. The graph waits for the end events to take it out of the
  // state.
  EXPECT_EQ(all->ActiveStateName(), "Run") << "left to the end events";

  Run<HealHero>([](HealHero& a) {
    a.AllHeroes = false;
    a.HeroIndex = 2;
  });
  EXPECT_EQ(f.data->GetHeroStatus(2), HeroStatus::Normal);
  EXPECT_EQ(f.data->GetHeroStatus(0), HeroStatus::Defeated);
}

TEST_F(PartyActionsTest, AHardcoreLossSignalsOnceForSeveralHeroes) {
  // Over after the first hero already: still one signal for the visit.
  f.record->IsHardcore = true;
  // With these values the adventure counts as lost while heroes are still being defeated, so a
  // signal per hero would show as several closeAll lines.
  f.record->LastStandsFailed = 3;
  Fsm* fsm = Run<DefeatHero>([](DefeatHero& a) { a.AllHeroes = true; });
  EXPECT_EQ(Starting(f.Calls(), "ui.closeAll").size(), 1u);
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  // The early loss doesn't cut the loop short: the remaining heroes are defeated too.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.data->GetHeroStatus(i), HeroStatus::Defeated) << i;
}

// ---------------------------------------------------------------- questions about heroes

TEST_F(PartyActionsTest, CheckHeroFindsTheHeroInPlay) {
  struct Row {
    HeroModel* hero;
    const char* state;
    int index;
  };
  // Hero model 2 sits at index 1 of the party. Model 5 is not in play, so the stored index becomes
  // -1.
  for (const Row& r : {Row{heroModels[1], "YES", 1}, Row{heroModels[4], "NO", -1}}) {
    Fsm* fsm = Run<CheckHero>([&](CheckHero& a) {
      a.hero = ModelReference<HeroModel>(r.hero);
      a.ResultIndex = FsmInt::Var("I0");
      a.HeroInPlayEvent = "YES";
      a.HeroNotInPlayEvent = "NO";
    });
    EXPECT_EQ(fsm->ActiveStateName(), r.state);
    EXPECT_EQ(fsm->variables().FindInt("I0")->Value(), r.index);
  }
  Rebind(0);
  // Uses RunAction directly, because the variable has to be set to 7 after the graph exists but
  // before its first frame runs.
  Fsm* nobody = RunAction<CheckHero>(objects, [&](CheckHero& a) {
    a.hero = ModelReference<HeroModel>(heroModels[0]);
    a.ResultIndex = FsmInt::Var("I0");
    a.HeroNotInPlayEvent = "NO";
  });
  nobody->variables().FindInt("I0")->SetValue(7);
  f.Frames(1);
  EXPECT_EQ(nobody->ActiveStateName(), "NO");
  EXPECT_EQ(nobody->variables().FindInt("I0")->Value(), 7) << "without heroes the index is kept";
}

TEST_F(PartyActionsTest, ARandomHeroIsWithinTheParty) {
  struct Row {
    int players;
    int low, high;
  };
  for (const Row& r : {Row{1, 0, 0}, Row{3, 0, 2}, Row{0, -1, -1}}) {
    // Only the player count changes; the record keeps its three heroes. With a count of 1 every
    // draw must be 0, so it is the count that bounds the choice.
    f.vars->SetPlayerCount(r.players);
    for (int seed = 0; seed < 8; ++seed) {
      // Fixed seeds make the draws repeatable, and several of them give an index outside the range
      // more chances to show up.
      ostrel::Random::InitState(seed);
      Fsm* fsm = Run<StoreRandomHero>([](StoreRandomHero& a) { a.PlayerIndexVariable = FsmInt::Var("I1"); });
      const int stored = fsm->variables().FindInt("I1")->Value();
      EXPECT_GE(stored, r.low) << r.players;
      EXPECT_LE(stored, r.high) << r.players;
    }
  }
  EXPECT_GE(f.Logged("no players"), 1);
}

}  // namespace
}  // namespace MOSK::VARN::Actions
