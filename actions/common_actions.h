#pragma once
// The general graph actions any graph may use: random events without
// repetition, delays that also hold back the players' input, named events,
// flags, camera focus, location highlights, sound effects, camera input, a
// stored localization key, a template run as a sub-graph, and the runtime's
// ready-made actions under the names graph data uses for them.

#include <string>
#include <vector>

#include "actions/action_bases.h"
#include "content/localization_packet.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/vector.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"
#include "platform/graphs/stock_actions.h"

namespace ostrel {
class GameObject;
}

namespace MOSK::Common {

// Sends one event drawn among those still in the bag. `Memory` is the bag as a
// 32-bit mask (bit i: Events[i] not drawn yet); -1 is a full bag.
class SendRandomEventGrabbag : public ostrel::graphs::FsmStateAction {
 public:
  static constexpr int kMaxEvents = 32;

  std::vector<ostrel::graphs::FsmEvent> Events;
  ostrel::graphs::FsmInt Memory = -1;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

OSTREL_FIELDS(SendRandomEventGrabbag, Events, Memory)

}  // namespace MOSK::Common

namespace MOSK::Common::Actions {

// The category of the general actions.
inline constexpr const char* kCategoryCommon = "MOSK Common";

// Adds Seconds to the global input delay and leaves by FINISHED after them.
class Delay : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmFloat Seconds;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 private:
  ostrel::graphs::DelayedEvent _pending;
};

class ExecuteEvent : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmEventTarget Target;
  ostrel::graphs::FsmString EventName;

  void Reset() override;
  void OnEnter() override;
};

class GetFlag : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmBool boolVariable;
  ostrel::graphs::FsmEvent isTrue;
  ostrel::graphs::FsmEvent isFalse;

  void Reset() override;
  void OnEnter() override;
};

class SetFlag : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmBool boolVariable;
  ostrel::graphs::FsmBool boolValue = true;

  void Reset() override;
  void OnEnter() override;
};

class WaitForFlag : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmBool boolVariable;
  bool Value = true;
  ostrel::graphs::FsmEvent EventToFire;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 private:
  void Test();
};

// Moves (or snaps) the current camera to a focus point the subclass computes.
class FocusCameraBase : public ostrel::graphs::FsmStateAction {
 public:
  static constexpr float kDefaultDuration = 1.0f;
  static constexpr float kDefaultZoom = 0.75f;

  float Duration = kDefaultDuration;
  ostrel::graphs::FsmFloat ZoomPercentage = kDefaultZoom;
  ostrel::graphs::FsmBool OverrideDefaults = false;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;

 protected:
  // The mean of the set entries; false when there is none.
  virtual bool FocusPoint(ostrel::Vector3& point) const = 0;
};

class FocusCameraOnObjects : public FocusCameraBase {
 public:
  std::vector<ostrel::graphs::FsmGameObject> GameObjects;

  void Reset() override;
  std::string ErrorCheck() override;

 protected:
  bool FocusPoint(ostrel::Vector3& point) const override;
};

class FocusCameraOnWorldPositions : public FocusCameraBase {
 public:
  std::vector<ostrel::graphs::FsmVector3> Positions;

  void Reset() override;
  std::string ErrorCheck() override;

 protected:
  bool FocusPoint(ostrel::Vector3& point) const override;
};

// Location highlights on objects; with ClearOnExit they go back when the state is left.
class HighlightLocations : public ostrel::graphs::FsmStateAction {
 public:
  std::vector<ostrel::graphs::FsmGameObject> Positions;
  ostrel::graphs::FsmBool ClearOnExit = true;

  void Reset() override;
  void OnEnter() override;
  void OnExit() override;

 private:
  std::vector<ostrel::Ref<ostrel::GameObject>> _highlights;
};

// Returns every location highlight to its pool, whoever placed it.
class ClearLocationHighlights : public ostrel::graphs::FsmStateAction {
 public:
  void OnEnter() override;
};

class PlaySoundFX : public ostrel::graphs::FsmStateAction {
 public:
  std::string SoundGroup;
  ostrel::graphs::FsmFloat Delay = 0.0f;
  ostrel::graphs::FsmFloat Volume = 1.0f;

  void Reset() override;
  void OnEnter() override;
};

class SetCameraInputEnabled : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmBool IsEnabled;

  void Reset() override;
  void OnEnter() override;
};

class StoreKey : public ostrel::graphs::FsmStateAction {
 public:
  ::LocalizationPacket Key;
  ostrel::graphs::FsmString StoreResult;

  void Reset() override;
  void OnEnter() override;
};

// The runtime's ready-made actions under the application's names.
class RunFSM : public ostrel::graphs::RunFsm {};
class BoolAllTrue : public ostrel::graphs::BoolAllTrue {};
class CheckAllTrue : public ostrel::graphs::BoolAllTrue {};
class CheckAnyTrue : public ostrel::graphs::BoolAnyTrue {};
class CheckBool : public ostrel::graphs::BoolTest {};
class SetBool : public ostrel::graphs::SetFsmBool {};
class FinishFSM : public ostrel::graphs::FinishFsm {};
class RandomEvent : public ostrel::graphs::RandomEvent {};
class RandomInt : public ostrel::graphs::RandomInt {};
class SendRandomEvent : public ostrel::graphs::SendRandomEvent {};

OSTREL_FIELDS(Delay, Seconds)
OSTREL_FIELDS(ExecuteEvent, Target, EventName)
OSTREL_FIELDS(GetFlag, boolVariable, isTrue, isFalse)
OSTREL_FIELDS(SetFlag, boolVariable, boolValue)
OSTREL_FIELDS(WaitForFlag, boolVariable, Value, EventToFire)
OSTREL_FIELDS(FocusCameraBase, Duration, ZoomPercentage, OverrideDefaults)
OSTREL_FIELDS_DERIVED(FocusCameraOnObjects, FocusCameraBase, GameObjects)
OSTREL_FIELDS_DERIVED(FocusCameraOnWorldPositions, FocusCameraBase, Positions)
OSTREL_FIELDS(HighlightLocations, Positions, ClearOnExit)
OSTREL_FIELDS(PlaySoundFX, SoundGroup, Delay, Volume)
OSTREL_FIELDS(SetCameraInputEnabled, IsEnabled)
OSTREL_FIELDS(StoreKey, Key, StoreResult)
VARN_ACTION_FIELDS_INHERITED(RunFSM, ostrel::graphs::RunFsm)
VARN_ACTION_FIELDS_INHERITED(BoolAllTrue, ostrel::graphs::BoolAllTrue)
VARN_ACTION_FIELDS_INHERITED(CheckAllTrue, ostrel::graphs::BoolAllTrue)
VARN_ACTION_FIELDS_INHERITED(CheckAnyTrue, ostrel::graphs::BoolAnyTrue)
VARN_ACTION_FIELDS_INHERITED(CheckBool, ostrel::graphs::BoolTest)
VARN_ACTION_FIELDS_INHERITED(SetBool, ostrel::graphs::SetFsmBool)
VARN_ACTION_FIELDS_INHERITED(RandomEvent, ostrel::graphs::RandomEvent)
VARN_ACTION_FIELDS_INHERITED(RandomInt, ostrel::graphs::RandomInt)
VARN_ACTION_FIELDS_INHERITED(SendRandomEvent, ostrel::graphs::SendRandomEvent)

}  // namespace MOSK::Common::Actions
