/*
 * Adds game rules to toolkit widgets: buttons ask the heads-up display before they react, a scroll
 * view springs a grid child into view, and small components show page pips, shrink a label or
 * print a frame rate or version. References to other objects are tested on use, so an unset or
 * destroyed one makes that step do nothing. The scroll view's methods form a chain: BestFit picks
 * an index, FocusOnIndex turns it into a position, StartSpring starts the move and SpringIsActive
 * clears the busy flag when it ends.
 */
#include "foundation/widgets/widget_variants.h"

#include <cmath>

#include "foundation/moskdebug.h"
#include "foundation/version.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::Common {

using ostrel::GameObject;
using ostrel::Ref;
using ostrel::Transform;
using ostrel::Vector3;
using namespace ostrel::ui;

// ---------------------------------------------------------------- button

void MOSK_UIButton::SetState(State state, bool immediate) {
  // A refused hover or press returns before the base call, so the button keeps the look it had;
  // Normal and Disabled pass even for a locked element. Without a display the state is still
  // applied, and the error is logged once per button.
  if (Id != UI_Element::Invalid) {
    if (IUIGameServices* game = InGameInterface::UIGame()) {
      if (!game->CanClickElement(Id) && (state == State::Hover || state == State::Pressed)) return;
    } else if (!reported_missing_gate_) {
      reported_missing_gate_ = true;
      MOSKDebug::LogError("MOSK_UIButton " + gameObject()->name() + " has an element id but no heads-up display");
    }
  }
  UIButton::SetState(state, immediate);
}

void MOSK_UIButton::OnClick() {
  // The gate is asked again because SetState holds back only looks. A refused click runs nothing;
  // an allowed one is reported first and then handled by the base button. With no display the
  // click goes through unreported.
  if (Id != UI_Element::Invalid) {
    if (IUIGameServices* game = InGameInterface::UIGame()) {
      if (!game->CanClickElement(Id)) return;
      game->OnElementClicked(Id);
    }
  }
  UIButton::OnClick();
}

// ---------------------------------------------------------------- scroll view

void MOSK_UIScrollView::Awake() {
  UIScrollView::Awake();
  _springPanel.Reset();
}

void MOSK_UIScrollView::FocusOnIndex(int index) {
  if (index < 0 || _isSpringActive) return;
  UIGrid* grid = RelatedGrid.get();
  UIPanel* p = panel();
  if (grid == nullptr || p == nullptr) return;
  Transform* child = grid->GetChild(index);
  if (child == nullptr) return;
  if (p->IsVisible(child->position())) return;
  const float x = transform()->InverseTransformPoint(child->position()).x;
  const std::array<Vector3, 4> corners = p->localCorners();
  const float left = corners[0].x, right = corners[2].x;
  const float w = grid->cellWidth;
  const Vector3 pos = transform()->localPosition();
  // Brings the child half a cell plus 20 units inside the edge it lies beyond. With cells of 100,
  // a right edge at 150 and a child at 700, the shift is 150 - 700 - 50 - 20 = -620. A child not
  // past the right edge is taken to be on the left.
  const float shift = x > right ? right - x - w * 0.5f - 20.0f : left - x + w * 0.5f + 20.0f;
  StartSpring(Vector3(pos.x + shift, pos.y, pos.z));
}

void MOSK_UIScrollView::BestFit() {
  UIGrid* grid = RelatedGrid.get();
  UIPanel* p = panel();
  if (grid == nullptr || p == nullptr || grid->cellWidth == 0.0f) return;
  // A view of 300 with cells of 100 gives n = 3, and ten children then give index 10 - 1 - 3 = 6.
  // The n < c test below keeps the index from going negative.
  const int n = ostrel::Mathf::RoundToInt(p->GetViewSize().x / grid->cellWidth);
  const int c = grid->transform()->childCount();
  FocusOnIndex(n < c ? c - 1 - n : 0);
}

void MOSK_UIScrollView::StartSpring(const Vector3& target) {
  UIPanel* p = panel();
  if (p == nullptr) return;
  _springPanel = SpringPanel::Begin(p->gameObject(), target, 8.0f);
  // Set before the routine starts, because StartCoroutine runs it up to its first wait and it
  // clears the flag there if the spring is already over. The other order would leave FocusOnIndex
  // blocked.
  _isSpringActive = true;
  StartCoroutine(SpringIsActive());
}

ostrel::Routine MOSK_UIScrollView::SpringIsActive() {
  for (;;) {
    SpringPanel* sp = _springPanel.get();
    if (sp == nullptr || !sp->isActiveAndEnabled()) {
      _isSpringActive = false;
      co_return;
    }
    co_await ostrel::NextFrame{};
  }
}

void UIDragScrollViewInfinite::OnScroll(float delta) {
  if (!isActiveAndEnabled()) return;
  if (UIScrollView* sv = scrollView.get()) sv->Scroll(delta);
}

// ---------------------------------------------------------------- page indicator

void PageIndicator::DestroyPipIndicators() {
  for (const Ref<GameObject>& pip : EmptyPageSprites) {
    if (GameObject* go = pip.get()) {
      // Out of the table at once, so a layout in this frame does not count it.
      go->SetActive(false);
      go->transform()->SetParent(nullptr, false);
      ostrel::Object::Destroy(go);
    }
  }
  EmptyPageSprites.clear();
}

void PageIndicator::TogglePageArrows(bool toggle) {
  for (const Ref<UIButton>& arrow : PageArrows)
    if (UIButton* b = arrow.get()) b->gameObject()->SetActive(toggle);
}

void PageIndicator::SetIndicatorsVisible(bool isVisible) {
  const float a = isVisible ? 1.0f : 0.0f;
  for (const Ref<GameObject>& pip : EmptyPageSprites)
    if (GameObject* go = pip.get())
      if (UIWidget* w = go->GetComponent<UIWidget>()) w->SetAlpha(a);
  if (UISprite* marker = SpriteHighlight.get()) marker->SetAlpha(a);
}

void PageIndicator::UpdatePageHighlight(int newPageNum) {
  if (newPageNum < 0 || newPageNum >= static_cast<int>(EmptyPageSprites.size())) return;
  GameObject* pip = EmptyPageSprites[newPageNum].get();
  UISprite* marker = SpriteHighlight.get();
  if (pip == nullptr || marker == nullptr) return;
  marker->transform()->SetPosition(pip->transform()->position());
}

void PageIndicator::Initialize(int numOfPages) {
  if (numOfPages <= 1) {
    DestroyPipIndicators();
    TogglePageArrows(false);
    if (UISprite* marker = SpriteHighlight.get()) marker->SetAlpha(0.0f);
    _curPageLength = numOfPages;
    return;
  }
  if (numOfPages == _curPageLength) {
    UpdatePageHighlight(0);
    return;
  }
  _curPageLength = numOfPages;
  DestroyPipIndicators();
  UITable* table = IndicatorTable.get();
  if (table != nullptr) table->Reposition();
  if (table != nullptr && SpriteEmptyPrefab) {
    for (int i = 0; i < numOfPages; ++i)
      if (GameObject* pip = UITools::AddChild(table->gameObject(), SpriteEmptyPrefab)) EmptyPageSprites.emplace_back(pip);
    table->Reposition();
  }
  // The marker copies a pip's world position, so the pips must be laid out first.
  UpdatePageHighlight(0);
  SetIndicatorsVisible(true);
  TogglePageArrows(true);
}

// ---------------------------------------------------------------- label clamp

void LabelClampHeight::Initialize() {
  // Only the first call reads the font size; reading it again after a shrink would make the
  // smaller size the new start.
  if (_initialized) return;
  _initialized = true;
  _label = GetComponent<UILabel>();
  if (UILabel* l = _label.get()) _startingFontSize = l->fontSize();
}

bool LabelClampHeight::NeedsResizing() const {
  const UILabel* l = _label.get();
  return l != nullptr && _clampHeight < static_cast<float>(l->height());
}

void LabelClampHeight::ResizeHeight() {
  Initialize();
  UILabel* l = _label.get();
  if (l == nullptr) return;
  // Going back to the starting size first lets the label grow again when its text gets shorter.
  // From 20 the loop goes down to 10 at the lowest, even if the label is still too tall.
  l->SetFontSize(_startingFontSize);
  for (int i = 0; i < 10 && static_cast<float>(l->height()) > _clampHeight; ++i) l->SetFontSize(l->fontSize() - 1);
}

// ---------------------------------------------------------------- frame rate and version

void FPS::Update() {
  const float dt = ostrel::Time::deltaTime();
  // A frame without time (a paused game) has no rate to add.
  if (!(dt > 0.0f)) return;
  timeleft -= dt;
  // deltaTime is in game time, so the scale divides out: at scale 0.5 a real frame of 0.02 s gives
  // 0.5 / 0.01 = 50. The label shows the mean of these per-frame rates, so two frames at 10 and
  // 100 give 55.
  accum += ostrel::Time::timeScale() / dt;
  frames += 1.0f;
  if (timeleft <= 0.0f) {
    if (UILabel* label = Target.get()) label->SetText(ostrel::Format("FPS - {0:f2}", accum / frames));
    timeleft = updateInterval;
    accum = 0.0f;
    frames = 0.0f;
  }
}

void UIVersion::Start() {
  UILabel* label = GetComponent<UILabel>();
  if (label == nullptr) return;
  const std::string version = Version::AppVersion();
  // The update text takes the version as its argument, so the translation decides where it stands.
  label->SetText(isUpdateLabel ? Localization::Format("UI_UPDATE_VERSION", version) : version);
}

}  // namespace MOSK::Common
