#pragma once
// Builds the collection screen under the title panel and registers it as
// the transitioner's collection screen.

#include "platform/engine/core/game_object.h"

namespace MOSK::VARN {

class CollectionManager;
class MenuTransitioner;

CollectionManager* BuildCollectionScreen(ostrel::GameObject* title, MenuTransitioner* transitioner);

}  // namespace MOSK::VARN
