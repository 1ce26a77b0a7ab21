#include "map/map_builder.h"

#include <gtest/gtest.h>

#include "map/map_builder_testing.h"
#include "platform/engine/game_object.h"

namespace MOSK::VARN::Builders {
namespace {

using testing::BuilderFixture;

TEST(MapBuilderTest, FixtureAdventureBuildsAndRepeats) {
  BuilderFixture f;
  ASSERT_NE(f.builder, nullptr);
  f.Build(7);
  EXPECT_EQ(f.builder->ErrorCode, BuildErrorCodes::None);
  EXPECT_FALSE(f.builder->IsBuilding());
  const std::string first = DescribeMap(f.builder->GetMap());
  f.usedEncounters.clear();
  f.usedGroups.clear();
  f.Build(7);
  EXPECT_EQ(DescribeMap(f.builder->GetMap()), first);
}

}  // namespace
}  // namespace MOSK::VARN::Builders
