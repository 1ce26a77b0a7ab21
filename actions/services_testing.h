#pragma once
// Recording fakes of the actions' seams (services.h); they write into the
// scenario fakes' shared trace, so a test can state the order across both.

#include <string>
#include <vector>

#include "actions/services.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"

namespace MOSK::VARN::Actions::testing {

class FakeTutorialArrows : public ITutorialArrows {
 public:
  void ShowArrow(MOSK::Common::UI_Element element, ArrowDirection direction, bool reset,
                 const ostrel::Color& colour) override;
  void ClearAll() override;
  ostrel::Color lastColour{0, 0, 0, 0};
};

class FakeActionAudio : public IActionAudio {
 public:
  void PlayFx(const std::string& group, float delay, float volume) override;
  void PlayReticleSound() override;
  void StopReticleSound() override;
};

class FakeHighlightSelection : public IHighlightSelection {
 public:
  void SetSelectable(ostrel::GameObject* highlight, bool selectable) override;
  std::vector<const ostrel::GameObject*> selectable;
};

// A new object "name" running the graph (it starts on the next frame). The
// object is destroyed with the scene, or by the caller.
ostrel::graphs::FsmComponent* RunGraph(const std::string& name, std::unique_ptr<ostrel::graphs::Fsm> fsm);
// A graph read from its data form; fails the test on bad data.
std::unique_ptr<ostrel::graphs::Fsm> GraphFromJson(const std::string& text);

// Registers the fakes for a test's lifetime.
class ScopedActionServices {
 public:
  ScopedActionServices();
  ~ScopedActionServices();
  FakeTutorialArrows arrows;
  FakeActionAudio audio;
  FakeHighlightSelection selection;
};

}  // namespace MOSK::VARN::Actions::testing
