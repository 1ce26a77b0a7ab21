/*
 * Moves front-end objects with coroutines that follow the engine clock or wait for fixed times.
 * List entries are hidden at the top and dealt down one by one, a panel's clip region is widened
 * or narrowed frame by frame, and the logo pieces play in a timed sequence. Objects may vanish
 * while a routine waits, so references are tested again afterwards. Widening and narrowing the
 * curtain share a cached panel and a saved width: the panel must be assigned first, and widening
 * must come before narrowing.
 */
#include "frontend/menu_animations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/ease.h"
#include "foundation/mosktools.h"
#include "foundation/widgets/widget_extensions.h"
#include "frontend/frontend_audio.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/time.h"
#include "platform/widgets/animated_alpha.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_table.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::VARN {

using ostrel::Vector3;
using ostrel::Vector4;

namespace {

// A reference that tests false is skipped, so optional parts can be passed unchecked. Being a
// non-template, this overload wins over the template below when the argument is a GameObject.
void SetOn(const ostrel::Ref<ostrel::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

template <class T>
void SetOn(const ostrel::Ref<T>& c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

// Moves a transform with the ease-out-back curve in game time, ending exactly on `to`.
ostrel::Routine MoveBack(ostrel::Ref<ostrel::Transform> t, Vector3 to, float duration) {
  if (!t) co_return;
  const Vector3 from = t->localPosition();
  const double start = ostrel::Time::timeAsDouble();
  for (;;) {
    if (!t) co_return;
    const double e = ostrel::Time::timeAsDouble() - start;
    // A duration that is not above zero leaves at once, so the division below never meets it and
    // the transform jumps straight to its target.
    if (!(duration > 0.0f) || e >= duration) break;
    // The curve passes 1 before it settles, and nothing clamps it, so the transform runs a little
    // beyond the target on the way.
    const float k = MOSK::Common::Ease::BackOut(static_cast<float>(e / duration));
    t->SetLocalPosition(from + (to - from) * k);
    co_await ostrel::NextFrame{};
  }
  if (t) t->SetLocalPosition(to);
}

}  // namespace

// --- Cascade ------------------------------------------------------------------------

void CascadingElements::FillSpacingValues() {
  // A grid wins over a table. If neither yields a size, the spacing from before stays in place.
  if (auto* grid = gameObject()->GetComponent<ostrel::ui::UIGrid>()) {
    _cellHeight = grid->cellHeight;
    _cellWidth = grid->cellWidth;
    return;
  }
  if (auto* table = gameObject()->GetComponent<ostrel::ui::UITable>()) {
    if (transform()->childCount() > 0) {
      if (auto* w = transform()->GetChild(0)->gameObject()->GetComponent<ostrel::ui::UIWidget>()) {
        // A table's cell is its padding plus the first child's size: padding 10 and a widget
        // height of 110 give 120.
        _cellWidth = table->padding.x + static_cast<float>(w->width());
        _cellHeight = table->padding.y + static_cast<float>(w->height());
      }
    }
  }
}

ostrel::Routine CascadingElements::CoroutineFallFromTop() {
  ostrel::Ref<CascadingElements> self(this);
  gameObject()->SetActive(true);
  FillSpacingValues();
  // Puts every target at x 0, so the entries form one column. It must follow FillSpacingValues,
  // which can set the width again.
  _cellWidth = 0.0f;
  for (size_t i = 0; i < Elements.size(); ++i) {
    ostrel::Transform* e = Elements[i].get();
    if (e == nullptr) continue;
    auto* panel = e->gameObject()->GetComponent<ostrel::ui::UIPanel>();
    if (panel == nullptr) panel = e->gameObject()->AddComponent<ostrel::ui::UIPanel>();
    // Earlier entries lie above later ones: entry 0 gets depth 7, entry 1 gets 6, so each comes
    // out from beneath the last. From the ninth entry on the depth is negative.
    panel->SetDepth(7 - static_cast<int>(i));
    e->gameObject()->SetActive(false);
    e->SetLocalPosition(Vector3(0, kDropHeight, 0));
  }
  if (!Elements.empty()) {
    ostrel::Routine first = Cascade(0, kEntryTime);
    co_await std::move(first);
  }
  co_await ostrel::WaitForEndOfFrame{};
  if (!self) co_return;
  // The panels serve only to order the entries during the fall. One that an entry already had is
  // reused above and goes here too.
  for (auto& e : self->Elements)
    if (e)
      if (auto* panel = e->gameObject()->GetComponent<ostrel::ui::UIPanel>()) ostrel::Object::DestroyImmediate(panel);
}

// Each entry waits until the one before has landed. The given time applies to the first entry
// dealt, later ones take kEntryTime, and an index outside the list deals nothing.
ostrel::Routine CascadingElements::Cascade(int currIndex, float animTime) {
  ostrel::Ref<CascadingElements> self(this);
  for (int index = currIndex; self && index >= 0 && index < static_cast<int>(Elements.size()); ++index) {
    // A copy of the reference, so a change to Elements during the move does not disturb this
    // entry.
    ostrel::Ref<ostrel::Transform> entry = Elements[static_cast<size_t>(index)];
    if (!entry) continue;
    entry->gameObject()->SetActive(true);
    const Vector3 target(_cellWidth * static_cast<float>(index), -_cellHeight * static_cast<float>(index), 0.0f);
    VARN_AudioExtension::PlayDropShortSound(FrontEndAudio());
    ostrel::Routine move = MoveBack(entry, target, animTime);
    co_await std::move(move);
    if (!self) co_return;
    // The next entry is dealt out of this one's place.
    const size_t next = static_cast<size_t>(index) + 1;
    // With cells 120 high, entry 1 starts at y 0, where entry 0 landed, and moves to -120. Only
    // the first entry falls the whole drop height.
    if (next < Elements.size() && Elements[next]) Elements[next]->SetLocalPosition(entry ? entry->localPosition() : target);
    animTime = kEntryTime;
  }
}

// --- Curtain -------------------------------------------------------------------------

float CurtainFading::CurtainProgress(float elapsed, float duration) {
  if (!(duration > 0.0f) || elapsed >= duration) return 1.0f;
  // A third of the way the angle is 30 degrees, so half the opening is done: quick at first, slow
  // at the end. The clamp holds a negative elapsed time at 0.
  return std::clamp(std::sin(std::numbers::pi_v<float> / 2.0f * elapsed / duration), 0.0f, 1.0f);
}

ostrel::ui::UIPanel* CurtainFading::Panel() { return gameObject()->GetComponent<ostrel::ui::UIPanel>(); }

void CurtainFading::AssignPanel() {
  gameObject()->SetActive(true);
  // The panel is looked up once and kept; its anchors are reset and updated only on that first
  // success.
  if (!_panel) {
    _panel = Panel();
    if (_panel) {
      _panel->ResetAnchors();
      _panel->UpdateAnchors();
    }
  }
}

ostrel::Routine CurtainFading::FadeIn() {
  ostrel::Ref<CurtainFading> self(this);
  AssignPanel();
  ostrel::Ref<ostrel::ui::UIPanel> panel = _panel;
  if (!panel) co_return;
  // The region found here is taken as fully open and restored at the end, so it must hold the full
  // width when the routine starts.
  const Vector4 end = panel->baseClipRegion();
  // The opening begins at twice the softness, 16 for a softness of 8. The other three values equal
  // the end, so only the width moves.
  const Vector4 start(end.x, end.y, 2.0f * panel->clipSoftness.x, end.w);
  // The alpha fade runs alongside and is not awaited; its 0.25 seconds pass well within the
  // opening.
  StartCoroutine(MOSK::Common::WidgetExtensions::FadeIn(panel.get(), 0.25f));
  const double t0 = ostrel::Time::timeAsDouble();
  for (;;) {
    if (!panel) co_return;
    const float e = static_cast<float>(ostrel::Time::timeAsDouble() - t0);
    if (e >= kOpenTime) break;
    const float t = CurtainProgress(e, kOpenTime);
    panel->SetBaseClipRegion(start + (end - start) * t);
    co_await ostrel::NextFrame{};
  }
  if (panel) panel->SetBaseClipRegion(end);
}

// Does nothing until AssignPanel has found a panel. Each step is built from the region read at the
// start, so changes made to it elsewhere meanwhile are overwritten.
ostrel::Routine CurtainFading::ClipWidthTo(float width, float duration) {
  ostrel::Ref<ostrel::ui::UIPanel> panel = _panel;
  if (!panel) co_return;
  const Vector4 from = panel->baseClipRegion();
  const double t0 = ostrel::Time::timeAsDouble();
  for (;;) {
    if (!panel) co_return;
    const float e = static_cast<float>(ostrel::Time::timeAsDouble() - t0);
    if (e >= duration) break;
    Vector4 r = from;
    r.z = from.z + (width - from.z) * CurtainProgress(e, duration);
    panel->SetBaseClipRegion(r);
    co_await ostrel::NextFrame{};
  }
  if (!panel) co_return;
  Vector4 r = from;
  r.z = width;
  panel->SetBaseClipRegion(r);
}

ostrel::Routine CurtainFading::WideClipping() {
  if (!_panel) co_return;
  // Kept for NarrowClipping: 400 widens to 500 and later returns to 400. A second widening in a
  // row would save 500 instead.
  _savedClipping = _panel->baseClipRegion().z;
  ostrel::Routine r = ClipWidthTo(1.25f * _savedClipping, kWidenTime);
  co_await std::move(r);
}

// Needs an earlier WideClipping, since the saved width starts at 0 and the clip would close to
// that.
ostrel::Routine CurtainFading::NarrowClipping() {
  if (!_panel) co_return;
  ostrel::Routine r = ClipWidthTo(_savedClipping, kWidenTime);
  co_await std::move(r);
}

// --- Title logo --------------------------------------------------------------------

void TitleLogoAnimation::AnimateTitle(bool alternative) {
  StartCoroutine(alternative ? CoroutineAlternativeAnimation() : CoroutineAnimateTitle());
}

void TitleLogoAnimation::ShowTitle(bool alternativeLogo) {
  SetOn(TweenTitle, !alternativeLogo);
  SetOn(TweenSubtitle, !alternativeLogo);
  SetOn(TweenRing, !alternativeLogo);
  SetOn(AlternativeLogo, alternativeLogo);
  if (!alternativeLogo) {
    // The finished logo: every piece at its tween's end.
    for (auto* t : {TweenTitle.get(), TweenSubtitle.get(), TweenTitleLeftPiece.get(), TweenTitleRightPiece.get()})
      if (t) t->Sample(1.0f, true);
    if (TweenRing) TweenRing->Sample(1.0f, true);
    // The subtitle carries a second tween for its alpha, which the position samples above do not
    // touch.
    if (TweenSubtitle)
      if (auto* a = TweenSubtitle->gameObject()->GetComponent<ostrel::ui::TweenAlpha>()) a->Sample(1.0f, true);
  } else if (AlternativeLogo) {
    if (auto* a = AlternativeLogo->GetComponent<ostrel::ui::AnimatedAlpha>()) a->SetAlpha(1.0f);
  }
}

void TitleLogoAnimation::HideAll() {
  SetOn(TweenTitle, false);
  SetOn(TweenSubtitle, false);
  SetOn(TweenRing, false);
  SetOn(AlternativeLogo, false);
  if (TweenTitleRightPiece) {
    ostrel::ui::TweenPosition* t = TweenTitleRightPiece.get();
    const Vector3 here = t->transform()->localPosition();
    // Gives the right piece a level slide of 14 units that ends where it now stands: at x 120 it
    // runs from 106 to 120. A range already set this way is left alone, within a small tolerance.
    if (!(std::abs(t->from.x - (here.x - 14.0f)) < 1e-3f)) {
      t->to = Vector3(here.x, t->from.y, 0.0f);
      t->from = Vector3(here.x - 14.0f, t->from.y, 0.0f);
    }
  }
}

// Counted from the start, the parts hide at 0.35 seconds, the title plays at 0.7, the subtitle at
// 1.4, and the side pieces and ring at 2.1. The waits are fixed and do not ask whether the tween
// before has finished.
ostrel::Routine TitleLogoAnimation::CoroutineAnimateTitle() {
  ostrel::Ref<TitleLogoAnimation> self(this);
  co_await ostrel::WaitForSeconds(0.35f);
  if (!self) co_return;
  HideAll();
  co_await ostrel::WaitForSeconds(0.35f);
  if (!self) co_return;
  if (TweenTitle) {
    ostrel::ui::TweenPosition* t = TweenTitle.get();
    t->gameObject()->SetActive(true);
    // The title keeps the x its layout gave it, so the tween changes only its height.
    const float x = t->transform()->localPosition().x;
    t->from = Vector3(x, t->from.y, 0.0f);
    t->to = Vector3(x, t->to.y, 0.0f);
    MOSK::Common::MOSKTools::ResetPlayForward(t);
  }
  for (auto* piece : {TweenTitleLeftPiece.get(), TweenTitleRightPiece.get()})
    if (piece) piece->Sample(0.0f, false);
  co_await ostrel::WaitForSeconds(0.7f);
  if (!self) co_return;
  if (TweenSubtitle) {
    ostrel::ui::TweenPosition* t = TweenSubtitle.get();
    t->gameObject()->SetActive(true);
    if (auto* a = t->gameObject()->GetComponent<ostrel::ui::TweenAlpha>()) MOSK::Common::MOSKTools::ResetPlayForward(a);
    // The present position becomes the end and the start lies 60 units higher, so a subtitle at y
    // -40 comes down from 20.
    const Vector3 here = t->transform()->localPosition();
    t->from = Vector3(here.x, here.y + 60.0f, 0.0f);
    t->to = Vector3(here.x, here.y, 0.0f);
    MOSK::Common::MOSKTools::ResetPlayForward(t);
  }
  co_await ostrel::WaitForSeconds(0.7f);
  if (!self) co_return;
  MOSK::Common::MOSKTools::ResetPlayForward(TweenTitleLeftPiece.get());
  MOSK::Common::MOSKTools::ResetPlayForward(TweenTitleRightPiece.get());
  if (TweenRing) {
    TweenRing->gameObject()->SetActive(true);
    MOSK::Common::MOSKTools::ResetPlayForward(TweenRing.get());
  }
}

// Waits 1.5 seconds, then fades in over 2. It does not call HideAll, so the standard logo stays as
// it was.
ostrel::Routine TitleLogoAnimation::CoroutineAlternativeAnimation() {
  ostrel::Ref<TitleLogoAnimation> self(this);
  co_await ostrel::WaitForSeconds(1.5f);
  if (!self || !AlternativeLogo) co_return;
  AlternativeLogo->SetActive(true);
  if (auto* a = AlternativeLogo->GetComponent<ostrel::ui::AnimatedAlpha>()) {
    ostrel::Routine fade = MOSK::Common::WidgetExtensions::FadeIn(a, 2.0f);
    co_await std::move(fade);
  }
}

}  // namespace MOSK::VARN
