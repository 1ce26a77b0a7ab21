/*
 * Holds one shared list of callbacks, each tagged with a phase and an id, and on Run calls those
 * of the given phase in the order they were added.
 */
#include "platform/engine/frame_hooks.h"

#include <algorithm>
#include <vector>

namespace ostrel {
namespace {
struct Hook {
  int id;
  FramePhase phase;
  std::function<void()> fn;
};
std::vector<Hook>& Hooks() {
  static std::vector<Hook> hooks;
  return hooks;
}
int g_next_id = 1;
}  // namespace

int FrameHooks::Add(FramePhase phase, std::function<void()> hook) {
  int id = g_next_id++;
  Hooks().push_back({id, phase, std::move(hook)});
  return id;
}

void FrameHooks::Remove(int id) {
  auto& hooks = Hooks();
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const Hook& h) { return h.id == id; }),
              hooks.end());
}

void FrameHooks::Run(FramePhase phase) {
  // Copy: a hook may add or remove hooks.
  std::vector<std::function<void()>> due;
  // The copies are taken before the first call, so a hook removed by an earlier one is still
  // called this time.
  for (const auto& h : Hooks())
    if (h.phase == phase) due.push_back(h.fn);
  for (auto& fn : due) fn();
}

}  // namespace ostrel
