// A hidden window with a GL 3.3 context, the renderer and the fonts, for tests that draw for real.
// With no display it uses SDL's offscreen driver (Mesa); when nothing can be opened, `failure` says why
// and the members that could not be made stay null, so a fixture can skip its cases honestly.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/platform/window.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"

namespace mud::test {

struct GlContext {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;  // declared after the window, so it goes first (it needs the context)
  std::unique_ptr<FontSet> fonts;
  std::string failure;

  static std::unique_ptr<GlContext> Open(glm::ivec2 sizePx) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto gl = std::make_unique<GlContext>();
    WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    options.widthPx = sizePx.x;
    options.heightPx = sizePx.y;
    gl->window = Window::Create(options, &gl->failure);
    if (!gl->window) return gl;
    gl->renderer = Renderer::Create(&gl->failure);
    if (!gl->renderer) return gl;
    gl->fonts = FontSet::LoadDefault();
    if (!gl->fonts) gl->failure = "no fonts";
    return gl;
  }
  ~GlContext() {
    fonts.reset();
    renderer.reset();
    window.reset();
  }
};

}  // namespace mud::test
