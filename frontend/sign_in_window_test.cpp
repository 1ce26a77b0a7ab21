// The sign-in dialog in a real window under the title panel (scripts/test
// runs these under xvfb-run), opened by the OAuth gate on the KelvConnect
// test server; its buttons are clicked through device events.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "varn/source_root.h"

#include <cmath>
#include <filesystem>

#include "foundation/moskplayerprefs.h"
#include "frontend/cloud_sync_dialogs.h"
#include "frontend/widget_sso_manager.h"
#include "game_ui/interface_scene.h"
#include "game_ui/ui_game.h"
#include "online/account_settings.h"
#include "online/avatar_manager.h"
#include "online/cloud_save_testing.h"
#include "online/rest_harness_testing.h"
#include "online/varn_cloud_save_controller.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/temp_files.h"
#include "platform/engine/web/web_request.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/world/texture.h"
#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"

namespace KelvaneNet::UserInterface::SSO {
namespace {

using ostrel::Color32;
using Network::Testing::RestHarness;

constexpr int kW = 1280;
constexpr int kH = 720;
const ostrel::Color kAvatarColour(0.12f, 0.62f, 0.86f, 1.0f);

// A rectangle in window pixels with y growing downwards. Both corners are inclusive, so the loops
// over a Box run with <=.
struct Box {
  int x0, y0, x1, y1;
};

// Encodes a square of one colour, so a sample taken anywhere inside the drawn image should give
// that colour.
std::string Png(int size, ostrel::Color colour) {
  ostrel::Texture2D texture(size, size);
  std::vector<ostrel::Color32> pixels(static_cast<size_t>(size * size), ostrel::Color32(colour));
  texture.SetPixels32(pixels);
  const auto bytes = texture.EncodeToPNG();
  return std::string(bytes.begin(), bytes.end());
}

class SignInWindowTest : public ::testing::Test {
 protected:
  // The order matters: the window and the test server come first, then the account data, then the
  // scene, because the dialog is built under the title panel that BuildUIScene creates.
  void SetUp() override {
    // A skip ends SetUp here, but googletest still runs TearDown, which therefore has to cope with
    // a window that was never opened.
    if (!ostrel::render::WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    ostrel::Screen::ResetForTests();
    ostrel::Input::ResetForTests();
    std::string error;
    ASSERT_TRUE(backend.Open(ostrel::render::testing::TestWindowOptions(kW, kH), &error)) << error;
    rest = std::make_unique<RestHarness>();
    ostrel::Application::SetPersistentDataPath(home.path());
    const auto table = ostrel::File::ReadAllText(std::string(VARN_SOURCE_ROOT) + "/data/localization/Main/Main_en.csv");
    ASSERT_TRUE(table.has_value());
    ostrel::ui::Localization::LoadCSV(*table);
    ostrel::ui::Localization::SetLanguage("English");
    MOSK::Common::MOSKPlayerPrefs::SetBool(WidgetSSOManager::kLoginReminderPref, false);
    MOSK::VARN::CloudSave::VarnKelvConnectUserSettings::Reset();
    // The acknowledgement is kept as game data of the account and holds the text "True", not a
    // JSON boolean.
    rest->routes().SetGameData(RestHarness::kUserId, "varn", ostrel::Json{{"LOGIN_ACKNOWLEDGED", "True"}});

    // The avatar the account names, served by the test server.
    auto& server = rest->server();
    // This is a copy of the server's user; the avatar address reaches the server only through
    // UpdateUser.
    auto user = *server.FindUser(RestHarness::kUserId);
    user.avatar = server.baseUrl() + "/avatars/42.png";
    server.UpdateUser(user);
    // The wildcard answers any avatar path with the same 16 by 16 picture, so the number in the
    // address does not matter.
    server.server().On("GET", "/avatars/*", [](const ostrel::TestRequest&, ostrel::TestResponse& response) {
      response.body = Png(16, kAvatarColour);
      response.contentType = "image/png";
    });
    auto* avatars = ostrel::GameObject::Create("Avatars")->AddComponent<Utils::AvatarManager>();
    avatars->SetGate(&rest->gate());

    MOSK::VARN::BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    hud = MOSK::VARN::UI_Game::Instance();
    ASSERT_NE(hud, nullptr);
    hud->PanelTitlescreen->SetActive(true);
    dialog = BuildWidgetSSOManager(hud->PanelTitlescreen.get());
    cloud = std::make_unique<MOSK::Core::CloudSave::testing::FakeCloud>(home.path());
    controller = ostrel::GameObject::Create("CloudSave")->AddComponent<MOSK::VARN::CloudSave::VarnCloudSaveController>();
    // The controller gets a plain pointer; the fixture keeps ownership of the fake cloud.
    controller->SetBackend(cloud.get());
    // The gate finds the dialog in the scene.
    rest->gate().SetSSOHandler(nullptr);
    shots = std::filesystem::path(VARN_SCREENSHOT_DIR);
    std::filesystem::create_directories(shots);
    Frame(2);
  }
  void TearDown() override {
    MOSK::VARN::CloudSave::VarnKelvConnectUserSettings::Reset();
    ostrel::ui::Localization::Reset();
    ostrel::Application::SetPersistentDataPath("");
    // The resets above also run after a skipped test, while those below are needed only once a
    // window has been opened.
    if (!backend.isOpen()) return;
    backend.Close();
    ostrel::Input::ResetForTests();
    ostrel::ui::UICamera::ResetState();
    ostrel::Screen::ResetForTests();
  }
  // Events are pumped and web requests polled before the tick, so the tick can act on both, and
  // Present comes last so that the pixels read afterwards show its result. A frame advances the
  // engine by 0.02 s, so Frame(20) is 0.4 s of engine time.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      backend.PumpEvents(rest->engine());
      ostrel::WebRequestScheduler::PollWait(1);
      rest->engine().Tick(0.02f);
      backend.Present();
    }
  }
  // Tests the condition before each frame, so one that already holds costs no frame, and once more
  // after the last. The default of 500 frames gives up after 10 s of engine time.
  bool FramesUntil(const std::function<bool()>& done, int frames = 500) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  void Capture(const std::string& name) { EXPECT_TRUE(backend.CaptureToPng((shots / (name + ".png")).string())); }
  // Screen points count y from the bottom and window pixels from the top, so y is flipped: with a
  // height of 720, screen y 0 becomes row 719 and screen y 719 becomes row 0.
  SDL_Point ToPixel(const ostrel::Vector3& world) {
    const ostrel::Vector3 s = hud->GetComponent<ostrel::Camera>()->WorldToScreenPoint(world);
    return {static_cast<int>(std::lround(s.x)), kH - 1 - static_cast<int>(std::lround(s.y))};
  }
  // Corner 1 is used as the top left and corner 3 as the bottom right; the pixel loops need x0 <=
  // x1 and y0 <= y1, or they would visit nothing.
  Box BoxOf(const ostrel::ui::UIWidget* w) {
    const auto c = w->worldCorners();
    const SDL_Point a = ToPixel(c[1]), b = ToPixel(c[3]);
    return {a.x, a.y, b.x, b.y};
  }
  std::vector<Color32> Pixels() { return backend.ReadPixels()->GetPixels32(); }
  // The pixel array starts with the bottom row, so window row 0 begins at index 719 * 1280. There
  // is no bounds check: x and y must lie inside the window.
  static Color32 At(const std::vector<Color32>& px, int x, int y) {
    return px[static_cast<size_t>(kH - 1 - y) * kW + x];
  }
  // Counts the pixels that differ clearly from the background. The channel differences are added
  // up: against paper (20,20,20), a pixel (40,40,40) sums to 60 and is not counted, while
  // (41,40,40) sums to 61 and is.
  int InkIn(const Box& b, Color32 paper) {
    const auto px = Pixels();
    int ink = 0;
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x) {
        const Color32 c = At(px, x, y);
        ink += std::abs(c.r - paper.r) + std::abs(c.g - paper.g) + std::abs(c.b - paper.b) > 60;
      }
    return ink;
  }
  // Aims at the transform's position, not at the middle of the widget's box, so that point must
  // lie on the clickable area. The callback lets PushClick run frames for the events it queues.
  void Click(ostrel::GameObject* go) {
    const SDL_Point p = ToPixel(go->transform()->position());
    ostrel::render::testing::PushClick(p.x, p.y, [this] { Frame(); });
  }
  ostrel::GameObject* Find(ostrel::Ref<ostrel::ui::TweenAlpha>& page, const std::string& path) {
    ostrel::Transform* t = page->transform()->Find(path);
    return t != nullptr ? t->gameObject() : nullptr;
  }
  // Sends the whole text as one SDL event to whatever field has the focus, so the field must be
  // selected first. SDL2's text buffer holds 32 bytes, so snprintf cuts longer input to 31 bytes.
  void TypeText(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof(e.text.text), "%s", text.c_str());
    SDL_PushEvent(&e);
    Frame(2);
  }

  // Members are destroyed in reverse order: the fake cloud and the server harness go before the
  // temporary folder, and the window backend goes last.
  ostrel::render::WindowBackend backend;
  ostrel::ScopedTemporaryFolder home;
  std::unique_ptr<RestHarness> rest;
  MOSK::VARN::UI_Game* hud = nullptr;
  WidgetSSOManager* dialog = nullptr;
  std::unique_ptr<MOSK::Core::CloudSave::testing::FakeCloud> cloud;
  MOSK::VARN::CloudSave::VarnCloudSaveController* controller = nullptr;
  std::filesystem::path shots;
  // 0 while the token request is pending, 1 after success and -1 after an error.
  int outcome = 0;
};

// Walks one token request through the whole dialog: welcome page, a refused password, the right
// one, the account page and closing. Each stage relies on the state the one before it left.
TEST_F(SignInWindowTest, WelcomeLoginWithItsErrorAndTheAccountPageWithAvatarAndGreyName) {
  // The token is requested only once; its callback is awaited further down, after the right
  // password has been sent.
  rest->gate().GetPrivateAccessToken(false, [this](std::shared_ptr<Network::OAuthError> e) { outcome = e ? -1 : 1; });
  ASSERT_TRUE(FramesUntil([&] { return dialog->IsVisible(); }));
  Frame(20);
  Capture("sign_in_welcome");
  const auto* background = dialog->PanelSSOManager->transform()->Find("Background")->gameObject()
                               ->GetComponent<ostrel::ui::UISprite>();
  const Box inside = BoxOf(background);
  // Samples the bare background 12 pixels in from its lower left corner. The ink counts below
  // compare with this colour, so nothing else may be drawn at that spot.
  const Color32 paper = At(Pixels(), inside.x0 + 12, inside.y1 - 12);
  auto* title = Find(dialog->PanelWelcomeDialog, "LabelTitle")->GetComponent<ostrel::ui::UILabel>();
  EXPECT_EQ(title->text(), ostrel::ui::Localization::Get("SSO_WELCOME_TITLE"));
  EXPECT_GT(InkIn(BoxOf(title), paper), 200);

  Click(Find(dialog->PanelWelcomeDialog, "ButtonSignIn"));
  ASSERT_TRUE(FramesUntil([&] { return dialog->PanelLogin->gameObject()->activeSelf(); }));
  Frame(20);
  EXPECT_FALSE(dialog->PanelWelcomeDialog->gameObject()->activeSelf());
  // Typed through the window's text events into the focused login field.
  ASSERT_TRUE(dialog->InputUsername->isSelected());
  TypeText("elena");
  // The click moves the focus, so the next text event goes to the password field.
  Click(dialog->InputPassword->gameObject());
  TypeText("not-the-password");
  EXPECT_EQ(dialog->InputUsername->value(), "elena");
  // The wrong password has 16 characters, and the field shows one asterisk for each.
  EXPECT_EQ(dialog->InputPassword->displayText(), std::string(16, '*'));
  ASSERT_TRUE(dialog->ButtonSignIn->isEnabled());
  Click(dialog->ButtonSignIn->gameObject());
  ASSERT_TRUE(FramesUntil([&] { return !dialog->LabelErrorMessage->text().empty(); }));
  Frame(2);
  Capture("sign_in_login_error");
  EXPECT_EQ(dialog->LabelErrorMessage->text(), ostrel::ui::Localization::Get("SSO_BAD_LOGIN"));
  const Box errorBox = BoxOf(dialog->LabelErrorMessage.get());
  EXPECT_GT(InkIn(errorBox, paper), 100);

  // The right password: the account page.
  dialog->InputPassword->SetValue("");
  Click(dialog->InputPassword->gameObject());
  TypeText(RestHarness::kPassword);
  Click(dialog->ButtonSignIn->gameObject());
  ASSERT_TRUE(FramesUntil([&] { return outcome != 0; }));
  EXPECT_EQ(outcome, 1);
  // The avatar and the ID may arrive later than the token, so they get a wait of their own.
  ASSERT_TRUE(FramesUntil([&] { return dialog->SpriteAvatar->mainTexture() != nullptr && !dialog->LabelID->text().empty(); }));
  Frame(25);
  Capture("sign_in_account");
  const auto px = Pixels();
  const Box avatar = BoxOf(dialog->SpriteAvatar.get());
  const Color32 centre = At(px, (avatar.x0 + avatar.x1) / 2, (avatar.y0 + avatar.y1) / 2);
  const Color32 served(kAvatarColour);
  // Allows 8 steps of 255 per channel for rounding and blending on the way through PNG, texture
  // and screen.
  EXPECT_LE(std::abs(centre.r - served.r), 8);
  EXPECT_LE(std::abs(centre.g - served.g), 8);
  EXPECT_LE(std::abs(centre.b - served.b), 8);

  // The name placeholder is drawn grey: its strongest ink is neutral and mid-bright.
  EXPECT_EQ(dialog->LabelName->text(), ostrel::ui::Localization::Get("UI_NAME_NOT_SET"));
  const Box name = BoxOf(dialog->LabelName.get());
  int brightest = 0;
  Color32 ink = paper;
  // Glyph edges blend into the darker paper, so the brightest pixel in the box is the best measure
  // of the text colour itself.
  for (int y = name.y0; y <= name.y1; ++y)
    for (int x = name.x0; x <= name.x1; ++x) {
      const Color32 c = At(px, x, y);
      if (c.r + c.g + c.b > brightest) {
        brightest = c.r + c.g + c.b;
        ink = c;
      }
    }
  EXPECT_LE(std::abs(ink.r - ink.b), 10) << int(ink.r) << "," << int(ink.g) << "," << int(ink.b);
  EXPECT_LE(std::abs(ink.r - ink.g), 10);
  EXPECT_GE(ink.r, 100);
  EXPECT_LE(ink.r, 140);
  // The login name beside it is drawn in the light ink, not grey.
  const Box login = BoxOf(dialog->LabelUsername.get());
  int lightInk = 0;
  // Counts pixels with red above 200. Text as grey as the name, whose red may reach 140 at most,
  // would add nothing.
  for (int y = login.y0; y <= login.y1; ++y)
    for (int x = login.x0; x <= login.x1; ++x) lightInk += At(px, x, y).r > 200;
  EXPECT_GT(lightInk, 50);

  Click(dialog->PanelSSOManager->transform()->Find("ButtonClose")->gameObject());
  ASSERT_TRUE(FramesUntil([&] { return !dialog->IsVisible(); }));
  // The indicator must stay active in the scene although the dialog itself is gone.
  EXPECT_TRUE(dialog->ConnectedIndicator->activeInHierarchy());
  Frame(2);
  Capture("sign_in_closed");
}

}  // namespace
}  // namespace KelvaneNet::UserInterface::SSO
