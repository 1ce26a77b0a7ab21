/*
 * Carries out the general graph actions. Reset gives an action its default fields, OnEnter starts
 * its work when the state is entered, and Finish reports that it is over. Delay, WaitForFlag and a
 * timed camera move stay unfinished across frames, while the others finish inside OnEnter. The
 * camera, highlight and audio services are fetched at the moment of use and may be null, in which
 * case the action still finishes but without that effect.
 */
#include "actions/common_actions.h"

#include <algorithm>
#include <cstdint>

#include "actions/services.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "foundation/prefab_pool.h"
#include "map/services.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "scenario/game_controller.h"
#include "scenario/services.h"

namespace MOSK::Common {

void SendRandomEventGrabbag::Reset() {
  Events.clear();
  Memory = -1;
}

// Collects the indices whose bits are set, picks one, clears its bit and stores the mask, so the
// bag lives in Memory between visits. Three events and a Memory of -1 end after three visits at
// ~7, which is -8: bits 0 to 2 are clear, the higher ones untouched.
void SendRandomEventGrabbag::OnEnter() {
  // An unset bag is a full one that cannot remember what it drew.
  uint32_t bag = Memory.IsNone() ? 0xFFFFFFFFu : static_cast<uint32_t>(Memory.Value());
  std::vector<int> candidates;
  // The cap keeps the shift below 32, where 1u << i is defined, so entries past the 32nd are left
  // out of the draw.
  const int count = std::min(static_cast<int>(Events.size()), kMaxEvents);
  for (int i = 0; i < count; ++i)
    if ((bag & (1u << i)) != 0) candidates.push_back(i);
  if (!candidates.empty()) {
    const int chosen = MOSKTools::GetRandomElement(candidates);
    bag &= ~(1u << chosen);
    Memory.SetValue(static_cast<int>(bag));
    // The mask is stored and the action finished before the event goes out, since the event can
    // move the graph to another state at once.
    Finish();
    SendEvent(Events[static_cast<size_t>(chosen)]);
    return;
  }
  // An empty bag sends nothing and is not refilled; Memory has to be set again before more draws.
  Finish();
}

std::string SendRandomEventGrabbag::ErrorCheck() {
  if (Events.size() > static_cast<size_t>(kMaxEvents)) return "Events Length cannot be more than 32";
  return {};
}

}  // namespace MOSK::Common

namespace MOSK::Common::Actions {

using MOSK::VARN::GameController;
using MOSK::VARN::ICameraController;
using MOSK::VARN::ScenarioServices;

namespace {

// Null when there is no controller or it has no camera, so callers test the result.
ICameraController* CurrentCamera() {
  GameController* controller = GameController::Current();
  return controller != nullptr ? controller->CurrentCamera() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- Delay

void Delay::Reset() { Seconds = ostrel::graphs::FsmFloat(); }

// The clamp on the shared input delay does not shorten this action's own wait: with 1 second
// already held, 1.5 more gives an input delay of 2, but FINISHED still comes after 1.5.
void Delay::OnEnter() {
  const float seconds = Seconds.IsNone() ? 0.0f : std::max(0.0f, Seconds.Value());
  // The start-up object clamps the sum to its two seconds.
  ScenarioServices::SetInputDelay(ScenarioServices::InputDelay() + seconds);
  _pending = SendEventDelayed(ostrel::graphs::FsmEvent::Finished(), seconds);
}

void Delay::OnUpdate() {
  if (_pending.sent()) Finish();
}

// ---------------------------------------------------------------- events and flags

void ExecuteEvent::Reset() {
  Target = ostrel::graphs::FsmEventTarget();
  EventName = ostrel::graphs::FsmString();
}

void ExecuteEvent::OnEnter() {
  if (!EventName.IsNone() && !EventName.Value().empty()) SendEventToTarget(Target, EventName.Value());
  Finish();
}

void GetFlag::Reset() {
  boolVariable = ostrel::graphs::FsmBool();
  isTrue = {};
  isFalse = {};
}

// An unset variable sends neither event, so the state is left by finishing alone.
void GetFlag::OnEnter() {
  Finish();
  if (boolVariable.IsNone()) return;
  SendEvent(boolVariable.Value() ? isTrue : isFalse);
}

void SetFlag::Reset() {
  boolVariable = ostrel::graphs::FsmBool();
  boolValue = true;
}

void SetFlag::OnEnter() {
  if (!boolVariable.IsNone()) boolVariable.SetValue(boolValue.Value());
  Finish();
}

void WaitForFlag::Reset() {
  boolVariable = ostrel::graphs::FsmBool();
  Value = true;
  EventToFire = {};
}

// An unset variable could never match, so the action finishes here instead of holding the state
// for good.
void WaitForFlag::OnEnter() {
  if (boolVariable.IsNone()) {
    Finish();
    return;
  }
  Test();
}

void WaitForFlag::OnUpdate() { Test(); }

void WaitForFlag::Test() {
  if (boolVariable.IsNone() || boolVariable.Value() != Value) return;
  Finish();
  SendEvent(EventToFire);
}

// ---------------------------------------------------------------- camera focus

void FocusCameraBase::Reset() {
  Duration = kDefaultDuration;
  ZoomPercentage = kDefaultZoom;
  OverrideDefaults = false;
}

// Duration and ZoomPercentage count only under OverrideDefaults: a Duration of 0 without it still
// gives a move of 1 second at zoom 0.75.
void FocusCameraBase::OnEnter() {
  ostrel::Vector3 point;
  // No zoom field at all, or nothing to look at: the camera stays.
  if (ZoomPercentage.IsAbsent() || !FocusPoint(point)) {
    Finish();
    return;
  }
  float duration = kDefaultDuration;
  float zoom = kDefaultZoom;
  if (OverrideDefaults.Value()) {
    duration = Duration;
    zoom = ZoomPercentage.IsNone() ? kDefaultZoom : ZoomPercentage.Value();
  }
  ICameraController* camera = CurrentCamera();
  if (camera == nullptr) {
    Finish();
    return;
  }
  // Without this branch a zero duration would start a timed move; a negative one, which ErrorCheck
  // reports, snaps as well.
  if (duration <= 0.0f) {
    camera->SnapCameraTo(point, zoom);
    Finish();
    return;
  }
  // The token ties the callback to this visit. If the state is left and entered again before the
  // camera arrives, the old callback must not finish the new visit.
  const ostrel::graphs::FsmVisitToken visit = VisitToken();
  camera->MoveCameraTo(point, duration, zoom, [this, visit] { Finish(visit); });
}

std::string FocusCameraBase::ErrorCheck() {
  if (Duration < 0.0f) return "Negative durations are not allowed.";
  return {};
}

void FocusCameraOnObjects::Reset() {
  FocusCameraBase::Reset();
  // One blank entry satisfies ErrorCheck's size test, yet FocusPoint skips it and the camera stays
  // until an object is set.
  GameObjects.assign(1, ostrel::graphs::FsmGameObject());
}

std::string FocusCameraOnObjects::ErrorCheck() {
  if (GameObjects.empty()) return "At least 1 GameObject is required.";
  return FocusCameraBase::ErrorCheck();
}

// Unset and null objects count neither in the sum nor in the divisor: (0, 0), an unset entry and
// (4, 2) give (2, 1). The zero test also prevents a division by zero.
bool FocusCameraOnObjects::FocusPoint(ostrel::Vector3& point) const {
  ostrel::Vector3 sum;
  int count = 0;
  for (const auto& entry : GameObjects) {
    if (entry.IsNone()) continue;
    ostrel::GameObject* go = entry.Value().get();
    if (go == nullptr) continue;
    sum = sum + go->transform()->position();
    ++count;
  }
  if (count == 0) return false;
  point = sum / static_cast<float>(count);
  return true;
}

void FocusCameraOnWorldPositions::Reset() {
  FocusCameraBase::Reset();
  Positions.assign(1, ostrel::graphs::FsmVector3());
}

std::string FocusCameraOnWorldPositions::ErrorCheck() {
  if (Positions.empty()) return "At least 1 World Position is required.";
  return FocusCameraBase::ErrorCheck();
}

bool FocusCameraOnWorldPositions::FocusPoint(ostrel::Vector3& point) const {
  ostrel::Vector3 sum;
  int count = 0;
  for (const auto& entry : Positions) {
    if (entry.IsNone()) continue;
    sum = sum + entry.Value();
    ++count;
  }
  if (count == 0) return false;
  point = sum / static_cast<float>(count);
  return true;
}

// ---------------------------------------------------------------- highlights

namespace {

void SetChildActive(ostrel::GameObject* highlight, const char* child, bool on) {
  if (ostrel::Transform* t = highlight->transform()->Find(child)) t->gameObject()->SetActive(on);
}

}  // namespace

void HighlightLocations::Reset() {
  Positions.clear();
  ClearOnExit = true;
}

// Finishing does not remove the highlights; OnExit does. Another action must keep the state active
// if they are to stay visible for a while.
void HighlightLocations::OnEnter() {
  _highlights.clear();
  const bool keep = !ClearOnExit.IsNone() && ClearOnExit.Value();
  VARN::IHighlightServices* services = VARN::MapServices::Highlights();
  PrefabPool* pool = services != nullptr ? services->PoolLocationHighlights() : nullptr;
  for (const auto& entry : Positions) {
    if (pool == nullptr) break;
    ostrel::GameObject* at = entry.IsNone() ? nullptr : entry.Value().get();
    if (at == nullptr) continue;
    const ostrel::Vector3 p = at->transform()->position();
    ostrel::GameObject* highlight = pool->Spawn(ostrel::Vector3(p.x, p.y, -0.01f), at->transform()->rotation());
    if (highlight == nullptr) continue;
    SetChildActive(highlight, "Circle", true);
    SetChildActive(highlight, "VFX", true);
    if (keep) {
      // Only highlights that are to be returned are remembered, and the reticle sound starts only
      // for them, which lets OnExit pair one stop with each start.
      _highlights.emplace_back(highlight);
      if (VARN::Actions::IActionAudio* audio = VARN::Actions::ActionServices::Audio()) audio->PlayReticleSound();
    }
  }
  Finish();
}

// ClearOnExit is read again here, so a highlight goes back only if the option was on at entry and
// still is at exit.
void HighlightLocations::OnExit() {
  if (ClearOnExit.IsNone() || !ClearOnExit.Value()) return;
  for (auto& highlight : _highlights) {
    if (VARN::Actions::IActionAudio* audio = VARN::Actions::ActionServices::Audio()) audio->StopReticleSound();
    VARN::IHighlightServices* services = VARN::MapServices::InitializedHighlights();
    if (services != nullptr && services->PoolLocationHighlights() != nullptr && highlight)
      services->PoolLocationHighlights()->Return(highlight.get());
  }
  _highlights.clear();
}

void ClearLocationHighlights::OnEnter() {
  VARN::IHighlightServices* services = VARN::MapServices::Highlights();
  if (services != nullptr && services->PoolLocationHighlights() != nullptr) services->PoolLocationHighlights()->ReturnAll();
  Finish();
}

// ---------------------------------------------------------------- sound, camera input, keys

void PlaySoundFX::Reset() {
  SoundGroup.clear();
  Delay = 0.0f;
  Volume = 1.0f;
}

void PlaySoundFX::OnEnter() {
  if (!SoundGroup.empty()) {
    if (VARN::Actions::IActionAudio* audio = VARN::Actions::ActionServices::Audio())
      audio->PlayFx(SoundGroup, Delay.IsNone() ? 0.0f : Delay.Value(), Volume.IsNone() ? 1.0f : Volume.Value());
  }
  Finish();
}

void SetCameraInputEnabled::Reset() { IsEnabled = ostrel::graphs::FsmBool(); }

void SetCameraInputEnabled::OnEnter() {
  if (!IsEnabled.IsNone()) {
    if (ICameraController* camera = CurrentCamera()) camera->SetInputEnabled(IsEnabled.Value());
  }
  Finish();
}

void StoreKey::Reset() {
  Key = ::LocalizationPacket();
  StoreResult = ostrel::graphs::FsmString();
}

// The result variable is tested first, so when both are missing only that error is logged. What is
// stored is the key string, not a translated text.
void StoreKey::OnEnter() {
  if (StoreResult.IsNone()) {
    MOSKDebug::LogError("Result variable is required");
  } else if (Key.Key.empty()) {
    MOSKDebug::LogError("Key is required");
  } else {
    StoreResult.SetValue(Key.Key);
  }
  Finish();
}

}  // namespace MOSK::Common::Actions
