#include "foundation/random_permutation.h"

#include "foundation/moskdebug.h"
#include "platform/engine/math/random.h"

namespace MOSK::Common {

RandomPermutation::RandomPermutation(int size) : _tokens(static_cast<size_t>(size > 0 ? size : 0)) {
  Randomize();
}

void RandomPermutation::Randomize() {
  // Inside-out shuffle: number i lands at a uniform j in [0, i] and the
  // number there moves up to i. j must be allowed to equal i, or only
  // single-cycle orders could come out.
  const int n = size();
  for (int i = 0; i < n; ++i) {
    const int j = ostrel::Random::Range(0, i + 1);
    if (j != i) _tokens[static_cast<size_t>(i)] = _tokens[static_cast<size_t>(j)];
    _tokens[static_cast<size_t>(j)] = i;
  }
  _current = 0;
}

int RandomPermutation::GetNextNumber() {
  if (_tokens.empty()) {
    MOSKDebug::LogError("RandomPermutation: a permutation of size 0 has no numbers");
    return -1;
  }
  if (_current >= size()) Randomize();
  return _tokens[static_cast<size_t>(_current++)];
}

}  // namespace MOSK::Common
