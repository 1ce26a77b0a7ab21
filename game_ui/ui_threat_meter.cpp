/*
 * Shows the adventure's threat on a track and drives the dialog that pages through its pending
 * threat events. Callers set a limit and a target; LateUpdate moves the shown value towards the
 * target and passes it to the fill, the cap effect and the label, recolouring markers on the way.
 * Marker widgets come from the Markers pool, sit in _activeMarkers while their threshold is
 * pending, and return through Free. A click on a marker picks an event index, which the page
 * buttons then step through.
 */
#include "game_ui/ui_threat_meter.h"

#include <algorithm>
#include <cmath>

#include "content/ui_localization_packet.h"
#include "foundation/moskdebug.h"
#include "foundation/widgets/ui_tween_show_hide.h"
#include "game_ui/audio_controller.h"
#include "game_ui/ui_game.h"
#include "game_ui/varn_audio_extension.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/render.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::VARN {

using Common::MOSKDebug;

// A limit of zero or less counts as a full track, which also avoids dividing by zero. The clamp
// pins thresholds beyond the limit to the end: with a limit of 18, 9 gives 0.5 and 30 gives 1.
float UIThreatMeter::GetPercentage(int threat, int maxThreat) {
  if (maxThreat <= 0) return 1.0f;
  return std::clamp(static_cast<float>(threat) / static_cast<float>(maxThreat), 0.0f, 1.0f);
}

// nearbyint follows the current rounding mode, by default ties to even, so 4.5 gives 4 where
// std::round would give 5.
int UIThreatMeter::Rounded(float shown) { return static_cast<int>(std::nearbyint(shown)); }

// The pointer leads into _activeMarkers, so adding or removing a marker can leave it dangling.
// Null means that no active marker has this threshold.
const UIThreatMeter::ThreatMarker* UIThreatMeter::GetMarker(int threat) const {
  for (const ThreatMarker& m : _activeMarkers)
    if (m.ThreatAmount == threat) return &m;
  return nullptr;
}

// Changes x alone and keeps the y and z of the layout. Threshold 9 of 18 lands at 0.5 * 594 = 297.
void UIThreatMeter::Place(const ThreatMarker& marker) {
  if (!marker.Widget) return;
  ostrel::Transform* t = marker.Widget->transform();
  const ostrel::Vector3 p = t->localPosition();
  t->SetLocalPosition(ostrel::Vector3(GetXPositionOnTracker(GetPercentage(marker.ThreatAmount, _maxThreat)), p.y, p.z));
}

// Events with the same threshold share a marker: a repeat raises the count and takes no widget.
// Thresholds in _activeMarkers therefore stay unique, which the lookups by threshold rely on.
void UIThreatMeter::AddMarker(int threat) {
  for (ThreatMarker& m : _activeMarkers)
    if (m.ThreatAmount == threat) {
      ++m.Events;
      return;
    }
  if (Markers.empty()) {
    MOSKDebug::LogError("Insufficient number of threat markers");
    return;
  }
  ThreatMarker marker;
  marker.ThreatAmount = threat;
  marker.Events = 1;
  marker.Widget = Markers.front();
  // Widgets leave at the front and return at the back, so one that is still shrinking is reused
  // last.
  Markers.erase(Markers.begin());
  marker.Label = marker.Widget->GetComponentInChildren<ostrel::ui::UILabel>(true);
  // Free has put back any raised depth by now, so these are the resting depths that a later reset
  // restores.
  marker._widgetDepth = marker.Widget->depth();
  marker._labelDepth = marker.Label ? marker.Label->depth() : 0;
  Place(marker);
  marker.Widget->gameObject()->SetActive(true);
  if (marker.Label) marker.Label->SetText(std::to_string(threat));
  _activeMarkers.push_back(marker);
  TweenMarker(marker.Widget.get(), true);
}

void UIThreatMeter::TweenMarker(ostrel::ui::UIWidget* widget, bool forward) {
  if (widget == nullptr) return;
  auto* tween = widget->GetComponent<ostrel::ui::TweenScale>();
  if (tween == nullptr) return;
  tween->SetTweenFactor(forward ? 0.0f : 1.0f);
  tween->Play(forward);
}

// A widget that grew in must stay on, and so must one reused in mid-shrink: its tween runs forward
// by the time it finishes.
void UIThreatMeter::OnTweenFinished(ostrel::ui::UITweener* tween) {
  if (tween == nullptr || tween->direction() != ostrel::ui::UITweener::Direction::Reverse) return;
  tween->gameObject()->SetActive(false);
}

// Returns the widget to the pool but leaves the entry in _activeMarkers, which the caller has to
// erase. Without deactivate the widget stays drawn, as the shrinking tween needs.
void UIThreatMeter::Free(ThreatMarker& marker, bool deactivate) {
  marker.ThreatAmount = 0;
  marker.Events = 0;
  if (marker.Widget) {
    marker.Widget->SetDepth(marker._widgetDepth);
    if (deactivate) marker.Widget->gameObject()->SetActive(false);
    // A widget listed twice in the pool could be handed to two thresholds at once.
    if (std::find(Markers.begin(), Markers.end(), marker.Widget) == Markers.end()) Markers.push_back(marker.Widget);
  }
  if (marker.Label) marker.Label->SetDepth(marker._labelDepth);
}

// Undoes one AddMarker: after two adds at 8, the first removal lowers the count to 1 and the
// second frees the marker.
void UIThreatMeter::RemoveMarker(int threat, bool tween) {
  auto it = std::find_if(_activeMarkers.begin(), _activeMarkers.end(),
                         [threat](const ThreatMarker& m) { return m.ThreatAmount == threat; });
  if (it == _activeMarkers.end()) return;
  if (--it->Events > 0) return;
  // Tweened, the marker shrinks away and its finished handler switches it off.
  const bool shrink = tween && it->Widget && it->Widget->GetComponent<ostrel::ui::TweenScale>() != nullptr &&
                      it->Widget->gameObject()->activeInHierarchy();
  // A widget without a scale tween, or inactive in the hierarchy, is switched off here, since no
  // shrink would end in the finished handler.
  Free(*it, !shrink);
  if (shrink) TweenMarker(it->Widget.get(), false);
  _activeMarkers.erase(it);
}

// Resetting first keeps a single marker raised and stops the 30 from adding up: a resting depth of
// 10 becomes 40 on each call, never 70. The second argument is ignored.
void UIThreatMeter::HighlightMarker(int threat, bool) {
  ResetHighlightMarker();
  for (ThreatMarker& m : _activeMarkers)
    if (m.ThreatAmount == threat && m.Widget) {
      if (MarkerHighlight) {
        MarkerHighlight->transform()->SetPosition(m.Widget->transform()->position());
        MarkerHighlight->SetActive(true);
      }
      m.Widget->SetDepth(m.Widget->depth() + 30);
      if (m.Label) m.Label->SetDepth(m.Label->depth() + 30);
      return;
    }
}

void UIThreatMeter::ResetHighlightMarker() {
  if (MarkerHighlight) MarkerHighlight->SetActive(false);
  for (ThreatMarker& m : _activeMarkers) {
    if (m.Widget) m.Widget->SetDepth(m._widgetDepth);
    if (m.Label) m.Label->SetDepth(m._labelDepth);
  }
}

void UIThreatMeter::Reset() {
  // The pool may hold widgets that are freed but still shrinking, so these are switched off as
  // well.
  for (const auto& w : Markers)
    if (w) w->gameObject()->SetActive(false);
  for (ThreatMarker& m : _activeMarkers) {
    Free(m, true);
    if (m.Widget) m.Widget->SetColor(ostrel::Color::white);
  }
  _activeMarkers.clear();
  _targetThreat = 0;
  SetFillPercentage(0.0f);
  SetThreatLabel(0, _maxThreat);
  if (ThreatMeterCapFX) ThreatMeterCapFX->SetActive(false);
}

void UIThreatMeter::SetGlobalDarkness(bool on) {
  if (DarknessParent && DarknessParent->activeSelf() != on) DarknessParent->SetActive(on);
}

// The fill follows the shown value, not the target: with 9 shown, a limit of 18 gives 0.5 and one
// of 12 gives 0.75. Placed markers keep their positions until UpdateMarkerPositions runs.
void UIThreatMeter::SetMaxThreat(int maxThreat) {
  if (maxThreat <= 0) {
    MOSKDebug::LogError("The threat limit must be at least 1, not " + std::to_string(maxThreat));
    maxThreat = 1;
  }
  _maxThreat = maxThreat;
  SetFillPercentage(std::clamp(_curThreat / static_cast<float>(_maxThreat), 0.0f, 1.0f));
  SetThreatLabel(Rounded(_curThreat), _maxThreat);
}

// Without instant, the movement is left to LateUpdate. Repeating the current target returns early,
// so the sound does not play again.
void UIThreatMeter::SetThreat(int threat, bool instant) {
  if (threat == _targetThreat) return;
  _targetThreat = threat;
  if (instant) {
    // Set before SetFillPercentage, which reads _curThreat to decide whether the cap shows.
    _curThreat = static_cast<float>(threat);
    SetFillPercentage(GetPercentage(threat, _maxThreat));
    SetThreatLabel(threat, _maxThreat);
    return;
  }
  if (IScenarioAudio* audio = ScenarioServices::Audio()) audio->PlayFx("ThreatIncrease", 0.0f);
}

void UIThreatMeter::UpdateMarkerPositions() {
  for (const ThreatMarker& m : _activeMarkers) Place(m);
}

void UIThreatMeter::LateUpdate() {
  const float target = static_cast<float>(_targetThreat);
  if (_curThreat == target) return;
  // A frame of 0.05 s moves 0.75 points, so running from 3 to 9 takes eight frames.
  const float step = kFillRate * ostrel::Time::deltaTime();
  if (_curThreat < target) {
    // The min lands exactly on the target, so the equality test above ends the run; an overshoot
    // would swing back and forth.
    _curThreat = std::min(target, _curThreat + step);
    for (ThreatMarker& m : _activeMarkers)
      if (m.Widget && static_cast<float>(m.ThreatAmount) <= _curThreat) m.Widget->SetColor(kRedColor);
  } else {
    _curThreat = std::max(target, _curThreat - step);
    // The strict comparison keeps a marker red while the shown value equals its threshold,
    // matching the rising case.
    for (ThreatMarker& m : _activeMarkers)
      if (m.Widget && static_cast<float>(m.ThreatAmount) > _curThreat) m.Widget->SetColor(kYellowColor);
  }
  SetFillPercentage(std::clamp(_curThreat / static_cast<float>(_maxThreat), 0.0f, 1.0f));
  SetThreatLabel(Rounded(_curThreat), _maxThreat);
}

void UIThreatMeter::OnDestroy() {
  // The material is shared: leave it as the template had it.
  if (LevelMeter)
    if (auto material = LevelMeter->sharedMaterial()) material->SetFloat(kFillPropertyName, 0.5f);
}

// Reads back what the material draws, not _curThreat; a missing renderer or material gives 0.
float UIThreatMeter::FillAmount() const {
  if (!LevelMeter) return 0.0f;
  auto material = LevelMeter->sharedMaterial();
  return material ? material->GetFloat(kFillPropertyName) : 0.0f;
}

// The cap's visibility comes from _curThreat but its position from the argument, so a new
// _curThreat has to be stored before the call.
void UIThreatMeter::SetFillPercentage(float percentage) {
  if (LevelMeter)
    if (auto material = LevelMeter->sharedMaterial()) material->SetFloat(kFillPropertyName, percentage);
  if (ThreatMeterCapFX) {
    ThreatMeterCapFX->SetActive(_curThreat > 0.0f);
    ostrel::Transform* t = ThreatMeterCapFX->transform();
    const ostrel::Vector3 p = t->localPosition();
    t->SetLocalPosition(ostrel::Vector3(GetXPositionOnTracker(percentage), p.y, p.z));
  }
}

void UIThreatMeter::SetThreatLabel(int cur, int max) {
  if (!ThreatValue) return;
  if (ostrel::ui::Localization::Exists("UI_THREAT_VALUE_FORMATTED"))
    ThreatValue->SetText(ostrel::ui::Localization::Format("UI_THREAT_VALUE_FORMATTED", std::to_string(cur), std::to_string(max)));
  else
    ThreatValue->SetText(std::to_string(cur) + " / " + std::to_string(max));
}

// --- The threat-event dialog -------------------------------------------------------------------------

namespace {

Adventure* RunningAdventure() {
  GameController* gc = GameController::Current();
  return gc != nullptr ? gc->CurrentAdventure() : nullptr;
}

}  // namespace

void UIThreatMeter::OnThreatEventClicked(ostrel::ui::UIWidget* widget) {
  Adventure* adventure = RunningAdventure();
  if (adventure == nullptr || adventure->ActiveThreatEvents.empty()) return;
  // Without a display the popup and click checks are skipped, and the click can still open the
  // dialog.
  UI_Game* hud = UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr;
  if (hud != nullptr) {
    IMessagePopup* main = hud->MessageDialog();
    if (main != nullptr && main->IsShowingMessage()) return;
    if (!hud->CanClickElement(UI_Element::ThreatEvent)) return;
  }
  GameController* gc = GameController::Current();
  if (gc != nullptr && gc->CurrentPhase() == GamePhases::ShadowPhase) return;
  auto marker = std::find_if(_activeMarkers.begin(), _activeMarkers.end(),
                             [widget](const ThreatMarker& m) { return m.Widget.get() == widget; });
  // The null test is needed because a marker without a widget would match a null argument.
  if (widget == nullptr || marker == _activeMarkers.end()) {
    MOSKDebug::LogError("Selected threat widget not in active threat event list.");
    return;
  }
  // Reported after the checks, so a refused click does not count as a click on the element.
  if (hud != nullptr) hud->OnElementClicked(UI_Element::ThreatEvent);
  // The marker's place in the meter's list is no index of the adventure's events (markers
  // are shared and freed out of order): show the first pending event at its threshold.
  const auto& events = adventure->ActiveThreatEvents;
  // Index 0 stands when no pending event has the marker's threshold.
  _infoIndex = 0;
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i] && events[i]->Threshold == marker->ThreatAmount) {
      _infoIndex = static_cast<int>(i);
      break;
    }
  const bool paging = events.size() > 1;
  if (ButtonThreatInfoPageLeft) ButtonThreatInfoPageLeft->SetActive(paging);
  if (ButtonThreatInfoPageRight) ButtonThreatInfoPageRight->SetActive(paging);
  LoadThreatEventInfo(_infoIndex);
  if (!DialogThreatEventInfo) return;
  // Asked before Show, so clicking another marker while the dialog is up changes the event without
  // the sound.
  if (!DialogThreatEventInfo->IsVisible())
    VARN_AudioExtension::PlayMenuSelectSound(Common::AudioController::IsInitialized() ? Common::AudioController::Instance()
                                                                                        : nullptr);
  DialogThreatEventInfo->Show(true);
}

void UIThreatMeter::LoadThreatEventInfo(int index) {
  Adventure* adventure = RunningAdventure();
  if (adventure == nullptr || index < 0 || index >= static_cast<int>(adventure->ActiveThreatEvents.size())) return;
  ThreatEvent* event = adventure->ActiveThreatEvents[static_cast<size_t>(_infoIndex)].get();
  if (event == nullptr) {
    MOSKDebug::LogError("Unable to get next threat event");
    return;
  }
  // HighlightMarker resets first even when it finds nothing, so without this test an event lacking
  // a marker would clear the present highlight.
  if (GetMarker(event->Threshold) != nullptr) HighlightMarker(event->Threshold, false);
  if (LabelInfo) LabelInfo->UpdateLocalization(event->InfoKey);
}

void UIThreatMeter::OnThreatEventInfoPageRightButtonClicked() {
  Adventure* adventure = RunningAdventure();
  if (adventure == nullptr || adventure->ActiveThreatEvents.empty()) return;
  const int count = static_cast<int>(adventure->ActiveThreatEvents.size());
  // Wraps past the end: of three events, index 2 is followed by 0.
  _infoIndex = _infoIndex + 1 >= count ? 0 : _infoIndex + 1;
  LoadThreatEventInfo(_infoIndex);
}

void UIThreatMeter::OnThreatEventInfoPageLeftButtonClicked() {
  Adventure* adventure = RunningAdventure();
  if (adventure == nullptr || adventure->ActiveThreatEvents.empty()) return;
  const int count = static_cast<int>(adventure->ActiveThreatEvents.size());
  // Wraps before the start: of three events, index 0 is preceded by 2.
  _infoIndex = _infoIndex - 1 < 0 ? count - 1 : _infoIndex - 1;
  LoadThreatEventInfo(_infoIndex);
}

void UIThreatMeter::OnThreatInfoCloseButtonClicked() {
  ResetHighlightMarker();
  if (DialogThreatEventInfo) DialogThreatEventInfo->Hide(true);
}

}  // namespace MOSK::VARN
