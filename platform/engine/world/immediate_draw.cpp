/*
 * Keeps one process-wide list of drawer callbacks and the quads they record for the current frame.
 * The first AddDrawer hooks RunDrawers into the Draw phase; each run empties the quad list and
 * then calls the drawers, which refill it.
 */
#include "platform/engine/world/immediate_draw.h"

#include <algorithm>
#include <utility>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/frame_hooks.h"

namespace ostrel {

namespace {

struct State {
  std::vector<ImmediateDraw::FullScreenQuad> quads;
  std::vector<std::pair<int, std::function<void()>>> drawers;
  int next_id = 1;
  int hook = 0;
};

State& S() {
  static State s;
  return s;
}

void EnsureHook() {
  // Zero means no hook yet, so later drawers reuse the one already added.
  if (S().hook == 0) S().hook = FrameHooks::Add(FramePhase::Draw, [] { ImmediateDraw::RunDrawers(); });
}

}  // namespace

void ImmediateDraw::DrawFullScreenTexture(std::shared_ptr<Texture> texture, const Color& color, int depth) {
  S().quads.push_back({std::move(texture), color, depth});
}

const std::vector<ImmediateDraw::FullScreenQuad>& ImmediateDraw::frameQuads() { return S().quads; }

int ImmediateDraw::AddDrawer(std::function<void()> drawer) {
  EnsureHook();
  const int id = S().next_id++;
  S().drawers.emplace_back(id, std::move(drawer));
  return id;
}

void ImmediateDraw::RemoveDrawer(int id) {
  auto& d = S().drawers;
  d.erase(std::remove_if(d.begin(), d.end(), [id](const auto& e) { return e.first == id; }), d.end());
}

void ImmediateDraw::RunDrawers() {
  S().quads.clear();
  // A drawer may remove itself (or add another) while drawing: run a copy.
  const auto drawers = S().drawers;
  // A std::exception from one drawer is logged and the loop goes on with the next.
  for (const auto& [id, fn] : drawers) {
    try {
      fn();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("A full-screen drawer failed: ") + e.what());
    }
  }
}

// The hook and next_id stay, so no second hook is added and old ids are not handed out again.
void ImmediateDraw::ResetForTests() {
  S().quads.clear();
  S().drawers.clear();
}

}  // namespace ostrel
