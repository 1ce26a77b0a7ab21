/*
 * Fills the rest screen's cards from their models and the current game, and paints the camp
 * scenery behind them. LoadModel writes a card's model into its widgets; the subtitle and refresh
 * methods then choose text and colours for its state. A click on a hero or role card has the scene
 * unselect the others, marks the card selected and calls the ViewClicked listeners. Hero data
 * comes from the record by player index. The scenery part draws two sprites in memory, places them
 * before a camera of their own and shows one by rest area type.
 */
#include "frontend/rest_views.h"

#include <algorithm>
#include <cmath>

#include "content/ui_localization_packet.h"
#include "content/user_collection.h"
#include "foundation/mosktools.h"
#include "frontend/frontend_audio.h"
#include "frontend/rest_scene.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/render.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::VARN {

using ostrel::Color;
using Common::MOSKTools;

namespace {

const Color kBlack(0, 0, 0, 1);
const Color kWhite(1, 1, 1, 1);

void SetOn(const ostrel::Ref<ostrel::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
template <class C>
void SetOn(const ostrel::Ref<C>& c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

// The pointer leads into the record's HeroInfo vector, so it must not be kept across a change of
// that vector. No game, no record or an index out of range gives null.
SerializedHero* RecordHero(int index) {
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  if (record == nullptr || index < 0 || index >= static_cast<int>(record->HeroInfo.size())) return nullptr;
  return &record->HeroInfo[static_cast<size_t>(index)];
}

}  // namespace

// The id picks one of six entries by remainder, so ids six apart share a colour: 1 and 7 both take
// the second. The sign is dropped first, since a negative id cast to size_t would become a huge
// number.
Color HeroIconColor(const HeroModel* hero) {
  static const Color kTable[] = {Color(0.80f, 0.35f, 0.25f, 1), Color(0.30f, 0.55f, 0.80f, 1),
                                 Color(0.45f, 0.70f, 0.35f, 1), Color(0.75f, 0.60f, 0.25f, 1),
                                 Color(0.60f, 0.40f, 0.75f, 1), Color(0.35f, 0.70f, 0.70f, 1)};
  if (hero == nullptr) return kRestGrey;
  const int id = hero->Id() < 0 ? -hero->Id() : hero->Id();
  return kTable[static_cast<size_t>(id) % (sizeof(kTable) / sizeof(kTable[0]))];
}

// --- RestHeroView -------------------------------------------------------------------

int RestHeroView::TotalXP(int heroIndex) {
  const SerializedHero* hero = RecordHero(heroIndex);
  if (hero == nullptr) return 0;
  int total = 0;
  // Negative entries are left out, not subtracted: 3, -1 and 2 give 5.
  for (const SerializedRole& role : hero->AvailableXP)
    if (role.XP >= 0) total += role.XP;
  return total;
}

// With no hero this hides the corruption badge and leaves icon, portrait and name as they were;
// Unload is what clears the icon and the portrait.
void RestHeroView::LoadModel() {
  Hero* hero = Model();
  const int corruption = hero != nullptr ? hero->Corruption() : 0;
  if (hero != nullptr) {
    if (HeroIcon) HeroIcon->SetColor(HeroIconColor(hero->Model()));
    if (HeroPortrait) {
      HeroModel* model = hero->Model();
      // The cast is not checked at run time, so the asset behind the Portrait path must be a
      // Texture. No path gives null, which hides the portrait widget.
      std::shared_ptr<ostrel::Texture> portrait =
          model != nullptr && model->Portrait.HasPath() ? std::static_pointer_cast<ostrel::Texture>(model->Portrait.Asset())
                                                        : nullptr;
      HeroPortrait->SetMainTexture(portrait);
      HeroPortrait->gameObject()->SetActive(portrait != nullptr);
    }
    if (HeroNameLabel && hero->Model() != nullptr) HeroNameLabel->UpdateLocalization(hero->Model()->NameKey.str());
    // At 0 the old number stays in the label, unseen because the badge is switched off below.
    if (corruption > 0 && LabelCorruption) LabelCorruption->SetText(MOSKTools::GetNumeralString(corruption));
  }
  if (CorruptionDisplay) CorruptionDisplay->gameObject()->SetActive(hero != nullptr && corruption > 0);
}

void RestHeroView::Unload() {
  _model = nullptr;
  _hasModel = false;
  // Alpha 0 hides the icon while its object stays active; the next LoadModel with a hero gives it
  // an opaque colour again.
  if (HeroIcon) HeroIcon->SetColor(Color(1, 1, 1, 0));
  if (HeroPortrait) {
    HeroPortrait->SetMainTexture(nullptr);
    HeroPortrait->gameObject()->SetActive(false);
  }
}

void RestHeroView::CorruptionVisibility(bool visible) {
  if (!CorruptionDisplay) return;
  ostrel::GameObject* badge = CorruptionDisplay->gameObject();
  // Showing needs the object active from the start of the fade. Hiding must wait for its end, so
  // that switch is left to the callback.
  if (visible) badge->SetActive(true);
  auto* fade = ostrel::ui::TweenAlpha::Begin(badge, 0.175f, visible ? 1.0f : 0.0f);
  if (fade != nullptr && !visible) {
    ostrel::Ref<ostrel::GameObject> keep(badge);
    fade->AddOnFinished([keep] { if (keep) keep->SetActive(false); }, true);
  }
}

// Shows the role's name in black, or falls through to UI_SELECT in grey when there is no hero, no
// game, no valid role id or no such role in the collection.
void RestHeroView::DisplaySubtitleRole() {
  Hero* hero = Model();
  if (hero != nullptr) {
    SetOn(WidgetXP, false);
    if (RoleLabel) RoleLabel->SetColor(kBlack);
    SetOn(HeroRoleLabel, true);
    GameData* data = GameData::Current();
    const int roleId = data != nullptr ? data->GetHeroRoleId(hero->Index()) : -1;
    if (RoleModel* role = roleId >= 0 ? UserCollectionManager::GetRole(roleId, false) : nullptr) {
      if (HeroRoleLabel) HeroRoleLabel->UpdateLocalization(role->NameKey.str());
      return;
    }
  }
  if (HeroRoleLabel) HeroRoleLabel->UpdateLocalization("UI_SELECT");
  if (RoleLabel) RoleLabel->SetColor(kRestGrey);
}

void RestHeroView::DisplaySubtitleXP() {
  Hero* hero = Model();
  // Leaves before any widget is touched, so the former subtitle stays.
  if (hero == nullptr || GameData::Current() == nullptr) return;
  SetOn(HeroRoleLabel, false);
  SetOn(WidgetXP, true);
  const int total = TotalXP(hero->Index());
  if (LabelXPValue) {
    LabelXPValue->SetText(MOSKTools::GetNumeralString(total));
    LabelXPValue->SetColor(total != 0 ? kWhite : kRestGrey);
  }
}

void RestHeroView::HideSubtitle() {
  SetOn(HeroRoleLabel, false);
  SetOn(WidgetXP, false);
}

void RestHeroView::OnMiniViewButtonClicked() {
  // A second click on the selected card ends here, with no event and no sound.
  if (IsSelected()) return;
  // The others are cleared before this card's flag is set, or the clearing could wipe it too.
  // Listeners come after both, so they find this card selected.
  if (UIRestScene* rest = UIRestScene::Current()) rest->UnselectHeroViews();
  SetIsSelected(true);
  ViewClicked.Invoke(this);
  VARN_AudioExtension::PlayHighlightSound(FrontEndAudio());
}

// --- RoleMiniView -------------------------------------------------------------------

void RoleMiniView::LoadModel() {
  RoleModel* role = Model();
  if (LabelRole) LabelRole->SetText(role != nullptr ? ostrel::ui::Localization::Get(role->NameKey.str()) : std::string());
  if (LabelXP) UpdateMiniView();
}

// AvailableXP is a plain field, so this must be called again after it changes.
void RoleMiniView::UpdateMiniView() {
  if (!LabelXP) return;
  LabelXP->SetText(MOSKTools::GetNumeralString(AvailableXP));
  LabelXP->SetColor(AvailableXP <= 0 ? kRestGrey : NormalColor);
}

// Unlike a hero card, a role that is already selected goes through again and calls its listeners
// once more.
void RoleMiniView::OnMiniViewButtonClicked() {
  if (UIRestScene* rest = UIRestScene::Current()) rest->UnselectRoleViews();
  SetIsSelected(true);
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  ViewClicked.Invoke(this);
}

// --- SkillMiniView ------------------------------------------------------------------

void SkillMiniView::LoadModel() {
  SkillModel* skill = Model();
  if (skill == nullptr) {
    gameObject()->SetActive(false);
    return;
  }
  // Needed for a card that an earlier null model had hidden.
  gameObject()->SetActive(true);
  if (SkillName) SkillName->UpdateLocalization(skill->NameKey.str());
  if (SkillCost) SkillCost->SetText(MOSKTools::GetNumeralString(skill->Cost));
}

void SkillMiniView::ApplyLook(const Color& face, const Color& name, const Color& cost) {
  if (SkillSprite) {
    // The face is its button's: hover and press go back to this colour.
    if (auto* button = SkillSprite->gameObject()->GetComponent<ostrel::ui::UIButtonColor>())
      button->SetDefaultColor(face);
    else
      SkillSprite->SetColor(face);
  }
  if (SkillName)
    if (auto* label = SkillName->gameObject()->GetComponent<ostrel::ui::UILabel>()) label->SetColor(name);
  if (SkillCost) SkillCost->SetColor(cost);
}

// Puts the card back to the learnable look, then lets one state replace it, tested in the order
// learnt, held elsewhere, too dear. A learnt skill that is also unavailable therefore shows as
// learnt.
void SkillMiniView::Refresh() {
  SetOn(HeroOccupied, false);
  SetOn(GOSelectedHighlight, false);
  ApplyLook(kSkillLearnable.face, kSkillLearnable.name, NormalColor);
  SpriteName = kSpriteNotSelected;
  if (!DisplayAvailability) return;
  // Must run before the states are applied: it writes the cost text again, which the branch for a
  // held skill blanks.
  LoadModel();
  SkillModel* skill = Model();
  if (IsLearned) {
    ApplyLook(kSkillLearnt.face, kSkillLearnt.name, kSkillLearnt.cost);
    SpriteName = kSpriteSelected;
    SetOn(GOSelectedHighlight, true);
  } else if (!IsAvailable) {
    GameData* data = GameData::Current();
    // Searches the players' skill ids for the holder, whose colour goes on the marker. The loop
    // runs on after a match, so with two holders the later one's colour remains.
    for (int i = 0; data != nullptr && skill != nullptr && i < data->PlayerCount(); ++i) {
      const std::vector<int>* skills = data->GetSkillIds(i);
      if (skills == nullptr || std::find(skills->begin(), skills->end(), skill->Id()) == skills->end()) continue;
      Hero* holder = data->GetHero(i);
      if (HeroOccupied) HeroOccupied->SetColor(HeroIconColor(holder != nullptr ? holder->Model() : nullptr));
      if (SkillCost) SkillCost->SetText("");
    }
    ApplyLook(kSkillOccupied.face, kSkillOccupied.name, OrangeColor);
    SetOn(HeroOccupied, true);
  } else if (!CanLearn) {
    ApplyLook(kSkillTooDear.face, kSkillTooDear.name, OrangeColor);
  }
}

// --- TitleMiniView ------------------------------------------------------------------

void TitleMiniView::LoadModel() {
  TitleModel* title = Model();
  if (title == nullptr) {
    gameObject()->SetActive(false);
    return;
  }
  gameObject()->SetActive(true);
  if (TitleName) TitleName->UpdateLocalization(title->NameKey.str());
}

// --- RestAreaVisuals ----------------------------------------------------------------

void RestAreaVisuals::Initialize() {
  // The first area to arrive keeps the slot; a later one leaves it alone.
  if (FrontEndServices::RestArea() == nullptr) FrontEndServices::SetRestArea(this);
}

void RestAreaVisuals::Shutdown() {
  // The end of an area that never held the slot must not unregister the one that does.
  if (FrontEndServices::RestArea() == this) FrontEndServices::SetRestArea(nullptr);
}

void RestAreaVisuals::SetRestAreaType(RestAreaTypes type) {
  SetOn(VisualsForest, type == RestAreaTypes::Forest);
  SetOn(VisualsDungeon, type == RestAreaTypes::Dungeon);
}

namespace {

// 128 x 72 texels over the camera's 12.8 x 7.2 units.
std::shared_ptr<ostrel::Sprite> CampSprite(bool dungeon) {
  constexpr int kW = 128, kH = 72;
  auto texture = std::make_shared<ostrel::Texture2D>(kW, kH, ostrel::TextureFormat::RGBA32, false);
  std::vector<ostrel::Color32> px(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    const float v = static_cast<float>(y) / (kH - 1);
    for (int x = 0; x < kW; ++x) {
      const float u = static_cast<float>(x) / (kW - 1);
      Color c;
      // Courses are 8 texels high and upright joints 16 apart, shifted by 6 per course: they stand
      // at x = 0, 16 in the lowest course and at x = 10, 26 in the next.
      if (dungeon) {
        // Stone courses with darker joints, a glow of the fire at the bottom.
        const bool joint = (y % 8 == 0) || ((x + (y / 8) * 6) % 16 == 0);
        // Strongest at the bottom middle: u = 0.5 gives 0.35 at v = 0 and 0.05 at v = 0.5. The
        // floor of 0 keeps distant stones at their base colour.
        const float glow = std::max(0.0f, 0.35f - std::abs(u - 0.5f) - v * 0.6f);
        c = joint ? Color(0.10f, 0.10f, 0.12f, 1) : Color(0.24f + glow, 0.24f + glow * 0.6f, 0.28f, 1);
      } else {
        // A dusk sky over a dark green tree line and a lit clearing.
        const float trees = 0.45f + 0.10f * std::sin(u * 31.0f) + 0.06f * std::sin(u * 13.0f + 1.0f);
        // Later bands paint over earlier ones. The tree line lies between 0.29 and 0.61 of the
        // height, above the clearing's 0.18, so some trees show in every column.
        c = Color(0.20f + 0.20f * v, 0.28f + 0.18f * v, 0.30f + 0.25f * v, 1);
        if (v < trees) c = Color(0.10f, 0.30f, 0.14f, 1);
        if (v < 0.18f) c = Color(0.22f, 0.40f, 0.16f, 1);
      }
      px[static_cast<size_t>(y) * kW + x] = ostrel::Color32(c);
    }
  }
  texture->SetPixels32(px);
  texture->Apply(false);
  return ostrel::Sprite::Create(texture, ostrel::Rect(0, 0, kW, kH), ostrel::Vector2(0.5f, 0.5f), 10.0f);
}

ostrel::GameObject* Child(ostrel::GameObject* parent, const std::string& name, bool active = true) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  if (!active) go->SetActive(false);
  return go;
}

}  // namespace

RestAreaVisuals* RestAreaVisuals::Build() {
  ostrel::GameObject* root = ostrel::GameObject::Create("RestAreaVisuals");
  // Opened before the first component is added and closed on return, so it spans all the wiring of
  // the area's fields.
  ostrel::DeferredAwakeScope defer;
  auto* area = root->AddComponent<RestAreaVisuals>();
  ostrel::GameObject* parent = Child(root, "RestLocations");
  area->RestLocationsParentObject = parent;
  ostrel::GameObject* cam = Child(parent, "RestCamera");
  cam->transform()->SetPosition(ostrel::Vector3(0, 0, -10));
  auto* camera = cam->AddComponent<ostrel::Camera>();
  camera->SetOrthographic(true);
  // Half the view's height: 2 x 3.6 = 7.2 units, which 72 texels fill at 10 per unit.
  camera->SetOrthographicSize(3.6f);
  camera->SetClearFlags(ostrel::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(Color(0.04f, 0.04f, 0.05f, 1.0f));
  camera->SetCullingMask(1 << 0);
  camera->SetDepth(-1.0f);
  area->VisualsForest = Child(parent, "Forest");
  area->VisualsForest->AddComponent<ostrel::SpriteRenderer>()->SetSprite(CampSprite(false));
  // The dungeon starts hidden, so the forest shows until SetRestAreaType chooses.
  area->VisualsDungeon = Child(parent, "Dungeon", false);
  area->VisualsDungeon->AddComponent<ostrel::SpriteRenderer>()->SetSprite(CampSprite(true));
  return area;
}

}  // namespace MOSK::VARN
