#pragma once
// Marks the root of the title screen's scenery, so the front-end menus can
// reach it through Instance() to show, hide or animate it.

#include "foundation/singleton_behaviour.h"

namespace MOSK::Common {

class TitlescreenVisuals : public SingletonBehaviour<TitlescreenVisuals> {};

}  // namespace MOSK::Common
