/*
 * Runs the components inside a ticking engine, with a test shell supplying the preferences, and
 * checks the resulting scene state or the logged warning. Several tests build their object
 * inactive, fill in the component and only then activate it, because Awake sorts the lists and
 * OnEnable may apply them at once. Components that work in Update need a Frame before their
 * results can be checked; those that write from the preference callback are checked without one.
 */
#include "sdk/ui/modifiers.h"

#include <gtest/gtest.h>

#include "platform/canvas/canvas_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "sdk/core/localization_manager.h"
#include "sdk/core/sdk_services_testing.h"
#include "sdk/ui/interface_testing.h"

namespace KelvaneNet::UserInterface {
namespace {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;
using Mode = DisplayMode;

// The canvas base is constructed before `shell_` and destroyed after it, so the base's engine is
// there for the shell's whole life.
class ModifiersTest : public ::testing::Test, public ostrel::canvas::testing::CanvasTestBase {
 protected:
  void SetMode(Mode mode) { shell_.shell->Preferences()->SetInterfaceDisplayMode(mode); }
  // A reference rect of aspect `aspect` (height 100, centred pivot).
  RectTransform* Reference(float aspect) {
    // Half of each side lies below and left of the centred pivot, so 1.6 becomes a 160 x 100 rect
    // and reads back as -80 / -50.
    RectTransform* r = ostrel::canvas::testing::AddRect(static_cast<ostrel::GameObject*>(nullptr), "Reference",
                                                         Vector2(100 * aspect, 100));
    return r;
  }
  Testing::InterfaceShell shell_;
};

// The lookup sees only a count and an index callback, so plain mode lists can stand for any of the
// modifiers' entry types.
TEST(DisplayModeLookupTest, ExactThenLastUnknownThenNone) {
  struct Case {
    const char* name;
    std::vector<Mode> entries;
    Mode wanted;
    int expected;
  };
  // The rows separate position from priority: an exact match wins even behind an Unknown entry,
  // and of two Unknown entries the one at index 2 is taken, not the one at 0.
  const Case cases[] = {
      {"exact", {Mode::Unknown, Mode::Big, Mode::Small}, Mode::Big, 1},
      {"unknown fallback", {Mode::Small, Mode::Unknown}, Mode::Big, 1},
      {"the later unknown", {Mode::Unknown, Mode::Small, Mode::Unknown}, Mode::Regular, 2},
      {"exact before unknown", {Mode::Unknown, Mode::Regular}, Mode::Regular, 1},
      {"none", {Mode::Small, Mode::Big}, Mode::Regular, -1},
      {"empty", {}, Mode::Regular, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindDisplayModeEntry(static_cast<int>(c.entries.size()), c.wanted,
                                   [&](int i) { return c.entries[static_cast<size_t>(i)]; }),
              c.expected);
  }
}

// At 0.9 the fraction is (0.9 - 0.5) / 1 = 0.4: below half, so the lower entry sets the object,
// and the width is 100 + 0.4 * 100 = 140. At 1.2 it is 0.7, giving the upper entry and 170. The
// values 0.2 and 3.0 lie outside the list and take the end entries unchanged.
TEST_F(ModifiersTest, BetweenAspectsObjectsTakeTheNearerAndRectsInterpolate) {
  struct Case {
    float value;
    bool firstActive;   // the entry for aspect 0.5 has it active, the one for 1.5 not
    float size;         // 0.5 gives 100, 1.5 gives 200
  };
  for (const Case c : {Case{0.9f, true, 140}, Case{1.2f, false, 170}, Case{0.2f, true, 100}, Case{3.0f, false, 200}}) {
    SCOPED_TRACE(c.value);
    RectTransform* reference = Reference(c.value);
    ostrel::GameObject* target = ostrel::GameObject::Create("Target");
    ostrel::GameObject* go = ostrel::GameObject::Create("Modified");
    // Kept inactive until the lists are filled; otherwise Awake would sort an empty list and the
    // reversed entries would stay reversed.
    go->SetActive(false);
    RectTransform::Of(go);
    auto* objects = go->AddComponent<GameObjectModifier>();
    objects->strategy = ModifierStrategy::PerAspect;
    objects->reference = reference;
    objects->_gameObjects = {target};
    // Given out of order: sorted when the component starts.
    objects->aspectSpecifications = {{1.5f, {{Mode::Unknown, {{false}}}}}, {0.5f, {{Mode::Unknown, {{true}}}}}};
    auto* rect = go->AddComponent<RectTransformModifier>();
    rect->strategy = ModifierStrategy::PerAspect;
    rect->reference = reference;
    RectTransformModifier::RectTransformSpecification small, big;
    small.sizeDelta = Vector2(100, 100);
    big.sizeDelta = Vector2(200, 200);
    // Unknown entries fit whichever mode the shell is in, so only the aspect decides here.
    rect->aspectSpecifications = {{0.5f, {{Mode::Unknown, small}}}, {1.5f, {{Mode::Unknown, big}}}};
    go->SetActive(true);
    Frame();
    EXPECT_EQ(target->activeSelf(), c.firstActive);
    EXPECT_NEAR(RectTransform::Of(go)->sizeDelta().x, c.size, 1e-3f);
  }
}

TEST_F(ModifiersTest, PerModeListsUseTheUnknownEntryAndShortListsChangeNothing) {
  Foundation::Testing::LogRecorder log;
  // Big has no entry of its own in the list below, so the Unknown entry applies: A off, B on.
  SetMode(Mode::Big);
  ostrel::GameObject* a = ostrel::GameObject::Create("A");
  ostrel::GameObject* b = ostrel::GameObject::Create("B");
  ostrel::GameObject* go = ostrel::GameObject::Create("PerMode");
  go->SetActive(false);
  auto* modifier = go->AddComponent<GameObjectModifier>();
  modifier->_gameObjects = {a, b};
  modifier->displayModeSpecifications = {{Mode::Small, {{true}, {true}}}, {Mode::Unknown, {{false}, {true}}}};
  go->SetActive(true);
  Frame();
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());

  // Small: its list has one entry for two objects.
  modifier->displayModeSpecifications[0].objects = {{true}};
  // Editing the list asks for no update by itself. The mode change raises the flag, and the next
  // frame applies the list.
  SetMode(Mode::Small);
  Frame();
  // The short list's one entry would switch A on, so A still being off shows that nothing was
  // written, not even the part that fits.
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(log.Contains("PerMode: the list has fewer entries than objects; left as it is"));
  // No entry at all for the mode.
  modifier->displayModeSpecifications = {{Mode::Big, {{true}, {true}}}};
  SetMode(Mode::Regular);
  Frame();
  // The remaining entry would also activate A, but it is for Big and there is no Unknown entry to
  // fall back on.
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(log.Contains("PerMode: no entry for the display mode; left as it is"));
}

// There is no Frame call in this test: both components apply in OnEnable and again inside the call
// that changes the mode.
TEST_F(ModifiersTest, LayoutElementsAndImagesFollowTheMode) {
  SetMode(Mode::Small);
  ostrel::GameObject* go = ostrel::GameObject::Create("Element");
  go->SetActive(false);
  auto* element = go->AddComponent<ostrel::canvas::LayoutElement>();
  auto* image = go->AddComponent<ostrel::canvas::Image>();
  auto* layout = go->AddComponent<LayoutElementModifier>();
  LayoutElementModifier::DisplayModeToLayoutElement smallValues;
  smallValues.displayMode = Mode::Small;
  smallValues.preferredHeight = 40;
  // Its mode stays at the default Unknown, which makes it the entry used for Big later.
  LayoutElementModifier::DisplayModeToLayoutElement otherValues;
  otherValues.preferredHeight = 80;
  otherValues.ignoreLayout = true;
  layout->displayModeToLayoutElementParameters = {smallValues, otherValues};
  auto* sprites = go->AddComponent<ImageModifier>();
  auto texture = std::make_shared<ostrel::Texture2D>(2, 2);
  auto one = ostrel::Sprite::Create(texture, ostrel::Rect(0, 0, 1, 1));
  auto two = ostrel::Sprite::Create(texture, ostrel::Rect(0, 0, 2, 2));
  // The Unknown entry comes first on purpose: Small must still find its exact entry behind it.
  sprites->displayModeToSprite = {{Mode::Unknown, two}, {Mode::Small, one}};
  go->SetActive(true);
  EXPECT_EQ(element->preferredHeight(), 40);
  EXPECT_FALSE(element->ignoreLayout());
  EXPECT_EQ(image->sprite(), one);
  SetMode(Mode::Big);
  EXPECT_EQ(element->preferredHeight(), 80);
  EXPECT_TRUE(element->ignoreLayout());
  EXPECT_EQ(image->sprite(), two);
}

TEST_F(ModifiersTest, TheHomogenizerGivesEveryLabelTheSmallestAutoSize) {
  ostrel::canvas::Canvas* canvas = MakeCanvas();
  ostrel::GameObject* go = ostrel::canvas::testing::AddRect(canvas->gameObject(), "Labels", Vector2(800, 400))->gameObject();
  go->SetActive(false);
  auto* homogenizer = go->AddComponent<FontSizeHomogenizer>();
  std::vector<ostrel::canvas::RichTextLabel*> labels;
  // The text is short for a 600 x 100 rect, so each label is expected to reach its own maximum.
  // The common size is then the smallest maximum, 24, which is neither first nor last in the list.
  for (int max : {30, 24, 27}) {
    auto* rect = ostrel::canvas::testing::AddRect(go, "Label" + std::to_string(max), Vector2(600, 100));
    auto* label = rect->gameObject()->AddComponent<ostrel::canvas::RichTextLabel>();
    label->SetText("Ok");
    label->SetFontSizeMin(10);
    label->SetFontSizeMax(max);
    labels.push_back(label);
    homogenizer->labels.emplace_back(label);
  }
  auto* empty = ostrel::canvas::testing::AddRect(go, "Empty", Vector2(600, 100))
                    ->gameObject()->AddComponent<ostrel::canvas::RichTextLabel>();
  // A size unlike the others shows whether the homogenizer touched this label.
  empty->SetFontSize(50);
  homogenizer->labels.emplace_back(empty);
  go->SetActive(true);
  // Settling takes two passes when both measure the same size; five frames leave room for them.
  for (int i = 0; i < 5; ++i) Frame();
  for (auto* label : labels) {
    EXPECT_EQ(label->fontSize(), 24) << label->gameObject()->name();
    EXPECT_FALSE(label->enableAutoSizing());
  }
  EXPECT_EQ(empty->fontSize(), 50);  // no text: not a candidate
  EXPECT_EQ(homogenizer->updateCount(), 0);
  // The size kept from the last pass, which the next request will be compared with.
  EXPECT_FLOAT_EQ(homogenizer->stabilizedFontSize(), 24.0f);
}

// 0.99 itself already counts as two columns, and 0.98 is just below. Both slots are listed in both
// layouts, so their parents show which layout was chosen.
TEST_F(ModifiersTest, ColumnsSwitchAtTheTwoColumnAspect) {
  struct Case {
    float aspect;
    bool two;
  };
  for (const Case c : {Case{0.99f, true}, Case{0.98f, false}, Case{1.6f, true}}) {
    SCOPED_TRACE(c.aspect);
    ostrel::GameObject* go = ostrel::GameObject::Create("Columns");
    // This component does its work in Update alone, so it can be added to an active object and
    // filled in before the first frame.
    auto* columns = go->AddComponent<ColumnsLayoutGroup>();
    columns->_aspectReference = Reference(c.aspect);
    ostrel::GameObject* vertical = ostrel::GameObject::Create("Vertical");
    ostrel::GameObject* left = ostrel::GameObject::Create("Left");
    ostrel::GameObject* right = ostrel::GameObject::Create("Right");
    ostrel::GameObject* slotA = ostrel::GameObject::Create("A");
    ostrel::GameObject* slotB = ostrel::GameObject::Create("B");
    columns->_verticalSlotContainer = vertical->transform();
    columns->_horizontalLeftSlotContainer = left->transform();
    columns->_horizontalRightSlotContainer = right->transform();
    columns->_verticalSlots = {slotA->transform(), slotB->transform()};
    columns->_horizontalLeftSlots = {slotA->transform()};
    columns->_horizontalRightSlots = {slotB->transform()};
    // One frame is enough, because the stored aspect of 0 differs from every row's aspect.
    Frame();
    EXPECT_EQ(vertical->activeSelf(), !c.two);
    EXPECT_EQ(left->activeSelf(), c.two);
    EXPECT_EQ(slotA->transform()->parent(), (c.two ? left : vertical)->transform());
    EXPECT_EQ(slotB->transform()->parent(), (c.two ? right : vertical)->transform());
  }
}

TEST_F(ModifiersTest, ScalerSafeAreaAndTheDeveloperShortcut) {
  // Scaler: the smaller of the two ratios.
  RectTransform* rect = ostrel::canvas::testing::AddRect(static_cast<ostrel::GameObject*>(nullptr), "Scaled", Vector2(100, 100));
  ostrel::GameObject* target = ostrel::GameObject::Create("Target");
  auto* scaler = rect->gameObject()->AddComponent<ScalerHelper>();
  scaler->_referenceSize = Vector2(200, 100);
  scaler->_targets = {target->transform()};
  // The ratios are 300 / 200 = 1.5 and 600 / 100 = 6, and the smaller one is expected.
  rect->SetSizeDelta(Vector2(300, 600));
  // Called directly, so the check does not depend on when the canvas reports the new size.
  scaler->OnRectTransformDimensionsChange();
  EXPECT_FLOAT_EQ(target->transform()->localScale().x, 1.5f);

  // Safe area: anchors are its fractions of the screen.
  SetScreen(1000, 500);
  // On the 1000 x 500 screen the lower corner is 100 / 1000 and 50 / 500, both 0.1; the upper one
  // is 900 / 1000 and 450 / 500, both 0.9.
  ostrel::Screen::BackendSetSafeArea(ostrel::Rect(100, 50, 800, 400));
  RectTransform* safe = ostrel::canvas::testing::AddRect(static_cast<ostrel::GameObject*>(nullptr), "Safe");
  safe->gameObject()->AddComponent<SafeAreaRectTransform>();
  Frame();
  EXPECT_EQ(safe->anchorMin(), Vector2(0.1f, 0.1f));
  EXPECT_EQ(safe->anchorMax(), Vector2(0.9f, 0.9f));
  // The override is held by Screen's static state, not by this test's objects, so it is taken back
  // here.
  ostrel::Screen::BackendSetSafeArea(std::nullopt);

  // Shortcut: only with Ctrl+Alt held.
  ostrel::GameObject::Create("Switcher")->AddComponent<InterfaceSwitcher>();
  struct Case {
    std::vector<ostrel::KeyCode> held;
    ostrel::KeyCode key;
    Mode expected;
  };
  using K = ostrel::KeyCode;
  // The rows share one shell and build on each other. S alone leaves Regular, Control without Alt
  // leaves the Big of the row before, and the last row mixes a left Control with a right Alt.
  for (const Case& c : {Case{{}, K::S, Mode::Regular}, Case{{K::LeftControl, K::LeftAlt}, K::S, Mode::Small},
                       Case{{K::RightControl, K::RightAlt}, K::B, Mode::Big},
                       Case{{K::LeftControl}, K::R, Mode::Big}, Case{{K::LeftControl, K::RightAlt}, K::R, Mode::Regular}}) {
    // The modifiers go down one frame before the key and come up one frame after its release, so
    // they are held when it is pressed. The four ticks cover frames f to f + 3.
    const int f = nextFrame();
    for (K k : c.held) input->AtFrame(f, ostrel::InputEvent::KeyDownEvent(k));
    input->KeyPress(f + 1, f + 2, c.key);
    for (K k : c.held) input->AtFrame(f + 3, ostrel::InputEvent::KeyUpEvent(k));
    engine.TickFrames(4, 0.02f);
    EXPECT_EQ(shell_.shell->Preferences()->InterfaceDisplayMode(), c.expected);
  }
}

}  // namespace
}  // namespace KelvaneNet::UserInterface

namespace KelvaneNet::UserInterface {
namespace {

// A minimal document with an empty body: the switcher reads just the target language from it.
std::shared_ptr<ostrel::TextAsset> Xliff(const std::string& name, const std::string& language) {
  const std::string xml = "<?xml version=\"1.0\"?><xliff version=\"1.2\"><file source-language=\"en-US\" "
                          "target-language=\"" + language + "\" datatype=\"plaintext\" original=\"x\"><body>"
                          "</body></file></xliff>";
  return std::make_shared<ostrel::TextAsset>(name, std::vector<uint8_t>(xml.begin(), xml.end()));
}

TEST_F(ModifiersTest, TheShortcutsFunctionKeysPickTheLanguageFilesInOrder) {
  auto* localization = shell_.shell->LocalizationManager();
  ASSERT_NE(localization, nullptr);
  // Set before the switcher is created, since its Awake reads the files once. The third file
  // repeats en_US and must not take up a function key.
  localization->xliffFiles = {Xliff("en", "en-US"), Xliff("fr", "fr-FR"), Xliff("en2", "en-US")};
  auto* switcher = ostrel::GameObject::Create("Switcher")->AddComponent<InterfaceSwitcher>();
  EXPECT_EQ(switcher->_languages, (std::vector<Foundation::Localization::Language>{
                                      Foundation::Localization::Language::en_US, Foundation::Localization::Language::fr_FR}));
  struct Case {
    ostrel::KeyCode key;
    bool asksFrench;  // French is not among the shell's languages: asking for it is logged
  };
  using K = ostrel::KeyCode;
  // F1 is index 0, en_US, and F2 is index 1, fr_FR. F9 would be index 8 and is limited to the last
  // one, 1, so it asks for French as well.
  for (const Case& c : {Case{K::F1, false}, Case{K::F2, true}, Case{K::F9, true}}) {
    SCOPED_TRACE(static_cast<int>(c.key));
    // A new recorder for each row, so a message from an earlier key cannot satisfy this row's
    // checks.
    Foundation::Testing::LogRecorder log;
    const int f = nextFrame();
    input->AtFrame(f, ostrel::InputEvent::KeyDownEvent(K::LeftControl));
    input->AtFrame(f, ostrel::InputEvent::KeyDownEvent(K::LeftAlt));
    input->KeyPress(f + 1, f + 2, c.key);
    input->AtFrame(f + 3, ostrel::InputEvent::KeyUpEvent(K::LeftControl));
    input->AtFrame(f + 3, ostrel::InputEvent::KeyUpEvent(K::LeftAlt));
    engine.TickFrames(4, 0.02f);
    EXPECT_EQ(log.Contains("fr_FR is not part of supported languages"), c.asksFrench);
    // Expected in the French rows too: the unsupported request still ends with en_US being saved.
    EXPECT_TRUE(log.Contains("Save language preference: en_US"));
  }
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
