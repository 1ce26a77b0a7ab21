#pragma once
// A scene for builder tests: the data folder's content with the fixture
// product owned, the standard bucket of its tiles, the fixture adventure's
// builder, recording saves and session services, and a frame driver.

#include <memory>
#include <string>
#include <vector>

#include "content/content_loader.h"
#include "content/services.h"
#include "map/map_builder.h"
#include "map/services.h"
#include "map/services_testing.h"
#include "platform/engine/core/engine.h"

namespace MOSK::VARN::testing {

class FakeSaves : public IMapSaves {
 public:
  std::string dir;
  std::vector<std::string> restoredFsms;
  std::string GetSaveGamesDir() const override { return dir; }
  void RestoreFsm(GameNode*, const std::string& json) override { restoredFsms.push_back(json); }
};

class FakeSession : public IGameDataServices {
 public:
  int players = 1;
  std::vector<int> groupItems;
  bool itemsAvailable = true;
  bool IsItemAvailable(const ItemModel*) const override { return itemsAvailable; }
  int GetRandomPlayerIndex(bool) override { return players > 0 ? 0 : -1; }
  int GetPartySize() const override { return players; }
  const HeroModel* GetPartyHero(int) const override { return nullptr; }
  const RoleModel* GetPartyHeroRole(int) const override { return nullptr; }
  const std::vector<int>* GroupItemIds() const override { return &groupItems; }
};

class BuilderFixture {
 public:
  BuilderFixture();
  ~BuilderFixture();
  BuilderFixture(const BuilderFixture&) = delete;
  BuilderFixture& operator=(const BuilderFixture&) = delete;

  ostrel::Engine engine;
  MapFixture map;
  FakeSaves saves;
  FakeSession session;
  std::string home;
  std::shared_ptr<ContentSet> content;
  TileBucket* bucket = nullptr;
  Builders::MapBuilder* builder = nullptr;
  std::vector<int32_t> unlocked, usedEncounters, usedGroups;

  // A fresh copy of the fixture adventure's builder (the old one is destroyed).
  Builders::MapBuilder* MakeBuilder(const std::string& templatePath = "adventures/Adventure_TheNorthPass");
  // InitializeBuilder and CreateMap, then frames of `frameSeconds` until the
  // routine ended (at most maxFrames); returns the frames ticked.
  int Build(int seed, int players = 1, float timeout = 6.0f, float frameSeconds = 0.02f, int maxFrames = 100000);
  // Ticks until the builder stops building and three frames more.
  int RunToEnd(float frameSeconds = 0.02f, int maxFrames = 100000);
  std::string DumpText() const;
};

}  // namespace MOSK::VARN::testing
