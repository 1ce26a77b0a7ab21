#pragma once
// The desktop backend: one SDL window with an SDL renderer (accelerated where
// the machine has it, software otherwise, which also runs under Xvfb), real
// fonts, input and sound. Each frame the application calls PumpEvents before
// Engine::Tick and Present after it:
//
//   backend.PumpEvents(engine);   // window events, input for the snapshot
//   engine.Tick(dt);
//   backend.Present();            // build the frame, paint, show
//
// Opening installs the engine hooks: the screen's size, DPI, resolutions and
// mode handler, the clipboard, URL opening (https only, as the engine
// checks), the toolkit's text metrics and the built-in art for sprites
// without an atlas. Closing removes them again.

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/world/texture.h"
#include "platform/render/audio_output.h"
#include "platform/render/draw_list.h"
#include "platform/render/fonts.h"
#include "platform/render/sdl_input.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace ostrel {
class Engine;
}

namespace ostrel::render {

class Painter;

struct WindowOptions {
  std::string title = "Varn";
  int width = 1280;
  int height = 720;
  std::optional<int> x, y;     // on the desktop; centred when not given
  bool hidden = false;         // tests and tools that only read pixels back
  bool software = false;       // force the software renderer
  bool openAudio = true;
  std::string fontFolder;      // empty: the DejaVu package folder
};

class WindowBackend {
 public:
  WindowBackend();
  ~WindowBackend();
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  // A display server to open a window on ($DISPLAY or $WAYLAND_DISPLAY).
  static bool DisplayAvailable();

  // False with the reason in *error when no window could be made.
  bool Open(const WindowOptions& options, std::string* error);
  // Draws into an off-screen surface with the software renderer: no window,
  // no display, no input (benchmarks and pixel tests).
  bool OpenOffscreen(int width, int height, std::string* error);
  void Close();
  bool isOpen() const { return renderer_ != nullptr; }

  // Window and input events of this frame. Focus and minimising reach the
  // engine's components; a close request asks the application to quit.
  void PumpEvents(Engine& engine);
  // Builds the frame from the scenes, paints and presents it.
  void Present();

  // The presented frame read back (rows bottom first, like every texture).
  std::shared_ptr<Texture2D> ReadPixels();
  // Writes the presented frame as PNG (atomically); false on failure, logged.
  bool CaptureToPng(const std::string& path);

  int width() const { return width_; }
  int height() const { return height_; }
  SdlInputSource& input() { return *input_; }
  std::shared_ptr<SdlInputSource> inputSource() { return input_; }
  FontLibrary& fonts() { return fonts_; }
  AudioOutput& audio() { return audio_; }
  const DrawList& lastFrame() const { return frame_; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  // "software", "opengl", ... as SDL names the renderer.
  std::string rendererName() const;

 private:
  bool Start(std::string* error);
  void InstallHooks();
  void RemoveHooks();
  void ApplyVSync();
  void RefreshScreenInfo();
  void PaintFrame();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* offscreen_ = nullptr;
  std::unique_ptr<Painter> painter_;
  std::shared_ptr<SdlInputSource> input_;
  FontLibrary fonts_;
  AudioOutput audio_;
  DrawList frame_;
  int width_ = 0;
  int height_ = 0;
  int vsync_ = -1;
  bool hooks_ = false;
  bool video_started_ = false;
};

}  // namespace ostrel::render
