#pragma once
// The credits and the other-products panel of the title screen. The credits
// scroll a long clipped text upward on their own (on unscaled time, so a
// slowed game does not slow them), pause while the player drags the text and
// start over when it leaves its range. Below them a row of product tiles
// opens an info dialog with a large picture and a button that opens the
// product's page in the browser.

#include <string>
#include <vector>

#include "frontend/menu_screen.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"

namespace ostrel::ui {
class TweenAlpha;
class UILabel;
class UIPanel;
class UIScrollView;
class UISprite;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class SlidingElement;
class StoreItem;

class Credits : public ostrel::Behaviour, public IMenuScreen {
 public:
  static constexpr float kFadeTime = 0.35f;

  ostrel::Ref<SlidingElement> ButtonBack;
  ostrel::Ref<SlidingElement> SpriteTitle;
  ostrel::Ref<ostrel::ui::UIPanel> PanelClip;
  // Units per second.
  float ScrollSpeed = 40.0f;
  ostrel::Ref<ostrel::ui::UIScrollView> ScrollView;
  // The clip offset's vertical range inside which the scroll goes on.
  float ScrollBegin = 10.0f;
  float ScrollEnd = -1000.0f;
  // The credits text; when set, each show takes the range from its height.
  ostrel::Ref<ostrel::ui::UILabel> LabelCredits;

  ostrel::Routine CoroutineShow() override;
  ostrel::Routine CoroutineHide() override;
  ostrel::GameObject* Root() override { return gameObject(); }

 protected:
  void Update() override;

 private:
  ostrel::Ref<ostrel::Transform> _scrollTransform;
  ostrel::Vector3 _newScrollPos;
  float _scrollAmt = 0.0f;
  ostrel::Vector2 _clipOffset;
};

// One product of the panel, as the front-end settings list it.
struct StoreLink {
  int Id = 0;
  std::string NameKey;
  std::string Picture;
  std::string Url;
};

class StoreLinks : public ostrel::Behaviour {
 public:
  static constexpr int kProductCount = 8;
  static constexpr const char* kSettingsResource = "settings/FrontEndSettings";

  ostrel::Ref<ostrel::ui::TweenAlpha> MenuTween;
  int _curID = 0;
  ostrel::Ref<ostrel::GameObject> InputBlocker;
  // The large picture (a sprite of the interface art).
  ostrel::Ref<ostrel::ui::UISprite> InfoTexture;
  ostrel::Ref<ostrel::ui::UILabel> InfoName;
  std::vector<StoreLink> Links;

  void OpenInfoDialog(StoreItem* tile);
  virtual void Show(bool tween);
  virtual void Hide(bool tween);
  virtual ostrel::Routine CoroutineShow();
  virtual ostrel::Routine CoroutineHide();
  void OnButtonCloseClicked() { Hide(true); }
  void OnMoreInfoClicked();
  // Opens the page of the product; nothing for an id without an entry.
  void OpenProduct(int id);
  const StoreLink* Find(int id) const;

  // The "StoreLinks" entries of the settings text: ids 1 to 8, each once,
  // with a name key, a picture and an https address. Others are logged and left out.
  static std::vector<StoreLink> ParseLinks(const std::string& settingsJson);
  static std::vector<StoreLink> LoadLinks();
};

class StoreItem : public ostrel::Behaviour {
 public:
  ostrel::Ref<StoreLinks> MyStoreLinks;
  std::string LargeTexture;
  int MyID = 0;

  void Clicked();
  bool IsShown() const { return true; }

 protected:
  void Awake() override;
};

// The credits under the title root (inactive until the transitioner shows them).
Credits* BuildCredits(ostrel::GameObject* title, std::function<void()> back);

}  // namespace MOSK::VARN
