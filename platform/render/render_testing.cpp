/*
 * Sets up repeatable drawing tests: a scene of flat colours at known pixels, options for its
 * window, synthetic clicks and a folder for captures. Build leaves pointers to what it creates in
 * the caller's TestScene, and clicks sent by PushClick go through SDL and the frame callback to
 * reach the button that counts them there. CloseTestWindow comes last, since it resets the shared
 * input and screen state.
 */
#include "platform/render/render_testing.h"

#include <SDL2/SDL.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "platform/engine/core/transform.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/ui_tools.h"

namespace ostrel::render::testing {

std::shared_ptr<ui::UIAtlas> SolidAtlas(const Color& color) {
  auto tex = std::make_shared<Texture2D>(32, 32, TextureFormat::RGBA32, false);
  std::vector<Color32> pixels(32 * 32, Color32(color));
  tex->SetPixels32(pixels);
  tex->Apply(false);
  auto atlas = std::make_shared<ui::UIAtlas>("solid");
  ui::UISpriteData d;
  d.name = "box";
  d.width = 32;
  d.height = 32;
  // Borders of 8 leave a 16 x 16 centre in the 32 pixel box, which a sliced widget can stretch
  // both ways.
  d.borderLeft = d.borderRight = d.borderTop = d.borderBottom = 8;
  atlas->AddSprite(d);
  atlas->texture = tex;
  return atlas;
}

// Vertex 0 is the centre and corners 1 to 6 stand at 30, 90, up to 330 degrees, so one corner
// points straight up.
std::shared_ptr<Mesh> HexMesh() {
  auto mesh = std::make_shared<Mesh>("hex");
  std::vector<Vector3> v{Vector3::zero};
  for (int i = 0; i < 6; ++i) {
    const float a = (30.0f + 60.0f * i) * 3.14159265f / 180.0f;
    v.emplace_back(std::cos(a), std::sin(a), 0.0f);
  }
  std::vector<int> t;
  for (int i = 0; i < 6; ++i) {
    t.push_back(0);
    // Taking the next corner before the current one winds each triangle clockwise as seen from
    // negative z, where the camera stands. The modulo closes the fan: i = 5 gives 0, 1, 6.
    t.push_back(1 + (i + 1) % 6);
    t.push_back(1 + i);
  }
  std::vector<Vector2> uv;
  // Positions from -1 to 1 map to 0 to 1, so the top corner (0, 1) gets (0.5, 1).
  for (const Vector3& p : v) uv.emplace_back(p.x * 0.5f + 0.5f, p.y * 0.5f + 0.5f);
  mesh->SetVertices(v);
  mesh->SetTriangles(t);
  mesh->SetUV(uv);
  return mesh;
}

void Build(TestScene& s) {
  // World: an orthographic camera 10 units high (24 pixels a unit on 240).
  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform()->SetPosition(Vector3(0, 0, -10));
  s.camera = cam->AddComponent<Camera>();
  s.camera->SetOrthographic(true);
  s.camera->SetOrthographicSize(5.0f);
  s.camera->SetClearFlags(CameraClearFlags::SolidColor);
  s.camera->SetBackgroundColor(Color(0.2f, 0.2f, 0.2f, 1.0f));
  // Layer 0 alone is drawn by this camera; the widget root goes on layer 5 to stay out of it.
  s.camera->SetCullingMask(1 << 0);

  GameObject* tile = GameObject::Create("Tile");
  tile->transform()->SetPosition(Vector3(-2, 0, 0));
  tile->AddComponent<MeshFilter>()->SetSharedMesh(HexMesh());
  s.tile = tile->AddComponent<MeshRenderer>();
  auto material = std::make_shared<Material>("Tile");
  material->SetColor(Color::red);
  s.tile->SetSharedMaterial(material);

  GameObject* sprite = GameObject::Create("Sprite");
  sprite->transform()->SetPosition(Vector3(2, 0, 0));
  auto tex = std::make_shared<Texture2D>(48, 48, TextureFormat::RGBA32, false);
  tex->SetPixels32(std::vector<Color32>(48 * 48, Color32(0, 255, 0, 255)));
  tex->Apply(false);
  s.sprite = sprite->AddComponent<SpriteRenderer>();
  // 48 texels at 24 per unit make a square 2 units wide, or 48 screen pixels on a 240 high target.
  s.sprite->SetSprite(Sprite::Create(tex, Rect(0, 0, 48, 48), Vector2(0.5f, 0.5f), 24.0f));

  // Widgets, in the pixel mapping (origin at the screen's centre, y up).
  GameObject* ui = GameObject::Create("UI");
  ui->SetLayer(5);
  ui->AddComponent<ui::UIPanel>();

  GameObject* clip = ui::UITools::AddChild(ui, "Clip");
  clip->transform()->SetLocalPosition(Vector3(0, -80, 0));
  s.panel = clip->AddComponent<ui::UIPanel>();
  s.panel->clipping = ui::UIPanel::Clipping::SoftClip;
  s.panel->SetBaseClipRegion(Vector4(0, 0, 100, 40));
  s.panel->SetDepth(1);
  s.clipped = ui::UITools::AddSprite(clip, SolidAtlas(Color::blue), "box", 0);
  // Far wider than the clip region on purpose: on a 320 wide target the bar would span x 10 to
  // 310, but the panel lets through 110 to 210.
  s.clipped->SetDimensions(300, 20);

  s.sliced = ui::UITools::AddSprite(ui, SolidAtlas(Color::yellow), "box", 1);
  s.sliced->SetType(ui::UIBasicSprite::Type::Sliced);
  s.sliced->SetDimensions(80, 40);
  s.sliced->transform()->SetLocalPosition(Vector3(-100, 80, 0));

  ui::UISprite* face = ui::UITools::AddSprite(ui, SolidAtlas(Color::white), "box", 2);
  face->SetDimensions(60, 30);
  face->transform()->SetLocalPosition(Vector3(100, 80, 0));
  ui::UITools::AddWidgetCollider(face->gameObject());
  s.button = face->gameObject()->AddComponent<ui::UIButton>();
  // Hover and pressed match the face's white, so the pointer's position does not change the colour
  // a capture shows.
  s.button->hover = Color::white;
  s.button->pressed = Color::white;
  // The handler holds a reference to the scene struct, so that struct must outlive the button.
  ui::EventDelegate::Add(s.button->onClick, [&s] { ++s.clicks; });

  s.label = ui::UITools::AddWidget<ui::UILabel>(ui, 3, "Label");
  s.label->SetOverflowMethod(ui::UILabel::Overflow::ClampContent);
  s.label->SetDimensions(200, 30);
  s.label->SetFontSize(20);
  s.label->SetColor(Color::black);
  s.label->SetText("Varn WWW");
  s.label->transform()->SetLocalPosition(Vector3(0, -40, 0));
}

WindowOptions TestWindowOptions(int width, int height) {
  WindowOptions options;
  options.width = width;
  options.height = height;
  options.software = true;
  options.openAudio = false;
  options.x = 0;
  options.y = 0;
  return options;
}

void PushClick(int x, int y, const std::function<void()>& frame) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
  frame();
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
  frame();
  // The release reuses the press event, which keeps its button and position the same.
  e.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&e);
  frame();
}

std::filesystem::path CaptureFolder(const std::string& name) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

void CloseTestWindow(WindowBackend& backend, const std::filesystem::path& captures, bool failed) {
  backend.Close();
  Input::ResetForTests();
  ui::UICamera::ResetState();
  Screen::ResetForTests();
  if (failed || std::getenv("VARN_KEEP_CAPTURES") != nullptr) {
    std::cerr << "captures kept in " << captures << "\n";
    return;
  }
  // The error code overload keeps a failed removal from throwing, so cleanup cannot fail a test
  // that passed.
  std::error_code ec;
  std::filesystem::remove_all(captures, ec);
}

}  // namespace ostrel::render::testing
