#pragma once
// Registers the map model's components (and the render components its
// templates use) with the component registry. Safe to call again.

namespace MOSK::VARN {
void RegisterMapComponents();
}
