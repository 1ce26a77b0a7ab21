#pragma once
// A single-line text entry. Selecting or clicking it starts an edit; while it
// is focused it takes the frame's typed text and the editing keys
// (Backspace, Delete, Left, Right, Home, End); Enter ends the edit, Escape
// ends it and restores the text it started with. Password content shows one
// asterisk per character. The character limit counts characters (code
// points); 0 means none.

#include <string>

#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/event.h"

namespace ostrel::canvas {

class InputField : public Selectable,
                   public IUpdateSelectedHandler,
                   public IPointerClickHandler,
                   public ISubmitHandler {
 public:
  enum class ContentType { Standard = 0, Password = 1 };

  const std::string& text() const { return text_; }
  // Sets the text (cut to the limit), moves the caret to its end and raises onValueChanged.
  void SetText(std::string text) { Set(std::move(text), true); }
  void SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }

  ContentType contentType() const { return content_type_; }
  void SetContentType(ContentType type);
  int characterLimit() const { return limit_; }
  void SetCharacterLimit(int limit);
  char32_t asteriskChar = U'*';

  Ref<Text> textComponent;  // a Text or a RichTextLabel
  Ref<Graphic> placeholder;  // shown while the text is empty

  Event<std::string> onValueChanged;
  Event<std::string> onEndEdit;

  void ActivateInputField();
  void DeactivateInputField();
  bool isFocused() const { return focused_; }
  bool wasCanceled() const { return was_canceled_; }

  // In characters from the start.
  int caretPosition() const { return caret_; }
  void SetCaretPosition(int position);
  void MoveTextEnd(bool shift = false);
  void MoveTextStart(bool shift = false);

  // Shows the text (or its mask) on the text component now.
  void ForceLabelUpdate();
  // What the label shows.
  std::string displayedText() const;

  void OnUpdateSelected(BaseEventData& data) override;
  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(BaseEventData& data) override;
  void OnSelect(BaseEventData& data) override;
  void OnDeselect(BaseEventData& data) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Set(std::string text, bool notify);
  void Edited();
  void EndEdit();
  int Length() const;

  std::string text_;
  std::string original_;
  ContentType content_type_ = ContentType::Standard;
  int limit_ = 0;
  bool focused_ = false;
  bool was_canceled_ = false;
  int caret_ = 0;
};

}  // namespace ostrel::canvas
