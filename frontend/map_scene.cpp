/*
 * Drives the campaign map screen: it lists the upcoming adventures of the bound game, shows the
 * selected one and turns two presses of Continue into a confirmed choice. Load builds or reuses
 * the list, and browsing changes _selectedIndex, then goes through SelectAdventure, which
 * refreshes the labels, the Continue button and the map room. The first Continue sets
 * isEpilogueVisible, zooms and starts a delayed caption and marker; the second writes the choice
 * to the saved game and starts the move to the rest scene. Load must run on each visit, because it
 * clears that flag and stops the pending coroutine. BuildMapPanel creates the widgets and stores
 * them in the fields the screen's methods use.
 */
#include "frontend/map_scene.h"

#include <algorithm>

#include "content/log_entry.h"
#include "content/ui_localization_packet.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "frontend/frontend_audio.h"
#include "frontend/frontend_ui.h"
#include "frontend/interlude.h"
#include "frontend/map_room_visuals.h"
#include "frontend/widget_building.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/animation.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/game_data.h"
#include "scenario/master_message_cache.h"

namespace MOSK::VARN {

using ostrel::GameObject;
using ostrel::Vector3;
namespace B = MOSK::VARN::Build;

namespace {

// The location art's frame tint while an adventure shows.
const ostrel::Color kArtTint(0.42f, 0.36f, 0.27f, 1.0f);

// Null when there is no game data or no record bound to it, so callers check the result before
// reading it.
SerializedGame* BoundRecord() {
  GameData* data = GameData::Current();
  return data != nullptr ? data->Record() : nullptr;
}

// Labels are optional here: one that was not built or is already gone is skipped.
void ShowKey(const ostrel::Ref<UILocalizationPacket>& label, const std::string& key) {
  if (label) label->UpdateLocalization(key);
}

}  // namespace

// The first screen to wake keeps both registrations. A second one leaves them alone, and OnDestroy
// clears a registration only if it still points at the screen being destroyed.
void UIMapScene::Awake() {
  if (s_current == nullptr) s_current = this;
  if (FrontEndServices::UIMapScene() == nullptr) FrontEndServices::SetUIMapScene(this);
}

void UIMapScene::OnDestroy() {
  if (s_current == this) s_current = nullptr;
  if (FrontEndServices::UIMapScene() == this) FrontEndServices::SetUIMapScene(nullptr);
}

// Null has two causes: an index outside the list, or an entry that is itself null because its
// adventure id could not be resolved. Callers treat both as nothing to show or confirm.
AdventureModel* UIMapScene::Selected() const {
  if (_selectedIndex < 0 || _selectedIndex >= static_cast<int>(_adventures.size())) return nullptr;
  return _adventures[static_cast<size_t>(_selectedIndex)];
}

// Falls back to the world origin when there is no map room or the room has no location for the id,
// so callers get a usable point either way.
Vector3 UIMapScene::LocationPoint(int adventureId) {
  MapRoomVisuals* room = MapRoomVisuals::Current();
  ostrel::Transform* location = room != nullptr ? room->GetMapLocation(adventureId) : nullptr;
  return location != nullptr ? location->position() : Vector3(0, 0, 0);
}

void UIMapScene::Load(bool firstLoad) {
  // The screen shows with the map room (the loader switches its panel on).
  if (!IsVisible()) Show(false);
  // The zoom clip is rewound before the idle clip plays, so a return to the map does not start
  // from the zoomed state the last Continue left.
  if (ZoomInUIAnim) {
    ZoomInUIAnim->Rewind("Map_UI_ZoomIn");
    if (ZoomInUIAnim->GetState("Map_UI_Idle") != nullptr) ZoomInUIAnim->Play("Map_UI_Idle");
  }
  isEpilogueVisible = false;
  // A caption coroutine still waiting from the last visit would otherwise change the button to
  // "UI_CONFIRM" and show the marker while the player is browsing again.
  if (_displayName) {
    StopCoroutine(_displayName);
    _displayName = {};
  }
  if (WidgetMapMarker) WidgetMapMarker->gameObject()->SetActive(false);
  SerializedGame* record = BoundRecord();
  const std::string guid = record != nullptr ? record->SlotGUID : std::string();
  // A list built for another game would confirm that game's adventure.
  if (firstLoad || guid != _listSlotGuid) {
    _adventures.clear();
    _hasList = false;
  }
  // An empty list is rebuilt even if one was cached. The index goes back to 0 first, since the old
  // one may lie outside the new list.
  if (!_hasList || _adventures.empty()) {
    _selectedIndex = 0;
    _adventures = GetUpcomingAdventures();
    _hasList = true;
    _listSlotGuid = guid;
    // With a single adventure there is nowhere to browse to, so the four arrows are hidden. They
    // change only on a rebuild, together with the list's size.
    const bool browse = _adventures.size() > 1;
    for (auto* b : {&ButtonLeft, &ButtonRight, &ButtonLeftDetailed, &ButtonRightDetailed})
      if (*b) (*b)->gameObject()->SetActive(browse);
  }
  // Runs for a cached list too, so the game's current adventure is selected again after earlier
  // browsing. If no entry matches, the index stays as it was: 0 after a rebuild.
  if (record != nullptr) {
    for (size_t i = 0; i < _adventures.size(); ++i)
      if (_adventures[i] != nullptr && _adventures[i]->Id() == record->CurrentAdventureId) {
        _selectedIndex = static_cast<int>(i);
        break;
      }
  }
  // The camera stays put on loading. This path also skips LoadPaths, so the room's paths are not
  // laid out from here.
  SelectAdventure(false);
  ShowKey(LocalizeProceedToRest, "UI_CONTINUE");
}

// Only the alpha goes to zero; UpdateTexts restores the full tint the next time it has an
// adventure to show.
void UIMapScene::Unload() {
  if (TextureLocationArt) TextureLocationArt->SetColor(ostrel::Color(kArtTint.r, kArtTint.g, kArtTint.b, 0));
}

void UIMapScene::UpdateContinueState() {
  if (ButtonContinue) ButtonContinue->SetIsEnabled(Selected() != nullptr);
}

// Texts and button are refreshed before the early return, so they follow the selection even
// without a map room or with an empty entry. The campfire moves on each valid selection; the
// camera and the paths follow only with moveCam.
void UIMapScene::SelectAdventure(bool moveCam) {
  UpdateTexts();
  UpdateContinueState();
  MapRoomVisuals* room = MapRoomVisuals::Current();
  AdventureModel* adventure = Selected();
  if (room == nullptr || adventure == nullptr) return;
  room->UpdateCampfirePosition(adventure->Id());
  if (!moveCam) return;
  room->MoveCameraTo(LocationPoint(adventure->Id()));
  SerializedGame* record = BoundRecord();
  // The paths are laid out for the new selection first, because ShowMostRecentlyCompletedPath
  // works on the latest path found there. Without a record the completed list is empty.
  room->LoadPaths(adventure->Id(), record != nullptr ? record->CompletedAdventureIds : std::vector<int>{});
  room->ShowMostRecentlyCompletedPath(0.1f);
}

void UIMapScene::UpdateTexts() {
  AdventureModel* adventure = Selected();
  // An empty entry leaves the previous adventure's texts in place; the disabled Continue button is
  // what marks it.
  if (adventure == nullptr) return;
  for (const auto& label : Label_AdventureName) ShowKey(label, adventure->NameKey.str());
  ShowKey(Label_AdventureLocation, adventure->LocationKey.str());
  if (TextureLocationArt) TextureLocationArt->SetColor(kArtTint);
  SerializedGame* record = BoundRecord();
  // The chapter is one more than the number of completed adventures: three completed ids give
  // "UI_CHAPTER_4", and no record gives chapter one.
  const int completed = record != nullptr ? static_cast<int>(record->CompletedAdventureIds.size()) : 0;
  ShowKey(Label_Chapter, "UI_CHAPTER_" + Common::MOSKTools::GetNumeralString(completed + 1));
  // A saved override takes the place of the adventure's own rest story; without one the story key
  // is used and the work ends here.
  if (record == nullptr || record->RestTextOverride.empty()) {
    ShowKey(Label_AdventureEpilogue, adventure->RestStoryKey.str());
    return;
  }
  std::optional<Common::LogEntry> entry = MasterMessageCache::DecompressMessage(record->RestTextOverride);
  if (!entry) {
    Common::MOSKDebug::LogError("The rest text of the saved game does not decode; the story text stays");
    return;
  }
  // The decoded entry yields finished text rather than a key, hence UpdateText instead of ShowKey.
  if (Label_AdventureEpilogue) Label_AdventureEpilogue->UpdateText(entry->ResolveLocalization());
}

void UIMapScene::Browse(int step, bool moveCam) {
  const int n = static_cast<int>(_adventures.size());
  if (n == 0) return;
  // The second "+ n" keeps the index positive, as % in C++ keeps the sign of the dividend. With n
  // = 3, index 0 and step -1: -1 % 3 = -1, plus 3 is 2, the last entry. From index 2, step 1 gives
  // 0.
  _selectedIndex = ((_selectedIndex + step) % n + n) % n;
  SelectAdventure(moveCam);
}

void UIMapScene::OnLeftButtonClick() { Browse(-1, false); }
void UIMapScene::OnRightButtonClick() { Browse(1, false); }
void UIMapScene::OnLeftButtonDetailedClick() { Browse(-1, true); }
void UIMapScene::OnRightButtonDetailedClick() { Browse(1, true); }

void UIMapScene::OnContinueButtonClicked() {
  AdventureModel* adventure = Selected();
  // The button is disabled on an empty entry; nothing to zoom onto or confirm.
  if (adventure == nullptr) return;
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  // Second press: the choice is written to the record before the scene move starts, so the rest
  // scene finds the confirmed adventure as the current one.
  if (isEpilogueVisible) {
    SwapMainUpcomingAdventure();
    if (IInterludeMoves* moves = InterludeMoves::Get()) moves->MapSceneToRestScene();
    return;
  }
  VARN_AudioExtension::PlayMapZoomIn(FrontEndAudio());
  if (ZoomInUIAnim && ZoomInUIAnim->GetState("Map_UI_ZoomIn") != nullptr) ZoomInUIAnim->Play("Map_UI_ZoomIn");
  isEpilogueVisible = true;
  const Vector3 position = LocationPoint(adventure->Id());
  if (MapRoomVisuals* room = MapRoomVisuals::Current()) {
    room->PlayMipMapAnimation("MipMapBias_ZoomIn");
    room->ZoomCamera(position);
    // A plain arrow changes the selection without laying out paths, so the latest path is worked
    // out again for this adventure before it is shown. Its segments start growing after 2 seconds,
    // once the zoom is under way.
    room->UpdateMostRecentlyCompletedPath(adventure->Id());
    room->ShowMostRecentlyCompletedPath(2.0f);
  }
  // Keeps at most one caption sequence running.
  if (_displayName) StopCoroutine(_displayName);
  _displayName = StartCoroutine(CoroutineDisplayLocationName(position));
}

// The position is taken by value because the coroutine outlives the call that starts it. After
// each wait the self reference is checked, since the screen may have been destroyed meanwhile. The
// caption changes 2 seconds after the press and the marker appears 1.25 seconds later, at 3.25.
ostrel::Routine UIMapScene::CoroutineDisplayLocationName(Vector3 position) {
  ostrel::Ref<UIMapScene> self(this);
  co_await ostrel::WaitForSeconds(kCaptionDelay);
  if (!self) co_return;
  ShowKey(LocalizeProceedToRest, "UI_CONFIRM");
  co_await ostrel::WaitForSeconds(kMarkerDelay);
  if (!self || !WidgetMapMarker) co_return;
  GameObject* marker = WidgetMapMarker->gameObject();
  const Vector3 at = InterfacePointOf(position, marker);
  // Only x and y come from the map; the marker keeps its own z, and with it its place in the
  // interface's depth.
  marker->transform()->SetPosition(Vector3(at.x, at.y, marker->transform()->position().z));
  marker->SetActive(true);
  // Resetting first makes the fade start from transparent on every showing, not from where an
  // earlier run ended.
  WidgetMapMarker->ResetToBeginning();
  WidgetMapMarker->PlayForward();
}

// Goes from the map camera's world to screen pixels, then into the world of the camera that draws
// the interface object's layer, or layer 5 without an object. With no map camera the result is the
// origin.
Vector3 UIMapScene::InterfacePointOf(const Vector3& world, const GameObject* interfaceObject) {
  MapRoomVisuals* room = MapRoomVisuals::Current();
  ostrel::Camera* mapCamera = room != nullptr ? room->MapCamera() : nullptr;
  if (mapCamera == nullptr) return Vector3(0, 0, 0);
  const Vector3 screen = mapCamera->WorldToScreenPoint(world);
  ostrel::ui::UICamera* ui =
      ostrel::ui::UICamera::FindCameraForLayer(interfaceObject != nullptr ? interfaceObject->layer() : 5);
  ostrel::Camera* uiCamera = ui != nullptr ? ui->cachedCamera() : nullptr;
  if (uiCamera != nullptr) return uiCamera->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0));
  // Without an interface camera the interface's units are the screen's pixels about its centre.
  return Vector3(screen.x - ostrel::Screen::width() / 2.0f, screen.y - ostrel::Screen::height() / 2.0f, 0);
}

// Exchanges the chosen id with the current one in place, so no id is lost and the list keeps its
// length: current 3 with alternatives {20, 21} and 20 chosen becomes current 20 with {3, 21}.
// Confirming the adventure that is already current changes nothing and leaves the rest area alone.
void UIMapScene::SwapMainUpcomingAdventure() {
  AdventureModel* chosen = Selected();
  SerializedGame* record = BoundRecord();
  if (chosen == nullptr || record == nullptr) return;
  if (chosen->Id() == record->CurrentAdventureId) return;
  auto& alternatives = record->AlternativeAdventureIds;
  auto it = std::find(alternatives.begin(), alternatives.end(), chosen->Id());
  if (it != alternatives.end()) {
    *it = record->CurrentAdventureId;
    record->CurrentAdventureId = chosen->Id();
  }
  if (IRestAreaVisuals* area = FrontEndServices::RestAreaOrWarn()) area->SetRestAreaType(chosen->RestAreaType);
}

void UIMapScene::OnSaveAndQuitClicked() {
  GameData* data = GameData::Current();
  // The check comes before the sound and the scene move, so a refused request leaves the player on
  // the map with only a log entry.
  if (data == nullptr || !data->CanSave()) {
    Common::MOSKDebug::LogError(kSaveError);
    return;
  }
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  if (IInterludeMoves* moves = InterludeMoves::Get()) moves->RestSceneToTitlescreen();
}

// --- The screen's widgets ------------------------------------------------------------

namespace {

// The packet sits on the label's own object, which lets the screen set the text by key through the
// packet alone.
UILocalizationPacket* Localized(ostrel::ui::UILabel* label) {
  return label->gameObject()->AddComponent<UILocalizationPacket>();
}

}  // namespace

UIMapScene* FrontEndUI::BuildMapPanel(GameObject* parent) {
  using ostrel::Color;
  using ostrel::ui::Localization;
  GameObject* root = B::Object(parent, "Map");
  B::Panel(root, kMenuDepth);
  auto* screen = root->AddComponent<UIMapScene>();
  screen->Tweener = B::AlphaTween(root, 0.0f, 1.0f);
  // The tween is attached but switched off, so building the panel does not start a fade.
  screen->Tweener->SetEnabled(false);
  auto* anim = root->AddComponent<ostrel::Animation>();
  anim->SetPlayAutomatically(false);
  // These names must match the strings Load and OnContinueButtonClicked look up; they test
  // GetState for null, so a renamed clip would simply not play.
  anim->AddClip(std::make_shared<ostrel::AnimationClip>("Map_UI_ZoomIn", 0.5f), "Map_UI_ZoomIn");
  anim->AddClip(std::make_shared<ostrel::AnimationClip>("Map_UI_Idle", 1.0f), "Map_UI_Idle");
  screen->ZoomInUIAnim = anim;

  // The chapter banner at the top.
  B::Sprite(root, "ChapterBanner", "Panel", 520, 64, 1, B::kPanel, Vector3(0, 318, 0));
  screen->Label_Chapter =
      Localized(B::Label(root, "LabelChapter", "", 34, 500, 56, 2, B::kFrame, Vector3(0, 318, 0)));

  // The adventure column at the left edge, narrow enough to leave the map's left side in view;
  // the chosen location shows right of the map's centre.
  constexpr float kX = -430.0f;
  B::Sprite(root, "ColumnBackground", "Panel", 380, 600, 1, Color(B::kPanel.r, B::kPanel.g, B::kPanel.b, 0.85f),
            Vector3(kX, -10, 0));
  B::Sprite(root, "ArtFrame", "Frame", 368, 208, 2, B::kFrame, Vector3(kX, 150, 0));
  screen->TextureLocationArt = B::Sprite(root, "TextureLocationArt", "Panel", 360, 200, 3, kArtTint,
                                         Vector3(kX, 150, 0));
  // Both name labels go into one vector, and UpdateTexts gives them the same key: the heading
  // below the art and the caption over it.
  screen->Label_AdventureName.emplace_back(
      Localized(B::Label(root, "LabelAdventureName", "", 30, 370, 44, 4, B::kFrame, Vector3(kX, 20, 0))));
  B::Sprite(root, "ArtCaptionBack", "White", 360, 30, 4, Color(0, 0, 0, 0.45f), Vector3(kX, 65, 0));
  screen->Label_AdventureName.emplace_back(
      Localized(B::Label(root, "LabelArtCaption", "", 18, 340, 26, 5, B::kInk, Vector3(kX, 65, 0))));
  screen->Label_AdventureLocation =
      Localized(B::Label(root, "LabelAdventureLocation", "", 22, 370, 34, 4, B::kInk, Vector3(kX, -20, 0)));
  auto* epilogue = B::Label(root, "LabelAdventureEpilogue", "", 18, 350, 170, 4, B::kInk, Vector3(kX, -130, 0));
  // Rest stories vary in length: the label holds at most seven lines and shrinks its content
  // rather than spilling out of the column.
  epilogue->SetMaxLineCount(7);
  epilogue->SetOverflowMethod(ostrel::ui::UILabel::Overflow::ShrinkContent);
  screen->Label_AdventureEpilogue = Localized(epilogue);

  // Browsing: beside the art, and at the map's edges (these also move the camera).
  screen->ButtonLeft = B::Button(root, "ButtonLeft", "<", 44, 60, 5, Vector3(kX - 200, 150, 0),
                                 [screen] { screen->OnLeftButtonClick(); });
  screen->ButtonRight = B::Button(root, "ButtonRight", ">", 44, 60, 5, Vector3(kX + 200, 150, 0),
                                  [screen] { screen->OnRightButtonClick(); });
  screen->ButtonLeftDetailed = B::Button(root, "ButtonLeftDetailed", "<", 56, 80, 5, Vector3(-150, 0, 0),
                                         [screen] { screen->OnLeftButtonDetailedClick(); });
  screen->ButtonRightDetailed = B::Button(root, "ButtonRightDetailed", ">", 56, 80, 5, Vector3(600, 0, 0),
                                          [screen] { screen->OnRightButtonDetailedClick(); });

  auto* proceed = B::Button(root, "ButtonContinue", Localization::Get("UI_CONTINUE"), 240, 56, 5,
                            Vector3(kX, -280, 0), [screen] { screen->OnContinueButtonClicked(); });
  screen->ButtonContinue = proceed;
  // The button is built with a plain caption. Adding a packet to its label lets the same button
  // switch between "UI_CONTINUE" and "UI_CONFIRM" later.
  if (auto* caption = proceed->gameObject()->GetComponentInChildren<ostrel::ui::UILabel>(true))
    screen->LocalizeProceedToRest = Localized(caption);
  B::Button(root, "ButtonSaveQuit", Localization::Get("UI_SAVE_QUIT"), 240, 56, 5, Vector3(500, -310, 0),
            [screen] { screen->OnSaveAndQuitClicked(); });

  // The marker over the chosen location.
  GameObject* marker = B::Object(root, "WidgetMapMarker", {}, false);
  B::Sprite(marker, "Ring", "Circle", 70, 70, 6, B::kFrame);
  B::Sprite(marker, "Dot", "Circle", 22, 22, 7, Color(0.9f, 0.25f, 0.15f, 1.0f));
  screen->WidgetMapMarker = B::AlphaTween(marker, 0.0f, 1.0f, 0.4f);
  screen->WidgetMapMarker->SetEnabled(false);
  return screen;
}

}  // namespace MOSK::VARN
