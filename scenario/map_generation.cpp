/*
 * Runs map builds one after another until one succeeds or a limit is reached, and derives a seed
 * from the clock. CoroutineGenerate starts a build, polls it, reads its error code, then stops or
 * goes on with the next seed and time limit. It updates the shared result during the run, so the
 * outcome is final only once Finished is set.
 */
#include "scenario/map_generation.h"

#include <algorithm>

#include "foundation/moskdebug.h"
#include "map/tile_bucket.h"
#include "platform/engine/text/date_time.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/text/format.h"

namespace MOSK::VARN {

void MapBuilderAttempt::CreateMap(int adventureId, int seed, float timeoutInSeconds) {
  if (_builder) _builder->CreateMap(adventureId, seed, _customTiles.get(), timeoutInSeconds);
}

bool MapBuilderAttempt::IsBuilding() const { return _builder && _builder->IsBuilding(); }

// With the builder gone, CreateMap does nothing and IsBuilding is false, so CoroutineGenerate uses
// up its remaining attempts without waiting.
Builders::BuildErrorCodes MapBuilderAttempt::ErrorCode() const {
  // A builder that is gone cannot build: treat it as a request that cannot succeed.
  return _builder ? _builder->ErrorCode : Builders::BuildErrorCodes::InvalidParameters;
}

ostrel::Routine MapGeneration::CoroutineGenerate(std::shared_ptr<IMapBuildAttempt> builder, int adventureId, int seed,
                                                 int playerCount, std::shared_ptr<MapGenerationResult> result,
                                                 int maxAttempts, float firstTimeout) {
  float timeout = firstTimeout;
  int attemptSeed = seed;
  int timeouts = 0;
  for (int attempt = 1;; ++attempt) {
    result->Attempts = attempt;
    result->LastSeed = attemptSeed;
    builder->CreateMap(adventureId, attemptSeed, timeout);
    while (builder->IsBuilding()) co_await ostrel::WaitForSeconds(kBuildWait);
    const Builders::BuildErrorCodes code = builder->ErrorCode();
    result->LastError = code;
    if (code == Builders::BuildErrorCodes::None) {
      result->Succeeded = true;
      break;
    }
    ostrel::Debug::Log(ostrel::Format("Adventure: {0}, Seed: {1}, PlayerCount: {2}, Error Occurred: {3}", adventureId,
                                      attemptSeed, playerCount, Builders::BuildErrorCodeName(code)));
    if (code == Builders::BuildErrorCodes::Timeout) ++timeouts;
    if (attempt >= std::max(1, maxAttempts) || timeouts >= kMaxTimeouts) break;
    if (timeout < kMaxTimeout) timeout += kTimeoutStep;
    // The unsigned addition wraps, where a signed overflow would be undefined: 2147483647 is
    // followed by -2147483648, and -1 by 0.
    attemptSeed = static_cast<int>(static_cast<uint32_t>(attemptSeed) + 1u);
  }
  result->Finished = true;
}

// For 0x12345678ABCDEF01 the halves 0x12345678 and 0xABCDEF01 give 0xB9F9B979, which is negative
// as a signed value; callers must accept negative seeds.
int32_t TimeSeed(int64_t ticks) {
  const uint64_t t = static_cast<uint64_t>(ticks);
  return static_cast<int32_t>(static_cast<uint32_t>((t ^ (t >> 32)) & 0xFFFFFFFFu));
}

int32_t TimeSeedNow() { return TimeSeed(ostrel::DateTime::Now().Ticks()); }

}  // namespace MOSK::VARN
