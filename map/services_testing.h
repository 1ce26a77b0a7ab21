/*
 * Stands in for the services that the map calls, keeping what was passed in plain public fields
 * that a test reads afterwards, or sets beforehand to steer the answers. MapFixture owns one fake
 * of each kind it registers and builds models and tiles on request. Two fixtures alive at once
 * would overwrite each other's registration, since MapServices keeps its pointers in static
 * fields.
 */
#pragma once
// Recording fakes of the map's services, and a fixture that registers them
// and builds tiles from layout text.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/models.h"
#include "foundation/prefab_pool.h"
#include "map/services.h"
#include "map/tile.h"
#include "map/tile_layout.h"
#include "platform/engine/core/game_object.h"

namespace MOSK::VARN::testing {

class FakeHud : public IGameHud {
 public:
  bool initialized = true;
  bool showingMessage = false;
  std::vector<std::string> messages;
  bool IsInitialized() const override { return initialized; }
  void SetLoadingScreenMessage(const std::string& key) override { messages.push_back(key); }
  bool IsShowingMessage() const override { return showingMessage; }
};

// Calls are kept in order as strings, the name first and then any argument. Floats go through
// std::to_string, so a delay of 0.5 is recorded as "TokenFalling 0.500000".
class FakeCues : public IBoardCues {
 public:
  std::vector<std::string> calls;
  void PlayWindHowl() override { calls.push_back("WindHowl"); }
  void PlayTokenClick(int tokenType) override { calls.push_back("TokenClick " + std::to_string(tokenType)); }
  void PlayTokenFalling(float delay) override { calls.push_back("TokenFalling " + std::to_string(delay)); }
  void PlayTokenHitGround(float delay) override { calls.push_back("TokenHitGround " + std::to_string(delay)); }
};

// Four pools of plain objects (a location highlight has "Circle" and "VFX" children).
class FakeHighlights : public IHighlightServices {
 public:
  FakeHighlights();
  ~FakeHighlights() override;
  // Setting this to false makes MapServices::InitializedHighlights return null, while Highlights
  // still returns the fake.
  bool initialized = true;
  // Keyed by the tile's object; adding a second cloud for the same tile replaces the first.
  std::map<ostrel::GameObject*, ostrel::Ref<ostrel::GameObject>> tileClouds;
  bool IsInitialized() const override { return initialized; }
  Common::PrefabPool* PoolLocationHighlights() override { return locations_.get(); }
  Common::PrefabPool* PoolTileClouds() override { return clouds_.get(); }
  Common::PrefabPool* PoolHexOutlines() override { return outlines_.get(); }
  Common::PrefabPool* PoolHexExtrusions() override { return extrusions_.get(); }
  ostrel::GameObject* TakeTileCloud(ostrel::GameObject* tile) override;
  void AddTileCloud(ostrel::GameObject* tile, ostrel::GameObject* cloud) override { tileClouds[tile] = cloud; }

 private:
  ostrel::Ref<ostrel::GameObject> root_;
  ostrel::Ref<Common::PrefabPool> locations_, clouds_, outlines_, extrusions_;
};

class FakeGame : public IRunningGame {
 public:
  struct CameraMove {
    ostrel::Vector3 position;
    float duration;
  };
  std::vector<CameraMove> cameraMoves;
  bool endingRound = false;
  // When false, ActiveNodes and TerrainNodeCounts return null, as they do while there is no
  // adventure.
  bool hasAdventure = true;
  float inputDelay = 0.0f;
  Token3DManager* tokens = nullptr;
  std::map<ActiveNodeList, std::vector<ostrel::Ref<GameNode>>> lists;
  std::map<int, int> terrainCounts;
  std::vector<std::string> pitCalls;

  void MoveCameraTo(const ostrel::Vector3& position, float duration) override { cameraMoves.push_back({position, duration}); }
  bool IsEndingRound() const override { return endingRound; }
  Token3DManager* Tokens3DManager() override { return tokens; }
  std::vector<ostrel::Ref<GameNode>>* ActiveNodes(ActiveNodeList list) override {
    // Indexing creates an empty list on the first request, and std::map keeps that pointer valid
    // while other lists are added.
    return hasAdventure ? &lists[list] : nullptr;
  }
  std::map<int, int>* TerrainNodeCounts() override { return hasAdventure ? &terrainCounts : nullptr; }
  void SetPitVisibility(int board, int pit, bool visible) override {
    // Showing pit 0 of board 2 is recorded as "2/0=on".
    pitCalls.push_back(std::to_string(board) + "/" + std::to_string(pit) + "=" + (visible ? "on" : "off"));
  }
  float InputDelay() const override { return inputDelay; }
  void SetInputDelay(float seconds) override { inputDelay = seconds; }
};

// Registers fresh fakes (and the map's components) for one test and clears
// them at the end. Tiles come from layout text through the builder form, each
// with its own TileModel (HashId given, or 1000 + its index).
class MapFixture {
 public:
  MapFixture();
  ~MapFixture();
  // MapServices holds the addresses of this object's own members, so a copy would not be the
  // registered one.
  MapFixture(const MapFixture&) = delete;
  MapFixture& operator=(const MapFixture&) = delete;

  FakeHud hud;
  FakeCues cues;
  FakeHighlights* highlights() { return highlights_.get(); }
  FakeGame game;

  // Returns null when the text yields no layout or the tile cannot be instantiated. Only the first
  // layout in the text is used.
  Tile* MakeTile(std::string_view layoutText, int hashId = 0, ostrel::Transform* parent = nullptr);
  TileModel* MakeModel(const std::string& code, int hashId);

 private:
  std::unique_ptr<FakeHighlights> highlights_;
  // Keeps the models alive as long as the fixture, since MakeModel hands out a bare pointer.
  std::vector<std::shared_ptr<TileModel>> models_;
  std::vector<ostrel::Ref<ostrel::GameObject>> made_;
};

}  // namespace MOSK::VARN::testing
