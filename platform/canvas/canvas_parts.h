#pragma once
// The canvas components of one object, looked up once and kept by its
// RectTransform until a component is added or destroyed. Layout, drawing and
// hit tests visit every object each time; casting each component on every
// visit would cost more than the work itself.

#include <vector>

#include "platform/canvas/layout.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/object.h"

namespace ostrel::canvas {

class Canvas;
class CanvasGroup;
class CanvasRenderer;
class Graphic;
class Mask;

namespace detail {

template <typename I>
struct Part {
  Component* owner;
  I* part;
  bool live() const { return owner->isActiveAndEnabled(); }
};

struct Parts {
  size_t componentCount = static_cast<size_t>(-1);
  std::vector<Ref<Component>> alive;
  std::vector<Part<ILayoutElement>> elements;
  std::vector<Part<ILayoutController>> controllers;
  std::vector<Part<ILayoutGroup>> groups;
  std::vector<Part<ILayoutIgnorer>> ignorers;
  std::vector<Part<IRectTransformListener>> listeners;
  std::vector<Graphic*> graphics;
  std::vector<CanvasGroup*> canvasGroups;
  Canvas* canvas = nullptr;
  Mask* mask = nullptr;
  CanvasRenderer* renderer = nullptr;

  template <typename I>
  static bool AnyLive(const std::vector<Part<I>>& list) {
    for (const Part<I>& p : list)
      if (p.live()) return true;
    return false;
  }
};

}  // namespace detail
}  // namespace ostrel::canvas
