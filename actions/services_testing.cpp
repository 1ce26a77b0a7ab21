/*
 * Lets tests run action graphs against fakes that write each call as a text line to one trace.
 * ScopedActionServices registers its three fakes on construction and takes them out on
 * destruction; RunGraph and GraphFromJson supply the graph to run meanwhile.
 */
#include "actions/services_testing.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/engine/core/game_object.h"
#include "platform/graphs/fsm_json.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN::Actions::testing {

namespace {
void Note(std::string line) { VARN::testing::Trace().push_back(std::move(line)); }
std::string B(bool on) { return on ? "true" : "false"; }
}  // namespace

void FakeTutorialArrows::ShowArrow(MOSK::Common::UI_Element element, ArrowDirection direction, bool reset,
                                   const ostrel::Color& colour) {
  // The colour is not in the trace line, so a test reads it here; only the latest call's is kept.
  lastColour = colour;
  Note("arrows.show " + std::to_string(static_cast<int>(element)) + " " + std::to_string(static_cast<int>(direction)) +
       " " + B(reset));
}
void FakeTutorialArrows::ClearAll() { Note("arrows.clear"); }

void FakeActionAudio::PlayFx(const std::string& group, float delay, float volume) {
  // std::to_string writes six decimals: a delay of 0.5 appears as 0.500000.
  Note("audio.fx " + group + " " + std::to_string(delay) + " " + std::to_string(volume));
}
void FakeActionAudio::PlayReticleSound() { Note("audio.reticle on"); }
void FakeActionAudio::StopReticleSound() { Note("audio.reticle off"); }

void FakeHighlightSelection::SetSelectable(ostrel::GameObject* highlight, bool on) {
  // Erasing first keeps a highlight in the list at most once, even when it is switched on twice.
  std::erase(selectable, highlight);
  if (on) selectable.push_back(highlight);
  Note("highlight.selectable " + std::string(highlight != nullptr ? highlight->name() : "null") + " " + B(on));
}

ostrel::graphs::FsmComponent* RunGraph(const std::string& name, std::unique_ptr<ostrel::graphs::Fsm> fsm) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name);
  auto* component = go->AddComponent<ostrel::graphs::FsmComponent>();
  component->SetFsm(std::move(fsm));
  return component;
}

std::unique_ptr<ostrel::graphs::Fsm> GraphFromJson(const std::string& text) {
  try {
    return ostrel::graphs::LoadFsmText(text, "test graph");
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
    // The failure is already recorded; an empty graph gives the caller something non-null to go on
    // with.
    return std::make_unique<ostrel::graphs::Fsm>();
  }
}

ScopedActionServices::ScopedActionServices() {
  ActionServices::SetTutorialArrows(&arrows);
  ActionServices::SetAudio(&audio);
  ActionServices::SetHighlightSelection(&selection);
  ActionServices::ResetWarnings();
}

ScopedActionServices::~ScopedActionServices() {
  // The fakes are members and die after this body, so the static pointers must be cleared here or
  // they would dangle.
  ActionServices::SetTutorialArrows(nullptr);
  ActionServices::SetAudio(nullptr);
  ActionServices::SetHighlightSelection(nullptr);
  ActionServices::ResetWarnings();
}

}  // namespace MOSK::VARN::Actions::testing
