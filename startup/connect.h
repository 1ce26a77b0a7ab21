#pragma once
// Connects the user's online account when the title menu asks: the network
// reachable and the user signed in (the SDK hub's online-status request).

#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"

class Connect : public ostrel::Behaviour {
 public:
  ostrel::Event<> m_OnConnectionSucceeded;
  ostrel::Event<> m_OnConnectionFailed;

  void AutoConnect();
  void OnConnect(bool silentFailure);
};
