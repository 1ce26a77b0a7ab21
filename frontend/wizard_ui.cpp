/*
 * Builds the widget trees of the five setup wizard pages (campaign, difficulty, heroes, items,
 * party name) in code and hands back pointers to their controllers. Each page builder makes a page
 * object, adds its controller, lets PageFrame put in the title, Back and Continue, then creates
 * the page's own widgets and stores references to them in the controller's fields. Campaign tiles
 * and hero cards are not made here: the builders store functions that create one on request. Click
 * handlers hold a Ref and test it before calling the controller. Every page is left inactive, and
 * BuildWizardPages links the finished pages to the wizard and to each other.
 */
#include "frontend/wizard_ui.h"

#include <string>

#include "content/models.h"
#include "frontend/frontend_ui.h"
#include "frontend/game_setup_controller.h"
#include "frontend/menu_animations.h"
#include "frontend/widget_building.h"
#include "frontend/wizard_pages.h"
#include "game_ui/item_mini_view.h"
#include "game_ui/sliding_element.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/physics.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_center_on_child.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::VARN {

using ostrel::Color;
using ostrel::GameObject;
using ostrel::Vector3;
using ostrel::ui::Localization;
namespace B = MOSK::VARN::Build;

namespace {

// Shared by the outer campaign highlight, the tutorial and new banners and the glow behind a hero
// card, so a change here recolours all of them.
const Color kGlowGold(1.0f, 0.82f, 0.35f, 1.0f);
// Starting colour of a party slot's face. The face colour carries meaning on the heroes page, so
// keep this distinct from the colour of a filled slot.
const Color kEmptySlot(0.35f, 0.30f, 0.26f, 1.0f);

// Deduces the component type, so call sites need not spell it out. Where a field wants a base type
// it is named explicitly, as in RefTo<UIWidget>(face), and the pointer converts to the base before
// it is wrapped.
template <class C>
ostrel::Ref<C> RefTo(C* c) {
  return ostrel::Ref<C>(c);
}

// A collider of a fixed size: a card made under an inactive page has no drawn bounds to measure yet.
void SizedCollider(GameObject* go, float width, float height) {
  // The widget collider is added first and then overwritten with a fixed box centred on the
  // object. Pass the size of the visible face: nothing updates the box from here if the face's
  // dimensions change.
  ostrel::BoxCollider* box = ostrel::ui::UITools::AddWidgetCollider(go);
  box->SetCenter(Vector3(0, 0, 0));
  box->SetSize(Vector3(width, height, 1));
}

// Records the object's place at the moment of the call, so the object must already stand at its
// resting position. Callers therefore position it first, call this next, and deactivate it last.
SlidingElement* Slider(GameObject* go) {
  auto* s = go->AddComponent<SlidingElement>();
  s->RecordPlace();
  return s;
}

// The position is local to the parent and defaults to its origin, so a texture without one lies
// centred on its card.
ostrel::ui::UITexture* Texture(GameObject* parent, const std::string& name, int width, int height, int depth,
                               Vector3 position = {}) {
  auto* t = ostrel::ui::UITools::AddWidget<ostrel::ui::UITexture>(parent, depth, name);
  t->SetDimensions(width, height);
  t->transform()->SetLocalPosition(position);
  return t;
}

// The title bar, Back and Continue every page has.
template <class Page>
void PageFrame(GameObject* pageGo, Page* page, const std::string& titleKey, std::function<void()> back,
               std::function<void()> next) {
  // The page's panel is made before its widgets, at the common page depth. A page that needs to
  // lie higher has to change the depth after PageFrame returns, as the party name page does.
  page->PagePanel = RefTo(B::Panel(pageGo, FrontEndUI::kPageDepth));
  auto* titleBar = B::Sprite(pageGo, "Title", "Panel", 560, 60, 2, B::kPanel, Vector3(0, 318, 0));
  B::Label(titleBar->gameObject(), "LabelTitle", Localization::Get(titleKey), 28, 520, 44, 3, B::kFrame);
  // The title, Back and Continue each record their resting place and are then switched off, so
  // activating the page alone does not show them; each has to be activated as well.
  page->SpriteTitle = RefTo(Slider(titleBar->gameObject()));
  titleBar->gameObject()->SetActive(false);
  auto* backButton = B::Button(pageGo, "ButtonBack", Localization::Get("UI_BACK"), 200, 52, 3, Vector3(-520, -320, 0),
                               std::move(back));
  // The stored reference is the sliding element, not the button. Both components sit on the same
  // object, so the button can still be reached through it with GetComponent.
  page->ButtonBack = RefTo(Slider(backButton->gameObject()));
  backButton->gameObject()->SetActive(false);
  auto* nextButton = B::Button(pageGo, "ButtonContinue", Localization::Get("UI_CONTINUE"), 200, 52, 3,
                               Vector3(520, -320, 0), std::move(next));
  page->ButtonContinue = RefTo(Slider(nextButton->gameObject()));
  nextButton->gameObject()->SetActive(false);
}

// --- Campaign ---------------------------------------------------------------------------------

CampaignSelectController* BuildCampaign(GameObject* wizardGo) {
  GameObject* pageGo = B::Object(wizardGo, "Campaign");
  auto* page = pageGo->AddComponent<CampaignSelectController>();
  ostrel::Ref<CampaignSelectController> p(page);
  PageFrame(pageGo, page, "UI_SELECT_CAMPAIGN", [p] { if (p) p->OnButtonBack(); }, [p] { if (p) p->OnButtonContinue(); });

  // The strip: a window of three tiles, clipped.
  GameObject* strip = B::Object(pageGo, "Strip", Vector3(0, 185, 0));
  // The strip has its own panel one step above the page's, because the clip region belongs to a
  // panel and must not cut off the rest of the page.
  auto* stripPanel = B::Panel(strip, FrontEndUI::kPageDepth + 1);
  stripPanel->clipping = ostrel::ui::UIPanel::Clipping::SoftClip;
  // The region is centred on the strip and exactly three scroll steps wide. Its height of 170
  // leaves 9 units above and below the 152-high outer highlight.
  stripPanel->SetBaseClipRegion(ostrel::Vector4(0, 0, 3 * CampaignSelectController::kScrollStep, 170));
  stripPanel->clipSoftness = ostrel::Vector2(4, 4);
  page->CampaignSelectionPanel = RefTo(stripPanel);
  // Being a child of the clipped strip, the table can be moved with its tiles while the clip
  // window stays where it is.
  GameObject* table = B::Object(strip, "Table");
  page->CampaignMasterTable = RefTo(table);
  // Makes one tile, wires it and returns it; the caller supplies the parent and the index that
  // decides its place. Widgets are layered by depth: face 1, image 2, name shade 3, name 4,
  // highlights 5, banners 6.
  page->CampaignSelectionPrefab = [p](GameObject* parent, CampaignModel* campaign, int index) -> CampaignSelection* {
    // Index 0 lands one step left of centre, 1 in the centre and 2 one step right, filling the
    // window. Index 3 is centred two steps out, beyond the window's edge at one and a half steps,
    // so it shows only after scrolling.
    const float x = -CampaignSelectController::kScrollStep + CampaignSelectController::kScrollStep * static_cast<float>(index);
    GameObject* tileGo = B::Object(parent, "Tile_" + std::to_string(campaign->Id()), Vector3(x, 0, 0));
    auto* tile = tileGo->AddComponent<CampaignSelection>();
    auto* face = B::Sprite(tileGo, "Face", "Panel", 220, 140, 1, B::kPanel);
    (void)face;
    tile->CampaignImage = RefTo(Texture(tileGo, "Image", 208, 128, 2));
    tile->LabelName = RefTo(B::Label(tileGo, "LabelName", "", 18, 200, 30, 4, B::kInk, Vector3(0, -50, 0)));
    // 34 high and centred at -53, so it runs from -70, the bottom edge of the 140-high face, up to
    // -36. It darkens the image behind the name, hence a depth between the two.
    B::Sprite(tileGo, "NameShade", "White", 220, 34, 3, Color(0, 0, 0, 0.55f), Vector3(0, -53, 0));
    // The outer frame reaches 6 units beyond the 220 by 140 face on each side and the inner one
    // lies 3 units within it, so both can be seen together.
    tile->SpriteExteriorHighlight = RefTo(B::Sprite(tileGo, "HighlightOuter", "Frame", 232, 152, 5, kGlowGold));
    tile->SpriteInteriorHighlight = RefTo(B::Sprite(tileGo, "HighlightInner", "Frame", 214, 134, 5, B::kFrame));
    // Needs both highlight references set above, so that a new tile does not start out
    // highlighted.
    tile->HighlightVisibility(false);
    auto* tutorial = B::Label(tileGo, "TutorialBanner", Localization::Get("UI_TUTORIAL"), 16, 120, 24, 6, kGlowGold,
                              Vector3(-45, 55, 0));
    tile->TutorialBanner = RefTo(tutorial->gameObject());
    auto* isNew = B::Label(tileGo, "NewGraphic", Localization::Get("UI_NEW"), 16, 80, 24, 6, kGlowGold, Vector3(70, 55, 0));
    tile->NewGraphic = RefTo(isNew->gameObject());
    // Takes the face's size, not the highlight's, so a tile's clickable area does not grow when it
    // is selected.
    SizedCollider(tileGo, 220, 140);
    ostrel::Ref<CampaignSelection> t(tile);
    auto* button = tileGo->AddComponent<ostrel::ui::UIButton>();
    ostrel::ui::EventDelegate::Add(button->onClick, [t] { if (t) t->Clicked(); });
    return tile;
  };

  // Both arrows start inactive, so the strip shows no way to scroll until they are switched on.
  auto* left = B::Button(pageGo, "LeftArrow", "<", 56, 56, 4, Vector3(-410, 185, 0), [p] { if (p) p->OnLeftArrowClicked(); });
  page->LeftArrow = RefTo(left->gameObject());
  left->gameObject()->SetActive(false);
  auto* right = B::Button(pageGo, "RightArrow", ">", 56, 56, 4, Vector3(410, 185, 0), [p] { if (p) p->OnRightArrowClicked(); });
  page->RightArrow = RefTo(right->gameObject());
  right->gameObject()->SetActive(false);

  // The detail panel.
  GameObject* displayGo = B::Object(pageGo, "Display", Vector3(0, -85, 0));
  // All positions below are local to this object, which sits at y -85. Art fills the left side
  // around x -220 and the texts share a column centred at x 140.
  auto* display = displayGo->AddComponent<CampaignDisplay>();
  page->MainCampaignDisplay = RefTo(display);
  display->SpriteBackground = RefTo(B::Sprite(displayGo, "Background", "Panel", 760, 300, 1, B::kPanel));
  display->SpriteCampaignArt = RefTo(Texture(displayGo, "Art", 280, 260, 2, Vector3(-220, 0, 0)));
  // 60 high at y -100, it covers -130 to -70, the bottom strip of the 260-high art, and lies one
  // depth above it.
  display->SpriteCampaignArtGradient =
      RefTo(B::Sprite(displayGo, "ArtGradient", "Panel", 280, 60, 3, Color(0.12f, 0.09f, 0.07f, 0.5f), Vector3(-220, -100, 0)));
  auto* frame = B::Sprite(displayGo, "Frame", "Frame", 770, 310, 4, B::kFrame);
  // The tween moves only the frame, over a distance of 12 units; background, art and texts are
  // siblings and stay still.
  display->TweenFrame = RefTo(B::PositionTween(frame->gameObject(), Vector3(0, -12, 0), Vector3(0, 0, 0)));
  display->LabelTitle = RefTo(B::Label(displayGo, "LabelTitle", "", 30, 420, 44, 5, B::kFrame, Vector3(140, 105, 0)));
  auto* description = B::Label(displayGo, "LabelDescription", "", 19, 420, 150, 5, B::kInk, Vector3(140, 5, 0));
  // Six lines share the label's height of 150, about 25 units each at font size 19. Raise the
  // height along with the count, or the lines no longer fit.
  description->SetMaxLineCount(6);
  display->LabelDescription = RefTo(description);
  // Hit areas of their own, so that the window checks can ask whether the texts are drawn uncovered.
  ostrel::ui::UITools::AddWidgetCollider(display->LabelTitle->gameObject());
  ostrel::ui::UITools::AddWidgetCollider(description->gameObject());
  auto* warning = B::Label(displayGo, "LanguageWarning", Localization::Get("UI_LANGUAGE_WARNING"), 16, 420, 26, 5,
                           Color(0.95f, 0.45f, 0.35f, 1.0f), Vector3(140, -95, 0));
  display->LanguageWarning = RefTo(warning->gameObject());
  // The icon spans x -74 to -26 and its label, 380 wide around 170, starts at -20. Moving or
  // widening either one has to respect that gap of 6.
  display->SpriteProductRequired = RefTo(Texture(displayGo, "ProductRequired", 48, 48, 5, Vector3(-50, -125, 0)));
  display->LabelProductRequired = RefTo(B::Label(displayGo, "LabelProductRequired", "", 16, 380, 26, 5,
                                                 Color(0.95f, 0.45f, 0.35f, 1.0f), Vector3(170, -125, 0)));
  display->ProductRequiredKey = "UI_PRODUCT_REQUIRED";
  auto* tutorialBanner = B::Label(displayGo, "TutorialBanner", Localization::Get("UI_TUTORIAL"), 18, 160, 26, 6,
                                  kGlowGold, Vector3(-300, 118, 0));
  display->SpriteTutorialBanner = RefTo(tutorialBanner->gameObject());
  // Stands on exactly the same spot and depth as the tutorial banner, so only one of the two
  // should be active at a time.
  auto* newBanner = B::Label(displayGo, "NewBanner", Localization::Get("UI_NEW"), 18, 120, 26, 6, kGlowGold,
                             Vector3(-300, 118, 0));
  display->SpriteNewBanner = RefTo(newBanner->gameObject());
  // Runs after the display's fields are filled, so the panel starts hidden with all its parts
  // already in place.
  display->HideAll();

  // Sits in the gap below the detail panel: the frame ends at y -240, this label spans -248 to
  // -276, and the Back and Continue buttons begin at -294.
  auto* maxSaves = B::Label(pageGo, "MaxSavesPopup", Localization::Get("UI_MAX_SAVES"), 18, 600, 28, 6,
                            Color(0.95f, 0.45f, 0.35f, 1.0f), Vector3(0, -262, 0));
  page->MaxSavesPopup = RefTo(maxSaves->gameObject());
  maxSaves->gameObject()->SetActive(false);
  // Shares the detail panel's centre, and its depths of 10 and 11 put it above that panel's
  // widgets, which stop at 6.
  GameObject* adventureSelect = B::Object(pageGo, "AdventureSelect", Vector3(0, -85, 0), false);
  B::Sprite(adventureSelect, "Background", "Panel", 520, 200, 10, B::kPanel);
  B::Label(adventureSelect, "LabelText", Localization::Get("UI_ADVENTURE_SELECT"), 20, 480, 60, 11, B::kInk);
  page->PanelAdventureSelect = RefTo(adventureSelect);
  pageGo->SetActive(false);
  return page;
}

// --- Difficulty -------------------------------------------------------------------------------

CampaignDifficultySelection* BuildDifficulty(GameObject* wizardGo) {
  GameObject* pageGo = B::Object(wizardGo, "Difficulty");
  auto* page = pageGo->AddComponent<CampaignDifficultySelection>();
  ostrel::Ref<CampaignDifficultySelection> p(page);
  PageFrame(pageGo, page, "UI_SELECT_DIFFICULTY", [p] { if (p) p->OnButtonBackClicked(); },
            [p] { if (p) p->OnContinueButtonClicked(); });
  // One row per difficulty. The two member pointers say which handler a click runs and which
  // controller field receives the toggle, so the loop below needs no branches; a new difficulty
  // needs a row here plus both members.
  struct Entry {
    const char* name;
    const char* key;
    float x;
    Color glow;
    void (CampaignDifficultySelection::*click)();
    ostrel::Ref<DifficultyToggle> CampaignDifficultySelection::*field;
  };
  const Entry entries[] = {
      {"ToggleNormal", "UI_DIFFICULTY_NORMAL", -300, Color(0.45f, 0.85f, 0.45f, 1), &CampaignDifficultySelection::OnNormalClicked,
       &CampaignDifficultySelection::NormalDiff},
      {"ToggleHard", "UI_DIFFICULTY_HARD", 0, Color(0.95f, 0.40f, 0.15f, 1), &CampaignDifficultySelection::OnHardClicked,
       &CampaignDifficultySelection::HardDiff},
      {"ToggleAdventure", "UI_DIFFICULTY_ADVENTURE", 300, Color(0.45f, 0.65f, 0.95f, 1),
       &CampaignDifficultySelection::OnAdventureClicked, &CampaignDifficultySelection::AdventureDiff},
  };
  for (const Entry& e : entries) {
    GameObject* toggleGo = B::Object(pageGo, e.name, Vector3(e.x, 45, 0));
    auto* toggle = toggleGo->AddComponent<DifficultyToggle>();
    // Glow and halo hang under one object so that a single SetActive or scale tween affects both.
    // Their depths of 1 and 0 keep them behind the face, with only an 11-unit rim of glow visible
    // around its 240 by 320.
    GameObject* effects = B::Object(toggleGo, "Effects");
    B::Sprite(effects, "Glow", "Frame", 262, 342, 1, e.glow);
    B::Sprite(effects, "Halo", "White", 252, 332, 0, Color(e.glow.r, e.glow.g, e.glow.b, 0.35f));
    toggle->EffectsParent = RefTo(effects);
    toggle->ScaleEffects = RefTo(B::ScaleTween(effects, Vector3(0.9f, 0.9f, 1), Vector3(1, 1, 1), 0.2f));
    effects->SetActive(false);
    auto* face = B::Sprite(toggleGo, "Face", "Panel", 240, 320, 2, B::kPanel);
    B::Sprite(toggleGo, "Border", "Frame", 244, 324, 3, B::kFrame);
    B::Label(toggleGo, "Label", Localization::Get(e.key), 26, 220, 40, 4, B::kFrame, Vector3(0, 110, 0));
    B::Sprite(toggleGo, "Emblem", "Circle", 120, 120, 4, e.glow, Vector3(0, -10, 0));
    (void)face;
    // Scales the whole toggle, effects included, so the two tweens multiply: with both at their
    // end values the glow is drawn at 1.06 times its size. The slider handles the place
    // separately.
    toggle->ScaleButton = RefTo(B::ScaleTween(toggleGo, Vector3(1, 1, 1), Vector3(1.06f, 1.06f, 1), 0.2f));
    toggle->Slider = RefTo(Slider(toggleGo));
    SizedCollider(toggleGo, 240, 320);
    auto* button = toggleGo->AddComponent<ostrel::ui::UIButton>();
    // Copied out of the row because the handler outlives both the loop and the local table;
    // capturing the row by reference would leave it dangling.
    auto click = e.click;
    ostrel::ui::EventDelegate::Add(button->onClick, [p, click] { if (p) (p.get()->*click)(); });
    // Writes the toggle into NormalDiff, HardDiff or AdventureDiff, whichever field the row names.
    page->*(e.field) = RefTo(toggle);
    toggleGo->SetActive(false);
  }
  page->LabelDifficulty = RefTo(B::Label(pageGo, "LabelDifficulty", "", 34, 600, 48, 5, B::kFrame, Vector3(0, -165, 0)));
  ostrel::ui::UITools::AddWidgetCollider(page->LabelDifficulty->gameObject());
  page->LabelDifficulty->gameObject()->SetActive(false);
  auto* description = B::Label(pageGo, "LabelDescription", "", 20, 900, 60, 5, B::kInk, Vector3(0, -225, 0));
  description->SetMaxLineCount(2);
  page->LabelDescription = RefTo(description);
  description->gameObject()->SetActive(false);
  pageGo->SetActive(false);
  return page;
}

// --- Heroes -----------------------------------------------------------------------------------

HeroSelectController* BuildHeroes(GameObject* wizardGo, GameSetupController* wizard) {
  // Sets up the hero strip and the party row. The cards come later from SelectionSlotPrefab, while
  // the party slots are made here once and reused, since their number is fixed.
  GameObject* pageGo = B::Object(wizardGo, "Heroes");
  auto* page = pageGo->AddComponent<HeroSelectController>();
  ostrel::Ref<HeroSelectController> p(page);
  PageFrame(pageGo, page, "UI_SELECT_HEROES", [p] { if (p) p->OnButtonBack(); }, [p] { if (p) p->OnButtonContinue(); });
  // Must follow PageFrame, which fills ButtonContinue. That field holds the sliding element, so
  // the button component is looked up on the same object.
  page->ButtonNext = RefTo(page->ButtonContinue->template GetComponent<ostrel::ui::UIButton>());
  page->SetupController = RefTo(wizard);

  // The curtain behind the strip.
  GameObject* curtainGo = B::Object(pageGo, "Curtain", Vector3(0, 95, 0));
  // The curtain's panel is one step above the page and the strip's is two, so cards draw in front
  // of the backdrop. The two are siblings with separate clip regions, so the curtain's can change
  // without cutting the cards.
  auto* curtainPanel = B::Panel(curtainGo, FrontEndUI::kPageDepth + 1);
  curtainPanel->clipping = ostrel::ui::UIPanel::Clipping::SoftClip;
  curtainPanel->SetBaseClipRegion(ostrel::Vector4(0, 0, 1160, 300));
  curtainPanel->clipSoftness = ostrel::Vector2(24, 4);
  B::Sprite(curtainGo, "Backdrop", "Panel", 1160, 300, 0, Color(0.12f, 0.09f, 0.07f, 1.0f));
  page->CurtainFader = RefTo(curtainGo->AddComponent<CurtainFading>());

  GameObject* strip = B::Object(pageGo, "Strip", Vector3(0, 95, 0));
  auto* stripPanel = B::Panel(strip, FrontEndUI::kPageDepth + 2);
  stripPanel->clipping = ostrel::ui::UIPanel::Clipping::SoftClip;
  // With cells 200 wide, the window of 1000 holds five cards. Change the two together to keep
  // whole cards in view.
  stripPanel->SetBaseClipRegion(ostrel::Vector4(0, 0, 1000, 290));
  stripPanel->clipSoftness = ostrel::Vector2(16, 4);
  auto* scroll = strip->AddComponent<ostrel::ui::UIScrollView>();
  scroll->movement = ostrel::ui::UIScrollView::Movement::Horizontal;
  page->WidgetContainer = RefTo(stripPanel);
  GameObject* grid = B::Object(strip, "Grid");
  auto* g = grid->AddComponent<ostrel::ui::UIGrid>();
  g->arrangement = ostrel::ui::UIGrid::Arrangement::Horizontal;
  // Cards are 180 wide, leaving 20 between them. A selected card grows to 180 x 1.06 = 190.8,
  // still inside its cell, so its face does not touch a neighbour's.
  g->cellWidth = 200;
  g->cellHeight = 280;
  g->pivot = ostrel::ui::Pivot::Center;
  page->HeroGrid = RefTo(grid);
  auto* centre = grid->AddComponent<ostrel::ui::UICenterOnChild>();
  centre->springStrength = HeroSelectController::kSpringStrength;
  page->HeroCenter = RefTo(centre);
  // Builds one hero card under the given parent. It sets no position, because the grid lays the
  // cards out.
  page->SelectionSlotPrefab = [](GameObject* parent, HeroModel* hero) -> HeroSelectionSlot* {
    GameObject* cardGo = B::Object(parent, "Card_" + std::to_string(hero->Id()));
    auto* card = cardGo->AddComponent<HeroSelectionSlot>();
    // Depth 0 puts it behind the face, and at 192 by 272 it shows as a 6-unit rim around the card.
    auto* glow = B::Sprite(cardGo, "SelectedGlow", "Frame", 192, 272, 0, kGlowGold);
    card->SelectedGlow = RefTo(glow->gameObject());
    glow->gameObject()->SetActive(false);
    auto* face = B::Sprite(cardGo, "Face", "Panel", 180, 260, 1, B::kPanel);
    card->Widget = RefTo<ostrel::ui::UIWidget>(face);
    B::Sprite(cardGo, "PortraitBack", "White", 164, 190, 2, Color(0.30f, 0.24f, 0.18f, 1.0f), Vector3(0, 25, 0));
    card->HeroPortrait = RefTo(Texture(cardGo, "Portrait", 164, 190, 3, Vector3(0, 25, 0)));
    card->LabelName = RefTo(B::Label(cardGo, "LabelName", "", 20, 170, 30, 4, B::kInk, Vector3(0, -102, 0)));
    card->TweenSelectedScale = RefTo(B::ScaleTween(cardGo, Vector3(1, 1, 1), Vector3(1.06f, 1.06f, 1), 0.2f));
    SizedCollider(cardGo, 180, 260);
    ostrel::Ref<HeroSelectionSlot> c(card);
    auto* button = cardGo->AddComponent<ostrel::ui::UIButton>();
    // The hover tint goes on the face, never on the selection glow.
    button->tweenTarget = RefTo(face->gameObject());
    ostrel::ui::EventDelegate::Add(button->onClick, [c] { if (c) c->OnClicked(); });
    return card;
  };

  // At x 615 and 44 wide, the arrows begin at 593, just clear of the curtain, which ends at 580.
  page->ButtonLeft = RefTo(B::Button(pageGo, "ButtonLeft", "<", 44, 56, 4, Vector3(-615, 95, 0), [p] { if (p) p->OnPageLeft(); }));
  page->ButtonRight = RefTo(B::Button(pageGo, "ButtonRight", ">", 44, 56, 4, Vector3(615, 95, 0), [p] { if (p) p->OnPageRight(); }));

  B::Label(pageGo, "LabelParty", Localization::Get("UI_YOUR_PARTY"), 20, 400, 30, 3, B::kFrame, Vector3(0, -110, 0));
  for (int i = 0; i < HeroSelectController::MAX_PARTY_SIZE; ++i) {
    // Slot 0 is at x -220 and slot 4 at 220, so the row is centred for five slots. A different
    // party size needs a different starting x.
    const Vector3 place(-220.0f + 110.0f * static_cast<float>(i), -175, 0);
    GameObject* slotGo = B::Object(pageGo, "PartySlot_" + std::to_string(i), place);
    auto* slot = slotGo->AddComponent<HeroPartySlot>();
    slot->Frame = RefTo(B::Sprite(slotGo, "Face", "Panel", 72, 72, 2, kEmptySlot));
    B::Sprite(slotGo, "Border", "Frame", 76, 76, 3, B::kFrame);
    slot->HeroIcon = RefTo(Texture(slotGo, "Icon", 64, 64, 4));
    slot->LabelName = RefTo(B::Label(slotGo, "LabelName", "", 14, 100, 22, 4, B::kInk, Vector3(0, -50, 0)));
    // Covers the bordered face only. The name below it starts at y -39, just outside the box's
    // lower edge at -38, so clicking the name does not hit the slot.
    SizedCollider(slotGo, 76, 76);
    ostrel::Ref<HeroPartySlot> s(slot);
    auto* button = slotGo->AddComponent<ostrel::ui::UIButton>();
    // The hover tint goes on the name: the face's colour says whether the slot holds a hero.
    button->tweenTarget = RefTo(slot->LabelName->gameObject());
    ostrel::ui::EventDelegate::Add(button->onClick, [s] { if (s) s->OnClicked(); });
    slot->MyButton = RefTo(button);
    slot->HeroController = p;
    // Called once the slot's widgets, button and controller are set, so that every slot starts out
    // empty.
    slot->Unload();
    // Slots are appended from left to right, so an index in PartyHeroes is also the position on
    // screen.
    page->PartyHeroes.push_back(RefTo(slot));
  }
  pageGo->SetActive(false);
  return page;
}

// --- Starting items and party name --------------------------------------------------------------

ItemMiniView* ItemCard(GameObject* parent, const std::string& name, Vector3 place, int depth) {
  GameObject* cardGo = B::Object(parent, name, place);
  auto* card = cardGo->AddComponent<ItemMiniView>();
  auto* face = B::Sprite(cardGo, "Face", "Panel", 160, 90, depth, B::kPanel);
  card->Widget = RefTo<ostrel::ui::UIWidget>(face);
  B::Sprite(cardGo, "Border", "Frame", 164, 94, depth + 1, B::kFrame);
  card->SpriteBackgroundIcon = RefTo(B::Sprite(cardGo, "TypeIcon", "Circle", 56, 56, depth + 2, Color(0.45f, 0.35f, 0.25f, 1), Vector3(-48, 6, 0)));
  card->Image = RefTo(Texture(cardGo, "Image", 48, 48, depth + 3, Vector3(-48, 6, 0))->gameObject());
  auto* name_ = B::Label(cardGo, "LabelName", "", 15, 96, 50, depth + 3, B::kInk, Vector3(28, 10, 0));
  name_->SetMaxLineCount(2);
  card->ItemName = RefTo(name_);
  GameObject* levelGo = B::Object(cardGo, "Level", Vector3(28, -28, 0));
  card->LabelItemLevel = RefTo(B::Label(levelGo, "LabelLevel", "", 16, 60, 22, depth + 3, B::kFrame));
  // Lies across the middle of the card, over the icon and the name, so it is readable only while
  // those are hidden.
  card->LabelNoneSelected = RefTo(B::Label(cardGo, "LabelNone", Localization::Get("UI_ITEM_NONE_SELECTED"), 16, 150,
                                           60, depth + 3, Color(0.75f, 0.70f, 0.60f, 1)));
  card->LabelNoneSelected->SetMaxLineCount(2);
  SizedCollider(cardGo, 160, 90);
  ostrel::Ref<ItemMiniView> c(card);
  auto* button = cardGo->AddComponent<ostrel::ui::UIButton>();
  ostrel::ui::EventDelegate::Add(button->onClick, [c] { if (c) c->OnMiniViewButtonClicked(); });
  // Cards start hidden, and whoever fills one must also activate it. In a grid with hideInactive
  // set, cards still inactive take up no cell.
  cardGo->SetActive(false);
  return card;
}

StartingItemController* BuildItems(GameObject* wizardGo, GameSetupController* wizard) {
  GameObject* pageGo = B::Object(wizardGo, "Items");
  auto* page = pageGo->AddComponent<StartingItemController>();
  ostrel::Ref<StartingItemController> p(page);
  PageFrame(pageGo, page, "UI_SELECT_ITEMS", [p] { if (p) p->OnButtonBack(); }, [p] { if (p) p->OnButtonContinue(); });
  page->SetupController = RefTo(wizard);
  // The columns are all created at the same point and get their x from this grid. Cells of 230
  // leave 30 between the 200-wide columns, and skipping inactive ones keeps a smaller party
  // centred without gaps.
  GameObject* columns = B::Object(pageGo, "Columns", Vector3(0, 40, 0));
  auto* g = columns->AddComponent<ostrel::ui::UIGrid>();
  g->arrangement = ostrel::ui::UIGrid::Arrangement::Horizontal;
  g->cellWidth = 230;
  g->cellHeight = 520;
  g->pivot = ostrel::ui::Pivot::Center;
  g->hideInactive = true;
  for (int i = 0; i < HeroSelectController::MAX_PARTY_SIZE; ++i) {
    GameObject* columnGo = B::Object(columns, "Column_" + std::to_string(i));
    auto* column = columnGo->AddComponent<ItemSelectionSlot>();
    column->SpriteDarkener = RefTo(B::Sprite(columnGo, "Darkener", "Panel", 200, 540, 1, Color(0.10f, 0.08f, 0.06f, 0.85f)));
    column->HeroImage = RefTo(Texture(columnGo, "Portrait", 160, 120, 2, Vector3(0, 190, 0)));
    column->HeroName = RefTo(B::Label(columnGo, "LabelName", "", 20, 190, 30, 3, B::kFrame, Vector3(0, 112, 0)));
    GameObject* itemsGo = B::Object(columnGo, "Cards");
    // The cards get a panel of their own above the page's, so they draw over the column's darkener
    // whatever their widget depths are.
    column->WidgetItems = RefTo(B::Panel(itemsGo, FrontEndUI::kPageDepth + 2));
    const char* names[] = {"CardArmor", "CardWeapon", "CardWeapon2"};
    for (int k = 0; k < 3; ++k)
      column->ItemSelections.push_back(RefTo(ItemCard(itemsGo, names[k], Vector3(0, 40.0f - 105.0f * k, 0), 4)));
    columnGo->SetActive(false);
    page->OverviewItems.push_back(RefTo(column));
  }

  GameObject* windowGo = B::Object(pageGo, "Replacement");
  // Five steps above the page, so the window and its shade cover the column cards, whose panels
  // are at two.
  page->PanelItemReplacement = RefTo(B::Panel(windowGo, FrontEndUI::kPageDepth + 5));
  B::Sprite(windowGo, "Shade", "White", 1280, 720, 0, Color(0, 0, 0, 0.6f));
  B::Sprite(windowGo, "Background", "Panel", 820, 330, 1, B::kPanel);
  B::Sprite(windowGo, "Border", "Frame", 826, 336, 2, B::kFrame);
  page->LabelInstructions = RefTo(B::Label(windowGo, "LabelInstructions", "", 22, 760, 36, 3, B::kFrame, Vector3(0, 130, 0)));
  GameObject* candidates = B::Object(windowGo, "Candidates", Vector3(0, 20, 0));
  auto* cg = candidates->AddComponent<ostrel::ui::UIGrid>();
  cg->arrangement = ostrel::ui::UIGrid::Arrangement::Horizontal;
  cg->maxPerLine = 4;
  cg->cellWidth = 180;
  cg->cellHeight = 100;
  cg->pivot = ostrel::ui::Pivot::Center;
  cg->hideInactive = true;
  // Eight cards are made once as a pool. At four per line they form two rows, 720 by 200, which
  // fits the 820 by 330 background between the instructions and the close button.
  for (int k = 0; k < 8; ++k) page->ItemReplacements.push_back(RefTo(ItemCard(candidates, "Candidate_" + std::to_string(k), {}, 4)));
  B::Button(windowGo, "ButtonClose", Localization::Get("UI_CLOSE"), 200, 48, 4, Vector3(0, -130, 0),
            [p] { if (p) p->HideReplacementWindow(); });
  windowGo->SetActive(false);
  pageGo->SetActive(false);
  return page;
}

PartyNameController* BuildPartyName(GameObject* wizardGo, GameSetupController* wizard) {
  GameObject* pageGo = B::Object(wizardGo, "PartyName");
  auto* page = pageGo->AddComponent<PartyNameController>();
  ostrel::Ref<PartyNameController> p(page);
  PageFrame(pageGo, page, "UI_PARTY_NAME_TITLE", [p] { if (p) p->OnButtonBack(); }, [p] { if (p) p->OnButtonContinue(); });
  // Above the starting-items page it shows over.
  page->PagePanel->SetDepth(FrontEndUI::kPageDepth + 8);
  page->SetupController = RefTo(wizard);
  B::Sprite(pageGo, "Shade", "White", 1280, 720, 0, Color(0, 0, 0, 0.7f));
  B::Label(pageGo, "LabelPrompt", Localization::Get("UI_PARTY_NAME_PROMPT"), 22, 700, 32, 2, B::kInk, Vector3(0, 70, 0));
  // The border and the text are children of this sprite and move with it. The collider and the
  // input component go on the same object, so a click on the box reaches the input.
  auto* field = B::Sprite(pageGo, "Input", "Panel", 520, 64, 2, Color(0.12f, 0.09f, 0.07f, 1.0f));
  B::Sprite(field->gameObject(), "Border", "Frame", 524, 68, 3, B::kFrame);
  auto* text = B::Label(field->gameObject(), "Label", "", 28, 490, 48, 4, B::kFrame);
  ostrel::ui::UITools::AddWidgetCollider(field->gameObject());
  auto* input = field->gameObject()->AddComponent<ostrel::ui::UIInput>();
  input->label = RefTo(text);
  // The limit comes from the controller, so the field and the controller's own code work with the
  // same number.
  input->characterLimit = PartyNameController::kCharacterLimit;
  ostrel::ui::EventDelegate::Add(input->onChange, [p] { if (p) p->OnInputChanged(); });
  page->PartyName = RefTo(input);
  auto* warning = B::Label(pageGo, "Warning", Localization::Get("UI_PARTY_NAME_WARNING"), 20, 700, 30, 4,
                           Color(0.95f, 0.45f, 0.35f, 1.0f), Vector3(0, -70, 0));
  // The tween fades the warning between transparent and opaque. The object is also inactive at
  // first, so it must be activated before the fade can be seen.
  page->NameWarningDialogue = RefTo(B::AlphaTween(warning->gameObject(), 0.0f, 1.0f));
  warning->gameObject()->SetActive(false);
  pageGo->SetActive(false);
  return page;
}

}  // namespace

// Call once per wizard, with a non-null wizard, since its fields are written without a check. The
// returned panel holds plain pointers to components that belong to the objects under wizardRoot,
// so they are valid only as long as those objects exist.
WizardPanel BuildWizardPages(GameObject* wizardRoot, GameSetupController* wizard) {
  WizardPanel out;
  out.campaign = BuildCampaign(wizardRoot);
  out.difficulty = BuildDifficulty(wizardRoot);
  out.heroes = BuildHeroes(wizardRoot, wizard);
  out.items = BuildItems(wizardRoot, wizard);
  out.partyName = BuildPartyName(wizardRoot, wizard);
  // Linked here because the items page does not exist yet while the heroes page is being built.
  out.heroes->StartingItems = RefTo(out.items);
  wizard->CampaignSelect = RefTo(out.campaign);
  wizard->DifficultyController = RefTo(out.difficulty);
  wizard->HeroSelect = RefTo(out.heroes);
  wizard->StartingItems = RefTo(out.items);
  wizard->PartyName = RefTo(out.partyName);
  // Points to the same page as CampaignSelect above, so replacing the campaign page means updating
  // both fields.
  wizard->CampaignPage = out.campaign;
  return out;
}

}  // namespace MOSK::VARN
