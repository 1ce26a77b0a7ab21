/*
 * Runs a renderer on a desktop window or an off-screen surface and ties it to the engine through
 * global hooks. Open and OpenOffscreen first close whatever was open, create the SDL objects and
 * meet in Start, which makes the painter and installs the hooks. PumpEvents handles quit and
 * window events itself and queues the rest in input_. Present builds frame_ and paints it, and
 * ReadPixels paints that same frame_ again to read it back. Whenever width_ and height_ change,
 * the input source and Screen must be told as well.
 */
#include "platform/render/window_backend.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/render/default_art.h"
#include "platform/render/frame_builder.h"
#include "platform/render/painter.h"
#include "platform/widgets/ui_label.h"

namespace ostrel::render {

namespace {
bool Set(const char* name) {
  // A variable that is set but empty counts as not set.
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}
}  // namespace

// The input source is made once and outlives Close, so a reopened backend keeps the same one.
WindowBackend::WindowBackend() : input_(std::make_shared<SdlInputSource>()) {}

WindowBackend::~WindowBackend() { Close(); }

bool WindowBackend::DisplayAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

bool WindowBackend::Open(const WindowOptions& options, std::string* error) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0) {
    if (error) *error = std::string("SDL cannot start its video: ") + SDL_GetError();
    return false;
  }
  // Set before the window is made, so that Close on a later failure balances the SDL_InitSubSystem
  // above.
  video_started_ = true;
  Uint32 flags = SDL_WINDOW_RESIZABLE | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  window_ = SDL_CreateWindow(options.title.c_str(), options.x.value_or(SDL_WINDOWPOS_CENTERED),
                             options.y.value_or(SDL_WINDOWPOS_CENTERED),
                             std::max(1, options.width), std::max(1, options.height), flags);
  if (window_ == nullptr) {
    if (error) *error = std::string("No window: ") + SDL_GetError();
    Close();
    return false;
  }
  if (!options.software) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  // Close left renderer_ null, so this runs both when software was asked for and when the
  // accelerated renderer could not be made.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    if (error) *error = std::string("No renderer: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_GetRendererOutputSize(renderer_, &width_, &height_);
  // Fonts open before Start, which checks them once to decide whether the painter and the labels
  // get them.
  fonts_.Open(options.fontFolder);
  if (!Start(error)) return false;
  if (options.openAudio) audio_.Open();
  // SDL sends SDL_TEXTINPUT events only while text input is active.
  SDL_StartTextInput();
  Debug::Log("Window open: " + std::to_string(width_) + "x" + std::to_string(height_) + ", renderer " +
             rendererName());
  return true;
}

// Needs no SDL video subsystem, so video_started_ stays false and Close will not quit it. With
// window_ null, the hooks and the event pump skip their window parts.
bool WindowBackend::OpenOffscreen(int width, int height, std::string* error) {
  Close();
  offscreen_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_RGBA32);
  if (offscreen_ == nullptr) {
    if (error) *error = std::string("No surface: ") + SDL_GetError();
    return false;
  }
  renderer_ = SDL_CreateSoftwareRenderer(offscreen_);
  if (renderer_ == nullptr) {
    if (error) *error = std::string("No software renderer: ") + SDL_GetError();
    Close();
    return false;
  }
  width_ = offscreen_->w;
  height_ = offscreen_->h;
  fonts_.Open();
  return Start(error);
}

bool WindowBackend::Start(std::string* error) {
  // A null font library tells the painter that no fonts could be opened.
  painter_ = std::make_unique<Painter>(renderer_, fonts_.available() ? &fonts_ : nullptr);
  input_->SetWindowSize(width_, height_);
  InstallHooks();
  (void)error;
  return true;
}

// Tears down in reverse order of dependence: hooks while window_ still tells which were installed,
// the painter before its renderer, the renderer before the window or surface it draws to. Pointers
// are nulled and flags reset, so a second call destroys nothing twice.
void WindowBackend::Close() {
  RemoveHooks();
  audio_.Close();
  painter_.reset();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (offscreen_ != nullptr) SDL_FreeSurface(offscreen_);
  offscreen_ = nullptr;
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
  video_started_ = false;
  // -1 matches neither 0 nor 1, so the next window's first pump applies its vsync setting.
  vsync_ = -1;
}

std::string WindowBackend::rendererName() const {
  SDL_RendererInfo info{};
  if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0 || info.name == nullptr) return "";
  return info.name;
}

void WindowBackend::RefreshScreenInfo() {
  Screen::BackendSetWindowSize(width_, height_);
  if (window_ == nullptr) return;
  // SDL returns a negative index on failure; the first display is used then.
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  float ddpi = 0, hdpi = 0, vdpi = 0;
  if (SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) == 0 && ddpi > 0) Screen::BackendSetDpi(ddpi);
  std::vector<Resolution> modes;
  const int count = SDL_GetNumDisplayModes(display);
  // A failed query gives a negative count and the loop does not run. The cap bounds the quadratic
  // duplicate search.
  for (int i = 0; i < count && i < 256; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    Resolution r;
    r.width = m.w;
    r.height = m.h;
    r.refreshRateRatio = RefreshRate{static_cast<uint32_t>(std::max(0, m.refresh_rate)), 1};
    // SDL lists modes per pixel format too, so the same size and rate can come more than once.
    if (std::find(modes.begin(), modes.end(), r) == modes.end()) modes.push_back(r);
  }
  // Ascending by width, then height, then rate: 1280x720 at 60 Hz, 1280x720 at 144 Hz, 1920x1080
  // at 60 Hz.
  std::sort(modes.begin(), modes.end(), [](const Resolution& a, const Resolution& b) {
    if (a.width != b.width) return a.width < b.width;
    if (a.height != b.height) return a.height < b.height;
    return a.refreshRateRatio.value() < b.refreshRateRatio.value();
  });
  if (!modes.empty()) Screen::BackendSetResolutions(modes);
  SDL_DisplayMode desk{};
  if (SDL_GetDesktopDisplayMode(display, &desk) == 0) {
    Resolution r;
    r.width = desk.w;
    r.height = desk.h;
    r.refreshRateRatio = RefreshRate{static_cast<uint32_t>(std::max(0, desk.refresh_rate)), 1};
    Screen::BackendSetDesktopResolution(r);
  }
}

void WindowBackend::InstallHooks() {
  if (hooks_) return;
  hooks_ = true;
  if (fonts_.available()) ui::UILabel::SetTextMetrics(std::make_shared<TtfTextMetrics>(fonts_));
  FrameBuilder::SetFallbackAtlas(DefaultArt::Atlas());
  RefreshScreenInfo();
  if (window_ == nullptr) return;  // off-screen: no window to control
  Input::SetSource(input_);
  // The handler captures this, so RemoveHooks must clear it before the backend goes away.
  Screen::SetModeHandler([this](const ScreenModeRequest& request) {
    if (window_ == nullptr) return;
    // Zero stands for a normal or maximised window; the two full-screen modes replace it.
    Uint32 fs = 0;
    if (request.mode == FullScreenMode::ExclusiveFullScreen) fs = SDL_WINDOW_FULLSCREEN;
    if (request.mode == FullScreenMode::FullScreenWindow) fs = SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (fs == SDL_WINDOW_FULLSCREEN) {
      // SDL_WINDOW_FULLSCREEN uses the display mode stored on the window, so it is set before the
      // switch.
      SDL_DisplayMode m{SDL_PIXELFORMAT_UNKNOWN, request.width, request.height, request.refreshRate, nullptr};
      SDL_SetWindowDisplayMode(window_, &m);
    }
    if (SDL_SetWindowFullscreen(window_, fs) != 0)
      Debug::LogWarning(std::string("The screen mode could not be applied: ") + SDL_GetError());
    if (fs == 0) {
      if (request.mode == FullScreenMode::MaximizedWindow) {
        SDL_MaximizeWindow(window_);
      } else {
        // Leaves a maximised state first, so that the size applies to a normal window.
        SDL_RestoreWindow(window_);
        SDL_SetWindowSize(window_, request.width, request.height);
      }
    }
    // The size is read back, since the window may not get exactly what was requested.
    SDL_GetRendererOutputSize(renderer_, &width_, &height_);
    input_->SetWindowSize(width_, height_);
    Screen::BackendSetFullScreenMode(request.mode);
    Screen::BackendSetWindowSize(width_, height_);
  });
  Application::SetClipboardHandler(
      [] {
        char* text = SDL_GetClipboardText();
        std::string out = text != nullptr ? text : "";
        // SDL hands the text over to the caller, who frees it with SDL_free once it is copied.
        SDL_free(text);
        return out;
      },
      [](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
  Application::SetOpenURLHandler([](const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) Debug::LogWarning("The browser could not be opened");
  });
}

// Must run while window_ is still set; otherwise the early return below would leave the input
// source and the window's handlers installed.
void WindowBackend::RemoveHooks() {
  if (!hooks_) return;
  hooks_ = false;
  ui::UILabel::SetTextMetrics(nullptr);
  FrameBuilder::SetFallbackAtlas(nullptr);
  if (window_ == nullptr) return;
  // Another source may have been set since; only our own is taken out.
  if (Input::source() == input_) Input::SetSource(nullptr);
  Screen::SetModeHandler(nullptr);
  Application::SetClipboardHandler(nullptr, nullptr);
  Application::SetOpenURLHandler(nullptr);
}

void WindowBackend::ApplyVSync() {
  // Any positive count means on, so 2 gives 1 here. The renderer is touched only when the value
  // changes.
  const int wanted = QualitySettings::vSyncCount() > 0 ? 1 : 0;
  if (wanted == vsync_ || window_ == nullptr) return;
  vsync_ = wanted;
  SDL_RenderSetVSync(renderer_, wanted);
}

void WindowBackend::PumpEvents(Engine& engine) {
  if (window_ == nullptr) return;
  ApplyVSync();
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (e.type == SDL_QUIT) {
      Application::Quit(0);
      continue;
    }
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        // Sent for resizes by the user and by code alike. The size is updated inside the loop, so
        // events queued later are pushed with the new size in place.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          SDL_GetRendererOutputSize(renderer_, &width_, &height_);
          input_->SetWindowSize(width_, height_);
          Screen::BackendSetWindowSize(width_, height_);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: engine.NotifyFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: engine.NotifyFocus(false); break;
        case SDL_WINDOWEVENT_MINIMIZED: engine.NotifyPause(true); break;
        case SDL_WINDOWEVENT_RESTORED: engine.NotifyPause(false); break;
        case SDL_WINDOWEVENT_CLOSE: Application::Quit(0); break;
        default: break;
      }
      continue;
    }
    input_->Push(e);
  }
}

void WindowBackend::Present() {
  if (renderer_ == nullptr) return;
  // The frame's code may hide the cursor (a right-button orbit); the window follows each frame.
  if (window_ != nullptr) SDL_ShowCursor(Cursor::visible() ? SDL_ENABLE : SDL_DISABLE);
  // Kept in frame_ after painting, so that ReadPixels can repaint it without building the scenes
  // again.
  FrameBuilder::Build(width_, height_, frame_);
  PaintFrame();
  if (window_ != nullptr) SDL_RenderPresent(renderer_);
}

void WindowBackend::PaintFrame() {
  // The clip rectangle is renderer state that outlasts a frame; a leftover one would cut off this
  // frame's drawing.
  SDL_RenderSetClipRect(renderer_, nullptr);
  // A frame that starts by clearing the whole target needs no clear of its own.
  const auto* first = frame_.commands.empty() ? nullptr : std::get_if<ClearCommand>(&frame_.commands.front());
  // At 320x240 a first clear of the full 320x240 skips the black clear. A clear of only half the
  // width, or another kind of command, does not.
  if (first == nullptr || first->area != PixelRect{0, 0, width_, height_}) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  painter_->Paint(frame_);
}

std::shared_ptr<Texture2D> WindowBackend::ReadPixels() {
  if (renderer_ == nullptr || width_ <= 0 || height_ <= 0) return nullptr;
  // Reading after a present is undefined for accelerated renderers: paint the
  // presented frame again into the back buffer and read that.
  PaintFrame();
  // The cast makes the product size_t, so large sizes do not overflow int.
  std::vector<Color32> top(static_cast<size_t>(width_) * height_);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, top.data(), width_ * 4) != 0) {
    Debug::LogError(std::string("Cannot read the frame back: ") + SDL_GetError());
    return nullptr;
  }
  auto tex = std::make_shared<Texture2D>(width_, height_, TextureFormat::RGBA32, false);
  std::vector<Color32> bottom(top.size());
  // SDL delivers the top row first, textures want the bottom row first: with height 240, row 0 is
  // copied from row 239 and row 239 from row 0.
  for (int y = 0; y < height_; ++y)
    std::copy_n(top.begin() + static_cast<ptrdiff_t>(height_ - 1 - y) * width_, width_,
                bottom.begin() + static_cast<ptrdiff_t>(y) * width_);
  tex->SetPixels32(bottom);
  return tex;
}

bool WindowBackend::CaptureToPng(const std::string& path) {
  std::shared_ptr<Texture2D> frame = ReadPixels();
  if (!frame) return false;
  const std::vector<uint8_t> png = frame->EncodeToPNG();
  // An empty encoding counts as failure, so no empty file is written.
  if (png.empty() || !File::WriteAllAtomic(path, png)) {
    Debug::LogError("Cannot write the screenshot " + path);
    return false;
  }
  return true;
}

}  // namespace ostrel::render
