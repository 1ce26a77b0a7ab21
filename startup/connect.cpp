/*
 * Requests online status and turns the outcome into one of two events.
 */
#include "startup/connect.h"

#include "platform/engine/core/object.h"
#include "startup/services.h"

void Connect::AutoConnect() { OnConnect(false); }

void Connect::OnConnect(bool silentFailure) {
  // Both callbacks capture this reference and test it before touching the events.
  ostrel::Ref<Connect> self(this);
  MOSK::VARN::StartupServices::RequireOnlineStatus(
      [self] {
        if (self && !self->m_OnConnectionSucceeded.empty()) self->m_OnConnectionSucceeded.Invoke();
      },
      [self] {
        if (self && !self->m_OnConnectionFailed.empty()) self->m_OnConnectionFailed.Invoke();
      },
      silentFailure);
}
