/*
 * Checks the order of cards, the events and the use of random numbers in the deck templates, and
 * the events and index handling of Manager. The deck tests share a fixture that seeds MOSKRandom,
 * since shuffles and random insertion depend on it; the Manager tests need no seed. Events are
 * observed through counters or a journal filled by subscribed handlers, so a test can tell what
 * was raised and how often.
 */
#include "foundation/deck_generic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/manager.h"
#include "foundation/moskrandom.h"
#include "platform/engine/core/log_capture.h"

namespace MOSK::Common {
namespace {

using ostrel::LogCapture;
using ostrel::LogType;
using Cards = std::vector<std::string>;

// Counts both events of a deck.
struct Events {
  int empty = 0;
  int becameEmpty = 0;
  // The handlers keep the address of this object, so it must stay in place for as long as the deck
  // may raise events.
  void Watch(DeckGeneric<std::string>& d) {
    d.Empty.Add([this] { ++empty; });
    d.BecameEmpty.Add([this] { ++becameEmpty; });
  }
};

class DeckTest : public ::testing::Test {
 protected:
  // A fixed seed before each test makes the random results repeatable, and the reset afterwards
  // keeps that seed from reaching other tests.
  void SetUp() override { MOSKRandom::Seed(1234); }
  void TearDown() override { MOSKRandom::Reset(); }
};

// The two events come one draw apart: BecameEmpty with the last card, Empty only when a further
// draw finds nothing. That failed draw does not raise BecameEmpty again.
TEST_F(DeckTest, DrawingRunsOut) {
  DeckGeneric<std::string> deck;
  Events ev;
  ev.Watch(deck);
  deck.AddCards(Cards{"a", "b"});
  EXPECT_EQ(deck.DrawCard(), "a") << "index 0 is the top";
  EXPECT_EQ(ev.becameEmpty, 0);
  EXPECT_EQ(deck.DrawCard(), "b");
  EXPECT_EQ(ev.becameEmpty, 1) << "drawing the last card";
  EXPECT_EQ(ev.empty, 0);
  EXPECT_EQ(deck.DrawCard(), "") << "the empty value";
  EXPECT_EQ(ev.empty, 1);
  EXPECT_EQ(ev.becameEmpty, 1);
}

TEST_F(DeckTest, EmptySubscriberMayRefill) {
  DeckGeneric<int> deck;
  // The draw finds no card, this handler adds a 7 and the draw takes it. The deck is then empty
  // again, so the peek triggers a second refill, and that card stays.
  deck.Empty.Add([&deck] { deck.AddCard(7); });
  EXPECT_EQ(deck.DrawCard(), 7);
  EXPECT_EQ(deck.PeekNextCard(0), 7) << "peek refills too, and removes nothing";
  EXPECT_EQ(deck.Count(), 1);
}

// RemoveCard looks only at whether the deck is empty afterwards, so even an absent card raises
// BecameEmpty on an empty deck. RemoveAll stays silent although it empties the deck.
TEST_F(DeckTest, RemovalEventsTable) {
  struct Case {
    const char* name;
    Cards start;
    std::string remove;  // "" = RemoveAll
    int becameEmpty;
  };
  const Case cases[] = {
      {"absent card from an empty deck", {}, "x", 1},
      {"last card", {"a"}, "a", 1},
      {"one of two", {"a", "b"}, "a", 0},
      {"absent card from a full deck", {"a"}, "x", 0},
      {"RemoveAll", {"a", "b"}, "", 0},
  };
  for (const Case& c : cases) {
    DeckGeneric<std::string> deck;
    Events ev;
    // Subscribed before the cards are added, so the counts would also show an event raised by
    // adding.
    ev.Watch(deck);
    deck.AddCards(c.start);
    if (c.remove.empty())
      deck.RemoveAll();
    else
      deck.RemoveCard(c.remove);
    EXPECT_EQ(ev.becameEmpty, c.becameEmpty) << c.name;
    EXPECT_EQ(ev.empty, 0) << c.name;
  }
  DeckGeneric<std::string> dup;
  dup.AddCards(Cards{"a", "b", "a"});
  dup.RemoveCard("a");
  EXPECT_EQ(dup.GetAllCards(), (Cards{"b", "a"})) << "the first equal card";
}

TEST_F(DeckTest, InsertionClampsAndRandomInsertNeverAtBottom) {
  DeckGeneric<std::string> deck;
  deck.AddCards(Cards{"a", "b"});
  // -5 is clamped to 0 and 99 to the count at that moment, 3, which is the end of the deck; index
  // 1 then falls between "top" and "a".
  deck.AddCardAtIndex(-5, "top");
  deck.AddCardAtIndex(99, "bottom");
  deck.AddCardAtIndex(1, "second");
  EXPECT_EQ(deck.GetAllCards(), (Cards{"top", "second", "a", "b", "bottom"}));
  EXPECT_EQ(deck.ToString(), "top\nsecond\na\nb\nbottom\n");

  // Repeated because a single insertion could miss the bottom by chance. With three cards the
  // index is 0, 1 or 2, always in front of the last card.
  for (int i = 0; i < 300; ++i) {
    DeckGeneric<int> d;
    d.AddCards(std::vector<int>{1, 2, 3});
    d.AddCardRandomlyInDeck(0);
    ASSERT_NE(d.cards.back(), 0);
    ASSERT_EQ(d.Count(), 4);
  }
  DeckGeneric<int> empty;
  empty.AddCardRandomlyInDeck(5);
  EXPECT_EQ(empty.cards, std::vector<int>{5});
}

TEST_F(DeckTest, SeededShufflesRepeat) {
  // Seeds anew on each call, so the result depends on the argument alone and not on earlier draws.
  auto order = [](int seed) {
    MOSKRandom::Seed(seed);
    DeckGeneric<int> d;
    for (int i = 0; i < 12; ++i) d.AddCard(i);
    d.Shuffle();
    return d.cards;
  };
  EXPECT_EQ(order(5), order(5));
  EXPECT_NE(order(5), order(6));
  // Sorting removes the order and shows that the shuffle neither lost nor doubled a card.
  std::vector<int> sorted = order(9);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(DeckTest, UnseededRandomNeverCorruptsTheDeck) {
  // Takes back the seed set by SetUp.
  MOSKRandom::Reset();
  DeckGeneric<int> d;
  d.AddCards(std::vector<int>{1, 2, 3});
  LogCapture log;
  d.Shuffle();
  EXPECT_EQ(d.cards, (std::vector<int>{1, 2, 3})) << "kept as it was";
  d.AddCardRandomlyInDeck(9);
  EXPECT_EQ(d.cards, (std::vector<int>{9, 1, 2, 3}));
  // One error from the shuffle and one from the random insertion, which still puts its card on
  // top.
  EXPECT_EQ(log.Count(LogType::Error), 2u);
  EXPECT_TRUE(log.Contains("You must seed the random correctly"));
}

// The draw finds an empty draw pile, which moves the three discarded cards over and shuffles them
// before one is taken, leaving 2. Which card comes first depends on the seed, so the cards are
// compared sorted.
TEST_F(DeckTest, DiscardPileIsRecycledWhenTheDrawPileRunsOut) {
  DiscardDeckGeneric<std::string> deck(nullptr, nullptr);
  deck.DiscardCard("a");
  deck.DiscardCard("b");
  deck.DiscardCard("c");
  const std::string drawn = deck.DrawCard();
  EXPECT_TRUE(drawn == "a" || drawn == "b" || drawn == "c");
  EXPECT_EQ(deck.GetDiscardCount(), 0);
  EXPECT_EQ(deck.GetDrawCount(), 2);
  Cards all = deck.GetDrawCards();
  all.push_back(drawn);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (Cards{"a", "b", "c"}));

  // Peeking an empty draw pile recycles just as a draw does, but removes nothing.
  DiscardDeckGeneric<std::string> peek(Cards{}, Cards{"x", "y"});
  EXPECT_FALSE(peek.GetDrawCardAtIndex(0).empty());
  EXPECT_EQ(peek.GetDrawCount(), 2);
  EXPECT_EQ(peek.GetDiscardCount(), 0);

  // Both piles empty: the empty value.
  DiscardDeckGeneric<std::string> none;
  // The refill has nothing to bring over, so the draw pile is still empty after the event and the
  // draw gives up.
  EXPECT_EQ(none.DrawCard(), "");
}

TEST_F(DeckTest, DiscardDeckConstructorsAndMoves) {
  DiscardDeckGeneric<int> kept(std::vector<int>{1, 2, 3}, std::vector<int>{4, 5});
  EXPECT_EQ(kept.GetDrawCards(), (std::vector<int>{1, 2, 3})) << "no shuffle with two piles";
  EXPECT_EQ(kept.GetDiscardCards(), (std::vector<int>{4, 5}));
  kept.MoveCardFromDiscardToDraw(5, 0);
  EXPECT_EQ(kept.GetDrawCards(), (std::vector<int>{5, 1, 2, 3}));
  // Index 99 is clamped to the end of the discard pile, so 2 lands behind 4.
  kept.MoveCardFromDrawToDiscard(2, 99);
  EXPECT_EQ(kept.GetDiscardCards(), (std::vector<int>{4, 2}));
  kept.MoveCardFromDiscardToDraw(42, 0);  // not there: nothing
  EXPECT_EQ(kept.GetDrawCount(), 3);
  EXPECT_EQ(kept.GetDiscardCardAtIndex(1), 2);
  kept.ClearDeck();
  EXPECT_EQ(kept.GetDrawCount() + kept.GetDiscardCount(), 0);

  MOSKRandom::Seed(3);
  DiscardDeckGeneric<int> a(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8});
  // Seeded again because building the first deck has already used up random numbers.
  MOSKRandom::Seed(3);
  DiscardDeckGeneric<int> b(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(a.GetDrawCards(), b.GetDrawCards()) << "the starting deck is shuffled from the seed";
  EXPECT_NE(a.GetDrawCards(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

  // The refill is subscribed once: one recycle per empty draw.
  DiscardDeckGeneric<int> once;
  once.DiscardCard(1);
  EXPECT_EQ(once.DrawCard(), 1);
  EXPECT_EQ(once.drawCards.Empty.size(), 1u);
}

// Adding and clearing are reported item by item. Clear names the items in order and raises Empty
// last; on a manager already empty it raises nothing.
TEST(ManagerTest, EventsTable) {
  Manager<std::string> m;
  std::vector<std::string> journal;
  m.ItemAdded.Add([&](const std::string& s) { journal.push_back("+" + s); });
  m.ItemRemoved.Add([&](const std::string& s) { journal.push_back("-" + s); });
  m.Empty.Add([&] { journal.push_back("empty"); });

  for (const char* s : {"a", "b", "c"}) m.Add(s);
  EXPECT_EQ(journal, (std::vector<std::string>{"+a", "+b", "+c"}));
  journal.clear();

  m.Remove("zzz");
  m.SetItemAtIndex(1, "B");
  EXPECT_TRUE(journal.empty()) << "absent removal and indexer writes raise nothing";
  EXPECT_EQ(m[1], "B");
  EXPECT_EQ(m.IndexOf("c"), 2);
  EXPECT_EQ(m.IndexOf("b"), -1);

  m.Clear();
  EXPECT_EQ(journal, (std::vector<std::string>{"-a", "-B", "-c", "empty"}));
  EXPECT_EQ(m.Count(), 0);
  journal.clear();
  m.Clear();
  EXPECT_TRUE(journal.empty());
}

TEST(ManagerTest, InvalidIndexLogsAndGivesTheEmptyValue) {
  Manager<int> m(4);
  m.Add(1);
  m.Add(2);
  m.Add(3);
  LogCapture log;
  // With three items the last valid index is 2, so 3 is the first one out of range.
  EXPECT_EQ(m.GetItemAtIndex(3), 0);
  EXPECT_EQ(m.GetItemAtIndex(-1), 0);
  EXPECT_TRUE(log.Contains(LogType::Error, "Invalid index: 3"));
  EXPECT_TRUE(log.Contains(LogType::Error, "Invalid index: -1"));
  // A write outside the range is dropped and does not lengthen the list.
  m.SetItemAtIndex(7, 9);
  EXPECT_EQ(m.Count(), 3);
  m.Items().push_back(4);
  EXPECT_EQ(m.Count(), 4) << "Items is the live list";
}

}  // namespace
}  // namespace MOSK::Common
