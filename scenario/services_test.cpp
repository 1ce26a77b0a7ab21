/*
 * Checks what scenario code gets when its services are absent, and how the fake UI behaves when it
 * is present. ScopedServices fixes what ScenarioServices sees for the length of a test; with a
 * FakeUIGame registered, engine ticks drive its popup, whose queued answers run the callbacks
 * handed to the Show methods. The fakes write to one shared trace, which is taken at the end and
 * compared in order. The other tests need no services: they cover file checksums and the validity
 * rules and constructors of the message data types.
 */
#include "scenario/services.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/exceptions.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN {
namespace {

using ostrel::LogCapture;
using ostrel::LogType;
using testing::FakeUIGame;
using testing::ScopedServices;
using testing::TakeTrace;

TEST(ScenarioServicesTest, NothingRegisteredTakesTheNeutralPathWithOneWarning) {
  ScopedServices services(nullptr, nullptr, nullptr);
  LogCapture log;
  bool progressed = false;
  // No engine runs in this test, so the callback has to run inside the call itself; a scenario
  // step waiting for it would otherwise never go on.
  EXPECT_TRUE(ScenarioServices::ShowNormalMessage(nullptr, "hello", [&] { progressed = true; }));
  EXPECT_TRUE(progressed);  // shown and closed
  std::optional<bool> decision;
  EXPECT_TRUE(ScenarioServices::ShowConfirmCancelMessage(nullptr, "sure?", "yes", "no", [&](bool d) { decision = d; }));
  EXPECT_EQ(decision, false);  // cancelled
  std::string chosen;
  MessageChoiceItem cancel;
  cancel.Localization.Key = "UI_CANCEL";
  EXPECT_TRUE(ScenarioServices::ShowMultipleChoiceMessage(nullptr, "which?", {}, cancel,
                                                          [&](const MessageChoiceItem& c) { chosen = c.Localization.Key; }));
  EXPECT_EQ(chosen, "UI_CANCEL");
  // The repeated calls here and for the cloud save below show that a missing service is reported
  // once, not once per call.
  EXPECT_FALSE(ScenarioServices::IsShowingMessage());
  EXPECT_FALSE(ScenarioServices::IsShowingMessage());
  EXPECT_EQ(ScenarioServices::InputDelay(), 0.0f);
  EXPECT_FALSE(ScenarioServices::IsCameraMoving(nullptr));
  EXPECT_EQ(ScenarioServices::CloudSaveOrWarn(), nullptr);
  EXPECT_EQ(ScenarioServices::CloudSaveOrWarn(), nullptr);
  // One warning per service: popup, UI_Game, PersistentGameObject, camera, cloud.
  EXPECT_EQ(log.Count(LogType::Warning), 5u);
}

TEST(ScenarioServicesTest, FakePopupAnswersFromItsQueueAndRefusesWhileShowing) {
  ostrel::Engine engine;
  auto* go = ostrel::GameObject::Create("UI_Game");
  // Adding the component runs Awake, which creates the popups, so main() can be used right after.
  auto* ui = go->AddComponent<FakeUIGame>();
  ScopedServices services(ui, nullptr, nullptr);
  LogCapture log;
  testing::FakeMessagePopup* popup = ui->main();
  // Answers are used in order. "confirm@2" waits for two updates of its message; the other two
  // have no delay and land on the first tick after their message opens.
  popup->answers = {"confirm@2", "choice:1", "continue"};

  std::vector<std::string> got;
  EXPECT_TRUE(popup->ShowConfirmCancelMessage("Q1", "y", "n", {}, [&](bool d) { got.push_back(d ? "yes" : "no"); }));
  EXPECT_TRUE(ScenarioServices::IsShowingMessage());
  // The refusal must leave Q1 alone: its callback still receives the answer below, and no queued
  // answer is used up.
  EXPECT_FALSE(popup->ShowNormalMessage("other", {}, false, nullptr));
  EXPECT_TRUE(log.Contains(LogType::Error, kPopupAlreadyOpen));
  engine.Tick(0.02f);
  EXPECT_TRUE(got.empty());  // answers after two frames
  engine.Tick(0.02f);
  EXPECT_EQ(got, std::vector<std::string>{"yes"});
  EXPECT_FALSE(ui->IsShowingMessage());

  MessageChoiceItem a, b, gated;
  a.Localization.Key = "A";
  b.Localization.Key = "B";
  gated.Localization.Key = "G";
  gated.HasDependencies = true;  // no requirement: not offered
  // The gated item is dropped before indexing, so "choice:1" counts within {A, B} and picks B, not
  // G.
  ASSERT_TRUE(popup->ShowMultipleChoiceMessage("Q2", {}, {a, gated, b}, std::nullopt,
                                               [&](const MessageChoiceItem& c) { got.push_back(c.Localization.Key); },
                                               nullptr));
  engine.Tick(0.02f);
  EXPECT_EQ(got.back(), "B");

  ASSERT_TRUE(ScenarioServices::ShowNormalMessage(popup, "N", [&] { got.push_back("continued"); }));
  // The player can always continue a scenario message.
  EXPECT_TRUE(popup->lastContinueOffered);
  engine.Tick(0.02f);
  EXPECT_EQ(got.back(), "continued");

  // Empty queue: it keeps showing.
  ASSERT_TRUE(ScenarioServices::ShowNormalMessage(popup, "stuck", nullptr));
  engine.TickFrames(5, 0.02f);
  EXPECT_TRUE(ScenarioServices::IsShowingMessage());
  // Hiding is not closing: a hidden message still blocks, until Close ends it.
  popup->SetVisibility(false);
  EXPECT_TRUE(ScenarioServices::IsShowingMessage());
  popup->Close();
  EXPECT_FALSE(ScenarioServices::IsShowingMessage());

  const auto trace = TakeTrace();
  const std::vector<std::string> expected{"message.confirm Q1", "message.refused normal other", "message.answer confirm",
                                          "message.choice Q2",  "message.answer choice:1",      "message.normal N",
                                          "message.answer continue", "message.normal stuck",   "message.visible false",
                                          "message.close"};
  EXPECT_EQ(trace, expected);
  // Destroyed while the engine still exists. OnDestroy takes the UI out of ScenarioServices, so no
  // dangling pointer stays registered.
  ostrel::Object::DestroyImmediate(go);
}

TEST(CloudSaveToolsTest, ChecksumIsLowerCaseMd5AndMissingFileRaises) {
  const std::string dir = ::testing::TempDir() + "/checksum_test";
  std::filesystem::create_directories(dir);
  // An empty file has a digest of its own, so it must not be treated like the missing file, which
  // throws.
  ASSERT_TRUE(ostrel::File::WriteAllText(dir + "/empty", ""));
  ASSERT_TRUE(ostrel::File::WriteAllText(dir + "/abc", "abc"));
  EXPECT_EQ(CloudSaveTools::GetFileChecksum(dir + "/empty"), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(CloudSaveTools::GetFileChecksum(dir + "/abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_THROW(CloudSaveTools::GetFileChecksum(dir + "/missing"), MOSK::Common::FileNotFoundException);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace MOSK::VARN

namespace MOSK::VARN {
namespace {

TEST(MessageChoiceItemTest, AnItemWithoutAnEventIsInvalidElseItsLabelDecides) {
  struct Case {
    const char* event;
    const char* key;
    bool allowNull;
    bool valid;
    const char* error;
  };
  // The event is checked before the key: the second row has a usable key and still fails on its
  // empty event, and the first shows that allowNull does not excuse that. allowNull matters for an
  // empty key: "GO" without a key passes with true and fails with false.
  const std::vector<Case> cases = {
      {"", "", true, false, "Null event detected!"},
      {"", "ANY_KEY", false, false, "Null event detected!"},
      {"GO", "", true, true, ""},
      {"GO", "", false, false, "Empty Key detected!"},
  };
  for (const Case& c : cases) {
    MessageChoiceItem item;
    item.Event = c.event;
    item.Localization.Key = c.key;
    // The old text proves that IsValid overwrites the output even on success, where it must come
    // back empty.
    std::string error = "stale";
    EXPECT_EQ(item.IsValid(c.allowNull, error), c.valid) << c.event << "/" << c.key;
    EXPECT_EQ(error, c.error) << c.event << "/" << c.key;
  }
  // The popup placement's four-field form.
  const PopupOptions placed(true, PopupCenterOn::Porthole, ostrel::Vector3(1, 2, 3), 7);
  EXPECT_TRUE(placed.UseWorldPosition);
  EXPECT_EQ(placed.Pivot, PopupCenterOn::Porthole);
  EXPECT_EQ(placed.WorldPosition, ostrel::Vector3(1, 2, 3));
  EXPECT_EQ(placed.ExtraSpriteId, 7);
  const ConfirmCancelLocalization captions("UI_CONFIRM", "UI_CANCEL");
  EXPECT_EQ(captions.ConfirmLocalization.Key, "UI_CONFIRM");
  EXPECT_EQ(captions.CancelLocalization.Key, "UI_CANCEL");
}

}  // namespace
}  // namespace MOSK::VARN
