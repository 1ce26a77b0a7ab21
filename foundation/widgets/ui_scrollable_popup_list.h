#pragma once
// A drop-down list whose open list is clipped to a maximum height, scrolls,
// and has a scroll bar along its right border. Picking an item closes it;
// Escape closes it and the arrow keys pick the neighbouring item.

#include <memory>
#include <string>

#include "foundation/widgets/popup_list_base.h"

namespace ostrel::ui {
class UIPanel;
class UISprite;
class UIScrollView;
}  // namespace ostrel::ui

namespace MOSK::Common {

class UIScrollablePopupList : public PopupListBase {
 public:
  static UIScrollablePopupList* current();

  std::shared_ptr<ostrel::ui::UIAtlas> scrollbarAtlas;
  std::string scrollbarSpriteName;
  std::string scrollbarForegroundName;
  // Greatest height of the open list; 0 takes the list's full height at the
  // first opening and keeps it.
  int maxHeight = 100;
  ostrel::Color scrollbarBgDefColour = ostrel::Color::white;
  ostrel::Color scrollbarBgHovColour = ostrel::Color::white;
  ostrel::Color scrollbarBgPrsColour = ostrel::Color::white;
  ostrel::Color scrollbarFgDefColour = ostrel::Color::white;
  ostrel::Color scrollbarFgHovColour = ostrel::Color::white;
  ostrel::Color scrollbarFgPrsColour = ostrel::Color::white;

  ostrel::Ref<ostrel::ui::UIPanel> mClippingPanel;
  ostrel::Ref<ostrel::ui::UISprite> scrollbarSprite;
  ostrel::Ref<ostrel::ui::UISprite> scrForegroundSprite;

  // Opens the list when it can (the click on the popup does this).
  void Open();
  // Closes it, except while the pointer is on its scroll bar.
  void Close() override;
  void Select(ostrel::ui::UILabel* label, bool instant);
  ostrel::ui::UIScrollView* scrollView() const;

  void OnClick() override { Open(); }
  void OnKey(ostrel::KeyCode key) override;
  void OnSelect(bool selected) override;

 protected:
  ostrel::Ref<PopupListBase>& CurrentSlot() const override;

 private:
  void OnItemHover(ostrel::GameObject* go, bool isOver);
  void OnItemPress(ostrel::GameObject* go, bool pressed);
};

}  // namespace MOSK::Common
