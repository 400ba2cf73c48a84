#pragma once

// A desktop that records what the export service asks of it and opens
// nothing. Opening can be held until the test lets it finish.

#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "core/platform/desktop_files.h"
#include "features/brief_studio/domain/services/export_service.h"

namespace korvel::test {

class FakeDesktopFiles final : public DesktopFiles {
 public:
  std::optional<QString> openFailure;
  bool fileManagerAnswers = false;
  CommandOutcome commandOutcome;
  QStringList opened;
  QStringList shown;
  std::vector<CommandLine> commands;
  // While set, openFile waits for `releaseOpen`.
  bool holdOpen = false;

  QFuture<std::optional<QString>> openFile(const QString& path) override {
    opened << path;
    if (!holdOpen) return QtFuture::makeReadyFuture(openFailure);
    held_ = std::make_shared<QPromise<std::optional<QString>>>();
    held_->start();
    return held_->future();
  }
  // Lets a held open finish (with `openFailure`).
  void releaseOpen() {
    if (!held_) return;
    held_->addResult(openFailure);
    held_->finish();
    held_.reset();
  }
  bool isOpenHeld() const { return static_cast<bool>(held_); }
  QFuture<bool> showItem(const QString& path) override {
    shown << path;
    return QtFuture::makeReadyFuture(fileManagerAnswers);
  }
  QFuture<CommandOutcome> run(const QString& program, const QStringList& arguments) override {
    commands.push_back({program, arguments});
    return QtFuture::makeReadyFuture(commandOutcome);
  }

 private:
  std::shared_ptr<QPromise<std::optional<QString>>> held_;
};

}  // namespace korvel::test
