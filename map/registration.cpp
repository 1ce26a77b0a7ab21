/*
 * Fills the component registry with the map's types. The work sits in one call_once block, so
 * start-up code and explicit callers can both ask for it and the first to arrive does it. Render
 * components go in first, then the map's own types, then two shared ones that are added only if
 * absent.
 */
#include "map/registration.h"

#include <mutex>

#include "foundation/prefab_pool.h"
#include "foundation/widgets/tween_material_property.h"
#include "map/hex_coordinates.h"
#include "map/map_tile_manager.h"
#include "map/nodes.h"
#include "map/section.h"
#include "map/tile.h"
#include "map/tile_bucket.h"
#include "map/tokens.h"
#include "platform/engine/world/asset_fields.h"
#include "platform/engine/io/component_registry.h"
#include "platform/engine/world/render_fields.h"
#include "platform/engine/io/scriptable_object.h"


namespace MOSK::VARN {

void RegisterMapComponents() {
  // The flag needs no run-time construction, so a call from another file's start-up code finds it
  // ready, whatever order the files initialise in.
  static std::once_flag once;
  std::call_once(once, [] {
    ostrel::RegisterRenderComponents();
    using ostrel::ComponentRegistry;
    ComponentRegistry::Register<HexCoordinates>();
    ComponentRegistry::Register<HexUVMapping>();
    ComponentRegistry::Register<Edge>();
    ComponentRegistry::Register<TileSpace>();
    ComponentRegistry::Register<Tile>();
    ComponentRegistry::Register<Section>();
    ComponentRegistry::Register<Map>();
    ComponentRegistry::Register<TileBucket>();
    ComponentRegistry::Register<StandardTileBucketManager>();
    ComponentRegistry::Register<TileCloudAnimationEvent>();
    ComponentRegistry::Register<Node>();
    ComponentRegistry::Register<GameNode>();
    ComponentRegistry::Register<NPC>();
    ComponentRegistry::Register<Token3DPool>();
    ComponentRegistry::Register<Token3DManager>();
    ComponentRegistry::Register<MapTileManager>();
    // These two come from the foundation, so other code may have registered them already; the
    // check leaves such an entry alone.
    if (!ComponentRegistry::Contains(ostrel::TypeName<Common::TweenMaterialProperty>()))
      ComponentRegistry::Register<Common::TweenMaterialProperty>();
    if (!ComponentRegistry::Contains(ostrel::TypeName<Common::PrefabPool>()))
      ComponentRegistry::Register<Common::PrefabPool>();
  });
}

namespace {
// Tools that link the library whole (graph-check, content-check) get the
// components without calling anything.
[[maybe_unused]] const bool g_registered = (RegisterMapComponents(), true);
}  // namespace

}  // namespace MOSK::VARN
