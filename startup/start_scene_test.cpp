#include "startup/start_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "content/content_loader.h"
#include "content/models.h"
#include "platform/engine/core/application.h"
#include "varn/source_root.h"

namespace MOSK::VARN {
namespace {

// A program that runs the application on one data folder, then another (the
// end-to-end tests do), starts each run with that folder's content.
TEST(StartContentTest, EachDataFolderStartsWithItsOwnContent) {
  const std::string before = ostrel::Application::dataPath();
  struct Case {
    const char* folder;
    int campaign;  // only in that folder
    int other;     // only in the other
  };
  const Case cases[] = {
      {"app/testdata/mini_adventure", 90, 20},
      {"data", 20, 90},
      {"app/testdata/mini_adventure", 90, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/" + c.folder);
    std::shared_ptr<ContentSet> content = StartContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(ContentSet::Current(), content.get());
    EXPECT_NE(content->FindById<CampaignModel>(c.campaign), nullptr);
    EXPECT_EQ(content->FindById<CampaignModel>(c.other), nullptr);
    // The same folder again: the same content, not a second load.
    EXPECT_EQ(StartContent(), content);
  }
  ostrel::Application::SetDataPath(before);
}

}  // namespace
}  // namespace MOSK::VARN
