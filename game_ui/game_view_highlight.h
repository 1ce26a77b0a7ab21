#pragma once
// Board highlights and their pools. A highlight is a circle with an effect
// over a board location; made selectable it takes taps (a box collider on its
// circle) and reports them through Clicked. The highlight manager holds the
// pools of highlights, tile clouds, hex outlines and hex extrusions that the
// map and the graph actions take from, and serves the map while it lives.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/prefab_pool.h"
#include "actions/services.h"
#include "foundation/singleton_behaviour.h"
#include "map/services.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/color.h"

namespace ostrel {
class Transform;
class ObjectTemplate;
}  // namespace ostrel

namespace MOSK::VARN {

class GameViewButton;

class GameViewHighlight : public ostrel::Behaviour {
 public:
  using ClickedDelegate = std::function<void(GameViewHighlight* highlight)>;
  // The tag of the sprite renderers that SetColorRecursive tints.
  static constexpr const char* kDynamicColorTag = "HighlightDynamicColor";
  // Layer of everything a tap can hit on the board.
  static constexpr int kBoardTapLayer = 8;

  ostrel::Event<GameViewHighlight*> Clicked;
  ostrel::Ref<ostrel::GameObject> Circle;
  ostrel::Ref<ostrel::GameObject> VFX;

  // Tints the circle's sprite renderer.
  void SetColor(const ostrel::Color& color);
  // Tints every tagged sprite renderer of the highlight, its own object included.
  void SetColorRecursive(const ostrel::Color& color);
  static void SetSpriteRendererColorRecursive(ostrel::Transform* t, const ostrel::Color& color);
  // Adds (once) or removes the circle's tap collider.
  void SetSelectable(bool selectable);
  bool IsSelectable() const;
  // A tap on the circle: the soft click and Clicked, only when someone listens.
  void OnHighlightClicked();

  // The highlight template: root "GameViewHighlight" with "Circle" (the
  // interface circle, tagged, on the tap layer) and "VFX" (a ring).
  static std::shared_ptr<ostrel::ObjectTemplate> Template();
  static void BuildTemplate(ostrel::GameObject& root);

 protected:
  void Awake() override;
};

class GameViewHighlightManager : public Common::SingletonBehaviour<GameViewHighlightManager>,
                                 public IHighlightServices,
                                 public Actions::IHighlightSelection {
 public:
  ostrel::Ref<Common::PrefabPool> _poolLocationHighlights;
  ostrel::Ref<Common::PrefabPool> _poolTileClouds;
  ostrel::Ref<Common::PrefabPool> _poolHexOutlines;
  ostrel::Ref<Common::PrefabPool> _poolHexExtrusions;
  // Which cloud covers which tile.
  std::map<ostrel::GameObject*, ostrel::Ref<ostrel::GameObject>> TileCloudPairs;

  void Initialize() override;
  void Shutdown() override;

  // IHighlightServices
  bool IsInitialized() const override { return Common::SingletonBehaviour<GameViewHighlightManager>::IsInitialized(); }
  Common::PrefabPool* PoolLocationHighlights() override { return _poolLocationHighlights.get(); }
  Common::PrefabPool* PoolTileClouds() override { return _poolTileClouds.get(); }
  Common::PrefabPool* PoolHexOutlines() override { return _poolHexOutlines.get(); }
  Common::PrefabPool* PoolHexExtrusions() override { return _poolHexExtrusions.get(); }
  ostrel::GameObject* TakeTileCloud(ostrel::GameObject* tile) override;
  void AddTileCloud(ostrel::GameObject* tile, ostrel::GameObject* cloud) override;

  // Actions::IHighlightSelection: a highlight selection makes its choices
  // tappable; an object without a highlight is logged and left alone.
  void SetSelectable(ostrel::GameObject* highlight, bool selectable) override;

  // The manager with its four pools (highlights 16, clouds 32, outlines 64,
  // extrusions 32, all growing) under parent (or at the scene's root).
  static GameViewHighlightManager* Build(ostrel::GameObject* parent);
  // The pieces' templates.
  static std::shared_ptr<ostrel::ObjectTemplate> TileCloudTemplate();
  static std::shared_ptr<ostrel::ObjectTemplate> HexOutlineTemplate();
  static std::shared_ptr<ostrel::ObjectTemplate> HexExtrusionTemplate();
};

// The single holder of the game-menu button.
class GameViewManager : public Common::SingletonBehaviour<GameViewManager> {
 public:
  using GameMenuClickedDelegate = std::function<void()>;

  ostrel::Ref<GameViewButton> _buttonGameMenu;

  void Initialize() override { Register(); }
  void Shutdown() override;
  virtual void Register();
  virtual void Unregister();

  // Adds the callback (never twice: the same key replaces its entry); nothing
  // without an instance or a callback. The key names the listener.
  static void RegisterGameMenuCallback(const void* key, GameMenuClickedDelegate callback);
  static void UnregisterGameMenuCallback(const void* key);
  size_t GameMenuListenerCount() const { return _listeners.size(); }

 private:
  void OnGameMenuClicked();
  std::map<const void*, GameMenuClickedDelegate> _listeners;
  int _hook = 0;
};

}  // namespace MOSK::VARN
