/*
 * Builds the widgets of the collection screen: a sliding title bar and back button, a shelf of
 * twelve tiles, a detail view and a warning dialog. The parts are created from the root down, and
 * references to them go into the manager, the tiles, the product view and the transitioner, which
 * work on them later. No product is read here, so pictures, names and descriptions start blank.
 * Clicks travel through small handlers that hold a reference and test it before calling the
 * transitioner, a tile or the product view.
 */
#include "frontend/collection_ui.h"

#include <string>

#include "frontend/collection_manager.h"
#include "frontend/frontend_ui.h"
#include "frontend/menu_transitioner.h"
#include "frontend/widget_building.h"
#include "game_ui/sliding_element.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/physics.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::VARN {

using ostrel::Color;
using ostrel::GameObject;
using ostrel::Vector3;
using ostrel::ui::Localization;
namespace B = MOSK::VARN::Build;

namespace {

template <class C>
ostrel::Ref<C> RefTo(C* c) {
  return ostrel::Ref<C>(c);
}

SlidingElement* Slider(GameObject* go) {
  // The object must already stand at its final position, because the place is recorded at once.
  // Callers therefore pass the position to the sprite or button before they come here.
  auto* s = go->AddComponent<SlidingElement>();
  s->RecordPlace();
  return s;
}

ostrel::ui::UITexture* Texture(GameObject* parent, const std::string& name, int width, int height, int depth,
                               Vector3 position = {}) {
  auto* t = ostrel::ui::UITools::AddWidget<ostrel::ui::UITexture>(parent, depth, name);
  t->SetDimensions(width, height);
  t->transform()->SetLocalPosition(position);
  return t;
}

}  // namespace

CollectionManager* BuildCollectionScreen(GameObject* title, MenuTransitioner* transitioner) {
  GameObject* screenGo = B::Object(title, "Collection");
  auto* screen = screenGo->AddComponent<CollectionManager>();
  screen->ScreenPanel = RefTo(B::Panel(screenGo, FrontEndUI::kPageDepth));
  // Button handlers capture this reference instead of the raw pointer, so they can test it when
  // the click arrives. The transitioner must still be non-null at build time, since the
  // registrations at the end dereference it directly.
  ostrel::Ref<MenuTransitioner> tr(transitioner);

  auto* titleBar = B::Sprite(screenGo, "Title", "Panel", 560, 60, 2, B::kPanel, Vector3(0, 318, 0));
  B::Label(titleBar->gameObject(), "LabelTitle", Localization::Get("UI_COLLECTION_TITLE"), 28, 520, 44, 3, B::kFrame);
  screen->SpriteTitle = RefTo(Slider(titleBar->gameObject()));
  auto* back = B::Button(screenGo, "ButtonBack", Localization::Get("UI_BACK"), 200, 52, 3, Vector3(-520, -320, 0),
                         [tr] { if (tr) tr->ReturnFromCollectionManager(); });
  screen->ButtonBack = RefTo(Slider(back->gameObject()));

  // The shelf: three columns of four.
  GameObject* shelf = B::Object(screenGo, "Shelf", Vector3(-400, 20, 0));
  screen->ProductsBackground = RefTo(B::Sprite(shelf, "Background", "Panel", 420, 540, 1, B::kPanel));
  constexpr int kShelfItems = 12;
  for (int i = 0; i < kShelfItems; ++i) {
    // The shelf fills row by row, with the column from i % 3 and the row from i / 3. Item 7 is
    // column 1, row 2, so it lands at x = -135 + 135 = 0 and y = 195 - 260 = -65.
    const Vector3 place(-135.0f + 135.0f * static_cast<float>(i % 3), 195.0f - 130.0f * static_cast<float>(i / 3), 0);
    GameObject* itemGo = B::Object(shelf, "Item_" + std::to_string(i), place);
    auto* item = itemGo->AddComponent<CollectionItem>();
    // The glow is 14 units wider and taller than the face above it, which leaves a 7 unit rim
    // visible on each side.
    item->SpriteHighlight = RefTo(B::Sprite(itemGo, "Glow", "box_glow", 126, 116, 2, CollectionManager::RedHighlight));
    B::Sprite(itemGo, "Face", "Panel", 112, 102, 3, Color(0.28f, 0.22f, 0.16f, 1));
    item->ProductImage = RefTo(Texture(itemGo, "Image", 104, 94, 4));
    item->TweenScaleItem = RefTo(B::ScaleTween(itemGo, Vector3(1, 1, 1), Vector3(1.08f, 1.08f, 1), 0.2f));
    // Sized by hand: the title panel is built inactive, so there are no drawn bounds to measure yet.
    ostrel::BoxCollider* box = ostrel::ui::UITools::AddWidgetCollider(itemGo);
    // The box matches the glow. With tiles 135 apart across and 130 down, gaps of 9 and 14 units
    // remain, so neighbouring colliders do not overlap at normal scale.
    box->SetCenter(Vector3(0, 0, 0));
    box->SetSize(Vector3(126, 116, 1));
    ostrel::Ref<CollectionItem> c(item);
    auto* button = itemGo->AddComponent<ostrel::ui::UIButton>();
    ostrel::ui::EventDelegate::Add(button->onClick, [c] { if (c) c->ProductClicked(); });
    // A tile stays hidden until it is activated elsewhere. It is still added to the list, so the
    // index in CollectionItems equals the number in the object's name.
    itemGo->SetActive(false);
    screen->CollectionItems.push_back(RefTo(item));
  }

  // The detail view.
  GameObject* viewGo = B::Object(screenGo, "Product", Vector3(230, 20, 0));
  auto* view = viewGo->AddComponent<ProductView>();
  screen->DetailedProductView = RefTo(view);
  B::Sprite(viewGo, "Background", "Panel", 760, 540, 1, B::kPanel);
  B::Sprite(viewGo, "Border", "Frame", 766, 546, 2, B::kFrame);
  GameObject* content = B::Object(viewGo, "Content");
  // The content has a panel of its own, one depth above the page. The background and border hang
  // on the parent object, so changing this panel leaves the frame untouched.
  view->WidgetContent = RefTo(B::Panel(content, FrontEndUI::kPageDepth + 1));
  view->SpriteHighlight = RefTo(B::Sprite(content, "Glow", "box_glow", 250, 230, 1, CollectionManager::RedHighlight, Vector3(-230, 110, 0)));
  B::Sprite(content, "ImageBack", "Panel", 230, 210, 2, Color(0.28f, 0.22f, 0.16f, 1), Vector3(-230, 110, 0));
  view->SpriteImage = RefTo(Texture(content, "Image", 220, 200, 3, Vector3(-230, 110, 0)));
  view->LabelTitle = RefTo(B::Label(content, "LabelTitle", "", 30, 440, 44, 3, B::kFrame, Vector3(120, 200, 0)));
  auto* description = B::Label(content, "LabelDescription", "", 18, 440, 150, 3, B::kInk, Vector3(120, 90, 0));
  description->SetMaxLineCount(7);
  view->LabelDescription = RefTo(description);
  B::Label(content, "LabelContentsTitle", Localization::Get("UI_COLLECTION_CONTENTS"), 20, 660, 28, 3, B::kFrame,
           Vector3(0, -30, 0));
  for (int i = 0; i < 6; ++i) {
    const Vector3 place(-160.0f + 330.0f * static_cast<float>(i / 3), -65.0f - 28.0f * static_cast<float>(i % 3), 0);
    auto* line = B::Label(content, "LabelContents_" + std::to_string(i), "", 17, 320, 26, 3, B::kInk, place);
    line->SetAlignment(ostrel::ui::UILabel::Alignment::Left);
    view->LabelContents.push_back(RefTo(line));
  }
  ostrel::Ref<ProductView> v(view);
  // The button is given an empty caption; its text belongs to the separate label made next, which
  // the product view keeps so that it can change the words.
  auto* toggle = B::Button(content, "ButtonToggle", "", 260, 52, 4, Vector3(-150, -220, 0), [v] { if (v) v->EnableClicked(); });
  // The caption keeps its colour when the button is disabled: the grey says it cannot be toggled.
  view->LabelEnableProduct = RefTo(B::Label(toggle->gameObject(), "Label", "", 22, 244, 44, 6, B::kInk));
  view->ButtonEnableProduct = RefTo(toggle);
  B::Button(content, "ButtonWebstore", Localization::Get("UI_COLLECTION_WEBSTORE"), 260, 52, 4, Vector3(150, -220, 0),
            [v] { if (v) v->WebstoreClicked(); });

  // The reminder shown on every entry: the declaration decides what the whole game offers.
  GameObject* warningGo = B::Object(screenGo, "Warning");
  B::Panel(warningGo, FrontEndUI::kDialogDepth);
  B::Sprite(warningGo, "Shade", "White", 1280, 720, 0, Color(0, 0, 0, 0.55f));
  B::Sprite(warningGo, "Background", "Panel", 640, 300, 1, B::kPanel);
  B::Sprite(warningGo, "Border", "Frame", 648, 308, 2, B::kFrame);
  B::Label(warningGo, "LabelTitle", Localization::Get("UI_COLLECTION_WARNING_TITLE"), 28, 580, 40, 3, B::kFrame, Vector3(0, 105, 0));
  auto* text = B::Label(warningGo, "LabelText", Localization::Get("UI_COLLECTION_WARNING_TEXT"), 20, 560, 140, 3, B::kInk, Vector3(0, 10, 0));
  text->SetMaxLineCount(5);
  B::Button(warningGo, "ButtonClose", Localization::Get("UI_CLOSE"), 220, 52, 4, Vector3(0, -100, 0),
            [tr] { if (tr) tr->HideWarningDialogue(); });
  // The screen and the transitioner share this one tween. The close button goes through the
  // transitioner, so it needs its own reference to the dialog.
  screen->WarningDialogue = RefTo(B::AlphaTween(warningGo, 0.0f, 1.0f));
  transitioner->CollectionWarningDialogue = screen->WarningDialogue;
  // The dialog is switched off separately from the screen, so activating the screen alone does not
  // bring the warning up.
  warningGo->SetActive(false);

  transitioner->CollectionManagerMenu = screen;
  screenGo->SetActive(false);
  return screen;
}

}  // namespace MOSK::VARN
