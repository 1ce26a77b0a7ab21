/*
 * Supplies the markers laid over the board and the plumbing around them. Code-built meshes,
 * sprites and materials go into templates; four pools clone those templates; and the manager that
 * owns the pools publishes itself to the map and to the graph actions as their highlight service.
 * A highlight takes taps while its circle carries a box collider and passes them on to its
 * listeners. The game-menu holder is separate: it hooks one button and fans its press out to
 * callbacks stored by key. Pools and button must be assigned before the singletons initialize,
 * which is why construction happens inside deferred-awake scopes.
 */
#include "game_ui/game_view_highlight.h"

#include <cmath>
#include <vector>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "game_ui/game_view_button.h"
#include "game_ui/interface_art.h"
#include "game_ui/varn_audio_extension.h"
#include "map/tile_bucket.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/world/animation.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/render.h"

namespace MOSK::VARN {

namespace {

// Null while no audio controller is initialized, so a tap never has to create one; the pointer
// goes to the sound helper as it is.
Common::AudioController* Audio() {
  return Common::AudioController::IsInitialized() ? Common::AudioController::Instance() : nullptr;
}

constexpr float kPi = 3.14159265358979f;

// A flat hexagon of circumradius r in the xy plane (z = 0), pointy side up.
std::vector<ostrel::Vector3> HexCorners(float r, float z) {
  std::vector<ostrel::Vector3> out;
  for (int i = 0; i < 6; ++i) {
    // Angles start at 30 degrees and step by 60, so i = 1 gives 90 degrees and a corner straight
    // up the y axis. For r = 1 the first two corners are (0.866, 0.5) and (0, 1).
    const float a = (30.0f + 60.0f * i) * kPi / 180.0f;
    out.emplace_back(r * std::cos(a), r * std::sin(a), z);
  }
  return out;
}

// A filled hexagon as a fan: vertex 0 is the centre and vertices 1 to 6 are the corners in angular
// order.
std::shared_ptr<ostrel::Mesh> HexPlate(float r) {
  auto mesh = std::make_shared<ostrel::Mesh>("HexPlate");
  std::vector<ostrel::Vector3> v{ostrel::Vector3(0, 0, 0)};
  for (const auto& c : HexCorners(r, 0.0f)) v.push_back(c);
  std::vector<int> t;
  // The modulo closes the fan: i = 0 gives {0, 2, 1} and i = 5 gives {0, 1, 6}. The later corner
  // comes before the earlier one, which sets the side the plate faces; swapping them would turn it
  // over.
  for (int i = 0; i < 6; ++i) t.insert(t.end(), {0, 1 + (i + 1) % 6, 1 + i});
  mesh->SetVertices(v);
  mesh->SetTriangles(t);
  return mesh;
}

// The six side walls of a hexagon from the board plane down to depth.
std::shared_ptr<ostrel::Mesh> HexWalls(float r, float depth) {
  auto mesh = std::make_shared<ostrel::Mesh>("HexExtrusion");
  std::vector<ostrel::Vector3> v;
  const auto top = HexCorners(r, 0.0f), bottom = HexCorners(r, depth);
  // Top and bottom corners alternate, so corner i has its top at index 2i and its bottom at 2i +
  // 1. The index arithmetic below relies on this layout.
  for (int i = 0; i < 6; ++i) {
    v.push_back(top[i]);
    v.push_back(bottom[i]);
  }
  std::vector<int> t;
  for (int i = 0; i < 6; ++i) {
    // Wall i joins corner i to the next one and wraps at the end: i = 5 gives a = 10, b = 11, c =
    // 0, d = 1, hence triangles {10, 0, 11} and {11, 0, 1}. Neighbouring walls share their
    // vertices, and neither end is capped.
    const int a = 2 * i, b = 2 * i + 1, c = 2 * ((i + 1) % 6), d = 2 * ((i + 1) % 6) + 1;
    t.insert(t.end(), {a, c, b, b, c, d});
  }
  mesh->SetVertices(v);
  mesh->SetTriangles(t);
  return mesh;
}

std::shared_ptr<ostrel::Material> Flat(const char* name, const ostrel::Color& color) {
  auto material = std::make_shared<ostrel::Material>("Unlit/Color");
  material->SetName(name);
  material->SetColor(color);
  return material;
}

// Creates a pool on its own child object of parent. The deferred scope holds back the pool's Awake
// until the prefab and size are set; without it the pool would wake with its default fields.
Common::PrefabPool* Pool(ostrel::GameObject* parent, const char* name, std::shared_ptr<ostrel::ObjectTemplate> prefab,
                         int size) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  ostrel::DeferredAwakeScope defer;
  auto* pool = go->AddComponent<Common::PrefabPool>();
  pool->Prefab = std::move(prefab);
  pool->Size = size;
  pool->GrowIfEmpty = true;
  return pool;
}

}  // namespace

// --- GameViewHighlight ----------------------------------------------------------------------------------

void GameViewHighlight::Awake() {
  // Fills in just the references that are still empty, by child name, so references assigned by
  // the builder are kept and a renamed child stays unset.
  if (!Circle)
    if (ostrel::Transform* t = transform()->Find("Circle")) Circle = t->gameObject();
  if (!VFX)
    if (ostrel::Transform* t = transform()->Find("VFX")) VFX = t->gameObject();
}

void GameViewHighlight::SetColor(const ostrel::Color& color) {
  if (!Circle) return;
  if (auto* renderer = Circle->GetComponent<ostrel::SpriteRenderer>()) renderer->SetColor(color);
}

void GameViewHighlight::SetColorRecursive(const ostrel::Color& color) { SetSpriteRendererColorRecursive(transform(), color); }

// Walks the hierarchy depth first. The tag is tested object by object, so an untagged parent keeps
// its colour but its tagged children are still reached.
void GameViewHighlight::SetSpriteRendererColorRecursive(ostrel::Transform* t, const ostrel::Color& color) {
  if (t == nullptr) return;
  if (t->gameObject()->CompareTag(kDynamicColorTag))
    if (auto* renderer = t->gameObject()->GetComponent<ostrel::SpriteRenderer>()) renderer->SetColor(color);
  for (ostrel::Transform* child : t->children()) SetSpriteRendererColorRecursive(child, color);
}

void GameViewHighlight::SetSelectable(bool selectable) {
  if (!Circle) return;
  auto* collider = Circle->GetComponent<ostrel::BoxCollider>();
  if (selectable) {
    if (collider == nullptr) {
      collider = Circle->AddComponent<ostrel::BoxCollider>();
      collider->SetSize(ostrel::Vector3(1.0f, 1.0f, 0.1f));
    }
  } else if (collider != nullptr) {
    // Removed at once rather than at the end of the frame, so that IsSelectable is right straight
    // away and switching back on in the same frame adds a fresh collider instead of finding the
    // dying one.
    ostrel::Object::DestroyImmediate(collider);
  }
}

// The collider itself is the state; there is no separate flag that could drift away from it.
bool GameViewHighlight::IsSelectable() const { return Circle && Circle->GetComponent<ostrel::BoxCollider>() != nullptr; }

void GameViewHighlight::OnHighlightClicked() {
  if (Clicked.empty()) return;
  VARN_AudioExtension::PlaySoftClickSound(Audio());
  Clicked.Invoke(this);
}

void GameViewHighlight::BuildTemplate(ostrel::GameObject& root) {
  root.SetName("GameViewHighlight");
  // The component is added before its children exist. The scope delays Awake until Circle and VFX
  // are assigned at the end; otherwise its search by name would find nothing.
  ostrel::DeferredAwakeScope defer;
  auto* highlight = root.AddComponent<GameViewHighlight>();
  ostrel::GameObject* circle = ostrel::GameObject::Create("Circle");
  circle->transform()->SetParent(root.transform(), false);
  circle->SetTag(kDynamicColorTag);
  circle->SetLayer(kBoardTapLayer);
  circle->AddComponent<ostrel::SpriteRenderer>()->SetSprite(InterfaceArt::CircleSprite());
  ostrel::GameObject* vfx = ostrel::GameObject::Create("VFX");
  vfx->transform()->SetParent(root.transform(), false);
  // Walls without a plate, 0.6 in radius and 0.05 deep towards negative z, so the effect reads as
  // a thin ring and leaves the middle open.
  vfx->AddComponent<ostrel::MeshFilter>()->SetSharedMesh(HexWalls(0.6f, -0.05f));
  vfx->AddComponent<ostrel::MeshRenderer>()->SetSharedMaterial(Flat("HighlightRing", ostrel::Color(1.0f, 0.85f, 0.4f, 1.0f)));
  highlight->Circle = circle;
  highlight->VFX = vfx;
}

std::shared_ptr<ostrel::ObjectTemplate> GameViewHighlight::Template() {
  // Built on the first call and shared afterwards, so pools made later clone the same template.
  static const auto tmpl = ostrel::ObjectTemplate::FromBuilder("GameViewHighlight", &GameViewHighlight::BuildTemplate);
  return tmpl;
}

// --- GameViewHighlightManager -----------------------------------------------------------------------------

std::shared_ptr<ostrel::ObjectTemplate> GameViewHighlightManager::TileCloudTemplate() {
  static const auto tmpl = ostrel::ObjectTemplate::FromBuilder("TileCloud", [](ostrel::GameObject& root) {
    root.SetName("TileCloud");
    root.AddComponent<ostrel::MeshFilter>()->SetSharedMesh(HexPlate(1.0f));
    root.AddComponent<ostrel::MeshRenderer>()->SetSharedMaterial(Flat("TileCloud", ostrel::Color(0.55f, 0.55f, 0.58f, 1.0f)));
    // Dissipating: the cloud grows and goes; its last frame hands it back to the pool.
    auto clip = std::make_shared<ostrel::AnimationClip>("Cloud_Dissipate", 1.0f);
    // Both axes grow in a straight line from 1.0 to 1.6 over the second, passing 1.3 halfway; z
    // keeps its scale.
    for (const char* axis : {"localScale.x", "localScale.y"})
      clip->SetCurve("", axis, ostrel::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.6f));
    ostrel::AnimationEvent finish;
    // Equal to the clip's length, so the event falls on the last frame. Change the two together: a
    // later time would lie beyond the clip.
    finish.time = 1.0f;
    finish.functionName = TileCloudAnimationEvent::kFinishEvent;
    clip->AddEvent(finish);
    auto* animation = root.AddComponent<ostrel::Animation>();
    // A spawned cloud must lie still over its tile until something plays the clip.
    animation->SetPlayAutomatically(false);
    animation->AddClip(clip, "Cloud_Dissipate");
    root.AddComponent<TileCloudAnimationEvent>();
  });
  return tmpl;
}

std::shared_ptr<ostrel::ObjectTemplate> GameViewHighlightManager::HexOutlineTemplate() {
  static const auto tmpl = ostrel::ObjectTemplate::FromBuilder("HexOutline", [](ostrel::GameObject& root) {
    root.SetName("HexOutline");
    ostrel::GameObject* sprite = ostrel::GameObject::Create("Outline");
    sprite->transform()->SetParent(root.transform(), false);
    auto* renderer = sprite->AddComponent<ostrel::SpriteRenderer>();
    auto atlas = InterfaceArt::Atlas();
    // A missing atlas entry leaves the renderer without a sprite, and the outline then draws
    // nothing.
    const ostrel::ui::UISpriteData* d = atlas->GetSprite("HexOutline");
    if (d != nullptr) {
      // Atlas rectangles run from the top; sprite rectangles from the bottom.
      const float y = static_cast<float>(atlas->texture->height() - d->y - d->height);
      // The vertical flip works as in this case: a 50-pixel entry at y = 100 in a 1024-pixel
      // texture starts at 1024 - 100 - 50 = 874. The last argument, pixels per unit, is the
      // sprite's own width, so the outline is one unit wide whatever the atlas resolution.
      renderer->SetSprite(ostrel::Sprite::Create(std::static_pointer_cast<ostrel::Texture2D>(atlas->texture),
                                                 ostrel::Rect(static_cast<float>(d->x), y, static_cast<float>(d->width),
                                                              static_cast<float>(d->height)),
                                                 ostrel::Vector2(0.5f, 0.5f), static_cast<float>(d->width)));
    }
  });
  return tmpl;
}

std::shared_ptr<ostrel::ObjectTemplate> GameViewHighlightManager::HexExtrusionTemplate() {
  static const auto tmpl = ostrel::ObjectTemplate::FromBuilder("HexExtrusion", [](ostrel::GameObject& root) {
    root.SetName("HexExtrusion");
    // The depth is positive here, so these walls run to the other side of the plane from the
    // highlight's ring.
    root.AddComponent<ostrel::MeshFilter>()->SetSharedMesh(HexWalls(1.0f, 0.25f));
    root.AddComponent<ostrel::MeshRenderer>()->SetSharedMaterial(Flat("HexExtrusion", ostrel::Color(0.32f, 0.26f, 0.2f, 1.0f)));
  });
  return tmpl;
}

GameViewHighlightManager* GameViewHighlightManager::Build(ostrel::GameObject* parent) {
  ostrel::GameObject* go = ostrel::GameObject::Create("GameViewHighlightManager");
  if (parent != nullptr) go->transform()->SetParent(parent->transform(), false);
  // Holds back the manager's Awake until the four pools are assigned, so that it is not published
  // as a service with empty pool references.
  ostrel::DeferredAwakeScope defer;
  auto* manager = go->AddComponent<GameViewHighlightManager>();
  manager->_poolLocationHighlights = Pool(go, "PoolLocationHighlights", GameViewHighlight::Template(), 16);
  manager->_poolTileClouds = Pool(go, "PoolTileClouds", TileCloudTemplate(), 32);
  manager->_poolHexOutlines = Pool(go, "PoolHexOutlines", HexOutlineTemplate(), 64);
  manager->_poolHexExtrusions = Pool(go, "PoolHexExtrusions", HexExtrusionTemplate(), 32);
  return manager;
}

void GameViewHighlightManager::Initialize() {
  MapServices::SetHighlights(this);
  Actions::ActionServices::SetHighlightSelection(this);
}

void GameViewHighlightManager::Shutdown() {
  // A duplicate that was never the registered instance leaves here, so its destruction does not
  // withdraw the services of the live one.
  if (!IsRegisteredCopy()) return;
  // Clears the map's entry when it is this manager or when the lookup already answers null;
  // another manager's registration stays.
  if (MapServices::InitializedHighlights() == this || MapServices::InitializedHighlights() == nullptr)
    MapServices::SetHighlights(nullptr);
  if (Actions::ActionServices::HighlightSelectionIfAny() == this) Actions::ActionServices::SetHighlightSelection(nullptr);
  TileCloudPairs.clear();
}

void GameViewHighlightManager::SetSelectable(ostrel::GameObject* highlight, bool selectable) {
  GameViewHighlight* h = highlight != nullptr ? highlight->GetComponent<GameViewHighlight>() : nullptr;
  if (h == nullptr) {
    ostrel::Debug::LogWarning(std::string("Cannot make '") + (highlight ? highlight->name() : "null") +
                                  "' selectable: it is not a board highlight");
    return;
  }
  h->SetSelectable(selectable);
}

ostrel::GameObject* GameViewHighlightManager::TakeTileCloud(ostrel::GameObject* tile) {
  auto it = TileCloudPairs.find(tile);
  if (it == TileCloudPairs.end()) return nullptr;
  // Read before the erase, which destroys the reference held in the map. The pair is gone
  // afterwards, so a second take for the same tile returns null.
  ostrel::GameObject* cloud = it->second.get();
  TileCloudPairs.erase(it);
  return cloud;
}

void GameViewHighlightManager::AddTileCloud(ostrel::GameObject* tile, ostrel::GameObject* cloud) {
  if (tile == nullptr || cloud == nullptr) return;
  // A second cloud for the same tile replaces the entry and does nothing to the earlier cloud;
  // take that one out first if it must go back to its pool.
  TileCloudPairs[tile] = cloud;
}

// --- GameViewManager ---------------------------------------------------------------------------------------

void GameViewManager::Shutdown() { Unregister(); }

void GameViewManager::Register() {
  // Dropping the old hook first keeps a repeated Register from calling the listeners twice per
  // press. The handler captures this, so Unregister has to run before the manager goes, as
  // Shutdown does.
  Unregister();
  if (_buttonGameMenu) _hook = _buttonGameMenu->Clicked.Add([this](GameViewButton*) { OnGameMenuClicked(); });
}

// Zero stands for no hook, which makes a second call harmless. If the button is already gone, the
// id is simply forgotten.
void GameViewManager::Unregister() {
  if (_buttonGameMenu && _hook != 0) _buttonGameMenu->Clicked.Remove(_hook);
  _hook = 0;
}

void GameViewManager::OnGameMenuClicked() {
  // A copy: a listener may unregister itself.
  const auto listeners = _listeners;
  for (const auto& [key, callback] : listeners) callback();
}

void GameViewManager::RegisterGameMenuCallback(const void* key, GameMenuClickedDelegate callback) {
  if (!IsInitialized() || !callback) return;
  Instance()->_listeners[key] = std::move(callback);
}

void GameViewManager::UnregisterGameMenuCallback(const void* key) {
  if (!IsInitialized()) return;
  Instance()->_listeners.erase(key);
}

}  // namespace MOSK::VARN
