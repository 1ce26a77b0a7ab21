#pragma once
// The generation of an adventure's map when the game scene is built: a build
// within a time limit, retried with the next seed when it ran out of time.
//
// Only a time-out is retried, at most kMaxAttempts builds with time limits of
// 6, 12, 18, 24, 30 and 30 s; each retry takes the previous seed plus one and
// the record keeps the first seed as its LastUsedSeed. Invalid parameters, or
// the last time-out, end the generation as a failure, which the scene loader
// reports to the user (a build that can never succeed must not retry forever).
// Every failed attempt writes one information line to the log.

#include <cstdint>
#include <memory>

#include "map/map_builder.h"
#include "platform/engine/core/routine.h"

namespace MOSK::VARN {

class TileBucket;

// One build at a time; the scene loader's view of the map builder.
class IMapBuildAttempt {
 public:
  virtual ~IMapBuildAttempt() = default;
  virtual void CreateMap(int adventureId, int seed, float timeoutInSeconds) = 0;
  virtual bool IsBuilding() const = 0;
  virtual Builders::BuildErrorCodes ErrorCode() const = 0;
};

// The map builder of an adventure with its custom tiles.
class MapBuilderAttempt : public IMapBuildAttempt {
 public:
  MapBuilderAttempt(Builders::MapBuilder* builder, TileBucket* customTiles) : _builder(builder), _customTiles(customTiles) {}
  void CreateMap(int adventureId, int seed, float timeoutInSeconds) override;
  bool IsBuilding() const override;
  Builders::BuildErrorCodes ErrorCode() const override;

 private:
  ostrel::Ref<Builders::MapBuilder> _builder;
  ostrel::Ref<TileBucket> _customTiles;
};

struct MapGenerationResult {
  bool Succeeded = false;
  Builders::BuildErrorCodes LastError = Builders::BuildErrorCodes::None;
  int Attempts = 0;
  int LastSeed = 0;
};

class MapGeneration {
 public:
  static constexpr int kMaxAttempts = 6;
  static constexpr float kFirstTimeout = 6.0f;
  static constexpr float kTimeoutStep = 6.0f;
  static constexpr float kMaxTimeout = 30.0f;
  // How often the builder is looked at while it builds.
  static constexpr float kBuildWait = 2.0f;

  // Builds until success or failure; `result` is filled when the routine ends.
  // `playerCount` only goes to the log lines.
  static ostrel::Routine CoroutineGenerate(std::shared_ptr<IMapBuildAttempt> builder, int adventureId, int seed,
                                           int playerCount, std::shared_ptr<MapGenerationResult> result);
};

// The time seed: the 64-bit tick count (100 ns units) with its high 32 bits
// XOR-ed into the low 32 bits, as a signed 32-bit value.
int32_t TimeSeed(int64_t ticks);
// The time seed of the current local date and time.
int32_t TimeSeedNow();

}  // namespace MOSK::VARN
