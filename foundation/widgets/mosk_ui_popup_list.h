#pragma once
// The game's drop-down list: items with data, a per-item selectable test
// (items that may not be picked are shown in their own colour and never take
// the highlight), four ways of opening, a press that picks and a release
// that closes, and closing when the toolkit's selection moves elsewhere.

#include <memory>
#include <string>
#include <vector>

#include "foundation/widgets/popup_list_base.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/routine.h"

namespace MOSK::Common {

class MOSK_UIPopupList : public PopupListBase {
 public:
  enum class OpenOn { ClickOrTap = 0, RightClick = 1, DoubleClick = 2, Manual = 3 };
  // An item's data: any object, compared by identity; empty means none.
  using ItemData = std::shared_ptr<const void>;
  // (data) -> may the item with that data be picked.
  using IsItemSelectableDelegate = std::function<bool(const ItemData& data)>;
  template <typename T>
  static ItemData MakeData(T value) {
    return std::make_shared<const T>(std::move(value));
  }

  // The list whose change callbacks are running.
  static MOSK_UIPopupList* current();

  // The selectable test: subscribers are asked in order and the last answer
  // counts; without subscribers every item that has data may be picked.
  int AddIsItemSelectable(IsItemSelectableDelegate test);
  void RemoveIsItemSelectable(int id);

  // One data object per item; an empty entry makes the item impossible to pick.
  std::vector<ItemData> itemData;
  ostrel::Color textColorNonSelectable = ostrel::Color(0.5f, 0.5f, 0.5f, 1.0f);
  OpenOn openOn = OpenOn::ClickOrTap;

  // The data of the current value's item; empty when the value is not an item.
  ItemData data() const;
  void Clear();
  void AddItem(const std::string& text);
  void AddItem(const std::string& text, ItemData data);
  void RemoveItem(const std::string& text);
  void RemoveItemByData(const ItemData& data);
  bool CanSelectItem(const ItemData& data) const;

  // Opens the list, or closes it when it cannot open (so it toggles).
  void Show();
  void Close() override;
  void Select(ostrel::ui::UILabel* label, bool instant);

  void OnClick() override;
  void OnDoubleClick() override;
  void OnSelect(bool selected) override;

  ostrel::GameObject* mSelection() const { return selection_.get(); }
  bool mTweening = false;

 protected:
  ostrel::Ref<PopupListBase>& CurrentSlot() const override;

 private:
  bool ItemSelectable(int index) const;
  ostrel::Routine CloseIfUnselected();
  ostrel::Routine UpdateTweenPosition();
  void OnHighlightTweenStarted() override;
  void OnItemHover(ostrel::GameObject* go, bool isOver);
  void OnItemPress(ostrel::GameObject* go, bool pressed);

  struct Test {
    int id;
    IsItemSelectableDelegate fn;
  };
  std::vector<Test> selectable_tests_;
  int next_test_id_ = 1;
  ostrel::Ref<ostrel::GameObject> selection_;
  ostrel::Coroutine close_if_unselected_;
  ostrel::Coroutine follow_highlight_;
};

}  // namespace MOSK::Common
