/*
 * Builds the title screen's widget tree in code and wires it to its controllers.
 * BuildTitlescreenPanel creates the parts under an inactive root, collects them in a
 * TitlescreenPanel that later steps read, then links the controllers to each other and activates
 * the root. Button callbacks hold Refs and test them, so a click after a controller is gone does
 * nothing. The rest maps language codes to names and system values, and passes the start-up's
 * requests on to the front end's registered services.
 */
#include "frontend/frontend_ui.h"

#include <array>

#include "foundation/widgets/ui_tween_show_hide.h"
#include "frontend/credits.h"
#include "frontend/game_setup_controller.h"
#include "frontend/wizard_pages.h"
#include "frontend/menu_animations.h"
#include "frontend/menu_transitioner.h"
#include "frontend/options_page.h"
#include "frontend/saved_game_controller.h"
#include "frontend/start_up_menu_controller.h"
#include "frontend/widget_building.h"
#include "frontend/wizard_ui.h"
#include "frontend/collection_ui.h"
#include "game_ui/services.h"
#include "game_ui/sliding_element.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/animated_alpha.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_drag_scroll_view.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_localize.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "scenario/services.h"
#include "startup/connect.h"

namespace MOSK::VARN {

using ostrel::Color;
using ostrel::GameObject;
using ostrel::Vector3;
using ostrel::ui::Localization;
namespace B = MOSK::VARN::Build;

namespace {

// Shared by the logo and the menu buttons, so they stand in one column left of the centre.
constexpr float kColumnX = -420.0f;

template <class C>
ostrel::Ref<C> RefTo(C* c) {
  return ostrel::Ref<C>(c);
}

// A centred 640 x 300 dialog: alpha and scale tweens, a title, a text and a close button.
struct Dialog {
  GameObject* root = nullptr;
  ostrel::ui::TweenAlpha* alpha = nullptr;
  ostrel::ui::TweenScale* scale = nullptr;
  ostrel::ui::UILabel* text = nullptr;
};

// Leaves the dialog inactive and without a button. The caller adds the buttons and stores the
// tweens or the root in whichever controller shows it. The shade spans 1280 x 720 so that the
// whole screen darkens behind the box.
Dialog MakeDialog(GameObject* parent, const std::string& name, const std::string& titleKey, const std::string& textKey,
                  int depth) {
  Dialog d;
  d.root = B::Object(parent, name);
  B::Panel(d.root, depth);
  B::Sprite(d.root, "Shade", "White", 1280, 720, 0, Color(0, 0, 0, 0.55f));
  B::Sprite(d.root, "Background", "Panel", 640, 300, 1, B::kPanel);
  B::Sprite(d.root, "Border", "Frame", 648, 308, 2, B::kFrame);
  B::Label(d.root, "LabelTitle", Localization::Get(titleKey), 28, 580, 40, 3, B::kFrame, Vector3(0, 105, 0));
  d.text = B::Label(d.root, "LabelText", Localization::Get(textKey), 20, 560, 140, 3, B::kInk, Vector3(0, 10, 0));
  d.text->SetMaxLineCount(5);
  // A translation too long for five lines is drawn smaller instead of running into the buttons.
  d.text->SetOverflowMethod(ostrel::ui::UILabel::Overflow::ShrinkContent);
  d.alpha = B::AlphaTween(d.root, 0.0f, 1.0f);
  d.scale = B::ScaleTween(d.root, Vector3(0.85f, 0.85f, 1.0f), Vector3(1, 1, 1));
  d.root->SetActive(false);
  return d;
}

// A confirmation dialog of the saved-games page, shown and hidden with its tween.
MOSK::Common::UITweenShowHide* MakeConfirm(GameObject* parent, const std::string& name, const std::string& textKey,
                                           std::function<void()> confirm, std::function<void()> cancel) {
  GameObject* root = B::Object(parent, name);
  B::Panel(root, FrontEndUI::kDialogDepth);
  B::Sprite(root, "Shade", "White", 1280, 720, 0, Color(0, 0, 0, 0.55f));
  B::Sprite(root, "Background", "Panel", 640, 300, 1, B::kPanel);
  B::Sprite(root, "Border", "Frame", 648, 308, 2, B::kFrame);
  B::Label(root, "LabelText", Localization::Get(textKey), 22, 560, 150, 3, B::kInk, Vector3(0, 40, 0));
  B::Button(root, "ButtonConfirm", Localization::Get("UI_CONFIRM"), 220, 52, 4, Vector3(-130, -90, 0), std::move(confirm));
  B::Button(root, "ButtonCancel", Localization::Get("UI_CANCEL"), 220, 52, 4, Vector3(130, -90, 0), std::move(cancel));
  // The show and hide helper drives this tween, so the dialog fades without scaling, unlike those
  // from MakeDialog.
  auto* tween = B::AlphaTween(root, 0.0f, 1.0f);
  auto* showHide = root->AddComponent<MOSK::Common::UITweenShowHide>();
  showHide->Tweener = tween;
  root->SetActive(false);
  return showHide;
}

// Records the current position as the slider's resting place, so the object must already stand
// where it belongs.
SlidingElement* Slider(GameObject* go) {
  auto* s = go->AddComponent<SlidingElement>();
  s->RecordPlace();
  return s;
}

// Sets out.menu, which BuildButtons and BuildDialogs rely on, so it has to run before them.
void BuildMenu(GameObject* title, TitlescreenPanel& out) {
  GameObject* menuGo = B::Object(title, "Menu", {}, false);
  auto* menu = menuGo->AddComponent<StartUpMenuController>();
  out.menu = menu;
  menu->MenuPanel = B::Panel(menuGo, FrontEndUI::kMenuDepth);
  menu->KelvConnect = menuGo->AddComponent<Connect>();

  // Border bars sliding in from outside the screen.
  auto* top = B::Sprite(menuGo, "BorderTop", "Panel", 1300, 44, 1, B::kPanel, Vector3(0, 338, 0));
  // The bar is 44 high: at y 338 it spans 316 to 360, flush with the edge of a 720-high screen,
  // and at 400 it starts at 378, fully outside.
  menu->TweenTopBorder = B::PositionTween(top->gameObject(), Vector3(0, 400, 0), Vector3(0, 338, 0));
  auto* bottom = B::Sprite(menuGo, "BorderBottom", "Panel", 1300, 44, 1, B::kPanel, Vector3(0, -338, 0));
  menu->TweenBottomBorder = B::PositionTween(bottom->gameObject(), Vector3(0, -400, 0), Vector3(0, -338, 0));
  // The trims are children of the bars and so slide along with them.
  B::Sprite(top->gameObject(), "Trim", "White", 1300, 3, 2, B::kFrame, Vector3(0, -21, 0));
  B::Sprite(bottom->gameObject(), "Trim", "White", 1300, 3, 2, B::kFrame, Vector3(0, 21, 0));

  // The logo: the widget logo (title, subtitle, ornaments, ring) and the localized texture logo.
  GameObject* logoGo = B::Object(menuGo, "Logo", Vector3(kColumnX, 190, 0));
  auto* logo = logoGo->AddComponent<TitleLogoAnimation>();
  menu->TitleLogo = logo;
  GameObject* widgetLogo = B::Object(logoGo, "WidgetLogo");
  logo->WidgetLogo = widgetLogo;
  // The ring is created fully transparent, and its tween raises it to an alpha of just 0.18.
  auto* ring = B::Sprite(widgetLogo, "Ring", "Circle", 170, 170, 2, Color(0.85f, 0.70f, 0.38f, 0.0f), Vector3(0, 10, 0));
  logo->TweenRing = B::AlphaTween(ring->gameObject(), 0.0f, 0.18f, 0.7f);
  auto* titleLabel = B::Label(widgetLogo, "Title", Localization::Get("UI_TITLE_LOGO"), 72, 360, 90, 4, B::kFrame, Vector3(0, 20, 0));
  titleLabel->effectStyle = ostrel::ui::UILabel::Effect::Shadow;
  logo->TweenTitle = B::PositionTween(titleLabel->gameObject(), Vector3(0, 80, 0), Vector3(0, 20, 0), 0.7f);
  auto* subtitle = B::Label(widgetLogo, "Subtitle", Localization::Get("UI_TITLE_SUBTITLE"), 22, 360, 30, 4, B::kInk, Vector3(0, -40, 0));
  logo->TweenSubtitle = B::PositionTween(subtitle->gameObject(), Vector3(0, 20, 0), Vector3(0, -40, 0), 0.7f);
  // This tween is not handed to the logo animation. It is put at its end straight away so that the
  // subtitle is opaque.
  B::AlphaTween(subtitle->gameObject(), 0.0f, 1.0f, 0.7f)->Sample(1.0f, true);
  auto* left = B::Sprite(widgetLogo, "LeftPiece", "White", 90, 4, 3, B::kFrame, Vector3(-120, -62, 0));
  logo->TweenTitleLeftPiece = B::PositionTween(left->gameObject(), Vector3(-106, -62, 0), Vector3(-120, -62, 0), 0.5f);
  auto* right = B::Sprite(widgetLogo, "RightPiece", "White", 90, 4, 3, B::kFrame, Vector3(120, -62, 0));
  logo->TweenTitleRightPiece = B::PositionTween(right->gameObject(), Vector3(106, -62, 0), Vector3(120, -62, 0), 0.5f);
  // The pieces stand at their tweens' ends until the animation moves them.
  for (ostrel::ui::UITweener* t : std::initializer_list<ostrel::ui::UITweener*>{
           logo->TweenTitle.get(), logo->TweenSubtitle.get(), logo->TweenTitleLeftPiece.get(),
           logo->TweenTitleRightPiece.get(), logo->TweenRing.get()})
    t->Sample(1.0f, true);
  auto* alternative = ostrel::ui::UITools::AddWidget<ostrel::ui::UITexture>(logoGo, 4, "AlternativeLogo");
  alternative->SetDimensions(360, 180);
  // The texture logo starts both transparent and inactive, leaving the widget logo as the one on
  // view.
  alternative->gameObject()->AddComponent<ostrel::ui::AnimatedAlpha>()->SetAlpha(0.0f);
  alternative->gameObject()->SetActive(false);
  logo->AlternativeLogo = alternative->gameObject();
  menu->AlternativeLogoImage = alternative;

  menu->WidgetFadeIn = B::Label(menuGo, "Version", Localization::Get("UI_TITLE_TAGLINE"), 16, 600, 24, 2, B::kInk,
                                Vector3(0, -338, 0));
}

// Must run after the credits, the wizard pages and the collection screen are built, because it
// checks for each of them to decide which buttons exist and whether a new campaign is possible.
void BuildButtons(GameObject* menuGo, TitlescreenPanel& out) {
  StartUpMenuController* menu = out.menu;
  MenuTransitioner* transitioner = out.transitioner;
  ostrel::Ref<MenuTransitioner> tr(transitioner);
  ostrel::Ref<StartUpMenuController> m(menu);
  struct Entry {
    const char* name;
    const char* key;
    std::function<void()> onClick;
  };
  std::vector<Entry> entries = {{
      {"ButtonNewCampaign", "UI_NEW_CAMPAIGN", [tr] { if (tr) tr->DisplaySetupMenu(); }},
      {"ButtonLoadCampaign", "UI_LOAD_CAMPAIGN", [tr] { if (tr) tr->DisplayLoadCampaign(); }},
      {"ButtonRules", "UI_RULES", [m] { if (m) m->OpenWebRules(); }},
      {"ButtonQuit", "UI_QUIT", [m, tr] {
         // The menu is told about the quit before the transitioner begins it.
         if (m) m->OnQuitGameClicked();
         if (tr) tr->QuitApplication();
       }},
  }};
  // The options and the credits come before the rules when they exist.
  if (out.credits)
    entries.insert(entries.begin() + 2, Entry{"ButtonCredits", "UI_CREDITS", [tr] { if (tr) tr->DisplayCredits(); }});
  // Both insertions go to index 2, so the later one ends up first: new, load, options, credits,
  // rules, quit.
  if (out.options)
    entries.insert(entries.begin() + 2, Entry{"ButtonOptions", "UI_OPTIONS", [m] { if (m) m->OnOptionsButtonClicked(); }});
  for (size_t i = 0; i < entries.size(); ++i) {
    // More than four entries are set closer together. Six at 56 units run from y 40 down to -240,
    // while four at 64 end at -152.
    const Vector3 place(kColumnX, 40.0f - (entries.size() > 4 ? 56.0f : 64.0f) * static_cast<float>(i), 0.0f);
    ostrel::ui::UIButton* b = B::Button(menuGo, entries[i].name, Localization::Get(entries[i].key), 300, 52, 5, place,
                                        entries[i].onClick);
    // The captions follow a language change.
    if (ostrel::Transform* caption = b->gameObject()->transform()->Find("Label"))
      caption->gameObject()->AddComponent<ostrel::ui::UILocalize>()->key = entries[i].key;
    // The list keeps the order from top to bottom, and the collection entry below depends on Quit
    // being its last element.
    menu->MenuButtons.push_back(RefTo(Slider(b->gameObject())));
    // Indices 0 and 1 are stable because optional entries are inserted from index 2 on.
    if (i == 0) out.title->ButtonNewCampaign = b;
    if (i == 1) out.title->ButtonLoadCampaign = b;
  }
  // The collection's entry, once its screen is registered: above Quit, which stays last.
  if (transitioner->CollectionManagerMenu != nullptr && !menu->MenuButtons.empty()) {
    // The collection button takes over Quit's position and Quit moves 64 units down. With six
    // entries Quit goes from -240 to -304.
    SlidingElement* quit = menu->MenuButtons.back().get();
    const Vector3 place = quit->transform()->localPosition();
    quit->transform()->SetLocalPosition(place + Vector3(0, -64, 0));
    // Without recording again, Quit's slider would return it to the old place, on top of the
    // collection button.
    quit->RecordPlace();
    ostrel::ui::UIButton* b = B::Button(menuGo, "ButtonCollection", Localization::Get("UI_COLLECTION"), 300, 52, 5, place,
                                        [tr] { if (tr) tr->DisplayCollectionManager(); });
    // Inserted before the last element, so the list still matches the order on screen.
    menu->MenuButtons.insert(menu->MenuButtons.end() - 1, RefTo(Slider(b->gameObject())));
  }
  // Without the campaign page a new campaign cannot start yet; the sync lock's release keeps it so.
  ostrel::Ref<GameSetupController> wizard(out.wizard);
  // The condition is a function rather than a stored flag, so each later call asks the wizard
  // afresh. It also answers false once the wizard is gone.
  out.title->NewCampaignAvailable = [wizard] { return wizard && wizard->HasFirstMenu(); };
  if (out.title->ButtonNewCampaign && !out.title->NewCampaignAvailable()) out.title->ButtonNewCampaign->SetIsEnabled(false);
}

// The three dialogs differ in their texts and in the menu method that hides them, so a table
// describes them and one loop builds them.
void BuildDialogs(GameObject* title, TitlescreenPanel& out) {
  StartUpMenuController* menu = out.menu;
  ostrel::Ref<StartUpMenuController> m(menu);
  struct DialogEntry {
    const char* name;
    const char* titleKey;
    const char* textKey;
    void (StartUpMenuController::*hide)();
  };
  const std::array<DialogEntry, 3> entries = {{
      {"DialogCompanion", "UI_COMPANION_TITLE", "UI_COMPANION_TEXT", &StartUpMenuController::HideCompanionReminder},
      {"DialogContentUpdate", "UI_CONTENT_UPDATE_TITLE", "UI_CONTENT_UPDATE_TEXT", &StartUpMenuController::HideContentUpdate},
      {"DialogAccountIntro", "UI_ACCOUNT_INTRO_TITLE", "UI_ACCOUNT_INTRO_TEXT", &StartUpMenuController::HideKelvConnectIntro},
  }};
  for (size_t i = 0; i < entries.size(); ++i) {
    // Each dialog lies one depth above the one before, so two open at once do not mix their
    // widgets.
    Dialog d = MakeDialog(title, entries[i].name, entries[i].titleKey, entries[i].textKey,
                          FrontEndUI::kDialogDepth + static_cast<int>(i));
    // The member pointer is copied into the callback because the table is gone once this function
    // returns.
    auto hide = entries[i].hide;
    B::Button(d.root, "ButtonClose", Localization::Get("UI_CLOSE"), 220, 52, 4, Vector3(0, -100, 0), [m, hide] {
      if (m) (m.get()->*hide)();
    });
    // The indices tie the table's order to the menu's fields, so reordering the entries means
    // changing these lines too.
    if (i == 0) menu->CompanionAlpha = d.alpha, menu->CompanionScale = d.scale;
    if (i == 1) menu->ContentUpdateAlpha = d.alpha, menu->ContentUpdateScale = d.scale;
    if (i == 2) menu->KelvConnectIntroAlpha = d.alpha, menu->KelvConnectIntroScale = d.scale;
  }
}

// Builds the page and hands its widgets to the SavedGameController, which shows and fills them
// later. The title, the buttons and the dialogs start inactive, so opening the page does not show
// them by itself.
void BuildSavedGames(GameObject* wizardGo, TitlescreenPanel& out) {
  GameObject* pageGo = B::Object(wizardGo, "SavedGames");
  auto* page = pageGo->AddComponent<SavedGameController>();
  out.savedGames = page;
  ostrel::Ref<SavedGameController> p(page);
  page->PagePanel = B::Panel(pageGo, FrontEndUI::kPageDepth);

  auto* titleBar = B::Sprite(pageGo, "Title", "Panel", 520, 60, 2, B::kPanel, Vector3(0, 318, 0));
  page->PageTitle = B::Label(titleBar->gameObject(), "LabelTitle", Localization::Get("UI_SAVESLOT_LOAD"), 28, 480, 44,
                             3, B::kFrame);
  // The resting place is recorded before the bar is hidden, so the controller can slide it in from
  // elsewhere and still find its way back.
  page->SpriteTitle = Slider(titleBar->gameObject());
  titleBar->gameObject()->SetActive(false);

  auto* back = B::Button(pageGo, "ButtonBack", Localization::Get("UI_BACK"), 200, 52, 3, Vector3(-520, -320, 0),
                         [p] { if (p) p->OnBackClicked(); });
  page->ButtonBack = Slider(back->gameObject());
  back->gameObject()->SetActive(false);
  auto* cont = B::Button(pageGo, "ButtonContinue", Localization::Get("UI_CONTINUE"), 200, 52, 3, Vector3(520, -320, 0),
                         [p] { if (p) p->OnContinueClicked(); });
  page->ButtonContinue = Slider(cont->gameObject());
  cont->gameObject()->SetActive(false);

  // The list: a clipped, scrolling panel; the slot views drop into its container one by one.
  GameObject* listGo = B::Object(pageGo, "SlotList", Vector3(0, -10, 0));
  auto* listPanel = B::Panel(listGo, FrontEndUI::kPageDepth + 1);
  listPanel->clipping = ostrel::ui::UIPanel::Clipping::SoftClip;
  // The clip area is 560 high and its object sits at y -10, so slots are visible from -290 to 270.
  // That fits between the title bar's lower edge at 288 and the buttons' upper edge at -294.
  listPanel->SetBaseClipRegion(ostrel::Vector4(0, 0, 1100, 560));
  listPanel->clipSoftness = ostrel::Vector2(4, 4);
  auto* scroll = listGo->AddComponent<ostrel::ui::UIScrollView>();
  scroll->movement = ostrel::ui::UIScrollView::Movement::Vertical;
  page->SlotList = listGo;
  GameObject* container = B::Object(listGo, "Slots", Vector3(-60, 215, 0));
  auto* grid = container->AddComponent<ostrel::ui::UIGrid>();
  grid->arrangement = ostrel::ui::UIGrid::Arrangement::Vertical;
  grid->cellWidth = 720;
  grid->cellHeight = 120;
  grid->pivot = ostrel::ui::Pivot::Center;
  page->CascadingSaveSlots = container->AddComponent<CascadingElements>();

  // The frame is slightly larger than a 720 x 120 grid cell, reaching 6 units past it on each side
  // and 1 above and below.
  auto* frame = B::Sprite(pageGo, "SelectionFrame", "Frame", 732, 122, 10, B::kFrame);
  frame->SetAlpha(0.0f);
  page->TweenSelectedSlot = B::AlphaTween(frame->gameObject(), 0.0f, 1.0f);
  // It starts transparent as well as inactive, so it does not flash at full strength before its
  // tween plays.
  frame->gameObject()->SetActive(false);

  page->DialogDeleteWarning = MakeConfirm(pageGo, "DialogDelete", "UI_SAVESLOT_DELETE_WARNING",
                                          [p] { if (p) p->OnDeleteConfirmed(); }, [p] { if (p) p->OnDeleteCancelled(); });
  page->DialogResetAdventureWarning = MakeConfirm(pageGo, "DialogReset", "UI_SAVESLOT_RESET_WARNING",
                                                  [p] { if (p) p->OnResetConfirmed(); }, [p] { if (p) p->OnResetCancelled(); });

  {
    Dialog d = MakeDialog(pageGo, "DialogMissingProducts", "UI_MISSING_PRODUCTS_TITLE", "UI_MISSING_PRODUCTS_TEXT",
                          FrontEndUI::kDialogDepth);
    // The text moves up from y 10 to 50 to make room for the product list under it.
    d.text->transform()->SetLocalPosition(Vector3(0, 50, 0));
    // The label starts empty because the product names depend on the save that is opened.
    page->LabelAllMissingProducts = B::Label(d.root, "LabelProducts", "", 18, 560, 110, 3, B::kFrame, Vector3(0, -30, 0));
    B::Button(d.root, "ButtonOk", Localization::Get("UI_CLOSE"), 220, 52, 4, Vector3(0, -110, 0),
              [p] { if (p) p->OnMissingProductDialogClicked(); });
    // The page gets the dialog's root here, to switch on and off. The added-products dialog below
    // hands over its alpha tween instead.
    page->MissingProductDialog = d.root;
  }
  {
    Dialog d = MakeDialog(pageGo, "DialogAddedProducts", "UI_ADDED_PRODUCTS_TITLE", "UI_ADDED_PRODUCTS_TEXT",
                          FrontEndUI::kDialogDepth);
    d.text->transform()->SetLocalPosition(Vector3(0, 50, 0));
    page->LabelAddedProducts = B::Label(d.root, "LabelProducts", "", 18, 560, 110, 3, B::kFrame, Vector3(0, -30, 0));
    // This dialog asks for a decision and so has two buttons, while the missing-products one can
    // just be closed.
    B::Button(d.root, "ButtonContinue", Localization::Get("UI_CONTINUE"), 220, 52, 4, Vector3(130, -110, 0),
              [p] { if (p) p->OnAddedProductContinueClicked(); });
    B::Button(d.root, "ButtonBack", Localization::Get("UI_BACK"), 220, 52, 4, Vector3(-130, -110, 0),
              [p] { if (p) p->OnAddedProductBackClicked(); });
    page->AddingProductDialog = d.alpha;
  }
  pageGo->SetActive(false);
}

}  // namespace

// The options page is built by the caller and may be null, in which case its button and links are
// left out. The returned struct holds plain pointers into the tree below parent.
TitlescreenPanel FrontEndUI::BuildTitlescreenPanel(GameObject* parent, UIOptionsPage* options) {
  TitlescreenPanel out;
  out.options = options;
  // The root stays inactive until the end, so the controllers do not start working before their
  // links to each other are set.
  GameObject* title = B::Object(parent, "Title", {}, false);
  out.root = title;
  out.title = title->AddComponent<TitlescreenController>();

  GameObject* trGo = B::Object(title, "Transitioner");
  out.transitioner = trGo->AddComponent<MenuTransitioner>();
  // At 1400 x 800 the sprite reaches past the edges of a 1280 x 720 screen, so a fade leaves no
  // bright border.
  auto* black = B::Sprite(trGo, "BlackFade", "White", 1400, 800, 0, Color(0, 0, 0, 1));
  B::Panel(trGo, kBlackFadeDepth);
  out.transitioner->_spriteDarkening = B::AlphaTween(black->gameObject(), 0.0f, 1.0f);
  // The sprite is created opaque, so it is made transparent here to keep the screen from starting
  // black.
  black->SetAlpha(0.0f);

  BuildMenu(title, out);
  GameObject* wizardGo = B::Object(title, "Wizard");
  out.wizard = wizardGo->AddComponent<GameSetupController>();
  BuildSavedGames(wizardGo, out);
  {
    ostrel::Ref<MenuTransitioner> tr(out.transitioner);
    // The credits know nothing of the transitioner. They get a callback for their way back, and
    // the transitioner gets the page to show.
    out.credits = BuildCredits(title, [tr] { if (tr) tr->HideCredits(); });
    out.transitioner->Credits = out.credits;
  }
  if (options) {
    ostrel::Ref<UIOptionsPage> page(options);
    // The menu opens the options through this function, so it needs no knowledge of the page's
    // type.
    out.menu->ShowOptionsPage = [page] { if (page) page->Show(true); };
    options->StartupMenu = out.menu;
  }
  BuildWizardPages(wizardGo, out.wizard);
  BuildCollectionScreen(title, out.transitioner);
  if (options) {
    // A language change refreshes which campaigns the wizard offers.
    ostrel::Ref<GameSetupController> wizard(out.wizard);
    options->RefreshCampaignAvailability = [wizard] {
      // The campaign page is looked up at the time of the call, so a wizard without one is simply
      // skipped.
      if (wizard && wizard->CampaignSelect) wizard->CampaignSelect->SetCampaignAvailability();
    };
  }
  // Comes late because the buttons depend on what the builders above have put into the panel and
  // the transitioner.
  BuildButtons(out.menu->gameObject(), out);
  BuildDialogs(title, out);

  out.title->StartupController = out.menu;
  out.transitioner->StartupMenu = out.menu;
  out.transitioner->GameSetup = out.wizard;
  out.menu->Transitioner = out.transitioner;
  out.wizard->Transitioner = out.transitioner;
  out.wizard->SavedGames = out.savedGames;
  // The reset follows the wiring, so the wizard already has its transitioner and saved-games page
  // when it runs.
  out.wizard->Reset();
  GameUIServices::SetGameSetup(out.wizard);
  // The wizard is switched off before the root is switched on, so activating the title does not
  // bring the wizard up with it.
  wizardGo->SetActive(false);
  title->SetActive(true);
  return out;
}

// --- Languages ---------------------------------------------------------------------------

namespace {
struct LanguageRow {
  const char* code;
  const char* widget;
  const char* label;
  int system;
};
// Each row gives the short code, the name used by the localization tables, the label in the
// language itself and the number cast to SystemLanguage. Codes are matched exactly as written
// here, so Czech is found under "cz". The row order is also the order in which Codes lists them.
constexpr std::array<LanguageRow, 13> kLanguages = {{
    {"en", "English", "English", 10},
    {"zh", "Chinese", "中文", 6},
    {"de", "German", "Deutsch", 15},
    {"es", "Spanish", "Español", 34},
    {"fr", "French", "Français", 14},
    {"it", "Italian", "Italiano", 21},
    {"pl", "Polish", "Polski", 27},
    {"pt", "Portuguese", "Português", 28},
    {"cz", "Czech", "čeština", 7},
    {"ru", "Russian", "русский", 30},
    {"ko", "Korean", "한국어", 23},
    {"hu", "Hungarian", "magyar", 18},
    {"uk", "Ukrainian", "українська", 38},
}};
}  // namespace

// Accepts either the short code or the table name, so "de" and "German" both give 15. The
// comparison is case-sensitive, and an unknown or empty string falls back to 10, the value in the
// English row.
ostrel::SystemLanguage FrontEndLanguages::GetSystemLanguage(const std::string& codeOrName) {
  for (const LanguageRow& row : kLanguages)
    if (codeOrName == row.code || codeOrName == row.widget) return static_cast<ostrel::SystemLanguage>(row.system);
  return static_cast<ostrel::SystemLanguage>(10);
}

// Matches the short code alone, so "German" finds nothing. The empty result lets the caller tell
// an unknown code from a real label, where GetSystemLanguage would fall back to English.
std::optional<std::string> FrontEndLanguages::GetLanguageLabelForCode(const std::string& code) {
  for (const LanguageRow& row : kLanguages)
    if (code == row.code) return std::string(row.label);
  return std::nullopt;
}

// Turns a stored code into the name the localization uses, so "fr" becomes "French". Like the
// label lookup it has no fallback.
std::optional<std::string> FrontEndLanguages::GetWidgetLanguageForCode(const std::string& code) {
  for (const LanguageRow& row : kLanguages)
    if (code == row.code) return std::string(row.widget);
  return std::nullopt;
}

// The list is built from the table on the first call and kept for the rest of the run, so callers
// may hold on to the reference.
const std::vector<std::string>& FrontEndLanguages::Codes() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> out;
    for (const LanguageRow& row : kLanguages) out.emplace_back(row.code);
    return out;
  }();
  return codes;
}

// --- The start-up's services ---------------------------------------------------------------

FrontEndStartupProvider::FrontEndStartupProvider() { StartupServices::SetFrontEnd(this); }

// Clears the registration made in the constructor, so the start-up is not left with a pointer to a
// destroyed provider. It clears it unconditionally, so two providers should not overlap in
// lifetime.
FrontEndStartupProvider::~FrontEndStartupProvider() { StartupServices::SetFrontEnd(nullptr); }

ostrel::SystemLanguage FrontEndStartupProvider::GetSystemLanguage(const std::string& language) {
  return FrontEndLanguages::GetSystemLanguage(language);
}

// The menu is fetched on each call instead of being stored, so the provider may exist before the
// title screen does. Without a menu the request is dropped.
void FrontEndStartupProvider::ShowTitleMenu() {
  if (IStartUpMenu* menu = FrontEndServices::StartUpMenuOrWarn()) menu->Show();
}

// The map room is optional in the same way: without one, neither this nor SetBlur has any effect
// on the scene.
void FrontEndStartupProvider::MapVisual(bool show) {
  if (IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn()) room->MapVisual(show);
}

void FrontEndStartupProvider::SetBlur(bool enabled) {
  if (IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn()) room->SetBlur(enabled);
}

}  // namespace MOSK::VARN
