/*
 * Opens an SDL window with an OpenGL context and keeps its mode, vsync state and sizes in a
 * private State. Create brings up video, sets the GL attributes, then makes the window and the
 * context, in that order because each step relies on the one before. The size getters answer from
 * cached values, which OnResized refreshes from SDL. SetFullscreen and ToggleFullscreen both go
 * through SetMode, so `mode` changes in one place after creation.
 */
#include "engine/platform/window.h"

#include "engine/core/log.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace mud {

// Keeps the SDL types out of the header. Null handles mark what has not been created yet, which
// lets the destructor clean up after a Create that stopped halfway.
struct Window::State {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  WindowMode mode = WindowMode::Windowed;
  bool vsync = false;
  glm::ivec2 windowSize{0, 0};
  glm::ivec2 drawableSize{0, 0};
  bool ownsVideoSubsystem = false;
};

namespace {

// Logs the message in every case and copies it out only when the caller passed a string.
void Fail(std::string* error, const std::string& what) {
  std::string line = "Window: " + what;
  Log::Line(line);
  if (error) *error = line;
}

// A headless machine has no display server; SDL would then probe Wayland and X11 and fail with a
// confusing XDG_RUNTIME_DIR message. The offscreen driver gives a real (software) GL context.
void ChooseHeadlessDriverIfNeeded() {
  // A driver chosen through the environment wins over the choice made here.
  if (std::getenv("SDL_VIDEODRIVER")) return;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  if ((display && *display) || (wayland && *wayland)) return;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  Log::Line("Window: no display found, using the offscreen video driver");
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<Window> self(new Window());
  self->state_ = std::make_unique<State>();
  State& s = *self->state_;

  // If something else already started SDL video, this window does not own it and leaves it running
  // on destruction.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    ChooseHeadlessDriverIfNeeded();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      Fail(error, std::string("SDL video init failed: ") + SDL_GetError());
      return nullptr;
    }
    s.ownsVideoSubsystem = true;
  }

  // These attributes are global to SDL and are read when the window and context are created, so
  // they must be set first. The reset drops values left by an earlier window.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The renderer draws the scene straight into the window when it can (a software rasteriser
  // pays for every full-screen copy), so the window needs depth; multisampling stays in the
  // renderer's own targets.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // A zero or negative size falls back to 1280x720, each side on its own.
  const int w = options.widthPx > 0 ? options.widthPx : 1280;
  const int h = options.heightPx > 0 ? options.heightPx : 720;
  s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!s.window) {
    Fail(error, std::string("SDL_CreateWindow failed: ") + SDL_GetError());
    return nullptr;  // the destructor releases the video subsystem
  }
  s.mode = options.fullscreen ? WindowMode::BorderlessFullscreen : WindowMode::Windowed;

  s.context = SDL_GL_CreateContext(s.window);
  if (!s.context) {
    Fail(error, std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(s.window, s.context) != 0) {
    Fail(error, std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError());
    return nullptr;
  }
  // epoxy reports 10 * major + minor, so 3.3 is 33 and 4.6 is 46. It asks the driver, which needs
  // the context to be current by now.
  if (epoxy_gl_version() < 33) {
    Fail(error, "OpenGL 3.3 is required, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                    std::to_string(epoxy_gl_version() % 10));
    return nullptr;
  }
  // The swap interval belongs to the current context, so this comes after MakeCurrent. The result
  // is ignored: a driver without vsync still gets a window.
  self->SetVsync(options.vsync);
  // Fills the cached sizes before the log line or a caller reads them.
  self->OnResized();
  Log::Line("Window: " + std::to_string(s.windowSize.x) + "x" + std::to_string(s.windowSize.y) + " (drawable " +
            std::to_string(s.drawableSize.x) + "x" + std::to_string(s.drawableSize.y) + "), " +
            self->GlDescription());
  return self;
}

Window::~Window() {
  if (!state_) return;
  // Teardown runs in reverse order of creation: context, window, then the video subsystem if this
  // window started it.
  if (state_->context) SDL_GL_DeleteContext(state_->context);
  if (state_->window) SDL_DestroyWindow(state_->window);
  if (state_->ownsVideoSubsystem) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(state_->window); }

glm::ivec2 Window::DrawableSize() const { return state_->drawableSize; }
glm::ivec2 Window::WindowSize() const { return state_->windowSize; }

float Window::PixelScale() const {
  // Guards the division; a scale of 1 treats window coordinates as pixels. Otherwise a 2560 pixel
  // drawable in a 1280 wide window gives 2.
  if (state_->windowSize.x <= 0) return 1.0f;
  return static_cast<float>(state_->drawableSize.x) / static_cast<float>(state_->windowSize.x);
}

bool Window::SetMode(WindowMode mode) {
  State& s = *state_;
  if (mode == s.mode) return true;
  // Zero flags is what SDL takes as windowed, so that mode needs no branch of its own.
  Uint32 flags = 0;
  if (mode == WindowMode::BorderlessFullscreen) flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (mode == WindowMode::ExclusiveFullscreen) {
    // The native mode of the display the window is on: the resolution scale, not a video mode, is how a
    // player trades sharpness for speed.
    SDL_DisplayMode native;
    const int display = SDL_GetWindowDisplayIndex(s.window);
    // The tests run left to right and stop at the first failure, so `native` is filled before it
    // is used. SDL applies a window's display mode only in exclusive fullscreen, so it is set
    // before the switch.
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &native) != 0 || SDL_SetWindowDisplayMode(s.window, &native) != 0) {
      Log::Line(std::string("Window: no display mode for exclusive fullscreen: ") + SDL_GetError());
      return false;
    }
    flags = SDL_WINDOW_FULLSCREEN;
  }
  if (SDL_SetWindowFullscreen(s.window, flags) != 0) {
    Log::Line(std::string("Window: fullscreen switch refused: ") + SDL_GetError());
    return false;
  }
  // Recorded only once SDL has accepted the switch, so a refusal keeps the old mode and cached
  // sizes.
  s.mode = mode;
  OnResized();
  return true;
}

WindowMode Window::Mode() const { return state_->mode; }

void Window::SetFullscreen(bool fullscreen) {
  SetMode(fullscreen ? WindowMode::BorderlessFullscreen : WindowMode::Windowed);
}

void Window::ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }
bool Window::IsFullscreen() const { return state_->mode != WindowMode::Windowed; }

bool Window::SetVsync(bool on) {
  if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0) {
    Log::Line(std::string("Window: swap interval not changed: ") + SDL_GetError());
    state_->vsync = false;
    return false;
  }
  state_->vsync = on;
  return true;
}

bool Window::VsyncEnabled() const { return state_->vsync; }


void Window::SetWindowSize(int widthPx, int heightPx) {
  // A bad size is dropped before it reaches SDL, and the window keeps the size it has.
  if (widthPx <= 0 || heightPx <= 0) {
    Log::Line("Window: ignoring size " + std::to_string(widthPx) + "x" + std::to_string(heightPx));
    return;
  }
  SDL_SetWindowSize(state_->window, widthPx, heightPx);
  OnResized();
}

// Also called straight after this class changes the mode or size, so the getters need not wait for
// the resize event.
void Window::OnResized() {
  SDL_GetWindowSize(state_->window, &state_->windowSize.x, &state_->windowSize.y);
  SDL_GL_GetDrawableSize(state_->window, &state_->drawableSize.x, &state_->drawableSize.y);
  // Some drivers (offscreen among them) report no drawable size; the window size is then right.
  if (state_->drawableSize.x <= 0 || state_->drawableSize.y <= 0) state_->drawableSize = state_->windowSize;
}

uint32_t Window::SdlWindowId() const { return SDL_GetWindowID(state_->window); }

std::string Window::GlDescription() const {
  auto str = [](GLenum name) {
    // glGetString returns null on an error, such as no current context, and a std::string must not
    // be built from null.
    const GLubyte* s = glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return "GL " + str(GL_VERSION) + " on " + str(GL_RENDERER);
}

}  // namespace mud
