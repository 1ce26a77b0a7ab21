#pragma once
// Hands out the numbers 0 to n-1 in a random order (engine source), and
// starts a new random order each time all of them have been handed out.

#include <vector>

namespace MOSK::Common {

class RandomPermutation {
 public:
  // A size below 1 has nothing to hand out (GetNextNumber logs and gives -1).
  explicit RandomPermutation(int size);

  // A new uniformly random order; starts handing out from its beginning.
  void Randomize();
  int GetNextNumber();

  int size() const { return static_cast<int>(_tokens.size()); }

 private:
  std::vector<int> _tokens;
  int _current = 0;
};

}  // namespace MOSK::Common
