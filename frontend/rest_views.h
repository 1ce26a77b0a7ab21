#pragma once
// The cards of the rest screen: the hero card (name, corruption badge, and a
// subtitle showing either the role or the spendable XP), the role button or
// role tab, the skill card and the title line; and the rest scenery (a forest
// or a dungeon camp) behind the screen.

#include <string>

#include "content/models.h"
#include "foundation/singleton_behaviour.h"
#include "game_ui/menu_views.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/color.h"
#include "scenario/game_data.h"
#include "scenario/services.h"

namespace ostrel::ui {
class UIButton;
class UILabel;
class UISprite;
class UITexture;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class UILocalizationPacket;

inline const ostrel::Color kRestGrey(0.5f, 0.5f, 0.5f, 1.0f);
inline const ostrel::Color kRestYellow(1.0f, 0.886f, 0.663f, 1.0f);
inline const ostrel::Color kRestOrange(1.0f, 0.45f, 0.0f, 1.0f);

// Each state of a skill card: its face, its name and its cost, chosen so the
// text stands out on the face (a contrast of at least 4.5 for the name).
struct SkillLook {
  ostrel::Color face, name, cost;
};
inline const SkillLook kSkillLearnable{ostrel::Color(0.42f, 0.29f, 0.13f, 1), ostrel::Color(0.97f, 0.93f, 0.82f, 1),
                                       kRestYellow};
inline const SkillLook kSkillLearnt{ostrel::Color(0.96f, 0.78f, 0.36f, 1), ostrel::Color(0.16f, 0.11f, 0.07f, 1),
                                    ostrel::Color(0.16f, 0.11f, 0.07f, 1)};
inline const SkillLook kSkillTooDear{ostrel::Color(0.27f, 0.25f, 0.23f, 1), ostrel::Color(0.76f, 0.73f, 0.68f, 1),
                                     kRestOrange};
inline const SkillLook kSkillOccupied{ostrel::Color(0.16f, 0.18f, 0.25f, 1), ostrel::Color(0.72f, 0.74f, 0.80f, 1),
                                      kRestOrange};

// The colour that stands for a hero's icon in the interface (the icon art is scene data).
ostrel::Color HeroIconColor(const HeroModel* hero);

class RestHeroView : public MiniViewBase<Hero> {
 public:
  ostrel::Ref<UILocalizationPacket> HeroNameLabel;
  ostrel::Ref<UILocalizationPacket> HeroRoleLabel;
  ostrel::Ref<ostrel::ui::UILabel> RoleLabel;
  ostrel::Ref<ostrel::ui::UILabel> LabelXPValue;
  ostrel::Ref<ostrel::ui::UISprite> HeroIcon;
  // The hero's portrait over its icon; hidden for a hero without one.
  ostrel::Ref<ostrel::ui::UITexture> HeroPortrait;
  ostrel::Ref<ostrel::GameObject> WidgetXP;
  ostrel::Ref<ostrel::GameObject> Pos_RoleSelection;
  ostrel::Ref<ostrel::ui::UISprite> CorruptionDisplay;
  ostrel::Ref<ostrel::ui::UILabel> LabelCorruption;

  void Unload();
  void CorruptionVisibility(bool visible);
  void DisplaySubtitleRole();
  void DisplaySubtitleXP();
  void HideSubtitle();
  void OnMiniViewButtonClicked() override;
  bool IsSelected() const override { return _isSelected; }
  void SetIsSelected(bool selected) override { _isSelected = selected; }
  // The sum of the hero's role XP records that are 0 or more.
  static int TotalXP(int heroIndex);

 protected:
  void LoadModel() override;
};

class RoleMiniView : public MiniViewBase<RoleModel> {
 public:
  ostrel::Ref<ostrel::ui::UILabel> LabelRole;
  // May be absent: then no XP shows.
  ostrel::Ref<ostrel::ui::UILabel> LabelXP;
  int AvailableXP = 0;
  ostrel::Ref<ostrel::ui::UIButton> RoleButton;
  ostrel::Color NormalColor = kRestYellow;

  void UpdateMiniView();
  void OnMiniViewButtonClicked() override;
  bool IsSelected() const override { return _isSelected; }
  void SetIsSelected(bool selected) override { _isSelected = selected; }

 protected:
  void LoadModel() override;
};

class SkillMiniView : public MiniViewBase<SkillModel> {
 public:
  static constexpr const char* kSpriteSelected = "SkillSelected";
  static constexpr const char* kSpriteNotSelected = "SkillUnselected";
  ostrel::Ref<UILocalizationPacket> SkillName;
  ostrel::Ref<ostrel::ui::UISprite> SkillSprite;
  ostrel::Ref<ostrel::ui::UILabel> SkillCost;
  ostrel::Ref<ostrel::ui::UISprite> HeroOccupied;
  bool DisplayAvailability = true;
  ostrel::Ref<ostrel::GameObject> GOSelectedHighlight;
  ostrel::Color NormalColor = kRestYellow;
  ostrel::Color OrangeColor = kRestOrange;
  bool IsAvailable = true;
  bool IsLearned = false;
  bool CanLearn = false;
  // The skill sprite's art name (the sprite keeps its own art).
  std::string SpriteName;

  void Refresh() override;

 protected:
  void LoadModel() override;

 private:
  void ApplyLook(const ostrel::Color& face, const ostrel::Color& name, const ostrel::Color& cost);
};

class TitleMiniView : public MiniViewBase<TitleModel> {
 public:
  ostrel::Ref<UILocalizationPacket> TitleName;

 protected:
  void LoadModel() override;
};

// The rest scenery: a forest camp or a dungeon camp under one parent.
class RestAreaVisuals : public Common::SingletonBehaviour<RestAreaVisuals>, public IRestAreaVisuals {
 public:
  ostrel::Ref<ostrel::GameObject> RestLocationsParentObject;
  ostrel::Ref<ostrel::GameObject> VisualsForest;
  ostrel::Ref<ostrel::GameObject> VisualsDungeon;

  ostrel::GameObject* RestLocationsParent() override { return RestLocationsParentObject.get(); }
  void SetRestAreaType(RestAreaTypes type) override;

  // The "RestLocations" scenery made in code: a camera over both camps.
  static RestAreaVisuals* Build();

 protected:
  void Initialize() override;
  void Shutdown() override;
};

}  // namespace MOSK::VARN
