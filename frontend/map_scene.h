#pragma once
// The campaign map screen over the map room: the chapter, the name, place
// and art of the selected upcoming adventure, its story text, arrows to
// browse the alternatives, Continue in two steps (zoom onto the location,
// then confirm and go on to the rest scene), and save and quit.

#include <string>
#include <vector>

#include "content/models.h"
#include "foundation/widgets/ui_tween_show_hide.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"
#include "scenario/services.h"

namespace ostrel {
class Animation;
namespace ui {
class TweenAlpha;
class UIButton;
class UILabel;
class UISprite;
}  // namespace ui
}  // namespace ostrel

namespace MOSK::VARN {

class UILocalizationPacket;

class UIMapScene : public Common::UITweenShowHide, public IUIMapScene {
 public:
  static constexpr const char* kSaveError = "Unable to save game due to game state!";
  static constexpr float kCaptionDelay = 2.0f;
  static constexpr float kMarkerDelay = 1.25f;

  ostrel::Ref<ostrel::Animation> ZoomInUIAnim;
  // The location art's frame (the art itself is scene data the backend may lack).
  ostrel::Ref<ostrel::ui::UISprite> TextureLocationArt;
  ostrel::Ref<UILocalizationPacket> Label_Chapter;
  std::vector<ostrel::Ref<UILocalizationPacket>> Label_AdventureName;
  ostrel::Ref<UILocalizationPacket> Label_AdventureLocation;
  ostrel::Ref<UILocalizationPacket> Label_AdventureEpilogue;
  ostrel::Ref<ostrel::ui::TweenAlpha> WidgetMapMarker;
  ostrel::Ref<ostrel::ui::UIButton> ButtonLeft, ButtonRight, ButtonLeftDetailed, ButtonRightDetailed;
  ostrel::Ref<ostrel::ui::UIButton> ButtonContinue;
  ostrel::Ref<UILocalizationPacket> LocalizeProceedToRest;

  static UIMapScene* Current() { return s_current; }

  // --- IUIMapScene ---
  void Load(bool firstLoad) override;
  void Unload() override;

  void SelectAdventure(bool moveCam);
  void UpdateTexts();
  void SwapMainUpcomingAdventure();
  ostrel::Routine CoroutineDisplayLocationName(ostrel::Vector3 position);

  void OnContinueButtonClicked();
  void OnLeftButtonClick();
  void OnRightButtonClick();
  void OnLeftButtonDetailedClick();
  void OnRightButtonDetailedClick();
  void OnSaveAndQuitClicked();

  bool IsEpilogueVisible() const { return isEpilogueVisible; }
  int SelectedIndex() const { return _selectedIndex; }
  const std::vector<AdventureModel*>& Adventures() const { return _adventures; }
  AdventureModel* Selected() const;
  // The marker's place in the interface for a world point of the map room.
  static ostrel::Vector3 InterfacePointOf(const ostrel::Vector3& world, const ostrel::GameObject* interfaceObject);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Browse(int step, bool moveCam);
  // Continue is usable only on an entry that holds an adventure.
  void UpdateContinueState();
  static ostrel::Vector3 LocationPoint(int adventureId);

  bool isEpilogueVisible = false;
  std::vector<AdventureModel*> _adventures;
  bool _hasList = false;
  // The game the cached list was built from: another bound game rebuilds it.
  std::string _listSlotGuid;
  int _selectedIndex = 0;
  ostrel::Coroutine _displayName;
  static inline UIMapScene* s_current = nullptr;
};

}  // namespace MOSK::VARN
