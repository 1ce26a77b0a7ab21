#pragma once
// A threat-track event: its threshold and the graph that runs when threat
// reaches it at the end of a round.

#include <string>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/graphs/fsm_component.h"

namespace MOSK::VARN {

class ThreatEvent : public ostrel::Behaviour {
 public:
  int Threshold = 0;
  // The localization key of what the event does (the threat meter's info dialog shows it).
  std::string InfoKey;
  // The event's graph; the graph component of this object when left empty.
  ostrel::Ref<ostrel::graphs::FsmComponent> FSM;

  void Awake() override {
    if (!FSM) FSM = GetComponent<ostrel::graphs::FsmComponent>();
  }
};

OSTREL_FIELDS(ThreatEvent, Threshold, FSM, InfoKey)

}  // namespace MOSK::VARN
