#include "platform/engine/core/frame_hooks.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/engine/core/debug.h"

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

bool IsRegistered(int id) {
  const auto& hooks = Hooks();
  return std::any_of(hooks.begin(), hooks.end(), [id](const Hook& h) { return h.id == id; });
}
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
  // Copy: a hook may add or remove hooks. One removed by an earlier hook of
  // this run is skipped, since its owner may be gone.
  std::vector<std::pair<int, std::function<void()>>> due;
  for (const auto& h : Hooks())
    if (h.phase == phase) due.emplace_back(h.id, h.fn);
  for (auto& [id, fn] : due) {
    if (!IsRegistered(id)) continue;
    try {
      fn();
    } catch (const std::exception& e) {
      Debug::LogException(e);
    } catch (...) {
      Debug::LogException(std::current_exception());
    }
  }
}

}  // namespace ostrel
