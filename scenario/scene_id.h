#pragma once
// The game's scenes (the enumeration lives with the content format, since
// saves and content both store it).

#include <string>

#include "content/enums.h"

namespace MOSK::VARN {

// The enumerator's name ("Titlescreen"); the number itself for a value outside the list.
std::string SceneName(Scene scene);

}  // namespace MOSK::VARN
