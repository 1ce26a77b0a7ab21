/*
 * Judges two hex sides by their traits: CanMatch for laying tiles together, IsConnection for
 * movement. Both end in the same shore, passage and equality checks and differ in how they treat
 * Blocked, Water and Prohibited first.
 */
#include "map/edge.h"

#include "platform/engine/core/game_object.h"

namespace MOSK::VARN {

void Edge::Awake() {
  if (!Hex) Hex = GetComponentInParent<HexCoordinates>(true);
}

bool Edge::IsConnectableEdge() const {
  return Traits != EdgeTraits::Prohibited && Traits != EdgeTraits::Water && Traits != EdgeTraits::Blocked;
}

namespace {
bool IsShore(EdgeTraits t) { return t == EdgeTraits::ShoreLeft || t == EdgeTraits::ShoreRight; }
bool ShoresPair(EdgeTraits a, EdgeTraits b) {
  return (a == EdgeTraits::ShoreLeft && b == EdgeTraits::ShoreRight) ||
         (a == EdgeTraits::ShoreRight && b == EdgeTraits::ShoreLeft);
}
// Passage against Standard: the passage's open flag; otherwise no verdict.
bool PassageAgainstStandard(const Edge* a, const Edge* b, bool* verdict) {
  if (a->Traits == EdgeTraits::Passage && b->Traits == EdgeTraits::Standard) return *verdict = a->IsPassageOpen, true;
  // Returns true when it has decided, with the answer in verdict; for other pairs verdict is left
  // untouched.
  if (b->Traits == EdgeTraits::Passage && a->Traits == EdgeTraits::Standard) return *verdict = b->IsPassageOpen, true;
  return false;
}
}  // namespace

bool Edge::CanMatch(const Edge* lhs, const Edge* rhs) {
  if (lhs == nullptr || rhs == nullptr) return false;
  const EdgeTraits a = lhs->Traits, b = rhs->Traits;
  // Must precede the Water and Prohibited test: Blocked against Water matches, though IsConnection
  // refuses the pair.
  if (a == EdgeTraits::Blocked || b == EdgeTraits::Blocked) return true;
  if (a == EdgeTraits::Water || b == EdgeTraits::Water || a == EdgeTraits::Prohibited || b == EdgeTraits::Prohibited)
    return false;
  // Shores return here because two ShoreLeft sides would pass the equality test below.
  if (IsShore(a) || IsShore(b)) return ShoresPair(a, b);
  bool verdict = false;
  if (PassageAgainstStandard(lhs, rhs, &verdict)) return verdict;
  return a == b;
}

bool Edge::IsConnection(const Edge* lhs, const Edge* rhs) {
  if (lhs == nullptr || rhs == nullptr) return false;
  if (!lhs->IsConnectableEdge() || !rhs->IsConnectableEdge()) return false;
  const EdgeTraits a = lhs->Traits, b = rhs->Traits;
  if (IsShore(a) || IsShore(b)) return ShoresPair(a, b);
  bool verdict = false;
  // An open passage against Standard connects although the traits differ, so this comes before the
  // comparison.
  if (PassageAgainstStandard(lhs, rhs, &verdict)) return verdict;
  return a == b;
}

}  // namespace MOSK::VARN
