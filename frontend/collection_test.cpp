/*
 * Checks the collection rules as plain functions first, then the live screen as reached through
 * the menu transitioner. Products builds a small database with ids 0 to 4 and makes it the one
 * UserCollectionManager reads. Screen tests begin with Enter, which opens the screen and waits
 * until it has settled. The shelf follows product order, so CollectionItems[1] is the box
 * throughout. Opened addresses go to a recording handler, and the account test works against a
 * test server.
 */
#include "frontend/collection_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "frontend/frontend_testing.h"
#include "frontend/menu_transitioner.h"
#include "frontend/start_up_menu_controller.h"
#include "online/account_settings.h"
#include "platform/widgets/tweens.h"
#include "platform/engine/core/application.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/services.h"

namespace MOSK::VARN {
namespace {

using testing::PanelFixture;
using ostrel::ui::Localization;
using Strings = std::vector<std::string>;

// The core set (locked), a box (owned after the first toggle), a figure pack and a DLC the shelf leaves out.
struct Products {
  Products() {
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    auto make = [&](int id, const std::string& name, ProductModel::ExpansionType type, bool locked) {
      auto p = ostrel::ScriptableObject::CreateInstance<ProductModel>();
      p->_id = id;
      p->SetName(name);
      p->Type = type;
      p->IsLocked = locked;
      p->NameKey = "PRODUCT_" + std::to_string(id);
      p->ContentsKey = "PRODUCT_" + std::to_string(id) + "_CONTENTS";
      // The reference is made from a raw pointer; the shared pointers in all and in the named
      // members hold the product for as long as the fixture lives.
      db->Products.push_back(ContentRef<ProductModel>(p.get()));
      all.push_back(p);
      return p;
    };
    core = make(0, UserCollectionManager::kCoreSetKey, ProductModel::ExpansionType::CoreSet, true);
    box = make(1, "1_Box", ProductModel::ExpansionType::BoxExpansion, false);
    pack = make(2, "2_Pack", ProductModel::ExpansionType::FigurePack, false);
    locked = make(3, "3_Locked", ProductModel::ExpansionType::FigurePack, true);
    dlc = make(4, "4_DLC", ProductModel::ExpansionType::DLC, false);
    // Needs the complete database, so it follows the last make, and the stored collection is
    // loaded after it.
    UserCollectionManager::Initialize(db.get());
    UserCollectionManager::LoadUserCollection();
  }
  // UserCollectionManager was given a raw database pointer, so it is reset before db and the other
  // members are destroyed.
  ~Products() { UserCollectionManager::Initialize(nullptr); }
  std::shared_ptr<VARN_Database> db;
  std::shared_ptr<ProductModel> core, box, pack, locked, dlc;
  std::vector<std::shared_ptr<ProductModel>> all;
};

TEST(CollectionRulesTest, TogglesGlowsAndContentLines) {
  Products p;
  struct Case {
    ProductModel* product;
    bool canToggle;
    const char* glowSprite;
    ostrel::Color glow;
  };
  // Box and pack start unowned, hence red. The locked pack shows that the sprite follows the type
  // while the colour follows the lock.
  const std::vector<Case> cases = {
      {p.core.get(), false, "box_glow", CollectionManager::WhiteHighlight},
      {p.box.get(), true, "expansion_box_glow", CollectionManager::RedHighlight},
      {p.pack.get(), true, "small_box_glow", CollectionManager::RedHighlight},
      {p.locked.get(), false, "small_box_glow", CollectionManager::WhiteHighlight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product->Id());
    EXPECT_EQ(CollectionManager::CanToggle(c.product), c.canToggle);
    EXPECT_EQ(CollectionManager::GlowSprite(c.product), c.glowSprite);
    EXPECT_EQ(CollectionManager::GlowColour(c.product), c.glow);
  }
  // An unlocked core set (id 0) still cannot be toggled.
  p.core->IsLocked = false;
  EXPECT_FALSE(CollectionManager::CanToggle(p.core.get()));
  // With the lock gone the glow turns green: the core set counts as owned, which white had
  // covered.
  EXPECT_EQ(CollectionManager::GlowColour(p.core.get()), CollectionManager::GreenHighlight);

  EXPECT_EQ(ProductView::ContentLines("a\n\nb\nc"), (Strings{"a", "b", "c"}));
  EXPECT_EQ(ProductView::ContentLines("a\n\n\n\nb"), (Strings{"a", "b"}));
  EXPECT_EQ(ProductView::ContentLines("a\n"), (Strings{"a", ""}));
}

// Four ways of having no address lead to the fallback: no key, an empty string, a string equal to
// its key, and a key without an entry.
TEST(CollectionRulesTest, AProductWithoutItsOwnAddressOpensTheFallback) {
  Products p;
  Localization::Set("URL_BOX", "https://example.org/box");
  Localization::Set("URL_ECHO", "URL_ECHO");
  Localization::Set("URL_EMPTY", "");
  const std::string fallback = "https://example.org/all";
  struct Case {
    std::string key;
    std::string url;
  };
  for (const Case& c : std::vector<Case>{{"URL_BOX", "https://example.org/box"},
                                         {"", fallback},
                                         {"URL_EMPTY", fallback},
                                         {"URL_ECHO", fallback},
                                         {"URL_MISSING_ENTIRELY", fallback}}) {
    p.box->UrlKey = c.key;
    EXPECT_EQ(ProductView::ProductUrl(p.box.get(), fallback), c.url) << c.key;
  }
}

class CollectionScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ostrel::Application::SetOpenURLHandler([this](const std::string& url) { opened.push_back(url); });
    screen = dynamic_cast<CollectionManager*>(f.panel.transitioner->CollectionManagerMenu);
    ASSERT_NE(screen, nullptr);
    view = screen->DetailedProductView.get();
  }
  // The handler captures this fixture, so it is removed before the fixture is destroyed.
  void TearDown() override { ostrel::Application::SetOpenURLHandler(nullptr); }
  // Show and hide hold input for their whole run, so zero holds means the transition is over. A
  // failed ASSERT leaves only this helper, not the test that called it.
  void Settle() {
    ASSERT_TRUE(f.RunUntil([] { return ScenarioServices::InputHolds() == 0; }, 1500));
    f.Frames(3);
  }
  void Enter() {
    ASSERT_NE(f.Find("Menu/ButtonCollection"), nullptr) << "the title menu offers the collection";
    f.panel.transitioner->DisplayCollectionManager();
    Settle();
    ASSERT_TRUE(screen->gameObject()->activeInHierarchy());
  }
  // Declared before products and therefore built first: the Products constructor sets its database
  // after the panel exists, and its destructor runs while the panel is still there.
  PanelFixture f;
  Products products;
  CollectionManager* screen = nullptr;
  ProductView* view = nullptr;
  Strings opened;
};

TEST_F(CollectionScreenTest, TheShelfShowsEveryProductButDLCsAndTheFirstInDetail) {
  Enter();
  EXPECT_TRUE(screen->WarningDialogue->gameObject()->activeSelf()) << "the reminder shows on every entry";
  std::vector<int> shelf;
  for (auto& item : screen->CollectionItems)
    if (item->gameObject()->activeSelf()) shelf.push_back(item->Model()->Id());
  // Locked and unowned products are on the shelf too; only id 4, the DLC, is left out.
  EXPECT_EQ(shelf, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(view->Model(), products.core.get());
  EXPECT_FALSE(view->ButtonEnableProduct->isEnabled());
  EXPECT_EQ(view->LabelEnableProduct->color(), CollectionManager::GreyLabel);
  // Another product: the previous item shrinks, the new one grows.
  screen->CollectionItems[1]->ProductClicked();
  // Long enough for both scale tweens to cross 1.02, the limit CoroutineFadeOutItem uses to
  // recognise an enlarged item.
  f.RunFor(0.4f);
  EXPECT_EQ(view->Model(), products.box.get());
  EXPECT_GT(screen->CollectionItems[1]->transform()->localScale().x, 1.02f);
  EXPECT_LT(screen->CollectionItems[0]->transform()->localScale().x, 1.02f);
  EXPECT_TRUE(view->ButtonEnableProduct->isEnabled());
  EXPECT_EQ(view->LabelEnableProduct->text(), Localization::Get("UI_COLLECTION_ENABLE"));
  EXPECT_EQ(view->LabelEnableProduct->color(), CollectionManager::GreenHighlight);
}

TEST_F(CollectionScreenTest, ATogglesChangesTheCollectionTheGlowTheAccountAndTheStore) {
  // The real account: the shell's gate signed in on the test server, the cloud save saying whether it is online.
  testing::OnlineFixture online(f);
  ASSERT_TRUE(online.SignIn());
  Enter();
  constexpr const char* kGive = "POST /main/v2/user/me/features";
  constexpr const char* kRemove = "PATCH /main/v1/user/42/features";
  auto featureRequests = [&] {
    Strings sent;
    for (const auto& r : online.account.server().server().Requests())
      if (r.path.find("/features") != std::string::npos) sent.push_back(r.method + " " + r.path + " " + r.body);
    return sent;
  };
  auto onAccount = [&] {
    const auto user = online.account.server().FindUser(online.account.kUserId);
    // Exactly one is required, so a tag added twice would count as absent.
    return user && std::count(user->features.begin(), user->features.end(), "varn-product-1") == 1;
  };
  struct Case {
    bool online;
    bool ownedAfter;
    const char* accountCall;  // "" none
  };
  screen->CollectionItems[1]->ProductClicked();
  // Each row starts from the ownership the previous one left: given, withdrawn, then given again
  // offline. The order therefore matters, and the last row leaves the box owned locally but not on
  // the account.
  for (const Case& c : std::vector<Case>{{true, true, kGive},
                                         {true, false, kRemove},
                                         {false, true, ""}}) {
    SCOPED_TRACE(std::string("online ") + (c.online ? "yes" : "no") + " call " + c.accountCall);
    online.cloud.reachable = c.online;
    const Strings before = featureRequests();
    const bool wasOnAccount = onAccount();
    view->EnableClicked();
    EXPECT_EQ(UserCollectionManager::IsOwned(products.box.get()), c.ownedAfter);
    if (*c.accountCall) {
      // The account follows: the tag is given or taken, and the gate's details show it.
      ASSERT_TRUE(online.Pump([&] { return onAccount() == c.ownedAfter; }));
      ASSERT_TRUE(online.Pump([&] {
        return CloudSave::VarnKelvConnectOnlineFeatures::HasTag("varn-product-1") == c.ownedAfter;
      }));
    } else {
      // The condition is never met, so the pump runs for its full 0.5 and gives a stray request
      // time to reach the server.
      online.Pump([] { return false; }, 0.5);
      EXPECT_EQ(onAccount(), wasOnAccount);
    }
    const Strings after = featureRequests();
    Strings account(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
    // Cuts at the last space, which removes the whole body only because the tag's JSON contains no
    // space.
    for (auto& line : account) line = line.substr(0, line.rfind(' '));  // the body checked below
    EXPECT_EQ(account, *c.accountCall ? Strings{c.accountCall} : Strings{});
    if (std::string(c.accountCall) == kGive) {
      EXPECT_EQ(after.back(), std::string(kGive) + R"( {"tag":"varn-product-1"})");
    }
    // Green has a g of 0.75 and red has 0, so 0.5 tells them apart.
    EXPECT_EQ(screen->CollectionItems[1]->SpriteHighlight->color().g > 0.5f, c.ownedAfter);
    EXPECT_EQ(view->LabelEnableProduct->text(), Localization::Get(c.ownedAfter ? "UI_COLLECTION_DISABLE" : "UI_COLLECTION_ENABLE"));
    EXPECT_EQ(view->LabelEnableProduct->color(), c.ownedAfter ? CollectionManager::RedHighlight : CollectionManager::GreenHighlight);
  }
  // Stored at once: a restart without leaving the screen still owns the box.
  UserCollectionManager::RemoveFromUserCollection(products.box.get());
  UserCollectionManager::LoadUserCollection();
  EXPECT_TRUE(UserCollectionManager::IsOwned(products.box.get()));
  // A locked product ignores the toggle.
  view->UpdateProductView(products.locked.get(), false);
  // Returns at the CanToggle check, before the collection, the store or the account is touched.
  view->EnableClicked();
  EXPECT_FALSE(UserCollectionManager::IsOwned(products.locked.get()));
}

TEST_F(CollectionScreenTest, OnlySecureProductPagesOpen) {
  Enter();
  screen->CollectionItems[1]->ProductClicked();
  Localization::Set("URL_BOX", "http://example.org/box");
  products.box->UrlKey = "URL_BOX";
  // The product has an address of its own, so the fallback is not tried; its http prefix is then
  // refused and the handler is not called.
  EXPECT_EQ(view->WebstoreClicked(), "");
  EXPECT_TRUE(opened.empty());
  Localization::Set("URL_BOX", "https://example.org/box");
  EXPECT_EQ(view->WebstoreClicked(), "https://example.org/box");
  EXPECT_EQ(opened, Strings{"https://example.org/box"});
}

TEST_F(CollectionScreenTest, LeavingClearsTheViewAndShowsTheTitleMenu) {
  Enter();
  f.panel.transitioner->HideWarningDialogue();
  Settle();
  f.Click(f.Find("Collection/ButtonBack"));
  Settle();
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  // CoroutineHide has cleared the model, which lets the same first product be shown again on the
  // next entry.
  EXPECT_EQ(view->Model(), nullptr);
  EXPECT_TRUE(f.panel.menu->gameObject()->activeInHierarchy());
}

}  // namespace
}  // namespace MOSK::VARN
