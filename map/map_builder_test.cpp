/*
 * Checks the map builder from its small parts up to whole builds. The first tests call the
 * sequence tree, the trait matching and the placement index directly; most later ones set up a
 * BuilderFixture, change its sections, tiles or campaign lists, and run a build through f.Build or
 * through InitializeBuilder, CreateMap and engine ticks. Results are read from ErrorCode,
 * LastErrorMessage, the dump text and DescribeMap, whose text lets two maps be compared as
 * strings. A finished build adds to the fixture's usedEncounters and usedGroups, so tests that
 * need the same start twice clear them in between. The last tests capture a map as saved records
 * and restore it.
 */
#include "map/map_builder.h"
#include "varn/source_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>

#include "content/user_collection.h"
#include "map/map_builder_testing.h"
#include "map/nodes.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/clock_testing.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/math/random.h"

namespace MOSK::VARN::Builders {
namespace {

using testing::BuilderFixture;

// ---------------------------------------------------------------- SequenceTree

TEST(SequenceTreeTest, WalksAddsAndPrunes) {
  // The tree shares common beginnings, and Count is its number of nodes, not of sequences added.
  SequenceTree<int> tree;
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_FALSE(tree.WouldSequenceExist({}, 5));
  tree.AddSequence({5, 7, 9});
  struct Case {
    std::vector<int> path;
    bool exists;
  };
  // A path exists when it can be walked from the root, whether or not it ends at a leaf: {5}
  // counts as a prefix of {5, 7, 9}. {7} fails because it does not start at the root, {5, 9}
  // because it skips the 7, and the empty path is not a sequence at all.
  for (const Case& c : std::vector<Case>{{{5}, true}, {{5, 7, 9}, true}, {{}, false}, {{7}, false}, {{5, 9}, false}})
    EXPECT_EQ(tree.DoesSequenceExist(c.path), c.exists) << c.path.size();
  EXPECT_EQ(tree.Count(), 3);
  // WouldSequenceExist asks about the path with one more step added, here {5, 7}, without changing
  // the tree.
  EXPECT_TRUE(tree.WouldSequenceExist({5}, 7));
  // A walk past a leaf finds nothing: 9 has no children, so {5, 7, 9, 1} does not exist although
  // its beginning does.
  EXPECT_FALSE(tree.WouldSequenceExist({5, 7, 9}, 1));
  EXPECT_FALSE(tree.WouldSequenceExist({6}, 7));
  EXPECT_TRUE(tree.WouldSequenceExist({}, 5));
  // A shorter failure drops the longer one below it.
  tree.AddSequence({5, 7});
  EXPECT_EQ(tree.Count(), 2);
  EXPECT_FALSE(tree.DoesSequenceExist({5, 7, 9}));
  tree.AddSequence({5, 8});
  // The nodes are now 5, 7 and 8: the new sequence reuses the 5 and adds one node beside the 7.
  EXPECT_EQ(tree.Count(), 3);
  // An empty sequence ends at the root, so by the same pruning rule everything below the root
  // goes.
  tree.AddSequence({});
  EXPECT_EQ(tree.Count(), 0);
  tree.AddSequence({1});
  tree.Clear();
  EXPECT_FALSE(tree.DoesSequenceExist({1}));
}

// ---------------------------------------------------------------- traits

TEST(TraitMatchingTest, AssignsDistinctSpacesWithBacktracking) {
  // Traits are bit flags. A space serves a requirement when it carries all of the required bits;
  // further bits on the space do no harm.
  const int Water = 32, Cave = 2, Ruin = 1;
  struct Case {
    std::vector<int32_t> required, available;
    bool meets;
    std::vector<int> assignment;
  };
  const std::vector<Case> cases = {
      // Only through backtracking: the first takes 0, the second finds nothing, the first moves to 1.
      {{Water, Water | Cave}, {Water | Cave, Water}, true, {1, 0}},
      {{Water}, {Water | Cave}, true, {0}},
      {{Water | Cave}, {Water, Cave}, false, {}},  // all flags on one space
      {{Water, Water}, {Water}, false, {}},        // distinct spaces
      {{Ruin}, {}, false, {}},
      {{}, {Water}, true, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The stack starts with a leftover value, so a match that appended to it instead of starting
    // over would show up in the comparison below.
    std::vector<int> stack = {99};
    EXPECT_EQ(SectionBuilder::MeetsSpaceTraitRequirement(cases[i].required, cases[i].available, stack), cases[i].meets)
        << i;
    // On success the stack holds, for requirement i, the index of the space that serves it. What a
    // failed match leaves in the stack is not checked, so callers should not read it then.
    if (cases[i].meets) {
      EXPECT_EQ(stack, cases[i].assignment) << i;
    }
  }
  // Required is 32 | 2 = 34. The first space has 32, which lacks the 2; the second has 35, which
  // contains both bits, so its index 1 is returned. With no such space the result is -1.
  EXPECT_EQ(SectionBuilder::GetIndexForTrait(Water | Cave, {Water, Water | Cave | Ruin}), 1);
  EXPECT_EQ(SectionBuilder::GetIndexForTrait(Ruin, {Water}), -1);
}

TEST(TraitMatchingTest, TraitSeedingCountsSpacesWithEveryFlag) {
  BuilderFixture f;
  f.Build(7);
  // The build above was needed to set up the builder. Taking the map down, refilling the buckets
  // and initializing the sections again gives free tiles and empty sections, so the seeding calls
  // below can be made by hand.
  f.builder->DestroyMap();
  f.builder->ResetTileBuckets();
  for (size_t i = 0; i < f.builder->Sections.size(); ++i) f.builder->Sections[i]->InitializeSection(f.builder, static_cast<int>(i));
  Tile* partial = nullptr;
  Tile* full = nullptr;
  for (const auto& t : f.bucket->AllTiles()) {
    if (t->Model->name() == "Tile_104B") partial = t.get();
    if (t->Model->name() == "Tile_104A") full = t.get();
  }
  ASSERT_TRUE(partial && full);
  // Cave alone on the first tile offered: it shares a flag but cannot serve Cave|Underground.
  partial->Spaces[0]->Traits = SpaceTraits::Cave;
  f.bucket->Tiles = {partial, full};
  SectionBuilder* hall = f.builder->Sections[0].get();
  // One space is asked for that has both flags, 2 | 256 = 258. A test for any shared bit would
  // accept the first tile, since 2 & 258 is not zero; the full test needs 258 back and moves on to
  // the second.
  hall->SpaceTraitRequirements = {{2 | 256, 1}};
  int id = -1;
  ASSERT_TRUE(hall->TrySeedTraitRequirementTile(id));
  EXPECT_EQ(id, full->Id());
  EXPECT_TRUE(hall->HasMetSpaceTraitsRequirement());
  // With the requirement met there is nothing left to seed, so the call reports false rather than
  // taking a further tile.
  EXPECT_FALSE(hall->TrySeedTraitRequirementTile(id));
  // Unowned tiles are never taken: the search finds nothing and the bucket keeps them free.
  UserCollectionManager::ResetOwnedCollection(false);
  f.bucket->Tiles = f.bucket->AllTiles();
  // Ownership alone decides here: all tiles are offered to another section, but none is owned any
  // more. A failed call leaves -1 in id, so an id from an earlier success cannot be mistaken for a
  // new one.
  EXPECT_FALSE(f.builder->Sections[1]->TrySeedRandomTile(id));
  EXPECT_EQ(id, -1);
  // The tile seeded above is the single one that is no longer available. A tile that the failed
  // search had reserved and not given back would break this.
  for (const auto& t : f.bucket->AllTiles())
    EXPECT_EQ(f.bucket->IsAvailable(t->Id()), t.get() != full) << t->Model->name();
}

// ---------------------------------------------------------------- placement index

TEST(PlacementIndexTest, ClumpFactorPicksAndClamps) {
  // The index is the factor times count - 1, cut down to a whole number. For 0.99 of 7 that is
  // 0.99 * 6 = 5.94, so 5; multiplying by the count itself would give 6.93 and so 6. Factors
  // outside 0 to 1 end at the first or last index, and NaN gives 0. A count of 0 also gives 0,
  // which is no valid index, so an empty list has to be ruled out by the caller.
  struct Case {
    double factor;
    int count, index;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : std::vector<Case>{{0.5, 7, 3}, {0.0, 7, 0}, {1.0, 7, 6}, {0.5, 1, 0}, {1.0, 1, 0},
                                         {-0.5, 7, 0}, {1.5, 7, 6}, {nan, 7, 0}, {0.99, 7, 5}, {0.5, 0, 0}})
    EXPECT_EQ(ClampedPlacementIndex(c.factor, c.count), c.index) << c.factor << " of " << c.count;
}

// ---------------------------------------------------------------- fixture builds

std::vector<TileSpace*> AllSpaces(const Map* map) {
  // The pointers are borrowed from the map and are good only as long as its tiles are. They come
  // in the order of sections, then tiles, then spaces.
  std::vector<TileSpace*> out;
  for (const auto& s : map->Sections)
    for (const auto& t : s->Tiles)
      for (const auto& sp : t->Spaces) out.push_back(sp.get());
  return out;
}

// Golden descriptions, each the same twice on one builder: tools/map-build's
// own, and a seed whose seeding runs into a dead end and backtracks once.
TEST(MapBuilderTest, GoldenMapRepeatsOnTheSameBuilder) {
  struct Case {
    const char* file;
    int headerLines;  // the tool's file starts with its dump line and the seed that built
    int seed;
    int players;
  };
  // Seed 7 dead-ends at two heroes; the tool's retry builds seed 8.
  for (const Case& c : {Case{"/tools/map_build/golden_seed7_players2.txt", 2, 8, 2},
                        Case{"/map/testdata/backtracking_seed1_players3.txt", 0, 1, 3}}) {
    std::ifstream in(std::string(VARN_SOURCE_ROOT) + c.file);
    std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file reads as an empty string. Stopping here reports that plainly instead of as a
    // long difference between two descriptions.
    ASSERT_NE(golden.find('\n'), std::string::npos) << c.file;
    // Each turn drops the text up to and including the first line break, so what remains starts at
    // the map's description.
    for (int i = 0; i < c.headerLines; ++i) golden = golden.substr(golden.find('\n') + 1);
    BuilderFixture f;
    f.Build(c.seed, c.players);
    ASSERT_EQ(f.builder->ErrorCode, BuildErrorCodes::None) << c.file << ": " << f.builder->LastErrorMessage;
    EXPECT_EQ(DescribeMap(f.builder->GetMap()), golden) << c.file;
    // The first build has entered its encounters and group in these lists, which are also input to
    // the next build. Left filled, they would give the second build a different start and the
    // descriptions could differ for that reason alone.
    f.usedEncounters.clear();
    f.usedGroups.clear();
    f.Build(c.seed, c.players);
    EXPECT_EQ(DescribeMap(f.builder->GetMap()), golden) << c.file;
  }
}

TEST(MapBuilderTest, ExtraSpacesForTheParty) {
  BuilderFixture f;
  auto extras = [&] {
    std::vector<int> out;
    for (const auto& sb : f.builder->Sections) out.push_back(sb->ExtraSpaces);
    return out;
  };
  // Deals once from a clean start and returns the sections' extra spaces together with whether the
  // generator moved. The ignore list is used as an index into Sections, so it must not be longer
  // than that; the three entries passed below match the fixture's three sections.
  auto deal = [&](int players, std::vector<bool> ignore) {
    for (size_t i = 0; i < ignore.size(); ++i) {
      f.builder->Sections[i]->IgnorePlayerScaling = ignore[i];
      f.builder->Sections[i]->ExtraSpaces = 0;
    }
    f.builder->PlayerCount = players;
    // A new generator with a fixed seed for each deal keeps the cases independent of each other.
    // Comparing its state before and after shows a draw even when the draw has no effect on the
    // result.
    ostrel::Xorshift128 g(3);
    const ostrel::Xorshift128::State before = g.state();
    f.builder->DealExtraSpaces(g);
    return std::make_pair(extras(), g.state() != before);
  };
  // Reads exactly three entries, one per section of the fixture.
  auto sum = [](const std::vector<int>& v) { return v[0] + v[1] + v[2]; };
  auto [one, drewOne] = deal(1, {false, false, false});
  EXPECT_EQ(one, (std::vector<int>{0, 0, 0}));
  // Not drawing matters as much as the zeros: a needless draw would shift the later random values
  // of the same seed and so change the map.
  EXPECT_FALSE(drewOne);
  auto [three, drewThree] = deal(3, {false, false, false});
  // The party brings two extra spaces for each player after the first: (3 - 1) * 2 = 4. Over three
  // sections that is one for each and one left over, so the split is some order of 1, 1 and 2, and
  // which section gets the 2 is left to the generator.
  EXPECT_EQ(sum(three), 4);
  EXPECT_TRUE(drewThree);
  for (int e : three) EXPECT_TRUE(e == 1 || e == 2);
  auto [some, drewSome] = deal(4, {true, false, true});
  // Four players bring (4 - 1) * 2 = 6. Sections that ignore the party size are passed over, and
  // their part is not lost: the one section left receives all six.
  EXPECT_EQ(some, (std::vector<int>{0, 6, 0}));
  auto [none, drewNone] = deal(3, {true, true, true});
  // With no section to receive them the four spaces are dropped, and again without a draw.
  EXPECT_EQ(none, (std::vector<int>{0, 0, 0}));
  EXPECT_FALSE(drewNone);
}

TEST(MapBuilderTest, MergeFollowsTheDrawsAndTheShare) {
  BuilderFixture f;
  std::vector<EncounterModel*> all;
  // The merge works on plain pointers; the collection keeps the encounters, which the test only
  // borrows. The next line makes sure there are four, since entries 0 to 3 are used.
  for (const auto& e : UserCollectionManager::GetEncounters(false)) all.push_back(e.get());
  ASSERT_GE(all.size(), 4u);
  std::vector<EncounterModel*> random = {all[0], all[1]};
  std::vector<EncounterModel*> chain = {all[2], all[3]};
  std::vector<float> draws = {0.3f, 0.5f, 0.9f};
  size_t next = 0;
  std::vector<float> shares;
  // The draw callback notes the share in force at the moment of each draw, so the list shows both
  // how the share moves and how many draws were made. A draw below the share takes a normal random
  // encounter, any other draw takes a chain one.
  f.builder->MergeEncounterPools(random, chain, [&] {
    shares.push_back(f.builder->PercentNormalRandomEncounter());
    return draws[next++];
  });
  // 0.4: 0.3 takes a random one and halves; 0.2: 0.5 takes a chain one and
  // doubles; 0.4: 0.9 takes the other chain one; the last random one needs no draw.
  EXPECT_EQ(shares, (std::vector<float>{0.4f, 0.2f, 0.4f}));
  // The third draw took a chain encounter and doubled 0.4 to 0.8. Adding the last encounter
  // without a draw leaves the share as it was.
  EXPECT_FLOAT_EQ(f.builder->PercentNormalRandomEncounter(), 0.8f);
  // Both pools are used up from the front: all[0] comes before all[1] and all[2] before all[3],
  // however the two are mixed.
  EXPECT_EQ(f.builder->RandomEncounterPool(), (std::vector<EncounterModel*>{all[0], all[2], all[3], all[1]}));
  // The share is kept in the builder, so a new builder is needed to start at 0.4 again.
  f.MakeBuilder();
  EXPECT_FLOAT_EQ(f.builder->PercentNormalRandomEncounter(), 0.4f);
  std::vector<EncounterModel*> r2 = {all[0]}, c2 = {all[2]};
  std::vector<float> d2 = {0.5f};
  next = 0;
  // The draw of 0.5 is not below 0.4, so the chain encounter is taken and the share doubles. The
  // chain pool is then empty and the random one follows without a draw; a second draw would read
  // past the end of d2.
  f.builder->MergeEncounterPools(r2, c2, [&] { return d2[next++]; });
  EXPECT_FLOAT_EQ(f.builder->PercentNormalRandomEncounter(), 0.8f);
}

TEST(MapBuilderTest, DumpTextsWithAFixedClock) {
  // With the clock standing still, the date read by the test is the same one the builder writes
  // into its texts. It is created before the fixture so that it also outlives it.
  ostrel::FakeClock clock;
  BuilderFixture f;
  f.unlocked = {6, 9};
  f.usedEncounters = {1};
  f.builder->InitializeBuilder(2, &f.unlocked, &f.usedEncounters, &f.usedGroups);
  // The player count in the start text comes from the session, as the 3 shows. CreateMap has not
  // run here, so the seed is still 0.
  f.session.players = 3;
  const std::string start = f.builder->ComposeBuildStart();
  const std::string date = ostrel::DateTime::Now().ToString();
  EXPECT_EQ(start, date + " - Version: " + ostrel::Application::version() +
                       ", Adventure: 0, Seed: 0, Player Count: 3, Products: [0], UnlockedChainEncounterIds: [6,9], "
                       "CampaignUsedEncounterIds: [1], CampaignUsedEncounterGroupIds: []");
  // The closing texts end in a line break and the start text does not, so a build's start and end
  // share one line of the dump file.
  EXPECT_EQ(f.builder->ComposeBuildSucceeded(1.5f), date + " - Build Succeeded! Elapsed Time: 1.5s\n");
  // No build runs in this test, so the error code is set by hand; the text shows its name, not its
  // number.
  f.builder->ErrorCode = BuildErrorCodes::Timeout;
  EXPECT_EQ(f.builder->ComposeBuildFailed(), date + " - Build Failed! - Error Code: Timeout\n");
}

TEST(MapBuilderTest, DumpWriteErrorsAreLoggedAndTheFileOnlyGrows) {
  BuilderFixture f;
  f.Build(7);
  const std::string first = f.DumpText();
  ASSERT_NE(first.find("Build Succeeded!"), std::string::npos);
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1);
  f.usedEncounters.clear();
  f.usedGroups.clear();
  f.Build(7);
  const std::string both = f.DumpText();
  // The earlier text must still be there unchanged at the front, which shows that a build appends
  // to the file rather than writing it anew.
  EXPECT_EQ(both.substr(0, first.size()), first);
  EXPECT_EQ(std::count(both.begin(), both.end(), '\n'), 2);
  // A folder that cannot be made: the build still ends normally.
  f.saves.dir = "/proc/varn-no-such/saves";
  f.usedEncounters.clear();
  f.usedGroups.clear();
  f.Build(7);
  EXPECT_EQ(f.builder->ErrorCode, BuildErrorCodes::None);
}

// Goes through all triples of sections and checks what a sort needs from its comparison: a section
// equals itself, swapping the two turns the sign around, and both "before" and "equal" carry over
// from x, y and y, z to x, z. With a comparison that breaks these rules, std::sort has undefined
// behaviour.
TEST(MapBuilderTest, SectionOrderIsAStrictWeakOrdering) {
  BuilderFixture f;
  MapBuilder* b = f.builder;
  std::vector<SectionBuilder*> sections;
  for (int i = 0; i < 3; ++i) sections.push_back(b->Sections[i].get());
  // Extra builders, so that orderings over up to six sections are tried.
  std::vector<ostrel::Ref<ostrel::GameObject>> made;
  for (int i = 3; i < 6; ++i) {
    ostrel::GameObject* go = ostrel::GameObject::Create("Extra");
    made.emplace_back(go);
    SectionBuilder* sb = go->AddComponent<SectionBuilder>();
    sb->Id = i;
    sections.push_back(sb);
  }
  // No build has run to number the sections. Ids equal to the positions are needed because the
  // connection lists below name sections by Id.
  for (int i = 0; i < 3; ++i) sections[i]->Id = i;
  // The fixed seed makes all 60 rounds repeat, so a failure can be reproduced.
  ostrel::Xorshift128 g(11);
  for (int round = 0; round < 60; ++round) {
    b->RequiredConnections.clear();
    // The upper bound of Range is not included: this gives 0 to 5 pairs, and the indexes below
    // stay within the six sections. The rounds with 0 pairs are the ones that reach the check at
    // the end of the loop.
    const int pairs = g.Range(0, 6);
    for (int p = 0; p < pairs; ++p) {
      const int a = g.Range(0, 6), c = g.Range(0, 6);
      // A section is not paired with itself. The same pair may come up twice or in both
      // directions, and the ordering has to hold for that too.
      if (a != c) b->RequiredConnections.push_back({sections[a], sections[c]});
    }
    // The connections are stored twice, as pairs in the builder and as Ids in each section. Both
    // are rebuilt from the same pairs, from either end, so the comparison never sees the two
    // disagree.
    for (SectionBuilder* s : sections) {
      s->RequiredConnectedSectionIds.clear();
      for (const SectionPair& p : b->RequiredConnections) {
        if (p.Section1.get() == s) s->RequiredConnectedSectionIds.push_back(p.Section2->Id);
        if (p.Section2.get() == s) s->RequiredConnectedSectionIds.push_back(p.Section1->Id);
      }
    }
    // The first pass has no section marked as the one with most requirements. The second marks a
    // random one, even one without any connection, because this special case could break the
    // ordering on its own.
    for (int withMost = 0; withMost < 2; ++withMost) {
      b->SetMostRequirementsSection(withMost ? sections[g.Range(0, 6)] : nullptr);
      for (SectionBuilder* x : sections) {
        EXPECT_EQ(b->CompareSectionRequiredConnections(x, x), 0);
        for (SectionBuilder* y : sections) {
          const int xy = b->CompareSectionRequiredConnections(x, y);
          // This asks for the exact negative, not just the opposite sign, so the two results must
          // also agree in size.
          EXPECT_EQ(xy, -b->CompareSectionRequiredConnections(y, x));
          for (SectionBuilder* z : sections) {
            const int yz = b->CompareSectionRequiredConnections(y, z);
            const int xz = b->CompareSectionRequiredConnections(x, z);
            if (xy < 0 && yz < 0) {
              EXPECT_LT(xz, 0);
            }
            // Equality has to carry over as well. Without it two sections could both equal a third
            // and still be ordered against each other, which is a partial order and not enough for
            // a sort.
            if (xy == 0 && yz == 0) {
              EXPECT_EQ(xz, 0);
            }
          }
        }
      }
      // Without required connections all sections are equal, and marking one of them as having the
      // most requirements does not change that.
      if (b->RequiredConnections.empty()) {
        for (SectionBuilder* x : sections)
          for (SectionBuilder* y : sections) EXPECT_EQ(b->CompareSectionRequiredConnections(x, y), 0);
      }
    }
  }
  b->RequiredConnections.clear();
}

// Same-frame exits: the error, its message and IsBuilding false right after CreateMap.
TEST(MapBuilderTest, DeadEndsEndInTheFrameOfCreateMap) {
  // The setup changes the fixture before the builder is initialized, and message is the complete
  // error text that must come out of it.
  struct Case {
    const char* name;
    std::function<void(BuilderFixture&)> setup;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"unknown start tile", [](BuilderFixture& f) { f.builder->Sections[0]->StartTileInfo.Tile.TileCode = "Tile_999Z"; },
       "Map Builder - Unable to meet the StartTile requirement"},
      {"unowned start tile",
       [](BuilderFixture&) { UserCollectionManager::ResetOwnedCollection(false); },
       "Map Builder - Unable to meet the StartTile requirement"},
      {"unowned required tile",
       [](BuilderFixture& f) {
         // The start tile is looked at before the required tiles. Switching it off lets the same
         // lack of ownership reach the second check, which has its own message.
         f.builder->Sections[0]->StartTileInfo.SpecifyStartTile = false;
         UserCollectionManager::ResetOwnedCollection(false);
       },
       "Map Builder - Unable to meet the RequiredTiles requirement"},
      {"unsatisfiable size",
       [](BuilderFixture& f) {
         // Both limits are raised together so that they stay in order. Raising the minimum alone
         // could end in the complaint about the maximum instead of the one about the size.
         f.builder->Sections[2]->MinimumSpaces = 30;
         f.builder->Sections[2]->MaximumSpaces = 40;
       },
       "Map Builder - Unable to meet the Size requirement for Section_City. Please review it."},
      {"maximum below minimum", [](BuilderFixture& f) { f.builder->Sections[1]->MaximumSpaces = 1; },
       "Map Builder - Maximum Spaces cannot be less than MinimumSpaces"},
      {"no sections", [](BuilderFixture& f) { f.builder->Sections.clear(); },
       "Map Builder - The map has no sections. Please review the parameters."},
      {"pair outside the sections",
       [](BuilderFixture& f) {
         // The stray section is a working component but is not in the builder's Sections, and that
         // alone makes the pair invalid.
         ostrel::GameObject* go = ostrel::GameObject::Create("Stray");
         f.builder->InvalidConnections.push_back({f.builder->Sections[0], go->AddComponent<SectionBuilder>()});
       },
       "Map Builder - A section pair names a section outside Sections. Please review the parameters."},
      {"non-finite factor",
       [](BuilderFixture& f) { f.builder->Sections[0]->TileClumpFactor = std::numeric_limits<float>::infinity(); },
       "Map Builder - A section factor is not a number. Please review the parameters."},
      {"trait nowhere",
       [](BuilderFixture& f) { f.builder->Sections[0]->SpaceTraitRequirements = {{4096 | 4, 1}}; },
       "Map Builder - Unable to meet the SpaceTraitRequirements requirement forSection_Hall. Please review them."},
      {"two adventure encounters that fit alone but not together",
       [](BuilderFixture& f) {
         // City|Structure: one space of the map has both.
         for (int id : {1, 2}) UserCollectionManager::GetEncounter(id, false)->RequiredTraits = 16 | 64;
         // Each of the two could have the one fitting space to itself. Once the first is placed
         // the second has nowhere to go, so this shows up only while encounters are being placed,
         // not in a check of each encounter by itself.
         f.builder->AdventureEncounters = {UserCollectionManager::GetEncounter(1, false),
                                           UserCollectionManager::GetEncounter(2, false)};
       },
       "Map Builder - Unable to meet the AdventureEncounters requirement"},
  };
  for (const Case& c : cases) {
    BuilderFixture f;
    c.setup(f);
    f.builder->InitializeBuilder(1, &f.unlocked, &f.usedEncounters, &f.usedGroups);
    const int frame = ostrel::Time::frameCount();
    f.builder->CreateMap(1, 7, nullptr, 6.0f);
    // The case is picked by its name, so this text has to stay the same as the one in the list
    // above.
    if (std::string(c.name) == "two adventure encounters that fit alone but not together") {
      // The encounters come after the time-boxed phases: the frames run on.
      f.RunToEnd();
    } else {
      // No engine tick has run, so an unchanged frame count means that CreateMap itself came to
      // the end of the build.
      EXPECT_EQ(ostrel::Time::frameCount(), frame) << c.name;
    }
    EXPECT_FALSE(f.builder->IsBuilding()) << c.name;
    EXPECT_EQ(f.builder->ErrorCode, BuildErrorCodes::InvalidParameters) << c.name;
    EXPECT_EQ(f.builder->LastErrorMessage, c.message) << c.name;
    const std::string dump = f.DumpText();
    EXPECT_NE(dump.find("Build Failed! - Error Code: InvalidParameters\n"), std::string::npos) << c.name;
    // A failed build must not count its encounters or its group as used, or the campaign would
    // lose them without having had them on a map.
    EXPECT_TRUE(f.usedEncounters.empty() && f.usedGroups.empty()) << c.name;
  }
}

TEST(MapBuilderTest, AnAttachDeadEndFailsAfterTheFirstTileIsUndone) {
  BuilderFixture f;
  // The hall's cave tile can lie against nothing.
  for (const auto& tile : f.bucket->AllTiles())
    if (tile->Model->name() == "Tile_104A")
      for (const auto& edge : tile->Edges) edge->Traits = EdgeTraits::Prohibited;
  // The edges are changed before this point, so the builder works with a cave tile that no
  // neighbour can match. The start tile still goes down first, which makes the failure one of
  // attaching and not of seeding.
  f.builder->InitializeBuilder(1, &f.unlocked, &f.usedEncounters, &f.usedGroups);
  const int frame = ostrel::Time::frameCount();
  f.builder->CreateMap(1, 7, nullptr, 6.0f);
  EXPECT_EQ(ostrel::Time::frameCount(), frame);
  EXPECT_FALSE(f.builder->IsBuilding());
  EXPECT_EQ(f.builder->ErrorCode, BuildErrorCodes::InvalidParameters);
  EXPECT_EQ(f.builder->LastErrorMessage,
            "Map Builder - Unable to attach all tiles in Section. Please review the AvailableTiles.");
  // The start tile was undone: nothing of the hall stays attached, both tiles wait.
  SectionBuilder* hall = f.builder->Sections[0].get();
  EXPECT_EQ(hall->Section()->TileCount(), 0);
  ASSERT_EQ(hall->AvailableTiles.size(), 2u);
  // The tile undone last is put back at the end of the list, which is why the start tile is found
  // at the back.
  EXPECT_EQ(hall->AvailableTiles.back()->Model->name(), "Tile_100A");
}

TEST(MapBuilderTest, AGroupTakesTheOptionalEncounterThatFits) {
  BuilderFixture f;
  // Camp fits nowhere (Fortified without the fortified tile), so the shrine must serve.
  UserCollectionManager::GetEncounter(1, false)->RequiredTraits = 4096;
  // No encounter is demanded by the adventure itself, so the outcome rests on the choice made
  // within the group.
  f.builder->AdventureEncounters.clear();
  f.Build(7);
  ASSERT_EQ(f.builder->ErrorCode, BuildErrorCodes::None) << f.builder->LastErrorMessage;
  ASSERT_NE(f.builder->ChosenGroup(), nullptr);
  // The group places encounter 3 and one of its optional ones. Encounter 1 needs a trait that no
  // space here has, so that choice has to fall on 2 instead of failing the build.
  EXPECT_TRUE(f.builder->GetMap()->HasEncounter(2));
  EXPECT_TRUE(f.builder->GetMap()->HasEncounter(3));
  EXPECT_FALSE(f.builder->GetMap()->HasEncounter(1));
  EXPECT_EQ(f.usedGroups, (std::vector<int32_t>{1}));
}

TEST(MapBuilderTest, CampaignListsLearnTheBuildOnceAtCompletion) {
  BuilderFixture f;
  // The group is entered before the build, to see that completion does not list it a second time.
  f.usedGroups = {1};
  f.Build(7);
  ASSERT_EQ(f.builder->ErrorCode, BuildErrorCodes::None) << f.builder->LastErrorMessage;
  std::vector<int32_t> onMap;
  // A negative EncounterId marks a space without an encounter. Where there is one, the node and
  // the space must point at each other and agree on the id.
  for (TileSpace* s : AllSpaces(f.builder->GetMap()))
    if (s->EncounterId >= 0) {
      onMap.push_back(s->EncounterId);
      ASSERT_TRUE(s->Node);
      EXPECT_EQ(s->Node->Space.get(), s);
      EXPECT_EQ(s->Node->EncounterId, s->EncounterId);
    }
  std::vector<int32_t> used = f.usedEncounters;
  // The list is in order of use and onMap in order of the map, so both are sorted first. Comparing
  // whole lists instead of sets also finds an encounter that was entered twice.
  std::sort(used.begin(), used.end());
  std::sort(onMap.begin(), onMap.end());
  EXPECT_EQ(used, onMap);
  EXPECT_EQ(f.usedGroups, (std::vector<int32_t>{1}));  // already there: once
  EXPECT_EQ(ostrel::GameObject::FindWithTag("GameMap"), f.builder->GetMap()->gameObject());
  // Finished when IsBuilding turned false: the sections hang under the map.
  for (const auto& sb : f.builder->Sections)
    EXPECT_EQ(sb->Section()->transform()->parent(), f.builder->GetMap()->transform());
  // A second build starts its pools over instead of appending to them.
  const size_t pool = f.builder->RandomEncounterPool().size();
  const size_t items = f.builder->RandomItemEncounterPool().size();
  // The used encounters are cleared so that the second build starts as the first did and the pool
  // sizes can be compared. usedGroups can stay: it held {1} before the first build and holds {1}
  // now.
  f.usedEncounters.clear();
  f.Build(7);
  EXPECT_EQ(f.builder->RandomEncounterPool().size(), pool);
  EXPECT_EQ(f.builder->RandomItemEncounterPool().size(), items);
}

TEST(MapBuilderTest, LoadingKeysFollowThePhases) {
  BuilderFixture f;
  f.Build(7);
  ASSERT_EQ(f.builder->ErrorCode, BuildErrorCodes::None);
  // The whole list is compared, so order and number of messages count: the first key is shown
  // twice, the others once. A phase that is added, dropped or moved changes this list.
  EXPECT_EQ(f.map.hud.messages,
            (std::vector<std::string>{"UI_LOADING_0", "UI_LOADING_0", "UI_LOADING_1", "UI_LOADING_2", "UI_LOADING_3",
                                      "UI_LOADING_4", "UI_LOADING_5", "UI_LOADING_6", "UI_LOADING_7"}));
}

TEST(MapBuilderTest, NoTimeOutOnceCompletionBegan) {
  // The build below gets a time-out of 0.15 s and frames of 0.06 s. Two frames make 0.12 s, still
  // within the limit, and the third makes 0.18 s, which is past it.
  BuilderFixture f;
  // The spawning wait ends in the second frame; the third frame, past the
  // time-out, belongs to the completion and must not fail the build.
  f.Build(7, 1, 0.15f, 0.06f);
  EXPECT_EQ(f.builder->ErrorCode, BuildErrorCodes::None) << f.builder->LastErrorMessage;
  // Shows that the limit really was passed; if the build had ended sooner, the success above would
  // prove nothing.
  EXPECT_GT(f.builder->ElapsedTime(), 0.15f);
  EXPECT_FALSE(f.usedEncounters.empty());
}

TEST(MapBuilderTest, TimeOutStopsEverythingAndTheNextSeedStartsClean) {
  BuilderFixture f;
  {
    // Every check sees a full box: each yields a frame, and frames of a second run out the time.
    ostrel::FakeClock clock;
    // The monotonic clock jumps ahead at each read, so two reads never lie close together and a
    // time box looks used up whenever it is checked. The fake clock lasts for this block only; the
    // retry further down runs without it.
    clock.SetMonotonicStepPerRead(61'000'000);
    f.builder->InitializeBuilder(1, &f.unlocked, &f.usedEncounters, &f.usedGroups);
    f.builder->CreateMap(1, 7, nullptr, 6.0f);
    int frames = 0;
    // The limit of 100 frames keeps a build that never ends from hanging the test run.
    while (f.builder->IsBuilding() && frames < 100) {
      f.engine.Tick(1.0f);
      ++frames;
    }
    EXPECT_EQ(f.builder->ErrorCode, BuildErrorCodes::Timeout);
    EXPECT_EQ(f.builder->LastErrorMessage, "Map Build timed out.");
    EXPECT_FALSE(f.builder->IsBuilding());
    // The time-out is 6 s and a frame lasts 1 s, so about six frames are expected; the small range
    // allows for the frame in which the limit is noticed.
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, 8);
    // Nothing runs on: the partial map stays as it was.
    const std::string partial = DescribeMap(f.builder->GetMap());
    // Five more frames would give a phase that was still running the chance to place or remove
    // something, which the description would show.
    f.engine.TickFrames(5, 1.0f);
    EXPECT_EQ(DescribeMap(f.builder->GetMap()), partial);
  }
  const std::string dump = f.DumpText();
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 1);
  EXPECT_NE(dump.find("Build Failed! - Error Code: Timeout\n"), std::string::npos);
  EXPECT_TRUE(f.usedEncounters.empty());
  EXPECT_TRUE(f.usedGroups.empty());
  Map* partialMap = f.builder->GetMap();
  // The reference tests false once its object is destroyed, so it can tell after the next build
  // whether the partial map was removed.
  ostrel::Ref<ostrel::GameObject> oldMap(partialMap->gameObject());
  // The builder is not initialized again: after a time-out CreateMap alone, with another seed, has
  // to be enough.
  f.builder->CreateMap(1, 8, nullptr, 6.0f);
  f.RunToEnd();
  EXPECT_FALSE(oldMap);
  ASSERT_EQ(f.builder->ErrorCode, BuildErrorCodes::None) << f.builder->LastErrorMessage;
  // Every tile not on the new map is free again.
  std::set<int> onMap;
  for (const auto& s : f.builder->GetMap()->Sections)
    for (const auto& t : s->Tiles) onMap.insert(t->Id());
  // A tile is available exactly when it is not on the new map. This fails both for a tile that the
  // stopped build still held and for a used one that is wrongly offered again.
  for (const auto& t : f.bucket->AllTiles())
    EXPECT_EQ(f.bucket->IsAvailable(t->Id()), onMap.count(t->Id()) == 0) << t->Model->name();
}

TEST(MapBuilderTest, AYieldAtEveryCheckGivesTheSameMap) {
  std::string straight, yielding;
  int yields = 0;
  {
    BuilderFixture f;
    f.Build(12, 3);
    ASSERT_EQ(f.builder->ErrorCode, BuildErrorCodes::None) << f.builder->LastErrorMessage;
    // This run uses the real clock and shows that the build fits within its time boxes, so the
    // first description comes from a build without interruption.
    EXPECT_EQ(f.builder->TimeBoxYields(), 0);
    straight = DescribeMap(f.builder->GetMap());
  }
  {
    ostrel::FakeClock clock;
    // The same trick as in the time-out test, but here the build has to finish. The frames below
    // last only 0.0001 s, so 60,000 of them fit into the 6 s limit and many yields do not run out
    // the time.
    clock.SetMonotonicStepPerRead(61'000'000);
    BuilderFixture f;
    f.Build(12, 3, 6.0f, 0.0001f);
    ASSERT_EQ(f.builder->ErrorCode, BuildErrorCodes::None) << f.builder->LastErrorMessage;
    yields = f.builder->TimeBoxYields();
    yielding = DescribeMap(f.builder->GetMap());
  }
  // Without a fair number of yields the comparison below would say nothing. Equal maps mean that
  // neither the draws nor the order of work depend on where a frame ends.
  EXPECT_GT(yields, 10);
  EXPECT_EQ(yielding, straight);
}

// The properties every built map must have, over seeds and party sizes.
TEST(MapBuilderTest, InvariantsOverSeedsAndPartySizes) {
  BuilderFixture f;
  int built = 0;
  for (int players = 1; players <= 4; ++players) {
    for (int seed = 100; seed < 105; ++seed) {
      // The caller's retry: the next seed after a failed build.
      int attempt = 0;
      for (; attempt < 6; ++attempt) {
        f.usedEncounters.clear();
        f.usedGroups.clear();
        // Each seed has its own block of ten: 100 tries 1000 to 1005 and 101 starts at 1010. With
        // at most six attempts the blocks never overlap, so no map is tested twice for the same
        // party.
        f.Build(seed * 10 + attempt, players);
        if (f.builder->ErrorCode == BuildErrorCodes::None) break;
        EXPECT_FALSE(f.builder->LastErrorMessage.empty());
      }
      ASSERT_LT(attempt, 6) << "seed " << seed << " players " << players;
      ++built;
      const std::string where = "seed " + std::to_string(seed) + " players " + std::to_string(players);
      Map* map = f.builder->GetMap();
      // No two hexes on a cell; sizes, sets and other sides.
      std::set<std::tuple<int, int, int>> cells;
      std::set<int> tileIds;
      for (const auto& section : map->Sections) {
        SectionBuilder* sb = f.builder->GetBuilder(section->Id);
        const int spaces = section->GetSpaceCount();
        // Extra spaces for the party move both limits by the same amount: a section asking for 4
        // to 6 spaces with 2 extra must have 6 to 8.
        EXPECT_GE(spaces, sb->MinimumSpaces + sb->ExtraSpaces) << where;
        EXPECT_LE(spaces, sb->MaximumSpaces + sb->ExtraSpaces) << where;
        {
          // A requirement with a count becomes that many single entries, because the matching
          // gives each entry a space of its own: trait 2 with count 3 turns into 2, 2, 2. Spaces
          // without traits are left out, as they could serve none of them.
          std::vector<int32_t> req, avail;
          for (auto& r : sb->SpaceTraitRequirements)
            for (int i = 0; i < r.Count; ++i) req.push_back(r.Trait);
          for (auto& t : section->Tiles)
            for (auto& s : t->Spaces)
              if (static_cast<int>(s->Traits) != 0) avail.push_back(static_cast<int>(s->Traits));
          std::vector<int> stack;
          EXPECT_TRUE(SectionBuilder::MeetsSpaceTraitRequirement(req, avail, stack)) << where;
        }
        for (const auto& tile : section->Tiles) {
          // The inverted mask holds the sets that are not allowed, and the tile may belong to none
          // of them. Belonging to one allowed set is therefore not enough.
          EXPECT_FALSE(tile->Model->HasAny(~sb->AllowedTileSets)) << where << " " << tile->Model->name();
          tileIds.insert(tile->Id());
          // insert reports false in second when the cell is already there, so a hex of any tile in
          // any section that overlaps another is found.
          for (const auto& hex : tile->Hexes)
            EXPECT_TRUE(cells.insert({hex->GlobalCoords.X, hex->GlobalCoords.Y, hex->GlobalCoords.Z}).second)
                << where << " cell " << hex->GlobalCoords.ToString();
        }
      }
      // A tile and its other side exclude each other. This needs its own pass, since the other
      // side may lie in a section that comes later, when tileIds would not yet be complete.
      for (const auto& section : map->Sections)
        for (const auto& tile : section->Tiles) EXPECT_EQ(tileIds.count(tile->Model->OtherSideHashId), 0u) << where;
      // Touching sides match; invalid pairs never meet; required pairs touch.
      std::set<std::pair<int, int>> touching;
      for (const auto& section : map->Sections)
        for (const auto& tile : section->Tiles)
          for (const auto& hex : tile->Hexes)
            for (int d = 0; d < 6; ++d) {
              HexCoordinates* nb = map->GetHex(HexMath::GetCubeNeighbor(hex->GlobalCoords, d), true);
              if (nb == nullptr || nb->Tile.get() == tile.get()) continue;
              // The shared border is looked up from both sides. Direction d as seen from this hex
              // is the flipped direction as seen from the neighbour, and both edges must accept
              // each other.
              Edge* mine = tile->GetEdge(hex->GlobalCoords, d, true);
              Edge* theirs = nb->Tile->GetEdge(nb->GlobalCoords, HexMath::FlipDirection(d), true);
              EXPECT_TRUE(Edge::CanMatch(mine, theirs)) << where << " at " << hex->GlobalCoords.ToString();
              // The loops reach each border from either side, so both {a, b} and {b, a} end up in
              // the set. The lookups below can therefore use a pair in the order in which it was
              // declared.
              if (nb->Tile->Section->Id != section->Id) touching.insert({section->Id, nb->Tile->Section->Id});
            }
      for (const SectionPair& p : f.builder->InvalidConnections)
        EXPECT_EQ(touching.count({p.Section1->Id, p.Section2->Id}), 0u) << where;
      for (const SectionPair& p : f.builder->RequiredConnections)
        EXPECT_EQ(touching.count({p.Section1->Id, p.Section2->Id}), 1u) << where;
      // Sections connected; encounters single and meeting their rules.
      std::set<int> encounters;
      for (TileSpace* s : AllSpaces(map)) {
        if (s->EncounterId < 0) continue;
        // The set spans the whole map, so an encounter may not appear twice even in different
        // sections.
        EXPECT_TRUE(encounters.insert(s->EncounterId).second) << where << " encounter " << s->EncounterId;
        EXPECT_TRUE(s->MeetsRequirements(*UserCollectionManager::GetEncounter(s->EncounterId, false)))
            << where << " encounter " << s->EncounterId << " traits " << static_cast<int>(s->Traits);
      }
      for (const auto& e : f.builder->AdventureEncounters) EXPECT_TRUE(map->HasEncounter(e->Id())) << where;
      // Neighbouring spaces of one tile are connected, both ways.
      for (const auto& section : map->Sections)
        for (const auto& tile : section->Tiles)
          for (const auto& hex : tile->Hexes)
            for (int d = 0; d < 6; ++d) {
              // This lookup uses coordinates within the tile, so it finds neighbours on the same
              // tile only. Hexes that belong to one space are skipped, as a space is not connected
              // to itself.
              HexCoordinates* nb = tile->GetHex(HexMath::GetCubeNeighbor(hex->TileCoords, d), false);
              if (nb == nullptr || nb->Space.get() == hex->Space.get()) continue;
              const auto& linked = hex->Space->ConnectedSpaces;
              EXPECT_TRUE(std::any_of(linked.begin(), linked.end(), [&](const auto& s) { return s.get() == nb->Space.get(); }))
                  << where << " " << tile->Model->name() << " at " << hex->TileCoords.ToString();
            }
      for (const auto& sb : f.builder->Sections) {
        EXPECT_TRUE(sb->HasMetSectionEncounterRequirements()) << where;
        // One space with a connection is enough for the section; the loop looks for any and not
        // for all.
        bool connected = false;
        for (const auto& t : sb->Section()->Tiles)
          for (const auto& s : t->Spaces) connected = connected || !s->ConnectedSpaces.empty();
        EXPECT_TRUE(connected) << where;
      }
    }
  }
  // Four party sizes with five seeds each make 20 builds, so a loop that was cut short would be
  // noticed.
  EXPECT_EQ(built, 20);
}

// ---------------------------------------------------------------- restore

SerializedMap Capture(MapBuilder* b) {
  SerializedMap m;
  b->CaptureMap(m.Sections, m.Tiles, m.Encounters);
  return m;
}

// Gives one line per tile in map order, so that two maps can be compared by what is visible and
// explored.
std::string States(const Map* map) {
  std::string out;
  for (const auto& s : map->Sections)
    for (const auto& t : s->Tiles)
      out += t->Model->name() + (t->IsVisible() ? " visible" : " hidden") + (t->IsExplored() ? " explored\n" : "\n");
  return out;
}

TEST(MapRestoreTest, SavedRecordsRebuildTheSameMap) {
  std::string json, description, states;
  {
    // The first fixture ends with this block, so only the three strings survive it and the restore
    // has to work from the JSON text alone.
    BuilderFixture f;
    f.Build(8, 2);
    ASSERT_EQ(f.builder->ErrorCode, BuildErrorCodes::None) << f.builder->LastErrorMessage;
    Map* map = f.builder->GetMap();
    // Three different states are set up: one tile visible and explored, one visible only, and the
    // others left as the build made them.
    map->Sections[0]->Tiles[0]->SetVisibility(true, false);
    map->Sections[0]->Tiles[0]->SetExploreState(true, false);
    map->Sections[1]->Tiles[0]->SetVisibility(true, false);
    description = DescribeMap(map);
    states = States(map);
    json = ostrel::JsonUtility::ToJson(Capture(f.builder), true);
  }
  BuilderFixture f;
  const SerializedMap saved = ostrel::JsonUtility::FromJson<SerializedMap>(json);
  ASSERT_TRUE(f.builder->RestoreMap(saved.Sections, saved.Tiles, saved.Encounters, nullptr));
  EXPECT_EQ(DescribeMap(f.builder->GetMap()), description);
  EXPECT_EQ(States(f.builder->GetMap()), states);
  EXPECT_EQ(ostrel::GameObject::FindWithTag("GameMap"), f.builder->GetMap()->gameObject());
  EXPECT_FALSE(f.builder->IsBuilding());
  // The encounters were counted as used when the map was built. Restoring it must not enter them
  // in the campaign list again.
  EXPECT_TRUE(f.usedEncounters.empty());
  // A second restore on the same builder replaces the first.
  ASSERT_TRUE(f.builder->RestoreMap(saved.Sections, saved.Tiles, saved.Encounters, nullptr));
  // The description is read after a frame has run, so anything left over from replacing the first
  // map would show.
  f.engine.Tick(0.02f);
  EXPECT_EQ(DescribeMap(f.builder->GetMap()), description);
}

TEST(MapRestoreTest, ATurnedSectionAndTileGiveTurnedOffsets) {
  BuilderFixture f;
  const int tileId = UserCollectionManager::GetTile(std::string_view("Tile_101A"), false)->HashId;
  // The turns of section and tile add up: 2 + 1 = 3 of the six steps, a half turn, which reverses
  // an offset. A hex at (1, -1, 0) from the first one lands at (-1, 1, 0) from the start cell, and
  // the first hex lands on the start cell itself. The coordinates of a cell add up to 0, as 4 - 6
  // + 2 does.
  SerializedSection section(1);
  section.LocalRotations = 2;
  SerializedTile tile(tileId, 1);
  tile.LocalRotations = 1;
  tile.StartHexGlobalCoord = ostrel::Vector3Int(4, -6, 2);
  ASSERT_TRUE(f.builder->RestoreMap({section}, {tile}, {}, nullptr));
  Tile* restored = f.builder->GetMap()->GetTile(tileId);
  ASSERT_NE(restored, nullptr);
  const HexCube start(4, -6, 2);
  for (const auto& hex : restored->Hexes)
    EXPECT_EQ(hex->GlobalCoords, start + HexCube::RotateCoords(hex->TileCoords - restored->Hexes[0]->TileCoords, 3))
        << hex->TileCoords.ToString();
}

TEST(MapRestoreTest, BadRecordsAreRefusedWithTheirError) {
  BuilderFixture f;
  f.Build(8, 2);
  ASSERT_EQ(f.builder->ErrorCode, BuildErrorCodes::None);
  const SerializedMap good = Capture(f.builder);
  // The cases below change entries 0 and 1 of the tiles and encounters, so two of each have to
  // exist.
  ASSERT_GE(good.Tiles.size(), 2u);
  ASSERT_GE(good.Encounters.size(), 2u);
  struct Case {
    const char* name;
    std::function<void(SerializedMap&)> corrupt;
  };
  // Each case spoils one thing in a copy of good records, so a refusal can only come from that.
  // Turns run from 0 to 5, which puts 6 and -1 just outside, and 40000 is above 32767, the largest
  // signed 16-bit value.
  const std::vector<Case> cases = {
      {"unknown section", [](SerializedMap& m) { m.Sections[0].Id = 7; }},
      {"section twice", [](SerializedMap& m) { m.Sections.push_back(m.Sections[0]); }},
      {"section turn", [](SerializedMap& m) { m.Sections[0].LocalRotations = 6; }},
      {"section position", [](SerializedMap& m) { m.Sections[0].Position.x = std::nanf(""); }},
      {"unknown tile", [](SerializedMap& m) { m.Tiles[0].Id = 12345; }},
      {"tile twice", [](SerializedMap& m) { m.Tiles[1] = m.Tiles[0]; }},
      {"tile of no saved section", [](SerializedMap& m) { m.Tiles[0].SectionId = 9; }},
      {"tile turn", [](SerializedMap& m) { m.Tiles[0].LocalRotations = -1; }},
      {"tile start outside 16 bits", [](SerializedMap& m) { m.Tiles[0].StartHexGlobalCoord.x = 40000; }},
      {"tile position", [](SerializedMap& m) { m.Tiles[0].Position.z = std::numeric_limits<float>::infinity(); }},
      {"two hexes on a cell", [](SerializedMap& m) { m.Tiles[1].StartHexGlobalCoord = m.Tiles[0].StartHexGlobalCoord; }},
      {"encounter on no tile", [](SerializedMap& m) { m.Encounters[0].TileId = 12345; }},
      {"encounter on no space", [](SerializedMap& m) { m.Encounters[0].SpaceIndex = 9; }},
      {"two encounters on a space", [](SerializedMap& m) {
         m.Encounters[1].TileId = m.Encounters[0].TileId;
         m.Encounters[1].SpaceIndex = m.Encounters[0].SpaceIndex;
       }},
  };
  const std::string before = DescribeMap(f.builder->GetMap());
  for (const Case& c : cases) {
    SerializedMap bad = good;
    c.corrupt(bad);
    EXPECT_FALSE(f.builder->RestoreMap(bad.Sections, bad.Tiles, bad.Encounters, nullptr)) << c.name;
    // The records have to be checked in full before the current map is touched, because a refused
    // restore must leave it standing. It also means that each case starts from the same map.
    EXPECT_EQ(DescribeMap(f.builder->GetMap()), before) << c.name << ": nothing may change";
  }
  // Malformed text does not reach the restore at all.
  SerializedMap parsed;
  EXPECT_FALSE(ostrel::JsonUtility::TryFromJsonOverwrite("{\"Sections\": [{\"Id\": \"x\"}]", parsed));
  EXPECT_FALSE(ostrel::JsonUtility::TryFromJsonOverwrite("{\"Tiles\": 3}", parsed));
  // An unknown encounter id is skipped.
  SerializedMap unknown = good;
  // This is the one fault that does not refuse the map: the encounter is left out, the rest is
  // restored, and the count ends up one lower.
  unknown.Encounters[0].Id = 999;
  EXPECT_TRUE(f.builder->RestoreMap(unknown.Sections, unknown.Tiles, unknown.Encounters, nullptr));
  EXPECT_EQ(f.builder->GetMap()->GetEncounterCount(), static_cast<int>(good.Encounters.size()) - 1);
}

}  // namespace
}  // namespace MOSK::VARN::Builders
