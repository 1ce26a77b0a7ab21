/*
 * Builds the smallest object set a popup needs, and presses or inspects its controls by path. The
 * constructor makes the root before the popup that hangs under it, then the start-up and audio
 * objects. The destructor's body destroys those objects before the members, such as the sound
 * recorder, go away.
 */
#include "game_ui/interface_testing.h"

#include "game_ui/game_view_button.h"
#include "game_ui/message_popup.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_panel.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN::testing {

PopupRig::PopupRig(const MessagePopupShape& shape) {
  root = ostrel::GameObject::Create("UI Root");
  root->SetLayer(kInterfaceLayer);
  root->AddComponent<ostrel::ui::UIPanel>();
  popup = BuildMessagePopup(root, "MessageDialog", 10, shape);
  ostrel::GameObject* app = ostrel::GameObject::Create("PersistentGameObject");
  persistent = app->AddComponent<PersistentGameObject>();
  // The start-up component stays disabled, and the ticker gets it as its target instead.
  persistent->SetEnabled(false);
  app->AddComponent<InputDelayTicker>()->target = persistent;
  audio = ostrel::GameObject::Create("Audio")->AddComponent<Common::AudioController>();
  // Anything recorded during setup is dropped, so the first TakeSounds() returns only what the
  // test caused.
  sounds.Clear();
}

PopupRig::~PopupRig() {
  // The judge is static and would otherwise carry over into the next test.
  MessagePopup::SetTopJudge(nullptr);
  for (ostrel::GameObject* go : {root, persistent != nullptr ? persistent->gameObject() : nullptr,
                                 audio != nullptr ? audio->gameObject() : nullptr})
    if (go != nullptr && go->IsAlive()) ostrel::Object::DestroyImmediate(go);
}

GameViewButton* PopupRig::Button(const std::string& path) const {
  ostrel::Transform* t = popup->transform()->Find(path);
  return t != nullptr ? t->gameObject()->GetComponent<GameViewButton>() : nullptr;
}

// True means the button exists, not that the click ran: a disabled toolkit button swallows the
// press and still gives true.
bool PopupRig::Press(const std::string& path) const {
  GameViewButton* button = Button(path);
  if (button == nullptr) return false;
  // What the toolkit's click runs: the button's click list, when it takes clicks.
  if (auto* toolkit = button->Button(); toolkit != nullptr && !toolkit->isEnabled()) return true;
  button->OnButtonClicked();
  return true;
}

bool PopupRig::Shown(const std::string& path) const {
  ostrel::Transform* t = popup->transform()->Find(path);
  // Looks at the whole parent chain, so a control that is switched on inside a hidden popup counts
  // as not shown.
  return t != nullptr && t->gameObject()->activeInHierarchy();
}

std::vector<std::string> PopupRig::TakeSounds() {
  std::vector<std::string> out = sounds.calls;
  sounds.Clear();
  return out;
}

}  // namespace MOSK::VARN::testing
