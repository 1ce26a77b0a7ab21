/*
 * Checks how Preferences picks a display mode and when it raises its events, with the device type,
 * screen and camera set by hand. A table of cases covers the first read of the display mode;
 * single tests cover an unknown device, the setter and the order of aspect and orientation events.
 * The fixture gives each test its own store and resets the device and screen afterwards, so no
 * stored mode or window size carries over.
 */
#include "sdk/core/preferences.h"

#include <gtest/gtest.h>

#include "platform/engine/world/camera.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/screen.h"
#include "sdk/core/key_value_store.h"

namespace KelvaneNet::Foundation {
namespace {

using Mode = Preferences::DisplayMode;

class PreferencesTest : public testing::Test {
 protected:
  void SetUp() override { KeyValueStore::SetInstance(std::make_unique<NonPersistentKeyValueStore>()); }
  void TearDown() override {
    KeyValueStore::ResetInstance();
    ostrel::SystemInfo::ResetForTests();
    ostrel::Screen::ResetForTests();
  }
  ostrel::Engine engine_;
};

// One first read of the display mode. An empty stored value means the key is not written at all,
// and the name becomes the test's suffix.
struct ModeCase {
  const char* name;
  ostrel::DeviceType device;
  float diagonalInch;
  std::optional<std::string> stored;
  Mode expected;
};

class DisplayModeTest : public PreferencesTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(DisplayModeTest, StoredModeElseDeviceAndDiagonal) {
  const ModeCase& c = GetParam();
  ostrel::SystemInfo::SetDeviceType(c.device);
  // A 4:3 screen at 100 dpi: the diagonal is 5 units of 100 px per inch.
  const float unit = c.diagonalInch * 100.0f / 5.0f;
  ostrel::Screen::BackendSetDpi(100.0f);
  // With 7.9 inches the unit is 158 px, so the window is 632 by 474 and its diagonal 790 px, or
  // 7.9 inches at 100 dpi. Rounding matters because a product just under a whole number would lose
  // a pixel in a bare cast.
  ostrel::Screen::BackendSetWindowSize(static_cast<int>(std::lround(unit * 4)), static_cast<int>(std::lround(unit * 3)));
  if (c.stored) KeyValueStore::SetString("DisplayMode", *c.stored);
  // Created after the store is filled, since the first read settles the mode.
  Preferences preferences;
  int raised = 0;
  preferences.InterfaceDisplayModeDidChange.Add([&] { ++raised; });
  EXPECT_EQ(preferences.InterfaceDisplayMode(), c.expected);
  // Deciding a mode on a read is not a change, so no event is expected.
  EXPECT_EQ(raised, 0);
  // Reading never stores.
  EXPECT_EQ(KeyValueStore::HasKey("DisplayMode"), c.stored.has_value());
}

// The diagonals sit on both sides of the limits, 8 inches for handhelds and 16 for desktops. The
// stored values "Unknown", "0", "5" and "big!" name no mode, so the device decides: "5" on a 5
// inch handheld gives Small, "big!" on a 9 inch one gives Regular.
INSTANTIATE_TEST_SUITE_P(
    Modes, DisplayModeTest,
    testing::Values(ModeCase{"Handheld7_9", ostrel::DeviceType::Handheld, 7.9f, {}, Mode::Small},
                    ModeCase{"Handheld8_0", ostrel::DeviceType::Handheld, 8.0f, {}, Mode::Regular},
                    ModeCase{"Desktop15_9", ostrel::DeviceType::Desktop, 15.9f, {}, Mode::Regular},
                    ModeCase{"Desktop16_0", ostrel::DeviceType::Desktop, 16.0f, {}, Mode::Big},
                    ModeCase{"Console", ostrel::DeviceType::Console, 40.0f, {}, Mode::Small},
                    ModeCase{"OtherDevice", ostrel::DeviceType::Unknown, 10.0f, {}, Mode::Unknown},
                    ModeCase{"StoredBig", ostrel::DeviceType::Handheld, 5.0f, "Big", Mode::Big},
                    ModeCase{"StoredNumber1", ostrel::DeviceType::Desktop, 20.0f, "1", Mode::Small},
                    ModeCase{"StoredUnknown", ostrel::DeviceType::Desktop, 20.0f, "Unknown", Mode::Big},
                    ModeCase{"StoredZero", ostrel::DeviceType::Desktop, 20.0f, "0", Mode::Big},
                    ModeCase{"StoredFive", ostrel::DeviceType::Handheld, 5.0f, "5", Mode::Small},
                    ModeCase{"StoredGarbage", ostrel::DeviceType::Handheld, 9.0f, "big!", Mode::Regular}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(PreferencesTest, AnUnknownDeviceDecidesAgainOnTheNextRead) {
  ostrel::SystemInfo::SetDeviceType(ostrel::DeviceType::Unknown);
  Preferences preferences;
  EXPECT_EQ(preferences.InterfaceDisplayMode(), Mode::Unknown);
  // The same object is read again: had the Unknown result been kept as final, the console would
  // not give Small.
  ostrel::SystemInfo::SetDeviceType(ostrel::DeviceType::Console);
  EXPECT_EQ(preferences.InterfaceDisplayMode(), Mode::Small);
}

TEST_F(PreferencesTest, TheSetterStoresTheNameAndAlwaysRaises) {
  Preferences preferences;
  int raised = 0;
  preferences.InterfaceDisplayModeDidChange.Add([&] { ++raised; });
  preferences.SetInterfaceDisplayMode(Mode::Big);
  // The mode is the same as before, yet this call must raise the event too.
  preferences.SetInterfaceDisplayMode(Mode::Big);
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(KeyValueStore::GetString("DisplayMode", ""), "Big");
  EXPECT_EQ(preferences.InterfaceDisplayMode(), Mode::Big);
}

TEST_F(PreferencesTest, AspectAndOrientationEvents) {
  Preferences preferences;
  std::vector<std::string> events;
  preferences.AspectDidChange.Add([&] { events.push_back("aspect"); });
  preferences.InterfaceOrientationDidChange.Add([&] { events.push_back("orientation"); });

  // No camera yet: the screen's aspect, so a landscape window reads Horizontal.
  ostrel::Screen::BackendSetWindowSize(1920, 1080);
  // Both values leave their initial state here, the aspect from 0 and the orientation from
  // Unknown. The aspect event comes first because the orientation is worked out from the new
  // aspect.
  preferences.Update();
  EXPECT_FLOAT_EQ(preferences.Aspect(), 1920.0f / 1080.0f);
  EXPECT_EQ(preferences.InterfaceOrientation(), Preferences::Orientation::Horizontal);
  // The two reads above refresh the values as well but find no change, so the list still holds two
  // events.
  EXPECT_EQ(events, (std::vector<std::string>{"aspect", "orientation"}));
  ostrel::Screen::BackendSetWindowSize(1080, 1920);
  // No Update is needed: the read itself picks up the new window, whose aspect is 0.5625.
  EXPECT_EQ(preferences.InterfaceOrientation(), Preferences::Orientation::Vertical);

  auto* go = ostrel::GameObject::Create("camera");
  go->SetTag("MainCamera");
  auto* camera = go->AddComponent<ostrel::Camera>();
  camera->SetAspect(1.0f);
  // Drops the events raised by the read after the window was turned.
  events.clear();
  preferences.Update();
  // The camera's aspect of 1 replaces the screen's 0.5625, which also turns Vertical into
  // Horizontal.
  EXPECT_EQ(events, (std::vector<std::string>{"aspect", "orientation"}));
  EXPECT_EQ(preferences.InterfaceOrientation(), Preferences::Orientation::Horizontal);  // exactly 1

  // Within the engine's approximate comparison nothing changes.
  events.clear();
  // The nearest float is one step above 1, so the value does differ, but by too little to count.
  camera->SetAspect(1.0f + 1e-7f);
  preferences.Update();
  EXPECT_TRUE(events.empty());
  camera->SetAspect(16.0f / 9.0f);
  preferences.Update();
  // From 1 to about 1.78 the orientation stays Horizontal, so only the aspect event is raised.
  EXPECT_EQ(events, (std::vector<std::string>{"aspect"}));
  camera->SetAspect(0.5f);
  preferences.Update();
  EXPECT_EQ(preferences.InterfaceOrientation(), Preferences::Orientation::Vertical);

  // Once a camera was seen, its last aspect stays when it goes.
  ostrel::Object::DestroyImmediate(go);
  // This window would give about 1.78, so a result of 0.5 shows that the screen is no longer
  // consulted.
  ostrel::Screen::BackendSetWindowSize(1920, 1080);
  EXPECT_FLOAT_EQ(preferences.Aspect(), 0.5f);
}

}  // namespace
}  // namespace KelvaneNet::Foundation
