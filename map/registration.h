#pragma once
// Registers the map model's components (and the render components its
// templates use) with the component registry. Safe to call again; it also
// runs at start-up in programs that link registration.cpp (tools link the
// library whole for that).

namespace MOSK::VARN {
void RegisterMapComponents();
}
