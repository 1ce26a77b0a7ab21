// The SDK interface's screens in a real window (scripts/test runs them under xvfb-run).
#include <gtest/gtest.h>

#include <cmath>

#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL.h>
#endif

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_testing.h"
#include "platform/canvas/input_field.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/screen.h"
#include "sdk/ui/alert.h"
#include "sdk/ui/interface_palette.h"
#include "sdk/ui/interface_window_testing.h"
#include "sdk/ui/navigation.h"
#include "sdk/ui/responsive_popup.h"
#include "sdk/ui/table_view.h"
#include "sdk/ui/toasts.h"

#ifdef VARN_HAS_WINDOW_BACKEND

namespace KelvaneNet::UserInterface {
namespace {

using ostrel::Color32;
using ostrel::Vector2;
using ostrel::canvas::RectTransform;
using Testing::Near;
using Testing::ToString;

class InterfaceWindow : public Testing::InterfaceWindowTest {
 protected:
  // 40 frames of 0.02 s give 0.8 s of engine time, so that movement has ended before boxes and
  // pixels are read.
  void Settle(int frames = 40) { Frame(frames); }
};

// Checks the stacking order by pixels and by boxes. Newest to oldest fill the bands from the top,
// so the middle toast is in the second band and the oldest in the third. Closing the middle one
// must move the oldest up by one band.
TEST_F(InterfaceWindow, ToastsStackAtTheTopAndTheOldestClosesTheGap) {
  Toaster* oldest = ToasterController::InstantiateToaster("Oldest", "first", true, false, Anchor::TopCenter);
  Toaster* middle = ToasterController::InstantiateToaster("Middle", "second", true, false, Anchor::TopCenter);
  ToasterController::InstantiateToaster("Newest", "third", true, false, Anchor::TopCenter);
  ASSERT_NE(oldest, nullptr);
  Settle();
  const Color32 toast(Palette::kToastColor);
  // The middle toast stands for all three: its right edge and height give the sample points for
  // every band, which holds as long as the toasts share one size.
  const Box top = BoxOf(*middle->rectTransform());
  const int band = top.bottom - top.top;
  ASSERT_GT(band, 40);
  // Three bands of the toast colour, the newest at the top edge; the right
  // part of each band is background (the texts sit left, the close button high).
  for (int i = 0; i < 3; ++i) {
    // Ten pixels above the lower edge of band i. With a band of 100 the samples are at y 90, 190
    // and 290.
    const Color32 px = Pixel(top.right - 12, i * band + band - 10);
    EXPECT_TRUE(Near(px, toast)) << "band " << i << ": " << ToString(px);
  }
  // Just below the third band the toast colour must end, or the bands would be taller than
  // measured.
  EXPECT_FALSE(Near(Pixel(top.right - 12, 3 * band + 10), toast));
  Capture("toasts.png");

  const Box close = BoxOf(*middle->_closeButton->GetComponent<RectTransform>());
  Click(close.centerX(), close.centerY());
  Settle();
  EXPECT_EQ(ToasterController::Instance()->AllToasters().size(), 2u);
  const Box moved = BoxOf(*oldest->rectTransform());
  EXPECT_NEAR(moved.top, band, 2);  // where the middle one was
  EXPECT_TRUE(Near(Pixel(top.right - 12, band + band - 10), toast));
  // The third band is empty now, so the oldest toast moved rather than being drawn in both places.
  EXPECT_FALSE(Near(Pixel(top.right - 12, 2 * band + band - 10), toast));
  Capture("toasts-dismissed.png");
}

// Follows a click through its two stages: the button locks at once, and the action runs later, by
// the time the alert is gone. The actions add 1 and 10 to one counter, so its final value tells
// which ran and how often: 10 is one Delete, 20 would be two, and 11 would be both buttons.
TEST_F(InterfaceWindow, AlertButtonsShowTheirStylesAndAClickClosesTheAlertOnce) {
  AlertController* alert = AlertController::InstantiateAlertController("Delete the save?", "This cannot be undone.");
  ASSERT_NE(alert, nullptr);
  int ran = 0;
  alert->AddAction("Keep", ButtonStyle::Cancel, [&] { ++ran; });
  alert->AddAction("Delete", ButtonStyle::Destructive, [&] { ran += 10; });
  Settle(30);
  const Box keep = BoxOf(*alert->_ui.buttons[0]->GetComponent<RectTransform>());
  const Box del = BoxOf(*alert->_ui.buttons[1]->GetComponent<RectTransform>());
  // Actions appear from left to right in the order they were added; the sample between the buttons
  // below relies on this too.
  ASSERT_LT(keep.right, del.left);
  // Corners of the buttons: away from their labels.
  const Color32 keepPx = Pixel(keep.left + 3, keep.top + 3);
  const Color32 delPx = Pixel(del.left + 3, del.top + 3);
  EXPECT_TRUE(Near(keepPx, Color32(Palette::kButtonCancelColor))) << ToString(keepPx);
  EXPECT_TRUE(Near(delPx, Color32(Palette::kButtonDestructiveColor))) << ToString(delPx);
  Capture("alert.png");

  MouseMove(del.centerX(), del.centerY());
  Frame();
  MouseDown(del.centerX(), del.centerY());
  Frame();
  MouseUp(del.centerX(), del.centerY());
  Frame();
  // Disabled: the destructive colour dimmed by the disabled tint, half see-through.
  const Color32 dimmed = Pixel(del.left + 3, del.top + 3);
  const Color32 under = Pixel(del.left - 8, del.top + 3);  // the panel between the buttons
  const ostrel::Color tint = alert->_ui.buttons[1]->colors.disabledColor;
  // Works out one channel of the see-through button: colour times tint at the tint's alpha, plus
  // the background for the rest. With c = 1, a tint of 0.8 at alpha 0.5 and a background of 40,
  // that is 102 + 20 = 122. The red of the tint serves all three channels, so the tint has to be a
  // grey.
  auto blend = [&](float c, uint8_t u) {
    return static_cast<int>(std::lround(c * tint.r * 255.0f * tint.a + u * (1.0f - tint.a)));
  };
  const Color32 expected(static_cast<uint8_t>(blend(Palette::kButtonDestructiveColor.r, under.r)),
                         static_cast<uint8_t>(blend(Palette::kButtonDestructiveColor.g, under.g)),
                         static_cast<uint8_t>(blend(Palette::kButtonDestructiveColor.b, under.b)), 255);
  EXPECT_TRUE(Near(dimmed, expected, 12)) << ToString(dimmed) << " vs " << ToString(expected);
  // The expected colour alone could lie close to the normal one, so the pixel must also differ
  // from the button before the click.
  EXPECT_FALSE(Near(dimmed, delPx, 12));
  EXPECT_FALSE(alert->_ui.buttons[1]->interactable());
  // The action has not run yet although the mouse is up. The button no longer being interactable
  // is what keeps a second click from counting during this wait.
  EXPECT_EQ(ran, 0);
  Frame(20);  // 0.4 s
  EXPECT_EQ(ostrel::FindObjectOfType<AlertController>(), nullptr);
  EXPECT_EQ(ran, 10);
}

// Walks a ring of three buttons and a text field with the keyboard. Focus and editing are separate
// states: Tab moves the focus, Return starts editing the focused field, and Escape ends the
// editing but keeps the focus. A click on an empty spot drops the focus altogether.
TEST_F(InterfaceWindow, TabShiftTabReturnTypingEscapeAndAClickOnAModalLayer) {
  ostrel::GameObject* root = ostrel::GameObject::Create("Dialog");
  RectTransform::Of(root);
  auto* canvas = root->AddComponent<ostrel::canvas::Canvas>();
  canvas->SetSortingOrder(Palette::kPopUpSortOrder);
  root->AddComponent<FocusableLayer>();
  auto add = [&](const std::string& name, Vector2 at, Vector2 size) {
    RectTransform* rect = ostrel::canvas::testing::AddRect(root, name, size);
    rect->SetAnchoredPosition(at);
    auto* image = rect->gameObject()->AddComponent<ostrel::canvas::Image>();
    // White, so that a tint multiplied onto the image shows as the tint's own colour.
    image->SetColor(ostrel::Color::white);
    return rect;
  };
  std::vector<Focusable*> buttons;
  for (int i = 0; i < 3; ++i) {
    // The centres are at x -300, 0 and 300; with a width of 200 this leaves gaps of 100 between
    // the buttons.
    RectTransform* rect = add("Button" + std::to_string(i), Vector2(-300.0f + 300.0f * i, 100), Vector2(200, 80));
    auto* button = rect->gameObject()->AddComponent<ostrel::canvas::Button>();
    button->targetGraphic = rect->GetComponent<ostrel::canvas::Image>();
    button->colors.selectedColor = Palette::kSelectedTint;
    buttons.push_back(rect->gameObject()->AddComponent<Focusable>());
  }
  RectTransform* fieldRect = add("Field", Vector2(0, -80), Vector2(500, 70));
  auto* field = fieldRect->gameObject()->AddComponent<ostrel::canvas::InputField>();
  field->targetGraphic = fieldRect->GetComponent<ostrel::canvas::Image>();
  RectTransform* textRect = ostrel::canvas::testing::AddRect(fieldRect, "Text", Vector2(480, 60));
  auto* text = textRect->gameObject()->AddComponent<ostrel::canvas::Text>();
  text->SetFontSize(40);
  text->SetColor(ostrel::Color::black);
  field->textComponent = text;
  Focusable* fieldFocus = fieldRect->gameObject()->AddComponent<Focusable>();
  // Marks where the first Tab lands while nothing has the focus yet.
  buttons[0]->firstFocusable = true;
  // The links are set forward only and close into a ring. Going back with Shift and Tab must work
  // without any further setup here.
  buttons[0]->next = buttons[1];
  buttons[1]->next = buttons[2];
  buttons[2]->next = fieldFocus;
  fieldFocus->next = buttons[0];
  // Lets the components start and the layout run before boxes are measured or keys are sent.
  Frame(3);

  const Color32 white(255, 255, 255, 255), tint(Palette::kSelectedTint);
  auto centre = [&](int i) {
    const Box b = BoxOf(*buttons[static_cast<size_t>(i)]->GetComponent<RectTransform>());
    return Pixel(b.centerX(), b.top + 4);
  };
  // Writes the state of the three buttons as one string: T for tinted, w for white, ? for neither.
  // A failed check then shows the whole row, and a string with two T's would reveal a tint left
  // behind.
  auto tinted = [&] {
    std::string out;
    for (int i = 0; i < 3; ++i) out += Near(centre(i), tint) ? "T" : Near(centre(i), white) ? "w" : "?";
    return out;
  };
  EXPECT_EQ(tinted(), "www");
  Press(SDLK_TAB);
  Frame();
  EXPECT_EQ(tinted(), "Tww");
  // Two steps from the first button reach the third; the second must have lost its tint again on
  // the way.
  Press(SDLK_TAB);
  Press(SDLK_TAB);
  Frame();
  EXPECT_EQ(tinted(), "wwT");
  // Shift goes down one frame ahead, so it already counts as held when Tab arrives. The modifier
  // is also set on the Tab event itself, which covers a reader of either source.
  KeyDown(SDLK_LSHIFT, KMOD_LSHIFT);
  Frame();
  Press(SDLK_TAB, KMOD_LSHIFT);
  KeyUp(SDLK_LSHIFT);
  Frame();
  EXPECT_EQ(tinted(), "wTw");
  Capture("navigation-focus.png");

  // From the second button, one Tab reaches the third and the next one reaches the field.
  Press(SDLK_TAB);
  Press(SDLK_TAB);  // the field
  ASSERT_EQ(shell->manager->CurrentFocusable(), fieldFocus);
  // Reaching the field by Tab must not open it for typing, or the following Tab would go to the
  // text instead of moving on.
  EXPECT_FALSE(field->isFocused());
  Press(SDLK_RETURN);
  Frame();
  EXPECT_TRUE(shell->manager->IsEditingInputField());
  EXPECT_TRUE(field->isFocused());
  Type("abc");
  Frame();
  EXPECT_EQ(field->text(), "abc");
  const Box box = BoxOf(*fieldRect);
  int dark = 0;
  // Counts dark pixels in the left 120 columns of the field, where typed text begins. The text is
  // black on a white image, so a red below 100 belongs to glyphs, and asking for more than 20
  // avoids depending on the exact font rendering.
  for (int x = box.left; x < box.left + 120; ++x)
    for (int y = box.top; y < box.bottom; ++y)
      if (Pixel(x, y).r < 100) ++dark;
  EXPECT_GT(dark, 20);  // the glyphs of "abc"
  Capture("navigation.png");

  // Ends editing without undoing it: the typed text and the focus both stay.
  Press(SDLK_ESCAPE);
  Frame();
  EXPECT_FALSE(shell->manager->IsEditingInputField());
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(shell->manager->CurrentFocusable(), fieldFocus);
  EXPECT_EQ(field->text(), "abc");

  Click(40, 40);  // nothing there
  Frame();
  // The focus is held in two places, the manager and the event system, and the click has to clear
  // both.
  EXPECT_FALSE(shell->manager->HasFocus());
  EXPECT_EQ(shell->events->currentSelectedGameObject(), nullptr);
}

// Measures a pop-up on screen, first in a landscape and then in a portrait window, and compares it
// with the size worked out by hand. The same pop-up lives through the change, so its reaction to a
// new resolution is tested too.
TEST_F(InterfaceWindow, AFixedSizePopUpFollowsTheRuleInBothOrientations) {
  ostrel::GameObject* go = ostrel::GameObject::Create("PopUp");
  // Kept inactive until the container and settings are assigned, so that activation finds them
  // complete.
  go->SetActive(false);
  RectTransform::Of(go);
  auto* canvas = go->AddComponent<ostrel::canvas::Canvas>();
  canvas->SetSortingOrder(Palette::kPopUpSortOrder);
  auto* scaler = go->AddComponent<ostrel::canvas::CanvasScaler>();
  // Deliberately unlike the reference expected at the end, which shows that the pop-up sets the
  // scaler itself.
  scaler->SetReferenceResolution(Vector2(1920, 1080));
  go->AddComponent<ostrel::canvas::CanvasGroup>();
  // A placeholder size; the measured box must come from the pop-up's settings.
  RectTransform* box = ostrel::canvas::testing::AddRect(go, "Container", Vector2(10, 10));
  box->gameObject()->AddComponent<ostrel::canvas::Image>()->SetColor(Palette::kAlertPanelColor);
  auto* popUp = go->AddComponent<ResponsivePopUp>();
  popUp->container = box;
  popUp->responsiveScope = ResponsiveScope::Global;
  popUp->globalSettings = {ResponsiveStrategy::FixedSize, Vector2(400, 600)};
  go->SetActive(true);
  Settle(20);

  const Color32 panel(Palette::kAlertPanelColor);
  // The measured box of the panel colour along the centre row and column.
  auto measure = [&](int& w, int& h) {
    const int cx = width() / 2, cy = height() / 2;
    w = h = 0;
    for (int x = 0; x < width(); ++x) w += Near(Pixel(x, cy), panel) ? 1 : 0;
    for (int y = 0; y < height(); ++y) h += Near(Pixel(cx, y), panel) ? 1 : 0;
  };
  struct Case {
    const char* file;
    int w, h;
  };
  for (const Case c : {Case{"popup-landscape.png", 1280, 720}, Case{"popup-portrait.png", 720, 1280}}) {
    SCOPED_TRACE(c.file);
    // A window that already has the wanted size is left alone; otherwise a few frames let the new
    // size reach the layout.
    if (width() != c.w) {
      ostrel::Screen::SetResolution(c.w, c.h, ostrel::FullScreenMode::Windowed);
      Settle(5);
    }
    ASSERT_EQ(width(), c.w);
    ASSERT_EQ(height(), c.h);
    // Reference (m * q, m) for a tall box: (1280, 1920); expanding: the smaller
    // of the two screen ratios; the container 400 x 600 at the regular 0.6.
    const float scale = std::min(c.w / 1280.0f, c.h / 1920.0f);
    int w = 0, h = 0;
    measure(w, h);
    EXPECT_NEAR(w, 400 * 0.6f * scale, 2.0f);
    EXPECT_NEAR(h, 600 * 0.6f * scale, 2.0f);
    EXPECT_EQ(scaler->referenceResolution(), Vector2(1280, 1920));
    Capture(c.file);
  }
}

class LabelCell : public TableViewCell {
 public:
  // Kept on the cell so that a reused row can change its text without searching its children.
  ostrel::Ref<ostrel::canvas::Text> label;
};

// 200 rows of 40 units, striped, each labelled "Row n".
class Rows : public ITableViewDataSource {
 public:
  int GetNumberOfCellsInTableView(TableView&) override { return 200; }
  float GetHeightForCellIndexInTableView(TableView&, int) override { return 40.0f; }
  TableViewCell* GetCellForIndexInTableView(TableView& table, int index) override {
    // The cast relies on \"Row\" being given to LabelCell objects alone, as happens below.
    auto* cell = static_cast<LabelCell*>(table.GetReusableCell("Row"));
    if (cell == nullptr) {
      ostrel::GameObject* go = ostrel::GameObject::Create("Cell");
      RectTransform::Of(go);
      go->AddComponent<ostrel::canvas::Image>();
      cell = go->AddComponent<LabelCell>();
      // Must match the name asked for above, or scrolled-out cells would not be found again and
      // each request would build a new one.
      cell->_reuseIdentifier = "Row";
      RectTransform* text = ostrel::canvas::testing::AddRect(go, "Label", Vector2(0, 0));
      text->SetAnchors(Vector2(0, 0), Vector2(1, 1));
      // With the anchors stretched over the cell, the negative width makes the label 20 units
      // narrower than the cell.
      text->SetSizeDelta(Vector2(-20, 0));
      auto* label = text->gameObject()->AddComponent<ostrel::canvas::Text>();
      label->SetFontSize(24);
      label->SetColor(ostrel::Color::black);
      label->SetAlignment(ostrel::canvas::TextAnchor::MiddleLeft);
      // Keeps the label out of pointer hits, so the wheel and the drag are not caught by the text.
      label->raycastTarget = false;
      cell->label = label;
    }
    // Colour and text are set on every request, because a reused cell still shows its previous
    // row. Row 12 gets the lighter stripe, row 13 the darker.
    cell->GetComponent<ostrel::canvas::Image>()->SetColor(index % 2 == 0 ? ostrel::Color(0.85f, 0.88f, 0.95f, 1)
                                                                         : ostrel::Color(0.7f, 0.75f, 0.85f, 1));
    cell->label->SetText("Row " + std::to_string(index));
    return cell;
  }
};

// Scrolls a long table by wheel and by drag, then checks that the first visible row, its label and
// the pixels agree with the scroll offset. A view of 300 units holds seven and a half rows out of
// 200, so the rows reached must be supplied while scrolling.
TEST_F(InterfaceWindow, TheTableScrollsByWheelAndDragAndShowsTheRowsScrolledTo) {
  ostrel::GameObject* root = ostrel::GameObject::Create("Canvas");
  RectTransform::Of(root);
  root->AddComponent<ostrel::canvas::Canvas>()->SetSortingOrder(Palette::kHubSortOrder);
  RectTransform* view = ostrel::canvas::testing::AddRect(root, "Table", Vector2(400, 300));
  ostrel::GameObject* go = view->gameObject();
  go->SetActive(false);
  go->AddComponent<ostrel::canvas::Image>()->SetColor(ostrel::Color(0.1f, 0.1f, 0.12f, 1));
  go->AddComponent<ostrel::canvas::Mask>();
  auto* scroll = go->AddComponent<ostrel::canvas::ScrollRect>();
  scroll->horizontal = false;
  scroll->movementType = ostrel::canvas::ScrollRect::MovementType::Clamped;
  // Without inertia the offset stays put once the mouse is released, so the values read afterwards
  // belong together.
  scroll->inertia = false;
  scroll->scrollSensitivity = 40.0f;
  RectTransform* content = ostrel::canvas::testing::AddRect(go, "Content", Vector2(0, 0));
  auto* group = content->gameObject()->AddComponent<ostrel::canvas::VerticalLayoutGroup>();
  group->SetChildControlHeight(true);
  group->SetChildControlWidth(true);
  // Rows keep their own height instead of being stretched to fill the content.
  group->SetChildForceExpandHeight(false);
  scroll->content = content;
  auto* table = go->AddComponent<TableView>();
  go->SetActive(true);
  Rows rows;
  // Passed by address: `rows` has to outlive the frames below, in which the table asks for more
  // cells.
  table->SetDataSource(&rows);
  Frame(3);
  const Box box = BoxOf(*view);
  // Reads the label through the table's own index, so it checks the cell actually held for that
  // row; \"none\" means the table has no cell there.
  auto topLabel = [&] {
    TableViewCell* cell = table->GetCellAtIndex(table->IndexFirstCellVisible());
    return cell != nullptr ? static_cast<LabelCell*>(cell)->label->text() : std::string("none");
  };
  EXPECT_EQ(topLabel(), "Row 0");
  // The first row's stripe at the view's top.
  EXPECT_TRUE(Near(Pixel(box.right - 5, box.top + 5), Color32(ostrel::Color(0.85f, 0.88f, 0.95f, 1))));

  Wheel(box.centerX(), box.centerY(), -3);  // three notches down
  Frame(2);
  EXPECT_GT(table->ScrollY(), 0.0f);
  const float afterWheel = table->ScrollY();

  // A drag upward longer than the view.
  Drag(box.centerX(), box.bottom - 5, box.centerX(), box.top - 150, 20);
  Frame(3);
  // The drag covers 300 - 5 + 150 = 445 pixels for a view 300 high. Asking for more than 300
  // proves a scroll beyond one full view and leaves room for movement spent before the drag is
  // recognised.
  const float dragged = table->ScrollY() - afterWheel;
  EXPECT_GT(dragged, 300.0f);
  // Rows are 40 high, so the offset divided by 40 and cut off gives the first row still in view:
  // 500 gives row 12, which spans 480 to 520.
  const int expected = static_cast<int>(table->ScrollY() / 40.0f);
  EXPECT_EQ(table->IndexFirstCellVisible(), expected);
  EXPECT_EQ(topLabel(), "Row " + std::to_string(expected));
  int dark = 0;
  // Covers two row heights at the left, where the labels begin. The darker stripe has a red of
  // about 178, so where rows cover the view a red below 90 is text.
  for (int x = box.left + 10; x < box.left + 120; ++x)
    for (int y = box.top; y < box.top + 80; ++y)
      if (Pixel(x, y).r < 90) ++dark;
  EXPECT_GT(dark, 20);  // the labels' glyphs
  Capture("table.png");
}

}  // namespace
}  // namespace KelvaneNet::UserInterface

#else
// Leaves one skipped test under the same name, so a run without the backend reports the gap rather
// than having no such tests at all.
TEST(InterfaceWindow, NeedsTheWindowBackend) { GTEST_SKIP() << "This build has no window backend"; }
#endif
