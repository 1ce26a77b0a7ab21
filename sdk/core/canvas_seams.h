#pragma once
// What the SDK's utilities need of the canvas widgets (layout elements and
// rect transforms). The canvas components implement these interfaces; the
// utilities reach them through a component handle, so a destroyed widget
// reads as gone.

#include "platform/engine/vector.h"

namespace KelvaneNet::Utils {

class ILayoutElementSize {
 public:
  virtual ~ILayoutElementSize() = default;
  virtual float minWidth() const = 0;
  virtual float minHeight() const = 0;
  virtual void SetMinWidth(float value) = 0;
  virtual void SetMinHeight(float value) = 0;
};

enum class RectAxis { Horizontal = 0, Vertical = 1 };

class IRectSize {
 public:
  virtual ~IRectSize() = default;
  // The rectangle's width and height.
  virtual ostrel::Vector2 rectSize() const = 0;
  // The engine's size-with-current-anchors operation for one axis.
  virtual void SetSizeWithCurrentAnchors(RectAxis axis, float size) = 0;
};

// A UI canvas renderer: culled while hidden.
class ICanvasRendererCull {
 public:
  virtual ~ICanvasRendererCull() = default;
  virtual void SetCull(bool cull) = 0;
};

// A UI canvas: switched as a whole.
class ICanvasSwitch {
 public:
  virtual ~ICanvasSwitch() = default;
  virtual void SetCanvasEnabled(bool enabled) = 0;
};

}  // namespace KelvaneNet::Utils
