#include "core/platform/web_engine_graphics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <unistd.h>

// QtGui's slot for the shared context (exported, not in its public headers);
// the web engine reads it when its library loads and when it starts.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace korvel {
namespace {

std::optional<WebEngineGraphics>& preparedChoice() {
  static std::optional<WebEngineGraphics> choice;
  return choice;
}

bool openableDevice(const QString& path) {
  return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

// Mesa's reading of a yes/no variable.
bool mesaYes(const QByteArray& value) {
  const QByteArray v = value.trimmed().toLower();
  return v == "1" || v == "true" || v == "y" || v == "yes";
}

bool makeSharedGlContext() {
  if (QOpenGLContext* existing = qt_gl_global_share_context()) return existing->isValid();
  auto* context = new QOpenGLContext(QCoreApplication::instance());
  context->setFormat(QSurfaceFormat::defaultFormat());
  if (!context->create()) {
    delete context;
    return false;
  }
  qt_gl_set_global_share_context(context);
  return true;
}

// The engine reads the shared context's format as it starts, also when it
// draws without OpenGL (with none, it warns, and its start-up report reads
// through a null context). A context that is never created answers with its
// format and loads no OpenGL library.
void setFormatOnlyShareContext() {
  if (qt_gl_global_share_context()) return;
  auto* context = new QOpenGLContext(QCoreApplication::instance());
  context->setFormat(QSurfaceFormat::defaultFormat());
  qt_gl_set_global_share_context(context);
}

// The engine's start sets up the platform's OpenGL (GLX on X11) even when it
// will not draw with it, and with Mesa that alone loads the software
// rasteriser and its shader compiler. The X11 platform picks its OpenGL
// integration once, on first use, from QT_XCB_GL_INTEGRATION: it is asked here
// with the variable at "none", then the variable is put back, so programs the
// application starts later keep their OpenGL.
void settleWithoutOpenGlIntegration() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  const char* name = "QT_XCB_GL_INTEGRATION";
  const bool had = qEnvironmentVariableIsSet(name);
  const QByteArray previous = qgetenv(name);
  qputenv(name, "none");
  QOpenGLContext::supportsThreadedOpenGL();  // a question to the platform, which settles its integration
  if (had)
    qputenv(name, previous);
  else
    qunsetenv(name);
}

// When the engine starts without OpenGL it warns that it found no graphics
// backend; on this path that is the choice made, not a fault, so that one
// line stays out of the log. Every other message goes on as before.
QtMessageHandler handlerBeforeEngineStart = nullptr;

void dropNoOpenGlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.trimmed() == QLatin1String("No suitable graphics backend found")) return;
  if (handlerBeforeEngineStart) handlerBeforeEngineStart(type, context, message);
}

}  // namespace

WebEngineGraphicsHints WebEngineGraphicsHints::fromSystem(const QString& deviceFolder) {
  WebEngineGraphicsHints hints;
  hints.quickBackend = qEnvironmentVariable("QT_QUICK_BACKEND");
  if (hints.quickBackend.isEmpty()) hints.quickBackend = qEnvironmentVariable("QMLSCENE_DEVICE");
  hints.softwareGlForced = mesaYes(qgetenv("LIBGL_ALWAYS_SOFTWARE"));
  const QDir dri(deviceFolder + QStringLiteral("/dri"));
  for (const QString& node : dri.entryList({QStringLiteral("renderD*")}, QDir::Files | QDir::System))
    hints.gpuDevice = hints.gpuDevice || openableDevice(dri.filePath(node));
  // The NVIDIA driver may run without render nodes.
  hints.gpuDevice = hints.gpuDevice || openableDevice(deviceFolder + QStringLiteral("/nvidiactl"));
  return hints;
}

WebEngineGraphics chooseWebEngineGraphics(const WebEngineGraphicsHints& hints) {
  const QString backend = hints.quickBackend.trimmed().toLower();
  if (backend == QLatin1String("software") || backend == QLatin1String("softwarecontext"))
    return WebEngineGraphics::software;
  if (hints.softwareGlForced || !hints.gpuDevice) return WebEngineGraphics::software;
  return WebEngineGraphics::openGl;
}

WebEngineGraphics prepareWebEngineGraphics() {
  if (preparedChoice()) return *preparedChoice();
  WebEngineGraphics choice = chooseWebEngineGraphics(WebEngineGraphicsHints::fromSystem());
  // A context made already (by a program that links the engine) is used as it is.
  if (QOpenGLContext* existing = qt_gl_global_share_context(); existing && existing->isValid())
    choice = WebEngineGraphics::openGl;
  if (choice == WebEngineGraphics::openGl && !makeSharedGlContext()) choice = WebEngineGraphics::software;
  if (choice == WebEngineGraphics::software) {
    settleWithoutOpenGlIntegration();
    setFormatOnlyShareContext();
    handlerBeforeEngineStart = qInstallMessageHandler(dropNoOpenGlWarning);
  }
  preparedChoice() = choice;
  return choice;
}

std::optional<WebEngineGraphics> preparedWebEngineGraphics() { return preparedChoice(); }

}  // namespace korvel
