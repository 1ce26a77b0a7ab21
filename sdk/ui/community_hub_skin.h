#pragma once
// The community hub's look: one object template per display mode for the tab
// bar, the tab, the expand/collapse button and each SDK page (with a generic
// fallback), and the icons of the tabs and of the Small mode's toggle item.
// Templates are resource paths of the interface's builder templates; icons
// are sprites loaded from their resource paths when the skin loads.

#include <memory>
#include <string>

#include "platform/engine/io/reflection.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/world/asset_fields.h"
#include "platform/engine/world/texture.h"
#include "sdk/ui/interface_preferences.h"

namespace KelvaneNet::UserInterface {

struct TabIcons {
  std::shared_ptr<ostrel::Sprite> spriteOff;
  std::shared_ptr<ostrel::Sprite> spriteOn;
  bool operator==(const TabIcons&) const = default;
};

struct PerDisplayModeGameObject {
  std::string generic;
  std::string small;
  std::string regular;
  std::string big;
  // The template of the mode; `generic` when that one is not set or the mode is Unknown.
  const std::string& operator[](DisplayMode mode) const;
};

class CommunityHubSkin : public ostrel::ScriptableObject {
 public:
  PerDisplayModeGameObject expandCollapseButtonPrefabs;
  std::shared_ptr<ostrel::Sprite> collapseButtonInHorizontalTabBarIcon;
  std::shared_ptr<ostrel::Sprite> expandButtonInHorizontalTabBarIcon;
  std::shared_ptr<ostrel::Sprite> collapseButtonInVerticalTabBarIcon;
  std::shared_ptr<ostrel::Sprite> expandButtonInVerticalTabBarIcon;
  PerDisplayModeGameObject tabBarPrefabs;
  PerDisplayModeGameObject tabPrefabs;
  PerDisplayModeGameObject loginBannerContentPrefabs;
  PerDisplayModeGameObject userAccountContentPrefabs;
  TabIcons userAccountContentIcons;
  PerDisplayModeGameObject consoleContentPrefabs;
  TabIcons consoleContentIcons;

  // Registers the data asset type (once).
  static void RegisterDataAsset();
};

inline constexpr std::string_view kCommunityHubDefaultSkin = "CommunityHubDefaultSkin";

OSTREL_FIELDS(TabIcons, spriteOff, spriteOn)
OSTREL_FIELDS(PerDisplayModeGameObject, generic, small, regular, big)
OSTREL_FIELDS(CommunityHubSkin, expandCollapseButtonPrefabs, collapseButtonInHorizontalTabBarIcon,
              expandButtonInHorizontalTabBarIcon, collapseButtonInVerticalTabBarIcon, expandButtonInVerticalTabBarIcon,
              tabBarPrefabs, tabPrefabs, loginBannerContentPrefabs, userAccountContentPrefabs, userAccountContentIcons,
              consoleContentPrefabs, consoleContentIcons)

}  // namespace KelvaneNet::UserInterface
