/*
 * Holds the out-of-line parts of the coordinate types: the shared zero cube and the bracketed text
 * forms.
 */
#include "map/hex_math.h"

namespace MOSK::VARN {

const HexCube HexCube::s_cubeZero{};

std::string HexCube::ToString() const {
  return "[" + std::to_string(X) + ", " + std::to_string(Y) + ", " + std::to_string(Z) + "]";
}

std::string HexAxial::ToString() const {
  return "[" + std::to_string(Q) + ", " + std::to_string(R) + "]";
}

}  // namespace MOSK::VARN
