#pragma once
// A drop-down list. Its template (an inactive rect holding one item: a
// toggle with a label, and optionally an image) gives the list's size and
// position and the items' height and look. Showing builds the list under the
// root canvas: a full-screen blocker that closes it, then the list above it
// with one toggle per option (scrolling when they do not fit). A click or a
// submit on an item, or the move keys and submit, pick an option; cancel
// closes the list.

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/event.h"

namespace ostrel::canvas {

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
  };

  const std::vector<OptionData>& options() const { return options_; }
  void SetOptions(std::vector<OptionData> options);
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& options);
  void ClearOptions();

  int value() const { return value_; }
  // Clamped to the options; raises onValueChanged when it changes.
  void SetValue(int v) { Set(v, true); }
  void SetValueWithoutNotify(int v) { Set(v, false); }
  Event<int> onValueChanged;

  Ref<Text> captionText;
  Ref<Image> captionImage;
  Ref<RectTransform> templateRect;
  Ref<Text> itemText;
  Ref<Image> itemImage;

  void RefreshShownValue();
  void Show();
  void Hide();
  bool IsExpanded() const { return static_cast<bool>(list_); }
  // The list and blocker while shown (tests and styling).
  GameObject* list() const { return list_.get(); }
  GameObject* blocker() const { return blocker_.get(); }
  std::vector<Toggle*> items() const;

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(BaseEventData& data) override;
  void OnCancel(BaseEventData& data) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class DropdownItem;
  void Set(int v, bool notify);
  void OnSelectItem(int index);
  void DestroyList(bool immediate);

  std::vector<OptionData> options_;
  int value_ = 0;
  Ref<GameObject> list_;
  Ref<GameObject> blocker_;
  std::vector<Ref<Toggle>> items_;
};

// The part of a list item that closes the list on cancel.
class DropdownItem : public Behaviour, public ICancelHandler {
 public:
  Ref<Dropdown> dropdown;
  int index = 0;
  void OnCancel(BaseEventData&) override {
    if (Dropdown* d = dropdown.get()) d->Hide();
  }
};

}  // namespace ostrel::canvas
