/*
 * Creates child objects with widgets on them, and measures, orders and marks the widgets below an
 * object. The bounds functions walk widget corners and grow a box around them; the collider helper
 * builds on that for objects without a widget of their own. The only state kept between calls is
 * the installed sound player.
 */
#include "platform/widgets/ui_tools.h"

#include <algorithm>

#include "platform/engine/io/object_template.h"
#include "platform/engine/world/physics.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui::UITools {

namespace {
// Not owned: whoever installs a player must keep it alive until it is replaced or set to null.
IUISoundPlayer* g_sound_player = nullptr;
}

// Inactive widgets count too, so a hidden one does not share its depth with a new one once shown.
// Depths 2 and 5 give 6; starting from -1 makes the result 0 when there are no widgets and keeps
// it from going negative.
int CalculateNextDepth(const GameObject* go) {
  if (go == nullptr) return 0;
  int depth = -1;
  for (UIWidget* w : go->GetComponentsInChildren<UIWidget>(true)) depth = std::max(depth, w->depth());
  return depth + 1;
}

GameObject* AddChild(GameObject* parent, std::string name) {
  GameObject* go = GameObject::Create(std::move(name), parent ? parent->scene() : nullptr);
  if (parent != nullptr) {
    // False keeps the local pose instead of the world pose, so the new child sits at the parent's
    // origin.
    go->transform()->SetParent(parent->transform(), false);
    go->SetLayer(parent->layer());
  }
  return go;
}

GameObject* AddChild(GameObject* parent, const std::shared_ptr<ObjectTemplate>& original) {
  GameObject* go = Instantiate(original, parent ? parent->transform() : nullptr);
  // Instantiate may yield null, which is passed on to the caller.
  if (go != nullptr && parent != nullptr) go->SetLayer(parent->layer());
  return go;
}

UISprite* AddSprite(GameObject* parent, std::shared_ptr<UIAtlas> atlas, const std::string& spriteName,
                    int depth) {
  UISprite* sprite = AddWidget<UISprite>(parent, depth, "Sprite");
  sprite->SetAtlas(std::move(atlas));
  sprite->SetSpriteName(spriteName);
  return sprite;
}

BoxCollider* AddWidgetCollider(GameObject* go) {
  if (go == nullptr) return nullptr;
  BoxCollider* box = go->GetComponent<BoxCollider>();
  if (box == nullptr) {
    box = go->AddComponent<BoxCollider>();
    // Gives a new box a depth of 1. The fitting below for objects without a widget changes only
    // width and height, so an existing box keeps its depth there.
    box->SetSize(Vector3(1.0f, 1.0f, 1.0f));
  }
  if (UIWidget* w = go->GetComponent<UIWidget>()) {
    w->autoResizeBoxCollider = true;
    w->ResizeCollider();
  } else {
    // Without a widget on go itself this is a single fit to the active widgets below it; later
    // changes need another call.
    const Bounds b = CalculateRelativeWidgetBounds(go->transform(), go->transform());
    box->SetCenter(b.center);
    box->SetSize(Vector3(b.size().x, b.size().y, box->size().z));
  }
  return box;
}

Bounds CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content,
                                     bool considerInactive, bool considerChildren) {
  if (content == nullptr || relativeTo == nullptr) return Bounds(Vector3::zero, Vector3::zero);
  std::vector<UIWidget*> widgets = considerChildren
                                       ? content->gameObject()->GetComponentsInChildren<UIWidget>(considerInactive)
                                       : content->gameObject()->GetComponents<UIWidget>();
  bool any = false;
  Vector3 mn, mx;
  for (UIWidget* w : widgets) {
    // Also needed when only the object's own widgets are gathered, since that call takes no
    // inactive filter.
    if (!considerInactive && (!w->enabled() || !w->gameObject()->activeInHierarchy())) continue;
    for (const Vector3& corner : w->worldCorners()) {
      // Each corner is converted separately, so rotated widgets are enclosed as well.
      const Vector3 v = relativeTo->InverseTransformPoint(corner);
      if (!any) {
        // The box starts at the first corner rather than at zero, which would pull the origin in:
        // corners from 10 to 20 must not give 0 to 20.
        mn = mx = v;
        any = true;
      } else {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
      }
    }
  }
  if (!any) return Bounds(Vector3::zero, Vector3::zero);
  Bounds b;
  b.SetMinMax(mn, mx);
  return b;
}

Bounds CalculateRelativeWidgetBounds(const Transform* t) { return CalculateRelativeWidgetBounds(t, t); }

Bounds CalculateAbsoluteWidgetBounds(const Transform* content) {
  if (content == nullptr) return Bounds(Vector3::zero, Vector3::zero);
  bool any = false;
  Vector3 mn, mx;
  for (UIWidget* w : content->gameObject()->GetComponentsInChildren<UIWidget>()) {
    if (!w->enabled()) continue;
    for (const Vector3& v : w->worldCorners()) {
      if (!any) {
        mn = mx = v;
        any = true;
      } else {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
      }
    }
  }
  // With no enabled widgets the empty box sits at the content's position, whereas the relative
  // version puts it at the origin.
  if (!any) return Bounds(content->position(), Vector3::zero);
  Bounds b;
  b.SetMinMax(mn, mx);
  return b;
}

void SetSoundPlayer(IUISoundPlayer* player) { g_sound_player = player; }
IUISoundPlayer* soundPlayer() { return g_sound_player; }
// Does nothing without a player or with an empty clip name, so callers need no checks.
void PlaySound(const std::string& clip, float volume, float pitch) {
  if (g_sound_player != nullptr && !clip.empty()) g_sound_player->PlaySound(clip, volume, pitch);
}

void MarkAsChanged(GameObject* go) {
  if (go == nullptr) return;
  for (UIWidget* w : go->GetComponentsInChildren<UIWidget>(true)) w->MarkAsChanged();
}

// The filter reads each child's own active flag, so children of an inactive parent are still
// listed. A null parent gives an empty list.
std::vector<Transform*> SortedChildren(const Transform* parent, bool hideInactive, ChildSorting sorting,
                                       const std::function<bool(Transform*, Transform*)>& customSort) {
  std::vector<Transform*> list;
  if (parent == nullptr) return list;
  for (Transform* t : parent->children())
    if (!hideInactive || t->gameObject()->activeSelf()) list.push_back(t);
  switch (sorting) {
    case ChildSorting::Alphabetic:
      std::stable_sort(list.begin(), list.end(),
                       [](Transform* a, Transform* b) { return a->gameObject()->name() < b->gameObject()->name(); });
      break;
    case ChildSorting::Horizontal:
      std::stable_sort(list.begin(), list.end(),
                       [](Transform* a, Transform* b) { return a->localPosition().x < b->localPosition().x; });
      break;
    case ChildSorting::Vertical:
      std::stable_sort(list.begin(), list.end(),
                       [](Transform* a, Transform* b) { return a->localPosition().y > b->localPosition().y; });
      break;
    case ChildSorting::Custom:
      // The function must be a strict ordering that returns false for equal children. Without one
      // the sibling order stays.
      if (customSort) std::stable_sort(list.begin(), list.end(), customSort);
      break;
    case ChildSorting::None:
      break;
  }
  return list;
}

}  // namespace ostrel::ui::UITools
