/*
 * Checks the built interface scene, the input delay a popup raises and the interface's sprite
 * atlas. The two tests that work with scene objects create their own engine first, and the atlas
 * test runs without one. One of them builds the full scene and inspects it, then destroys its
 * root, while the other drives a single popup through the test rig. Results are read straight from
 * components, static lookups and atlas pixels.
 */
#include "game_ui/interface_scene.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game_ui/interface_art.h"
#include "game_ui/interface_testing.h"
#include "game_ui/message_popup.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_root.h"
#include "scenario/services.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {
namespace {

// Walks the tree depth first and checks t itself before its children. A mismatch is reported with
// the object's path, because the failing line is the same for every node.
void ExpectLayerBelow(ostrel::Transform* t, int layer) {
  EXPECT_EQ(t->gameObject()->layer(), layer) << t->gameObject()->GetPath();
  for (ostrel::Transform* child : t->children()) ExpectLayerBelow(child, layer);
}

TEST(InterfaceSceneTest, TheUISceneHasOneRootWithItsCameraAndThePopups) {
  ostrel::Engine engine;
  BuildUIScene(*ostrel::SceneManager::GetActiveScene());
  engine.Tick(0.02f);
  ostrel::GameObject* root = ostrel::GameObject::Find("UI Root");
  ASSERT_NE(root, nullptr);
  auto* uiRoot = root->GetComponent<ostrel::ui::UIRoot>();
  ASSERT_NE(uiRoot, nullptr);
  EXPECT_EQ(uiRoot->manualWidth, 1280);
  EXPECT_EQ(uiRoot->manualHeight, 720);
  EXPECT_TRUE(uiRoot->fitHeight);
  auto* camera = root->GetComponent<ostrel::Camera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->orthographic());
  // The mask is a bit set, so layer 5 becomes 1 << 5 = 32: the camera draws that layer and no
  // other. A widget on another layer would be missing from the picture, hence the walk over the
  // whole tree below.
  EXPECT_EQ(camera->cullingMask(), 1 << kInterfaceLayer);
  EXPECT_EQ(camera->clearFlags(), ostrel::CameraClearFlags::Depth);
  EXPECT_GT(camera->depth(), 0.0f);  // over the board cameras
  EXPECT_NE(root->GetComponent<ostrel::ui::UICamera>(), nullptr);
  ExpectLayerBelow(root->transform(), kInterfaceLayer);

  InterfacePopups* popups = InterfacePopups::Current();
  ASSERT_NE(popups, nullptr);
  // A set drops repeats, so two fields wired to the same popup would leave fewer than six entries
  // even though each passes the checks in the loop.
  std::set<MessagePopup*> distinct;
  for (const auto& p : {popups->MessageDialog, popups->MessageDialogEnemyActivation,
                        popups->MessageDialogTutorialGameScene, popups->MessageDialogTutorialRestScene,
                        popups->MessageDialogTutorialTitlesceen, popups->MessageDialogInterrupt}) {
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->IsShowingMessage());
    EXPECT_EQ(p->transform()->parent(), root->transform());
    distinct.insert(p.get());
  }
  EXPECT_EQ(distinct.size(), 6u);
  // The holder has to go down with the root, and Current() must then return null instead of a
  // pointer to a destroyed object.
  ostrel::Object::DestroyImmediate(root);
  EXPECT_EQ(InterfacePopups::Current(), nullptr);
}

TEST(InterfaceSceneTest, TheScenarioSeesTheInputDelayThePopupsRaise) {
  // Declared before the rig so that it is destroyed after it: the rig's destructor still destroys
  // game objects.
  ostrel::Engine engine;
  testing::PopupRig rig;
  EXPECT_FLOAT_EQ(ScenarioServices::InputDelay(), 0.0f);
  ASSERT_TRUE(rig.popup->ShowNormalMessage("Hold on", PopupOptions{}, true, nullptr));
  EXPECT_FLOAT_EQ(ScenarioServices::InputDelay(), 0.5f);
  // Six frames of 0.1 s make 0.6 s, past the 0.5 s delay, so the result doesn't hang on how 0.1f
  // rounds when summed.
  engine.TickFrames(6, 0.1f);
  EXPECT_FLOAT_EQ(ScenarioServices::InputDelay(), 0.0f);
}

TEST(InterfaceArtTest, EverySpriteHasItsOwnColour) {
  std::vector<std::string> wanted = {"Panel", "Frame", "Button", "ButtonPressed", "Button2_Normal", "Button2_Pressed",
                                     "Circle", "HexOutline", "Arrow"};
  // Banner numbers start at 1 and include kBannerCount; BannerName(0) gives an empty name, as
  // checked further down.
  for (int i = 1; i <= InterfaceArt::kBannerCount; ++i) wanted.push_back(InterfaceArt::BannerName(i));
  auto atlas = InterfaceArt::Atlas();
  std::set<std::tuple<int, int, int>> colours;
  for (const auto& name : wanted) {
    SCOPED_TRACE(name);
    EXPECT_NE(atlas->GetSprite(name), nullptr);
    const ostrel::Color32 c = InterfaceArt::ColorOf(name);
    EXPECT_EQ(c.a, 255);
    colours.insert({c.r, c.g, c.b});
  }
  // Two sprites sharing a colour would collapse into one entry and make the set smaller than the
  // name list. An unknown name is told apart by alpha 0, where known ones have 255.
  EXPECT_EQ(colours.size(), wanted.size());
  EXPECT_EQ(InterfaceArt::ColorOf("Nope").a, 0);
  EXPECT_EQ(InterfaceArt::BannerName(1), "Banner01");
  EXPECT_EQ(InterfaceArt::BannerName(12), "Banner12");
  EXPECT_EQ(InterfaceArt::BannerName(0), "");
  // The atlas's pixels are the sprites' colours.
  const ostrel::ui::UISpriteData* banner = atlas->GetSprite("Banner07");
  auto* texture = dynamic_cast<ostrel::Texture2D*>(atlas->texture.get());
  ASSERT_NE(texture, nullptr);
  const int x = banner->x + banner->width / 2;
  // Sprite rows count down from the top of the atlas but pixel rows count up from the bottom, so
  // the row is flipped. With a texture 64 high and a banner at y 10, height 8, the centre row 14
  // becomes 64 - 1 - 14 = 49.
  const int y = texture->height() - 1 - (banner->y + banner->height / 2);
  EXPECT_EQ(texture->GetPixels32()[static_cast<size_t>(y * texture->width() + x)], InterfaceArt::ColorOf("Banner07"));
}

}  // namespace
}  // namespace MOSK::VARN
