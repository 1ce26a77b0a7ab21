#pragma once
// Ordered decks of cards of any type: DeckGeneric<T> (draw, peek, shuffle,
// random insertion, two events for running out) and DiscardDeckGeneric<T>
// (a draw pile that reshuffles its discard pile back in when it runs out).
// Index 0 is the top card, the one drawn next. Drawing or peeking past the
// cards gives T{}. Main thread only.
//
// Shuffles and random insertion draw from MOSKRandom, so the same seed gives
// the same order; they need MOSKRandom seeded first.

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/moskdebug.h"
#include "foundation/moskrandom.h"
#include "platform/engine/core/event.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/type_name.h"

namespace MOSK::Common {

namespace detail {
template <typename T>
std::string CardText(const T& card) {
  if constexpr (std::is_constructible_v<ostrel::FormatArg, const T&>) {
    return ostrel::FormatValue(ostrel::FormatArg(card));
  } else if constexpr (requires(std::ostream& os) { os << card; }) {
    std::ostringstream out;
    out << card;
    return out.str();
  } else {
    return ostrel::TypeName<T>();
  }
}
}  // namespace detail

template <typename T>
class DeckGeneric {
 public:
  using DeckEventHandler = std::function<void()>;

  // Raised when a removal or a draw leaves the deck without cards.
  ostrel::Event<> BecameEmpty;
  // Raised when a draw or a peek finds the deck without cards, before it
  // gives up; a subscriber may refill the deck.
  ostrel::Event<> Empty;

  DeckGeneric() = default;

  void AddCard(T toAdd) { cards.push_back(std::move(toAdd)); }
  template <typename Seq>
  void AddCards(const Seq& cardsToAdd) {
    for (const auto& c : cardsToAdd) cards.push_back(c);
  }
  // Index clamped to 0 (top) .. Count() (bottom).
  void AddCardAtIndex(int insertIndex, T toAdd) {
    const int index = std::clamp(insertIndex, 0, Count());
    cards.insert(cards.begin() + index, std::move(toAdd));
  }
  // Anywhere but the bottom of a deck that has cards (the top of an empty
  // one). Unseeded, MOSKRandom logs its error and the card goes on top.
  void AddCardRandomlyInDeck(T toAdd) { AddCardAtIndex(MOSKRandom::Range(0, Count()), std::move(toAdd)); }

  // Removes the first equal card; then raises BecameEmpty when the deck has
  // no cards, also when nothing was removed from a deck already empty.
  void RemoveCard(const T& toRemove) {
    auto it = std::find(cards.begin(), cards.end(), toRemove);
    if (it != cards.end()) cards.erase(it);
    if (cards.empty()) FireBecameEmptyEvent();
  }
  // Raises nothing.
  void RemoveAll() { cards.clear(); }

  bool Contains(const T& card) const { return std::find(cards.begin(), cards.end(), card) != cards.end(); }
  int Count() const { return static_cast<int>(cards.size()); }
  std::vector<T> GetAllCards() const { return cards; }

  T DrawCard() {
    if (cards.empty()) {
      FireEmptyEvent();
      if (cards.empty()) return T{};
    }
    T card = std::move(cards.front());
    cards.erase(cards.begin());
    if (cards.empty()) FireBecameEmptyEvent();
    return card;
  }

  // The card skipQty below the top, without removing it.
  T PeekNextCard(int skipQty) {
    if (cards.empty()) FireEmptyEvent();
    if (skipQty >= 0 && skipQty < Count()) return cards[static_cast<size_t>(skipQty)];
    return T{};
  }

  // Each card in turn goes into a uniformly chosen gap of a new pile.
  // Unseeded, the error is logged and the order is kept (an index of -1 would
  // corrupt the deck).
  void Shuffle() {
    if (cards.empty()) return;
    if (!MOSKRandom::IsSeeded()) {
      MOSKDebug::LogError(MOSKRandom::kErrorNotSeeded);
      return;
    }
    std::vector<T> shuffled;
    shuffled.reserve(cards.size());
    for (T& card : cards) {
      const int at = MOSKRandom::Range(0, static_cast<int>(shuffled.size()) + 1);
      shuffled.insert(shuffled.begin() + at, std::move(card));
    }
    cards = std::move(shuffled);
  }

  void RemoveEventListeners() {
    BecameEmpty.Clear();
    Empty.Clear();
  }
  void FireEmptyEvent() { Empty.Invoke(); }
  void FireBecameEmptyEvent() { BecameEmpty.Invoke(); }

  // Each card's text followed by a line break, top first.
  std::string ToString() const {
    std::string out;
    for (const T& c : cards) out += detail::CardText(c) + "\n";
    return out;
  }

  // The deck in order, top first.
  std::vector<T> cards;
};

template <typename T>
class DiscardDeckGeneric {
 public:
  DeckGeneric<T> drawCards;
  DeckGeneric<T> discardCards;

  // With a starting deck: added to the draw pile and shuffled.
  explicit DiscardDeckGeneric(const std::vector<T>* startingDeck = nullptr) {
    SubscribeRefill();
    if (startingDeck != nullptr) {
      drawCards.AddCards(*startingDeck);
      drawCards.Shuffle();
    }
  }
  explicit DiscardDeckGeneric(const std::vector<T>& startingDeck) : DiscardDeckGeneric(&startingDeck) {}
  // Both piles as given, in order, without shuffling.
  DiscardDeckGeneric(const std::vector<T>* drawDeck, const std::vector<T>* discardDeck) {
    SubscribeRefill();
    AddDrawCards(drawDeck);
    AddDiscardCards(discardDeck);
  }
  DiscardDeckGeneric(const std::vector<T>& drawDeck, const std::vector<T>& discardDeck)
      : DiscardDeckGeneric(&drawDeck, &discardDeck) {}

  // The refill is bound to this object.
  DiscardDeckGeneric(const DiscardDeckGeneric&) = delete;
  DiscardDeckGeneric& operator=(const DiscardDeckGeneric&) = delete;

  void AddDrawCards(const std::vector<T>* cardsToAdd) {
    if (cardsToAdd != nullptr) drawCards.AddCards(*cardsToAdd);
  }
  void AddDrawCards(const std::vector<T>& cardsToAdd) { AddDrawCards(&cardsToAdd); }
  void AddDiscardCards(const std::vector<T>* cardsToAdd) {
    if (cardsToAdd != nullptr) discardCards.AddCards(*cardsToAdd);
  }
  void AddDiscardCards(const std::vector<T>& cardsToAdd) { AddDiscardCards(&cardsToAdd); }

  // Recycles the discard pile first when the draw pile is empty.
  T DrawCard() { return drawCards.DrawCard(); }
  void DiscardCard(T toDiscard) { discardCards.AddCard(std::move(toDiscard)); }

  std::vector<T> GetDrawCards() const { return drawCards.GetAllCards(); }
  std::vector<T> GetDiscardCards() const { return discardCards.GetAllCards(); }
  T GetDrawCardAtIndex(int index) { return drawCards.PeekNextCard(index); }
  T GetDiscardCardAtIndex(int index) { return discardCards.PeekNextCard(index); }
  int GetDrawCount() const { return drawCards.Count(); }
  int GetDiscardCount() const { return discardCards.Count(); }

  void ShuffleDraw() { drawCards.Shuffle(); }
  // Raises nothing.
  void ClearDeck() {
    drawCards.RemoveAll();
    discardCards.RemoveAll();
  }

  void MoveCardFromDiscardToDraw(const T& toMove, int newIndex) {
    if (!discardCards.Contains(toMove)) return;
    discardCards.RemoveCard(toMove);
    drawCards.AddCardAtIndex(newIndex, toMove);
  }
  void MoveCardFromDrawToDiscard(const T& toMove, int newIndex) {
    if (!drawCards.Contains(toMove)) return;
    drawCards.RemoveCard(toMove);
    discardCards.AddCardAtIndex(newIndex, toMove);
  }

  // The discard pile goes under the draw pile, which is then shuffled.
  void HandleDrawDeckEmpty() {
    drawCards.AddCards(discardCards.GetAllCards());
    discardCards.RemoveAll();
    drawCards.Shuffle();
  }

 private:
  void SubscribeRefill() {
    if (refill_ != 0) drawCards.Empty.Remove(refill_);
    refill_ = drawCards.Empty.Add([this] { HandleDrawDeckEmpty(); });
  }
  int refill_ = 0;
};

}  // namespace MOSK::Common
