// The web views' scene graph follows how the application set the web engine
// up before loading this library (core/platform/web_engine_graphics.h): when
// the engine draws on the processor, its views are shown by Qt Quick's
// software renderer, so no OpenGL library is loaded for them. Programs that
// link this library directly keep Qt Quick's default.

#include <QQuickWindow>
#include <QSGRendererInterface>

#include "core/platform/web_engine_graphics.h"

namespace korvel {
namespace {

[[maybe_unused]] const bool webSceneGraphChosen = [] {
  if (preparedWebEngineGraphics() == WebEngineGraphics::software)
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  return true;
}();

}  // namespace
}  // namespace korvel
