#pragma once

// How the web engine draws. With a graphics card it composites through an
// OpenGL context shared with the rest of the application. The web previews
// load the engine late, so that context is made right before the engine
// loads, once, on the UI thread (linked into the program, the engine would
// make it as the application starts).
//
// Without a graphics card OpenGL is Mesa's software rasteriser, whose shader
// compiler alone keeps some 60 MB mapped for the life of the process once a
// context exists. There the engine draws on the processor instead: Chromium's
// software compositor, shown through Qt Quick's software scene graph, which
// needs no OpenGL library at all. Web pages look the same; what a GPU would
// add (WebGL, accelerated compositing) is not there to lose.

#include <QString>

#include <optional>

namespace korvel {

enum class WebEngineGraphics { openGl, software };

// What the choice rests on.
struct WebEngineGraphicsHints {
  QString quickBackend;        // QT_QUICK_BACKEND (or the older QMLSCENE_DEVICE): the user's own choice
  bool softwareGlForced = false;  // LIBGL_ALWAYS_SOFTWARE: Mesa told to rasterise on the processor
  bool gpuDevice = false;      // a graphics device this user may open (a DRM render node, an NVIDIA device)

  // Read from the environment and from the device folder (`/dev` but in tests).
  static WebEngineGraphicsHints fromSystem(const QString& deviceFolder = QStringLiteral("/dev"));
};

WebEngineGraphics chooseWebEngineGraphics(const WebEngineGraphicsHints& hints);

// Sets the application up for the web engine before its library loads; UI
// thread, once (later calls give the first answer). OpenGL when the hints
// choose it and the shared context can be made; software otherwise.
WebEngineGraphics prepareWebEngineGraphics();

// What prepareWebEngineGraphics chose, none before it ran. The web companion
// reads it as it loads to pick its scene graph.
std::optional<WebEngineGraphics> preparedWebEngineGraphics();

}  // namespace korvel
