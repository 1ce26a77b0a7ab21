#pragma once
// The core shared by the game's two drop-down lists (the popup list and the
// scrollable popup list): settings, the value with its change callbacks and
// their re-entrancy guard, font rules and legacy upgrades, item labels and
// highlight, the open animations and closing. Each list builds its own open
// list on top of it.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/vector.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/ui_atlas.h"
#include "platform/widgets/ui_events.h"
#include "platform/widgets/ui_font.h"
#include "platform/widgets/ui_label.h"

namespace ostrel::ui {
class UIPanel;
class UISprite;
}  // namespace ostrel::ui

namespace MOSK::Common {

class PopupListBase : public ostrel::Behaviour, public ostrel::ui::IUIEventHandler {
 public:
  enum class Position { Auto = 0, Above = 1, Below = 2 };
  using LegacyEvent = std::function<void(const std::string& val)>;

  // Seconds of the fades, slides and growth of the open list.
  static constexpr float animSpeed = 0.15f;

  std::shared_ptr<ostrel::ui::UIAtlas> atlas;
  std::shared_ptr<ostrel::ui::UIFont> bitmapFont;
  std::shared_ptr<ostrel::ui::TrueTypeFont> trueTypeFont;
  int fontSize = 16;
  ostrel::ui::FontStyle fontStyle = ostrel::ui::FontStyle::Normal;
  std::string backgroundSprite;
  std::string highlightSprite;
  Position position = Position::Auto;
  ostrel::ui::UILabel::Alignment alignment = ostrel::ui::UILabel::Alignment::Left;
  std::vector<std::string> items;
  // Optional names of the open list's item objects ("Item_" + name, by item
  // index), so that scripts can pick an item; without one an item is named by its index.
  std::vector<std::string> itemNames;
  ostrel::Vector2 padding = ostrel::Vector2(4.0f, 4.0f);
  ostrel::Color textColor = ostrel::Color::white;
  ostrel::Color backgroundColor = ostrel::Color::white;
  ostrel::Color highlightColor = ostrel::Color(225.0f / 255.0f, 200.0f / 255.0f, 150.0f / 255.0f, 1.0f);
  bool isAnimated = true;
  bool isLocalized = false;
  ostrel::ui::EventDelegateList onChange;
  ostrel::Ref<ostrel::GameObject> eventReceiver;
  std::string functionName = "OnSelectionChange";
  // Legacy settings, upgraded when the list is enabled or started.
  float textScale = 0.0f;
  std::shared_ptr<ostrel::ui::UIFont> font;
  ostrel::Ref<ostrel::ui::UILabel> textLabel;

  // The current value. Writing a non-empty value runs the change callbacks.
  const std::string& value() const { return mSelectedItem; }
  void SetValue(const std::string& v);
  const std::string& selection() const { return value(); }
  void SetSelection(const std::string& v) { SetValue(v); }
  bool isOpen() const { return static_cast<bool>(mChild); }
  LegacyEvent onSelectionChange() const { return mLegacyEvent; }
  void SetOnSelectionChange(LegacyEvent e) { mLegacyEvent = std::move(e); }

  // The font in use: the true-type one, else the bitmap one, else the legacy one.
  std::shared_ptr<ostrel::Object> ambigiousFont() const;
  void SetAmbigiousFont(const std::shared_ptr<ostrel::Object>& f);
  // True while the list handles keys itself (its keyboard-navigation component is off).
  bool handleEvents() const;
  void SetHandleEvents(bool v);
  bool isValid() const { return bitmapFont != nullptr || trueTypeFont != nullptr; }
  int activeFontSize() const;
  float activeFontScale() const;

  // Normalises the fonts after an edit of the settings.
  void OnValidate();

  virtual void Close() = 0;
  // The label shown for an item.
  std::string ItemText(const std::string& item) const;

  // The open list's parts (empty while closed).
  ostrel::GameObject* dropDown() const { return mChild.get(); }
  ostrel::ui::UISprite* background() const { return mBackground.get(); }
  ostrel::ui::UISprite* highlight() const { return mHighlight.get(); }
  const std::vector<ostrel::Ref<ostrel::ui::UILabel>>& labels() const { return mLabelList; }
  ostrel::ui::UILabel* highlightedLabel() const { return mHighlightedLabel.get(); }

  std::string mSelectedItem;
  ostrel::Ref<ostrel::ui::UIPanel> mPanel;
  ostrel::Ref<ostrel::GameObject> mChild;
  ostrel::Ref<ostrel::ui::UISprite> mBackground;
  ostrel::Ref<ostrel::ui::UISprite> mHighlight;
  ostrel::Ref<ostrel::ui::UILabel> mHighlightedLabel;
  std::vector<ostrel::Ref<ostrel::ui::UILabel>> mLabelList;
  float mBgBorder = 0.0f;
  LegacyEvent mLegacyEvent;
  bool mUseDynamicFont = false;

 protected:
  // The list whose change callbacks run (one slot per list type).
  virtual ostrel::Ref<PopupListBase>& CurrentSlot() const = 0;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  void TriggerCallbacks();
  void UpgradeLegacySettings();
  // Adds an item label under parent at (x, y, -1) with the list's fonts.
  ostrel::ui::UILabel* AddItemLabel(ostrel::GameObject* parent, int index, const std::string& item, float x, float y,
                                    const ostrel::Color& color);
  int IndexOf(const ostrel::ui::UILabel* label) const;
  // The highlight's place for a label.
  ostrel::Vector3 HighlightTarget(const ostrel::ui::UILabel* label) const;
  // Moves the highlight onto the label (tweened unless instant or not animated).
  void Highlight(ostrel::ui::UILabel* label, bool instant);
  // After Highlight started its position tween.
  virtual void OnHighlightTweenStarted() {}
  // Whether the list opens above its anchor (viewport height below one half
  // for the camera of the layer of `layerOf`).
  bool OpensAbove(ostrel::GameObject* layerOf, const ostrel::Vector3& anchorWorld) const;
  // Fades and slides the labels and highlight in, grows the background.
  void AnimateOpen(bool above, float listTop, float listBottom, float lineHeight);
  void AnimateColor(ostrel::ui::UIWidget* w);
  // Fades the open list out and destroys it (at once when not animated).
  void DismissDropDown();
  void PlayClickSounds();

 private:
  int localize_listener_ = 0;
};

}  // namespace MOSK::Common
