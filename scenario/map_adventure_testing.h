#pragma once
// A Normal adventure on a generated tile map, inside a GameSceneFixture: the
// data folder's content made current, its standard tiles, the fixture
// adventure's map builder under the adventure object (where the adventure
// finds it) and a map built with a fixed seed, set as the controller's map.

#include <memory>
#include <string>
#include <vector>

#include "content/content_loader.h"
#include "map/map_builder.h"
#include "map/map_builder_testing.h"
#include "map/services_testing.h"
#include "scenario/game_scene_testing.h"

namespace MOSK::VARN::testing {

class MapAdventure {
 public:
  explicit MapAdventure(GameSceneFixture& f, int seed = 8, int players = 2);
  ~MapAdventure();
  MapAdventure(const MapAdventure&) = delete;
  MapAdventure& operator=(const MapAdventure&) = delete;

  // The build ended without error and left a map.
  bool Built() const;
  Map* GameMap() const;
  // The first enemy of the content's catalogue.
  EnemyModel* AnyEnemy() const;

  Adventure* adventure = nullptr;
  Builders::MapBuilder* builder = nullptr;
  FakeSaves saves;
  std::shared_ptr<ContentSet> content;

 private:
  GameSceneFixture& f_;
  FakeHud hud_;
  FakeCues cues_;
  std::unique_ptr<FakeHighlights> highlights_;
  std::vector<int32_t> unlocked_, usedEncounters_, usedGroups_;
};

}  // namespace MOSK::VARN::testing
