#pragma once
// The collection screen: a shelf of the game's products (core set, boxes,
// figure packs) with a glow telling whether each is declared as owned, and
// a detail view of one product with its name, description, contents, the
// toggle that declares or withdraws it and a link to its web page.

#include <string>
#include <vector>

#include "foundation/singleton_behaviour.h"
#include "frontend/menu_screen.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/math/color.h"

namespace ostrel::ui {
class TweenAlpha;
class TweenScale;
class UIButton;
class UILabel;
class UIPanel;
class UISprite;
class UITexture;
class UIWidget;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class ProductModel;

// The front end's configuration ("data/settings/FrontEndSettings.json").
class FrontEndSettings : public ostrel::ScriptableObject {
 public:
  static constexpr const char* kResourcePath = "settings/FrontEndSettings";
  // The game's general product page, opened when a product has no address of its own.
  std::string ProductPageUrl;

  // The loaded asset; null (logged) when missing or malformed.
  static std::shared_ptr<FrontEndSettings> Load();
};

OSTREL_FIELDS(FrontEndSettings, ProductPageUrl)

class CollectionItem : public ostrel::Behaviour {
 public:
  static constexpr float kImageFadeTime = 0.35f;
  static constexpr float kGlowFadeTime = 0.175f;

  ostrel::Ref<ostrel::ui::UITexture> ProductImage;
  ostrel::Ref<ostrel::ui::UISprite> SpriteHighlight;
  ostrel::Ref<ostrel::ui::TweenScale> TweenScaleItem;

  ProductModel* Model() const { return _model; }
  void LoadProductModel(ProductModel* product);
  void SetHighlight(const ProductModel* product);
  void ToggleHighlight(bool turnON);
  void ProductClicked();
  ostrel::Routine CoroutineFadeInItem();
  ostrel::Routine CoroutineFadeOutItem();

 private:
  ProductModel* _model = nullptr;
};

class ProductView : public ostrel::Behaviour {
 public:
  static constexpr float kFadeTime = 0.35f;

  ostrel::Ref<ostrel::ui::UITexture> SpriteImage;
  ostrel::Ref<ostrel::ui::UISprite> SpriteHighlight;
  ostrel::Ref<ostrel::ui::UIButton> ButtonEnableProduct;
  ostrel::Ref<ostrel::ui::UILabel> LabelEnableProduct;
  ostrel::Ref<ostrel::ui::UILabel> LabelTitle;
  ostrel::Ref<ostrel::ui::UILabel> LabelDescription;
  std::vector<ostrel::Ref<ostrel::ui::UILabel>> LabelContents;
  ostrel::Ref<ostrel::ui::UIPanel> WidgetContent;

  ProductModel* Model() const { return _model; }
  void UpdateProductView(ProductModel* product, bool onShow);
  void SetHighlight(const ProductModel* product);
  void SetProductEnabled(const ProductModel* product);
  void EnableClicked();
  // The address opened ("" when nothing opens).
  std::string WebstoreClicked();
  void HideViewContent(bool tween);
  void ClearViewData();

  // The contents text split into lines, double line breaks collapsed.
  static std::vector<std::string> ContentLines(const std::string& text);
  // The address a product's page opens: its localized UrlKey, else the fallback.
  static std::string ProductUrl(const ProductModel* product, const std::string& fallback);

 private:
  ProductModel* _model = nullptr;
};

class CollectionManager : public MOSK::Common::SingletonBehaviour<CollectionManager>, public IMenuScreen {
 public:
  static constexpr float kPanelFadeTime = 0.35f;
  static inline const ostrel::Color GreenHighlight = ostrel::Color(0, 0.75f, 0, 1);
  static inline const ostrel::Color RedHighlight = ostrel::Color(0.75f, 0, 0, 1);
  static inline const ostrel::Color WhiteHighlight = ostrel::Color(1, 1, 1, 1);
  static inline const ostrel::Color GreyLabel = ostrel::Color(0.5f, 0.5f, 0.5f, 1);

  ostrel::Ref<ProductView> DetailedProductView;
  ostrel::Ref<class SlidingElement> ButtonBack;
  ostrel::Ref<class SlidingElement> SpriteTitle;
  std::vector<ostrel::Ref<CollectionItem>> CollectionItems;
  ostrel::Ref<ostrel::ui::UISprite> ProductsBackground;
  ostrel::Ref<ostrel::ui::UIPanel> ScreenPanel;
  // The reminder shown on each entry.
  ostrel::Ref<ostrel::ui::TweenAlpha> WarningDialogue;

  ostrel::Routine CoroutineShow() override;
  ostrel::Routine CoroutineHide() override;
  ostrel::GameObject* Root() override { return gameObject(); }

  void FillCollection();
  void HideProducts();
  CollectionItem* GetCollectionItemFromModel(const ProductModel* product) const;

  // A product can be toggled: id 1 or more and not locked.
  static bool CanToggle(const ProductModel* product);
  // The glow sprite of a product's type.
  static std::string GlowSprite(const ProductModel* product);
  // The glow colour: white when locked, else green owned and red not.
  static ostrel::Color GlowColour(const ProductModel* product);
};

}  // namespace MOSK::VARN
