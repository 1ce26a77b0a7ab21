#pragma once
// Helpers for building and measuring widget trees.

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math/bounds.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"

namespace ostrel {
class ObjectTemplate;
class BoxCollider;
}

namespace ostrel::ui {

class UIAtlas;
class UISprite;
class UIWidget;

// Plays the toolkit's sounds (click sounds, popup selections). The audio layer
// installs one; without one nothing is played.
class IUISoundPlayer {
 public:
  virtual ~IUISoundPlayer() = default;
  virtual void PlaySound(const std::string& clip, float volume, float pitch) = 0;
};

// How grids and tables order their children.
enum class ChildSorting { None = 0, Alphabetic = 1, Horizontal = 2, Vertical = 3, Custom = 4 };

namespace UITools {

// The children of `parent` (active ones only with hideInactive) in the given
// order; the sorts are stable, so equal children keep their sibling order.
std::vector<Transform*> SortedChildren(const Transform* parent, bool hideInactive, ChildSorting sorting,
                                       const std::function<bool(Transform*, Transform*)>& customSort);


// The next free depth of the widgets at and below go (0 when there are none).
int CalculateNextDepth(const GameObject* go);

// A new child object with an identity local pose and the parent's layer.
GameObject* AddChild(GameObject* parent, std::string name = "GameObject");
// A copy of a template under parent (local pose kept) with the parent's layer.
GameObject* AddChild(GameObject* parent, const std::shared_ptr<ObjectTemplate>& original);

// A widget of type T on a new child; depth INT_MIN takes the next free depth of parent.
template <typename T>
T* AddWidget(GameObject* parent, int depth = INT_MIN, std::string name = {}) {
  const int d = depth == INT_MIN ? CalculateNextDepth(parent) : depth;
  GameObject* go = AddChild(parent, name.empty() ? std::string("Widget") : std::move(name));
  T* w = go->AddComponent<T>();
  w->SetDepth(d);
  return w;
}
UISprite* AddSprite(GameObject* parent, std::shared_ptr<UIAtlas> atlas, const std::string& spriteName,
                    int depth = INT_MIN);

// A box collider fitted to the widgets of go (depth 1 unless it exists), kept
// fitted when go has a widget. Returns the collider.
BoxCollider* AddWidgetCollider(GameObject* go);

// Bounds of the widgets of content (and its children) in relativeTo's space.
// Disabled widgets and inactive objects count only with considerInactive.
// No widgets: a box of zero size at the origin.
Bounds CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content,
                                     bool considerInactive = false, bool considerChildren = true);
Bounds CalculateRelativeWidgetBounds(const Transform* t);
// The same in world space.
Bounds CalculateAbsoluteWidgetBounds(const Transform* content);

void SetSoundPlayer(IUISoundPlayer* player);
IUISoundPlayer* soundPlayer();
void PlaySound(const std::string& clip, float volume = 1.0f, float pitch = 1.0f);

// Marks every widget at and below go as changed.
void MarkAsChanged(GameObject* go);

}  // namespace UITools
}  // namespace ostrel::ui
