#include "core/platform/gl_share_context.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// QtGui's slot for the shared context (exported, not in its public headers);
// the web engine reads it when its library loads.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace korvel {

bool ensureGlobalGlShareContext() {
  if (qt_gl_global_share_context()) return true;
  auto* context = new QOpenGLContext(QCoreApplication::instance());
  context->setFormat(QSurfaceFormat::defaultFormat());
  if (!context->create()) {
    delete context;
    return false;
  }
  qt_gl_set_global_share_context(context);
  return true;
}

}  // namespace korvel
