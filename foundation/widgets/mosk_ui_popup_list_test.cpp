/*
 * Runs the drop-down list inside an engine loop with scripted mouse input and checks values,
 * callbacks, geometry, highlight and animation. The fixture builds a camera, a panel and one list
 * whose size, font and borders give round numbers. A typical test adds items, ticks once so that
 * the first item becomes the value, then opens the list by a click or by Show and inspects its
 * labels. The fixture records the value at each callback run in a shared list, so tests clear that
 * list before the step whose callbacks they want to count.
 */
#include "foundation/widgets/mosk_ui_popup_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::Common {
namespace {

using namespace ostrel;
using namespace ostrel::ui;
using Data = MOSK_UIPopupList::ItemData;

// The borders feed the geometry checks: with 2 units of highlight border above and below, a
// 16-unit line takes a 20-unit row, and the background adds its own 4 on each side.
std::shared_ptr<UIAtlas> TestAtlas() {
  auto atlas = std::make_shared<UIAtlas>("ui");
  UISpriteData bg;
  bg.name = "bg";
  bg.width = bg.height = 32;
  bg.borderLeft = bg.borderRight = bg.borderTop = bg.borderBottom = 4;
  atlas->AddSprite(bg);
  UISpriteData hl;
  hl.name = "hl";
  hl.width = hl.height = 16;
  hl.borderLeft = hl.borderRight = hl.borderTop = hl.borderBottom = 2;
  atlas->AddSprite(hl);
  return atlas;
}

// The world origin lies at pixel (960, 540) and one unit is one pixel, so the pointer at (1200,
// 700) stands over world (240, 160).
Vector2 ScreenOf(const Vector3& world) { return {world.x + 960.0f, world.y + 540.0f}; }

class PopupListTest : public ::testing::Test {
 protected:
  // The scripted source has to be in place before the first tick, because events are looked up by
  // frame number. Animation is off by default, so positions are final as soon as Show returns; the
  // animated tests switch it back on before opening.
  void SetUp() override {
    Input::ResetForTests();
    source = std::make_shared<ScriptedInputSource>();
    Input::SetSource(source);
    GameObject::Create("camera")->AddComponent<UICamera>();
    GameObject* root = GameObject::Create("root");
    root->AddComponent<UIPanel>();
    GameObject* go = UITools::AddChild(root, "popup");
    UIWidget* w = go->AddComponent<UIWidget>();
    w->SetDimensions(100, 20);
    UITools::AddWidgetCollider(go);
    popup = go->AddComponent<MOSK_UIPopupList>();
    popup->atlas = TestAtlas();
    popup->backgroundSprite = "bg";
    popup->highlightSprite = "hl";
    popup->trueTypeFont = std::make_shared<TrueTypeFont>("Arial");
    popup->position = PopupListBase::Position::Below;
    popup->isAnimated = false;
    // Records callback runs rather than assignments: an empty value, or one written from inside a
    // callback, leaves no entry. It also checks that current() names this list while its callbacks
    // run.
    EventDelegate::Add(popup->onChange, [this] {
      changes.push_back(popup->value());
      EXPECT_EQ(MOSK_UIPopupList::current(), popup);
    });
  }
  // Input, camera selection and language are static state that would otherwise carry over into the
  // next test.
  void TearDown() override {
    Input::ResetForTests();
    UICamera::ResetState();
    Localization::Reset();
  }
  // The number of the frame that the next Tick will run; events scheduled for it are seen by that
  // tick.
  int frame() const { return Time::frameCount() + 1; }
  // Presses in the next frame and releases in the one after, so two ticks are needed to play the
  // whole click.
  void ClickAt(Vector2 at) {
    source->Click(frame(), frame() + 1, 0, at);
    engine.TickFrames(2, 0.05f);
  }
  // Needs a BoxCollider on the object, which the popup and its item labels have.
  Vector2 CentreOf(GameObject* go) { return ScreenOf(go->GetComponent<BoxCollider>()->bounds().center); }
  UILabel* Label(int i) { return popup->labels()[i].get(); }
  Engine engine;
  std::shared_ptr<ScriptedInputSource> source;
  MOSK_UIPopupList* popup = nullptr;
  std::vector<std::string> changes;
};

// Covers the three cases side by side: A has data and passes the test, B has no data, and C has
// data that the test refuses.
TEST_F(PopupListTest, ItemsWithoutDataOrRefusedByTheTestCannotBePicked) {
  const Data a = MOSK_UIPopupList::MakeData(std::string("en"));
  const Data c = MOSK_UIPopupList::MakeData(std::string("fr"));
  popup->AddItem("A", a);
  popup->AddItem("B");
  popup->AddItem("C", c);
  // Compares the pointers, not the strings, since item data is matched by identity.
  popup->AddIsItemSelectable([c](const Data& d) { return d != c; });
  engine.Tick(0.05f);  // start: the first item becomes the value
  EXPECT_EQ(changes, (std::vector<std::string>{"A"}));
  ClickAt(CentreOf(popup->gameObject()));
  ASSERT_TRUE(popup->isOpen());
  ASSERT_EQ(popup->labels().size(), 3u);
  EXPECT_EQ(Label(0)->color(), popup->textColor);
  EXPECT_EQ(Label(1)->color(), popup->textColorNonSelectable);
  EXPECT_EQ(Label(2)->color(), popup->textColorNonSelectable);
  EXPECT_EQ(Label(1)->gameObject()->name(), "1");
  // The highlight starts on A because A is the current value.
  EXPECT_EQ(popup->highlightedLabel(), Label(0));

  // Hovering or pressing an item that cannot be picked changes nothing.
  source->AtFrame(frame(), InputEvent::MouseMoveTo(CentreOf(Label(1)->gameObject())));
  engine.Tick(0.05f);
  EXPECT_EQ(popup->highlightedLabel(), Label(0));
  // The single recorded change is still the one from the start, so the press on C ran no callback.
  ClickAt(CentreOf(Label(2)->gameObject()));
  EXPECT_EQ(popup->value(), "A");
  EXPECT_EQ(changes.size(), 1u);
  // The subscriber alone would accept a null, which differs from c, so this refusal comes from the
  // missing data itself.
  EXPECT_FALSE(popup->CanSelectItem(nullptr));
  EXPECT_FALSE(popup->CanSelectItem(c));
  EXPECT_TRUE(popup->CanSelectItem(a));
}

// Splits one click over two ticks to show that the value changes on the press while the list stays
// open until the release.
TEST_F(PopupListTest, APressPicksAndTheReleaseCloses) {
  popup->AddItem("A", MOSK_UIPopupList::MakeData(1));
  popup->AddItem("B", MOSK_UIPopupList::MakeData(2));
  engine.Tick(0.05f);
  ClickAt(CentreOf(popup->gameObject()));
  ASSERT_TRUE(popup->isOpen());
  const Vector2 at = CentreOf(Label(1)->gameObject());
  // The move is queued before the press in the same frame, so the pointer is already over the
  // label when the button goes down.
  source->AtFrame(frame(), InputEvent::MouseMoveTo(at));
  source->AtFrame(frame(), InputEvent::MouseDown(0, at));
  engine.Tick(0.05f);
  EXPECT_EQ(popup->value(), "B");
  EXPECT_TRUE(popup->isOpen());
  // The data is stored as a pointer to const int, so the cast back must name that same type.
  EXPECT_EQ(*std::static_pointer_cast<const int>(popup->data()), 2);
  source->AtFrame(frame(), InputEvent::MouseUp(0, at));
  engine.Tick(0.05f);
  EXPECT_FALSE(popup->isOpen());
  EXPECT_EQ(changes, (std::vector<std::string>{"A", "B"}));
}

// SetValue takes any text, so the value can name no item; opening then empties it and the
// highlight falls back to the first row.
TEST_F(PopupListTest, AValueOutsideTheItemsIsClearedOnOpeningWithoutCallbacks) {
  popup->AddItem("A", MOSK_UIPopupList::MakeData(1));
  popup->AddItem("B", MOSK_UIPopupList::MakeData(2));
  engine.Tick(0.05f);
  changes.clear();
  popup->SetValue("Z");
  EXPECT_EQ(popup->data(), nullptr);
  // SetValue("Z") did run the callbacks, so its entry is dropped to leave just what Show adds.
  changes.clear();
  popup->Show();
  EXPECT_EQ(popup->value(), "");
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(popup->highlightedLabel(), Label(0));
  // The highlight sits on its label, shifted by its borders and one unit back.
  const Vector3 hl = popup->highlight()->transform()->localPosition();
  const Vector3 lp = Label(0)->transform()->localPosition();
  EXPECT_EQ(hl, Vector3(lp.x - 2, lp.y + 2, lp.z + 1));
  EXPECT_EQ(hl.z, 0.0f);  // the labels stand at -1
  popup->Show();  // showing an open list closes it
  EXPECT_FALSE(popup->isOpen());
  popup->SetValue("");
  EXPECT_TRUE(changes.empty());  // an empty value runs no callback
}

// Checks the layout by hand-worked numbers, first below the popup and then above it.
TEST_F(PopupListTest, GeometryFollowsTheWidestItemAndTheBorders) {
  popup->AddItem("abc", MOSK_UIPopupList::MakeData(1));
  popup->AddItem("a much longer item", MOSK_UIPopupList::MakeData(2));
  engine.Tick(0.05f);
  popup->Show();
  // Font 16: 8 units a character; the popup (100 wide) leaves 100 - 2 * (4 + 4) = 84.
  const float widest = 18 * 8.0f;
  // "abc" needs only 24 units, but the rows are all widened to the longest text, 18 characters or
  // 144 units.
  EXPECT_EQ(Label(0)->width(), 144);
  EXPECT_EQ(popup->background()->width(), static_cast<int>(widest + 16));
  // Two borders of 4, one padding of 4 and two rows of 20 give 52.
  EXPECT_EQ(popup->background()->height(), 2 * 4 + 4 + 2 * (16 + 4));
  EXPECT_EQ(popup->highlight()->width(), 144 + 4);
  EXPECT_EQ(popup->highlight()->height(), 16 + 4);
  const BoxCollider* box = Label(1)->GetComponent<BoxCollider>();
  // The box is 20 high for a 16-high text, so it fills the whole row and neighbouring rows leave
  // no gap. Its centre is measured from the label's top-left pivot: half of 144 across and half of
  // 16 down.
  EXPECT_EQ(box->size(), Vector3(144, 20, 1));
  EXPECT_EQ(box->center(), Vector3(72, -8, 0));
  // Below the popup: the drop-down starts at the popup's lower-left corner.
  EXPECT_EQ(popup->dropDown()->transform()->localPosition(), Vector3(-50, -10, 0));
  // The first row stands at y -4 and each further row 20 lower; x is the border of 4 plus the
  // padding of 4.
  EXPECT_EQ(Label(1)->transform()->localPosition(), Vector3(8, -24, -1));
  popup->Close();
  // The list must be closed before this, since Show on an open list would close it instead of
  // laying it out anew.
  popup->position = PopupListBase::Position::Above;
  popup->Show();
  // The popup's top edge is at 10; adding 4 and two rows of 20 puts the list's top at 54.
  EXPECT_EQ(popup->dropDown()->transform()->localPosition().y, 10 + 4 + 2 * (16 + 4));
}

// No tick comes first, so the start has not yet chosen a value and SetValue("A") causes the first
// callback run.
TEST_F(PopupListTest, ChangeCallbacksDoNotRecurse) {
  popup->AddItem("A", MOSK_UIPopupList::MakeData(1));
  popup->AddItem("B", MOSK_UIPopupList::MakeData(2));
  int runs = 0;
  EventDelegate::Add(popup->onChange, [&] {
    ++runs;
    popup->SetValue("B");  // writing the value inside a callback does not call back again
  });
  std::string legacy;
  popup->SetOnSelectionChange([&](const std::string& v) { legacy += v; });
  popup->SetValue("A");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(popup->value(), "B");
  // The legacy callback runs before the onChange subscribers, so it sees "A" before the nested
  // write, and it is not called again for "B".
  EXPECT_EQ(legacy, "A");
  EXPECT_EQ(MOSK_UIPopupList::current(), nullptr);
}

// A manual list ignores the popup's own place and width: it opens at the pointer and is sized by
// its texts alone.
TEST_F(PopupListTest, ManualListsOpenAtThePointerAsWideAsTheWidestItem) {
  popup->openOn = MOSK_UIPopupList::OpenOn::Manual;
  popup->AddItem("abc", MOSK_UIPopupList::MakeData(1));
  popup->AddItem("abcdef", MOSK_UIPopupList::MakeData(2));
  engine.Tick(0.05f);
  ClickAt(CentreOf(popup->gameObject()));
  EXPECT_FALSE(popup->isOpen());  // a click does not open a manual list
  GameObject* other = GameObject::Create("other");
  source->AtFrame(frame(), InputEvent::MouseMoveTo(Vector2(1200, 700)));
  engine.Tick(0.05f);
  // Another object holds the selection when the list opens, so selecting the popup itself later
  // counts as the selection moving on.
  UICamera::SetSelectedObject(other);
  popup->Show();
  ASSERT_TRUE(popup->isOpen());
  // Six characters of 8 units make 48, plus 16 for borders and padding; the popup's 100 units play
  // no part.
  EXPECT_EQ(popup->background()->width(), 48 + 16);
  EXPECT_EQ(popup->dropDown()->transform()->localPosition(), Vector3(240, 160, 0));
  // The selection moving on closes the list within a frame.
  UICamera::SetSelectedObject(popup->gameObject());
  engine.Tick(0.05f);
  EXPECT_FALSE(popup->isOpen());
}

// Texts and data must stay in step: removing by data drops both entries of A and leaves the empty
// data entry of B. An unknown text removes nothing.
TEST_F(PopupListTest, ListsAndItemsAreEdited) {
  const Data d = MOSK_UIPopupList::MakeData(7);
  popup->AddItem("A", d);
  popup->AddItem("B");
  popup->RemoveItem("Z");
  EXPECT_EQ(popup->items.size(), 2u);
  popup->RemoveItemByData(d);
  EXPECT_EQ(popup->items, (std::vector<std::string>{"B"}));
  EXPECT_EQ(popup->itemData.size(), 1u);
  popup->Clear();
  EXPECT_TRUE(popup->items.empty());
  popup->Show();  // nothing to show
  EXPECT_FALSE(popup->isOpen());
}

TEST_F(PopupListTest, FontRulesAndLegacyUpgrades) {
  auto bitmap = std::make_shared<UIFont>("Pixel", 20);
  popup->trueTypeFont.reset();
  popup->SetAmbigiousFont(bitmap);
  EXPECT_EQ(popup->ambigiousFont(), bitmap);
  popup->fontSize = 30;
  // A bitmap font is drawn at its own size of 20 and scaled by 30 / 20 = 1.5 to reach the wanted
  // 30.
  EXPECT_EQ(popup->activeFontSize(), 20);
  EXPECT_FLOAT_EQ(popup->activeFontScale(), 1.5f);
  popup->textScale = 1.25f;
  popup->gameObject()->SetActive(false);
  popup->gameObject()->SetActive(true);  // enabling upgrades the legacy scale
  // 20 * 1.25 = 25. The scale is then zeroed, so enabling again does not apply it a second time.
  EXPECT_EQ(popup->fontSize, 25);
  EXPECT_EQ(popup->textScale, 0.0f);
  auto dynamic = std::make_shared<UIFont>("Wrapper", 18);
  dynamic->dynamicFont = std::make_shared<TrueTypeFont>("Noto");
  popup->bitmapFont.reset();
  // The old font field wraps a dynamic font, so enabling moves the inner font to trueTypeFont and
  // empties the field.
  popup->font = dynamic;
  popup->gameObject()->SetActive(false);
  popup->gameObject()->SetActive(true);
  EXPECT_EQ(popup->trueTypeFont, dynamic->dynamicFont);
  EXPECT_EQ(popup->font, nullptr);
  EXPECT_TRUE(popup->mUseDynamicFont);
}

// The value stays the key "OPT_A" in every language; only the label text is translated. The
// callbacks run again so that anything showing the value can refresh.
TEST_F(PopupListTest, ALanguageChangeRunsTheCallbacksOfLocalizedLists) {
  Localization::LoadCSV("KEY,English,French\nOPT_A,Yes,Oui\nOPT_B,No,Non\n");
  popup->isLocalized = true;
  popup->AddItem("OPT_A", MOSK_UIPopupList::MakeData(1));
  popup->AddItem("OPT_B", MOSK_UIPopupList::MakeData(2));
  engine.Tick(0.05f);
  changes.clear();
  Localization::SetLanguage("French");
  EXPECT_EQ(changes, (std::vector<std::string>{"OPT_A"}));
  popup->Show();
  EXPECT_EQ(Label(0)->text(), "Oui");
}

TEST_F(PopupListTest, AnimatedOpeningEndsInPlaceAndClosingFadesBeforeDestroying) {
  popup->isAnimated = true;
  popup->AddItem("A", MOSK_UIPopupList::MakeData(1));
  popup->AddItem("B", MOSK_UIPopupList::MakeData(2));
  engine.Tick(0.05f);
  popup->Show();
  // Labels start fully transparent and fade in to their own colour.
  EXPECT_EQ(Label(1)->color().a, 0.0f);
  engine.TickFrames(10, 0.05f);
  EXPECT_EQ(Label(1)->color(), popup->textColor);
  EXPECT_EQ(Label(1)->transform()->localPosition(), Vector3(8, -24, -1));
  EXPECT_EQ(popup->background()->height(), 2 * 4 + 4 + 2 * 20);
  // A Ref turns empty once its object is destroyed, so it shows when the delayed destruction has
  // really happened, while isOpen turns false at once.
  Ref<GameObject> dropDown(popup->dropDown());
  popup->Close();
  EXPECT_FALSE(popup->isOpen());
  EXPECT_TRUE(dropDown);  // still fading
  engine.TickFrames(6, 0.05f);
  EXPECT_FALSE(dropDown);
}

// A highlight tween aimed at a moving label would stop where the label was when the tween began,
// so the list has to keep correcting the target.
TEST_F(PopupListTest, TheHighlightFollowsALabelThatIsStillSlidingIn) {
  popup->isAnimated = true;
  popup->AddItem("A", MOSK_UIPopupList::MakeData(1));
  popup->AddItem("B", MOSK_UIPopupList::MakeData(2));
  popup->AddItem("C", MOSK_UIPopupList::MakeData(3));
  engine.Tick(0.05f);
  popup->Show();
  engine.TickFrames(2, 0.05f);  // the labels are two thirds of the way down
  ASSERT_TRUE(Label(2)->GetComponent<TweenPosition>()->enabled());
  // The bar's tween (0.1 s) outlasts the rest of the label's slide: it must end on the label.
  popup->Select(Label(2), false);
  EXPECT_TRUE(popup->mTweening);
  engine.TickFrames(10, 0.05f);
  const Vector3 lp = Label(2)->transform()->localPosition();
  // The third row rests at -4 - 2 * 20 = -44, which puts the highlight at (6, -42, 0).
  EXPECT_EQ(lp, Vector3(8, -44, -1));
  EXPECT_EQ(popup->highlight()->transform()->localPosition(), Vector3(lp.x - 2, lp.y + 2, lp.z + 1));
  EXPECT_FALSE(popup->mTweening);  // the routine ends with the tween
  popup->Close();
  EXPECT_FALSE(popup->mTweening);
}

// The labels of an open list outlive edits to items, so a label's index can lie past the end of
// the texts; the pick must then leave the value alone.
TEST_F(PopupListTest, PickingAnItemPastAListEditedWhileOpenIsIgnored) {
  popup->AddItem("A", MOSK_UIPopupList::MakeData(1));
  popup->AddItem("B", MOSK_UIPopupList::MakeData(2));
  popup->AddItem("C", MOSK_UIPopupList::MakeData(3));
  engine.Tick(0.05f);
  popup->Show();
  ASSERT_EQ(popup->labels().size(), 3u);
  changes.clear();
  popup->items.clear();  // the data stays: only the texts were edited
  // Asks for the buffer to be released too, so that an unchecked read could not quietly find the
  // old strings.
  popup->items.shrink_to_fit();
  popup->Select(Label(2), true);
  EXPECT_EQ(popup->value(), "A");
  EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace MOSK::Common
