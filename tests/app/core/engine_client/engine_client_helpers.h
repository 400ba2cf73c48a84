#pragma once

// A client of the real engine program in a private folder, and looks at the
// engine's process through /proc.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "core/engine_client/gravelock_engine_client.h"

namespace korvel::test {

// The engine program of this build.
QString engineProgramPath();

// The processes whose parent is this test process and whose program is the engine.
QList<qint64> engineChildren();
bool processExists(qint64 pid);
// A file of /proc/<pid>, e.g. "cmdline" or "environ".
QByteArray procFile(qint64 pid, const char* name);
void signalProcess(qint64 pid, int signal);
// A socket file bound and closed again: what a killed engine leaves.
void leaveStaleSocket(const QString& path);

class EngineClientFixture {
 public:
  EngineClientFixture();
  ~EngineClientFixture();

  GravelockEngineClient& client() { return *client_; }
  QString supportDir() const { return dir_.filePath("support"); }
  QString supportFile(const QString& name) const { return supportDir() + '/' + name; }
  // A file with `content` in the fixture's folder.
  QString writeFile(const QString& name, const QByteArray& content) const;
  // Disposes the client and makes a new one on the same folder.
  void restartClient(EngineClientOptions options = {});

 private:
  QTemporaryDir dir_;
  std::unique_ptr<GravelockEngineClient> client_;
};

}  // namespace korvel::test
