#pragma once
// The in-game interface's scenes and registrations: the "UI" scene's root
// with its camera and event system and the message popups under it, the game
// scene's interface pieces, and the services the interface installs before
// the first scene.

#include <string>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"

namespace ostrel {
class GameObject;
class Scene;
}  // namespace ostrel

namespace MOSK::VARN {

class MessagePopup;

// Layer of every widget of the interface.
inline constexpr int kInterfaceLayer = 5;
// Depth of the interface camera: above the board cameras.
inline constexpr float kInterfaceCameraDepth = 10.0f;

// How many answer controls a popup's template has.
struct MessagePopupShape {
  int choiceButtons = 6;
  int portraits = 5;
};

// A hidden message popup under parent: background, message label with its
// clamp, porthole icon, banner icon and the answer area with every layout's
// controls. The popup draws in its own panel at panelDepth.
MessagePopup* BuildMessagePopup(ostrel::GameObject* parent, const std::string& name, int panelDepth = 10,
                                const MessagePopupShape& shape = {});

// The popups of the "UI" scene, found by the interface's users.
class InterfacePopups : public ostrel::Behaviour {
 public:
  ostrel::Ref<MessagePopup> MessageDialog;
  ostrel::Ref<MessagePopup> MessageDialogEnemyActivation;
  ostrel::Ref<MessagePopup> MessageDialogTutorialGameScene;
  ostrel::Ref<MessagePopup> MessageDialogTutorialRestScene;
  ostrel::Ref<MessagePopup> MessageDialogTutorialTitlesceen;
  ostrel::Ref<MessagePopup> MessageDialogInterrupt;

  // The living holder, or null.
  static InterfacePopups* Current();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

// Keeps an orthographic camera at one world unit per screen pixel.
class InterfaceCameraFit : public ostrel::Behaviour {
 public:
  void Fit();

 protected:
  void Awake() override { Fit(); }
  void LateUpdate() override { Fit(); }
};

// The "UI" scene: "UI Root" (design 1280 x 720, fit height) with its
// orthographic camera and event system, and the six message popups.
void BuildUIScene(ostrel::Scene& scene);
// The game scene's interface pieces: the board highlights' pools, the two
// board camera rigs and the tap dispatcher.
void BuildGameSceneInterface(ostrel::Scene& scene);

}  // namespace MOSK::VARN
