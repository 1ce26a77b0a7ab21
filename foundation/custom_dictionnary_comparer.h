#pragma once
// Equality of text pairs by their key only (ordinal), with the key's hash.
// Merging two key-value sequences with it keeps the first pair of each key.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace MOSK::Common {

class CustomDictionnaryComparer {
 public:
  using Pair = std::pair<std::string, std::string>;

  bool Equals(const Pair& a, const Pair& b) const { return a.first == b.first; }
  size_t GetHashCode(const Pair& p) const { return std::hash<std::string>{}(p.first); }

  // As the hash and equality of unordered containers.
  size_t operator()(const Pair& p) const { return GetHashCode(p); }
  bool operator()(const Pair& a, const Pair& b) const { return Equals(a, b); }

  // The pairs of `first`, then those of `second` whose key is new, each key
  // once, in that order.
  static std::vector<Pair> Union(const std::vector<Pair>& first, const std::vector<Pair>& second) {
    std::unordered_set<Pair, CustomDictionnaryComparer, CustomDictionnaryComparer> seen;
    std::vector<Pair> out;
    for (const auto* seq : {&first, &second})
      for (const Pair& p : *seq)
        if (seen.insert(p).second) out.push_back(p);
    return out;
  }
};

}  // namespace MOSK::Common
