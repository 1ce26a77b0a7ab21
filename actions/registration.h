#pragma once
// Registers the game's graph actions under the names graph data uses. The
// library's own file registers them when the program starts; tests and tools
// that link the library plainly call this (safe to call again).

namespace MOSK::VARN::Actions {

void RegisterActions();

}  // namespace MOSK::VARN::Actions
