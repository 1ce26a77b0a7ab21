#pragma once
// The generation of an adventure's map when the game scene is built: a build
// within a time limit, retried with the next seed when it failed.
//
// Any failure is retried: a seed whose phases dead-end reports invalid
// parameters, and the next seed usually builds. Each retry takes the previous
// seed plus one and a time limit 6 s longer, up to 30 s (6, 12, 18, 24, 30,
// 30, ...); the record keeps the first seed as its LastUsedSeed. The
// generation fails after kMaxAttempts builds, or after kMaxTimeouts of them
// ran out of time, so that settings no seed can meet end it after a few quick
// attempts instead of retrying forever; the scene loader reports the failure
// to the user. Every failed attempt writes one information line to the log.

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
  // Set when the routine has ended, with or without a map.
  bool Finished = false;
};

class MapGeneration {
 public:
  static constexpr int kMaxAttempts = 20;
  static constexpr int kMaxTimeouts = 6;
  static constexpr float kFirstTimeout = 6.0f;
  static constexpr float kTimeoutStep = 6.0f;
  static constexpr float kMaxTimeout = 30.0f;
  // How often the builder is looked at while it builds.
  static constexpr float kBuildWait = 2.0f;

  // Builds until success or failure; `result` is filled when the routine ends.
  // `playerCount` only goes to the log lines. The tools may ask for fewer
  // attempts (at least one) and another first time limit.
  static ostrel::Routine CoroutineGenerate(std::shared_ptr<IMapBuildAttempt> builder, int adventureId, int seed,
                                           int playerCount, std::shared_ptr<MapGenerationResult> result,
                                           int maxAttempts = kMaxAttempts, float firstTimeout = kFirstTimeout);
};

// The time seed: the 64-bit tick count (100 ns units) with its high 32 bits
// XOR-ed into the low 32 bits, as a signed 32-bit value.
int32_t TimeSeed(int64_t ticks);
// The time seed of the current local date and time.
int32_t TimeSeedNow();

}  // namespace MOSK::VARN
