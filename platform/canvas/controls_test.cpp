/*
 * Drives toggles, a dropdown, an input field and a slider through scripted mouse and key input and
 * checks their values, their callbacks and the current selection. The fixtures build on one
 * another: the base one adds an event system and a root canvas, and the derived ones add a control
 * with its callbacks recorded in vectors. Positions are given relative to the screen centre, so
 * the clicks depend on the sizes and anchors chosen in the set-up. Helpers tick the engine
 * themselves, which is why checks can follow an input directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_testing.h"
#include "platform/canvas/dropdown.h"
#include "platform/canvas/input_field.h"
#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"

namespace ostrel::canvas {
namespace {

using testing::AddRect;

class ControlsTest : public ::testing::Test, public testing::CanvasTestBase {
 protected:
  void SetUp() override {
    events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    root = MakeCanvas()->GetComponent<RectTransform>();
  }
  // Schedules the text for the next frame and runs that one frame, so the focused field has
  // received it on return.
  void Type(const std::string& text) {
    input->Type(nextFrame(), text);
    engine.TickFrames(1, 0.02f);
  }
  EventSystem* events = nullptr;
  RectTransform* root = nullptr;
};

// Runs the same steps with and without switch-off and compares the recorded changes, where "1+"
// means that toggle 1 went on and "1-" that it went off.
TEST_F(ControlsTest, ToggleGroupExclusivity) {
  for (bool allowOff : {false, true}) {
    SCOPED_TRACE(allowOff ? "with switch-off" : "without switch-off");
    auto* group = AddRect(root, "group")->gameObject()->AddComponent<ToggleGroup>();
    group->allowSwitchOff = allowOff;
    std::vector<Toggle*> t;
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
      RectTransform* rt = AddRect(root, "t" + std::to_string(i), {50, 50});
      // The toggles sit at x = -200, 0 and 200 and are 50 wide, so a click at the centre hits
      // toggle 1 alone.
      rt->SetAnchoredPosition({-200.0f + 200 * i, 0});
      rt->gameObject()->AddComponent<Image>();
      auto* toggle = rt->gameObject()->AddComponent<Toggle>();
      toggle->onValueChanged.Add([&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
      toggle->SetGroup(group);
      t.push_back(toggle);
    }
    group->EnsureValidState();
    EXPECT_EQ(t[0]->isOn(), !allowOff);  // without switch-off one toggle is always on
    // Drops what the set-up reported, so the lists compared below start from the same point in
    // both passes.
    changes.clear();
    // Without switch-off toggle 0 is on already, so this reports nothing; with switch-off it gives
    // the "0+" at the head of the expected list.
    t[0]->SetIsOn(true);
    Click(At(0, 0));
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{t[1]});
    Click(At(0, 0));  // clicking the toggle that is on
    if (allowOff) {
      EXPECT_TRUE(group->ActiveToggles().empty());
      EXPECT_FALSE(group->AnyTogglesOn());
    } else {
      EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{t[1]});
    }
    // The silent set still turns toggle 1 off through the group, but neither change reaches the
    // callbacks: no "2+" and, without switch-off, no "1-" appears below.
    t[2]->SetIsOnWithoutNotify(true);
    EXPECT_EQ(group->GetFirstActiveToggle(), t[2]);
    EXPECT_FALSE(t[1]->isOn());
    if (allowOff) {
      EXPECT_EQ(changes, (std::vector<std::string>{"0+", "0-", "1+", "1-"}));
    } else {
      EXPECT_EQ(changes, (std::vector<std::string>{"0-", "1+"}));
    }
    // The callbacks hold a reference to this pass's `changes`, and the next pass puts its toggles
    // in the same places, so these must be gone before the loop goes round.
    for (Toggle* x : t) Object::DestroyImmediate(x->gameObject());
    Object::DestroyImmediate(group->gameObject());
  }
}

// Builds a dropdown with its template by hand. The caption is a rich text label while the item
// text is a plain one, so both kinds of text are in use.
class DropdownTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RectTransform* rt = AddRect(root, "dropdown", {160, 30});
    rt->SetAnchoredPosition({0, 200});
    rt->gameObject()->AddComponent<Image>();
    dropdown = rt->gameObject()->AddComponent<Dropdown>();
    RectTransform* caption = AddRect(rt, "caption", {160, 30});
    dropdown->captionText = caption->gameObject()->AddComponent<RichTextLabel>();
    // Template: 160 x 150 below the control, items 30 high.
    RectTransform* tmpl = AddRect(rt, "Template", {160, 150});
    // Anchored to the control's bottom edge with its pivot at the top, the template hangs from y =
    // 200 - 15 = 185 and takes the control's width of 160.
    tmpl->SetAnchors({0, 0}, {1, 0});
    tmpl->SetPivot({0.5f, 1});
    tmpl->SetSizeDelta({0, 150});
    tmpl->gameObject()->AddComponent<Image>();
    RectTransform* item = AddRect(tmpl, "Item", {160, 30});
    item->gameObject()->AddComponent<Toggle>();
    RectTransform* label = AddRect(item, "Item Label", {160, 30});
    auto* look = label->gameObject()->AddComponent<Text>();
    look->SetFontSize(12);
    dropdown->itemText = look;
    dropdown->templateRect = tmpl;
    // The dropdown hides its template when it is enabled, but here the template is assigned after
    // the component was added, so the test has to hide it.
    tmpl->gameObject()->SetActive(false);
    dropdown->AddOptions(std::vector<std::string>{"Red", "Green", "Blue"});
    dropdown->onValueChanged.Add([this](int v) { changes.push_back(v); });
    Frame();
  }
  // The n-th item's centre: the list hangs from y = 185 (relative to the centre), items 30 high.
  static Vector2 Item(int n) { return At(0, 185 - 15 - 30.0f * n); }
  Dropdown* dropdown = nullptr;
  std::vector<int> changes;
};

TEST_F(DropdownTest, PickByClick) {
  EXPECT_EQ(dropdown->captionText->text(), "Red");
  Click(At(0, 200));
  ASSERT_TRUE(dropdown->IsExpanded());
  ASSERT_EQ(dropdown->items().size(), 3u);
  EXPECT_TRUE(dropdown->items()[0]->isOn());
  // Item 2 is centred at y = 185 - 15 - 60 = 110. Three options need 90 units, less than the
  // template's 150, so the list ends at y = 95 and the item is fully visible.
  Click(Item(2));
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(dropdown->captionText->text(), "Blue");
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_EQ(GameObject::Find("Dropdown List"), nullptr);
}

// Works the list by keys alone: opening it moves the selection to the item of the current value,
// and closing it gives the selection back to the dropdown.
TEST_F(DropdownTest, PickBySubmitAndKeysAndCancel) {
  events->SetSelectedGameObject(dropdown->gameObject());
  PressKey(KeyCode::Return);
  ASSERT_TRUE(dropdown->IsExpanded());
  EXPECT_EQ(events->currentSelectedGameObject(), dropdown->items()[0]->gameObject());
  PressKey(KeyCode::DownArrow);
  PressKey(KeyCode::DownArrow);
  PressKey(KeyCode::DownArrow);  // stays on the last item
  EXPECT_EQ(events->currentSelectedGameObject(), dropdown->items()[2]->gameObject());
  PressKey(KeyCode::UpArrow);
  PressKey(KeyCode::Return);
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_EQ(events->currentSelectedGameObject(), dropdown->gameObject());
  // Cancel closes without a change; a silent set changes the caption only.
  PressKey(KeyCode::Return);
  ASSERT_TRUE(dropdown->IsExpanded());
  PressKey(KeyCode::Escape);
  EXPECT_FALSE(dropdown->IsExpanded());
  dropdown->SetValueWithoutNotify(0);
  EXPECT_EQ(dropdown->captionText->text(), "Red");
  // The single entry is the pick of item 1. The cancelled list and the silent set to 0 added
  // nothing.
  EXPECT_EQ(changes, std::vector<int>{1});
  // Three options allow the values 0 to 2, so 7 becomes 2.
  dropdown->SetValue(7);  // clamped
  EXPECT_EQ(dropdown->value(), 2);
}

TEST_F(DropdownTest, TheBlockerClosesTheList) {
  Click(At(0, 200));
  ASSERT_TRUE(dropdown->IsExpanded());
  GameObject* blocker = dropdown->blocker();
  ASSERT_NE(blocker, nullptr);
  // The blocker is drawn under the list and over everything else.
  EXPECT_EQ(blocker->transform()->GetSiblingIndex() + 1, dropdown->list()->transform()->GetSiblingIndex());
  // This point is far outside both the control and the list, so the click can land on the blocker,
  // which covers the whole canvas.
  Click(At(-600, -300));
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(GameObject::Find("Blocker"), nullptr);
}

// Records each value change and each end of an edit separately, so a test can tell a silent set
// from a typed one and see which text an edit ended with.
class InputFieldTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RectTransform* rt = AddRect(root, "field", {300, 30});
    rt->gameObject()->AddComponent<Image>();
    field = rt->gameObject()->AddComponent<InputField>();
    field->textComponent = AddRect(rt, "text", {300, 30})->gameObject()->AddComponent<Text>();
    field->placeholder = AddRect(rt, "placeholder", {300, 30})->gameObject()->AddComponent<Text>();
    field->onValueChanged.Add([this](const std::string& s) { values.push_back(s); });
    field->onEndEdit.Add([this](const std::string& s) { ends.push_back(s); });
    Frame();
  }
  InputField* field = nullptr;
  std::vector<std::string> values, ends;
};

TEST_F(InputFieldTest, TypingTheCaretAndEndingTheEdit) {
  EXPECT_TRUE(field->placeholder->enabled());
  Click(At(0, 0));
  ASSERT_TRUE(field->isFocused());
  Type("héllo");
  EXPECT_EQ(field->text(), "héllo");
  // The caret counts characters, not bytes: "é" takes two bytes in UTF-8, yet the caret stands at
  // 5 and not at 6.
  EXPECT_EQ(field->caretPosition(), 5);
  EXPECT_FALSE(field->placeholder->enabled());
  PressKey(KeyCode::LeftArrow);
  PressKey(KeyCode::LeftArrow);
  // Two steps left put the caret at 3, between the two l's and the o's left neighbour, so this
  // removes the character at index 2 and leaves "hélo".
  PressKey(KeyCode::Backspace);
  EXPECT_EQ(field->text(), "hélo");
  PressKey(KeyCode::Home);
  PressKey(KeyCode::Delete);
  EXPECT_EQ(field->text(), "élo");
  PressKey(KeyCode::End);
  Type("!");
  EXPECT_EQ(field->text(), "élo!");
  EXPECT_EQ(field->textComponent->text(), "élo!");
  PressKey(KeyCode::Return);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"élo!"});
  EXPECT_EQ(values.back(), "élo!");
  // Typing while not focused does nothing.
  Type("x");
  EXPECT_EQ(field->text(), "élo!");
}

// Follows one field through two edits: the first is cancelled and the second is ended by losing
// the selection.
TEST_F(InputFieldTest, MaskLimitSilentSetAndEscape) {
  field->SetContentType(InputField::ContentType::Password);
  field->SetCharacterLimit(4);
  field->SetTextWithoutNotify("secret");
  // The limit also cuts text set from code: four of the six characters stay. The mask changes what
  // the text component shows, not what text() returns.
  EXPECT_EQ(field->text(), "secr");
  EXPECT_EQ(field->textComponent->text(), "****");
  EXPECT_TRUE(values.empty());
  events->SetSelectedGameObject(field->gameObject());
  ASSERT_TRUE(field->isFocused());
  Type("xyz");  // full already
  EXPECT_EQ(field->text(), "secr");
  // Makes room for one character under the limit of 4, so "secr" becomes "sec" and then "secZ".
  PressKey(KeyCode::Backspace);
  Type("Z");
  EXPECT_EQ(field->text(), "secZ");
  PressKey(KeyCode::Escape);  // ends the edit with the text it started with
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(field->text(), "secr");
  EXPECT_EQ(ends, std::vector<std::string>{"secr"});
  // Deselecting ends an edit too.
  field->ActivateInputField();
  PressKey(KeyCode::Backspace);
  Type("!");
  events->SetSelectedGameObject(nullptr);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends.back(), "sec!");
  // Leaving the password type must refresh the shown text at once, without another edit.
  field->SetContentType(InputField::ContentType::Standard);
  EXPECT_EQ(field->textComponent->text(), "sec!");
}

// Uses a slider from 0 to 10 in whole steps, 200 wide and centred on the screen, so one step is 20
// pixels of pointer travel.
TEST_F(ControlsTest, SliderClampsStepsAndFollowsThePointer) {
  RectTransform* rt = AddRect(root, "slider", {200, 20});
  rt->gameObject()->AddComponent<Image>();
  RectTransform* area = AddRect(rt, "fill area", {200, 20});
  // The fill area spans the whole slider, which lets the fill's anchors be read as fractions of
  // the range: value 3 of 10 gives anchorMax.x = 0.3.
  area->SetAnchors(Vector2::zero, Vector2::one);
  area->SetSizeDelta(Vector2::zero);
  RectTransform* fill = AddRect(area, "fill", {0, 0});
  auto* slider = rt->gameObject()->AddComponent<Slider>();
  slider->fillRect = fill;
  slider->SetMinValue(0);
  slider->SetMaxValue(10);
  slider->SetWholeNumbers(true);
  std::vector<float> values;
  slider->onValueChanged.Add([&values](float v) { values.push_back(v); });
  slider->SetValue(3.4f);
  EXPECT_EQ(slider->value(), 3.0f);
  EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.3f);
  slider->SetValue(99);
  EXPECT_EQ(slider->value(), 10.0f);
  // The slider starts at x = -100, so -50 gives 50 / 200 * 10 = 2.5, and the value expected is 3.
  // The arrow keys below reach the slider with no explicit selection, so they rely on this click.
  Click(At(-50, 0));  // a quarter of the way
  EXPECT_EQ(slider->value(), 3.0f);  // 2.5 rounds to even
  PressKey(KeyCode::RightArrow);
  EXPECT_EQ(slider->value(), 4.0f);
  // The arrow follows the direction on the screen: with the maximum on the left, the right arrow
  // lowers the value from 4 to 3.
  slider->SetDirection(Slider::Direction::RightToLeft);
  PressKey(KeyCode::RightArrow);
  EXPECT_EQ(slider->value(), 3.0f);
  slider->SetValueWithoutNotify(5);
  // Values are recorded after clamping and rounding, and the silent set to 5 leaves no entry.
  EXPECT_EQ(values, (std::vector<float>{3, 10, 3, 4, 3}));
  // A drag follows the pointer at once (no drag threshold), right to left now.
  values.clear();
  const int f = nextFrame();
  // Measured from the right edge, x = 60 is 40 / 200 * 10 = 2. At x = 64 it is 1.8, which rounds
  // to 2 again and reports nothing, and x = -100 gives 10. So three positions yield two entries.
  input->AtFrame(f, InputEvent::MouseMoveTo(At(60, 0)));
  input->AtFrame(f, InputEvent::MouseDown(0, At(60, 0)));
  input->AtFrame(f + 1, InputEvent::MouseMoveTo(At(64, 0)));
  input->AtFrame(f + 2, InputEvent::MouseMoveTo(At(-100, 0)));
  input->AtFrame(f + 3, InputEvent::MouseUp(0, At(-100, 0)));
  engine.TickFrames(4, 0.02f);
  EXPECT_EQ(values, (std::vector<float>{2, 10}));
  // At the full value the fill, which grows from the right, reaches the left end of its area.
  EXPECT_FLOAT_EQ(fill->anchorMin().x, 0.0f);
}

}  // namespace
}  // namespace ostrel::canvas
