/*
 * Edits one line of text while the field has focus. Selecting or clicking it starts an edit and
 * remembers the text, key input is applied on each selected update, and a line break, Escape,
 * deselecting or disabling ends it. Text is stored as UTF-8, but the caret and the limit count
 * code points, so edits run on a UTF-32 copy that is written back afterwards.
 */
#include "platform/canvas/input_field.h"

#include <algorithm>

#include "platform/engine/world/input.h"
#include "platform/engine/text/utf.h"

namespace ostrel::canvas {

// Counts code points, not bytes: a two-byte letter counts as one.
int InputField::Length() const { return static_cast<int>(Utf8ToUtf32(text_).size()); }

void InputField::Set(std::string text, bool notify) {
  std::u32string s = Utf8ToUtf32(text);
  // Line breaks end an edit; a single line keeps none.
  s.erase(std::remove_if(s.begin(), s.end(), [](char32_t c) { return c == U'\n' || c == U'\r' || c == 0; }), s.end());
  if (limit_ > 0 && static_cast<int>(s.size()) > limit_) s.resize(static_cast<size_t>(limit_));
  std::string clean = Utf32ToUtf8(s);
  const bool changed = clean != text_;
  text_ = std::move(clean);
  caret_ = std::min(caret_, static_cast<int>(s.size()));
  // Outside an edit the caret waits at the end, while during one it is merely kept in range.
  if (!focused_) caret_ = static_cast<int>(s.size());
  ForceLabelUpdate();
  if (changed && notify) onValueChanged.Invoke(text_);
}

void InputField::SetContentType(ContentType type) {
  content_type_ = type;
  ForceLabelUpdate();
}

void InputField::SetCharacterLimit(int limit) {
  limit_ = std::max(0, limit);
  // Runs the current text through the new limit: "abcdef" with limit 4 becomes "abcd" and
  // listeners hear of it. Zero means no limit.
  Set(text_, true);
}

std::string InputField::displayedText() const {
  if (content_type_ != ContentType::Password) return text_;
  std::string out;
  for (int i = 0, n = Length(); i < n; ++i) AppendUtf8(out, asteriskChar);
  return out;
}

void InputField::ForceLabelUpdate() {
  if (Text* t = textComponent.get()) t->SetText(displayedText());
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::SetCaretPosition(int position) { caret_ = std::clamp(position, 0, Length()); }
void InputField::MoveTextEnd(bool) { caret_ = Length(); }
void InputField::MoveTextStart(bool) { caret_ = 0; }

void InputField::ActivateInputField() {
  if (!isActiveAndEnabled() || !IsInteractable() || focused_) return;
  // Set before Select, so that an OnSelect it causes returns at the check above instead of
  // starting the edit twice.
  focused_ = true;
  was_canceled_ = false;
  original_ = text_;
  caret_ = Length();
  if (EventSystem* es = EventSystem::current())
    if (es->currentSelectedGameObject() != gameObject() && !es->alreadySelecting()) Select();
}

void InputField::EndEdit() {
  if (!focused_) return;
  // Cleared first, so a listener that deactivates the field cannot raise the event again.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Canceling restores the text from the start of the edit, and listeners get the value change
  // before the end of the edit.
  if (was_canceled_ && text_ != original_) {
    text_ = original_;
    caret_ = Length();
    ForceLabelUpdate();
    onValueChanged.Invoke(text_);
  }
  EndEdit();
}

void InputField::Edited() {
  ForceLabelUpdate();
  onValueChanged.Invoke(text_);
}

void InputField::OnUpdateSelected(BaseEventData& data) {
  if (!focused_) return;
  data.Use();
  std::u32string s = Utf8ToUtf32(text_);
  caret_ = std::clamp(caret_, 0, static_cast<int>(s.size()));
  bool changed = false;
  auto caret = [this] { return static_cast<size_t>(caret_); };
  if (Input::GetKeyDown(KeyCode::Escape)) {
    // Returns before this frame's typed characters are read, so they are dropped too.
    was_canceled_ = true;
    DeactivateInputField();
    return;
  }
  if (Input::GetKeyDown(KeyCode::Delete) && caret() < s.size()) {
    s.erase(caret(), 1);
    changed = true;
  }
  if (Input::GetKeyDown(KeyCode::LeftArrow)) caret_ = std::max(0, caret_ - 1);
  if (Input::GetKeyDown(KeyCode::RightArrow)) caret_ = std::min(static_cast<int>(s.size()), caret_ + 1);
  if (Input::GetKeyDown(KeyCode::Home)) caret_ = 0;
  if (Input::GetKeyDown(KeyCode::End)) caret_ = static_cast<int>(s.size());
  bool submit = false;
  for (char32_t c : Utf8ToUtf32(Input::inputString())) {
    if (c == U'\b') {
      if (caret_ > 0) {
        s.erase(caret() - 1, 1);
        --caret_;
        changed = true;
      }
      continue;
    }
    if (c == U'\n' || c == U'\r') {
      submit = true;
      break;
    }
    if (c < 0x20 || c == 0x7f) continue;
    // Skips instead of stopping, so a later backspace still works: at limit 4, "abc" plus "de"
    // gives "abcd".
    if (limit_ > 0 && static_cast<int>(s.size()) >= limit_) continue;
    s.insert(caret(), 1, c);
    ++caret_;
    changed = true;
  }
  if (changed) {
    // Stored before a submit ends the edit, so onEndEdit gets the characters typed ahead of the
    // line break.
    text_ = Utf32ToUtf8(s);
    Edited();
  }
  if (submit) DeactivateInputField();
}

void InputField::OnPointerClick(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  ActivateInputField();
}

void InputField::OnSubmit(BaseEventData&) {
  if (!focused_) ActivateInputField();
}

void InputField::OnSelect(BaseEventData& data) {
  Selectable::OnSelect(data);
  ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& data) {
  // The edit ends before the base class handles the deselection.
  DeactivateInputField();
  Selectable::OnDeselect(data);
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  ForceLabelUpdate();
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

}  // namespace ostrel::canvas
