#pragma once

// A web source is asked what it holds before a media pane hands it to its
// player. Setting a player's source makes the media framework open it, and
// that call can hold the UI thread for up to a second while the server keeps
// still or answers with an error. The probe asks on the application's own,
// asynchronous network stack instead, through the previews' proxy under the
// player's route (so it reaches what the player would, no more, and a refused
// address is reported as the route reports it), and lets go of the answer once
// its head has arrived. Only an answer that can be media goes to the player;
// an error status, a page or no answer in time is told in words without
// touching it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace korvel {

// What a web source answered the probe.
enum class PreviewMediaAnswer {
  media,     // a media type, or none named: the player may try it
  notMedia,  // a page, a picture, a document: nothing a player plays
  failed,    // an error status, or no answer at all (refused, not found)
  noAnswer,  // no answer's head within the time
};

// Whether an answer of `status` (0: none) naming `contentType` (its header,
// parameters included; empty when it names none) can be played.
PreviewMediaAnswer previewMediaAnswerOf(int status, const QByteArray& contentType);

class PreviewMediaProbe : public QObject {
  Q_OBJECT
 public:
  // Asks `url` through the previews' proxy as `client` (the player's route's
  // name, so refusals are the route's). `answered` is emitted once.
  PreviewMediaProbe(const QUrl& url, const QString& client, int timeoutMs, QObject* parent);
  ~PreviewMediaProbe() override;

  // The answer's status (0 when none came) and the words of a failure that
  // is not the source's own (no answer in time).
  int status() const { return status_; }
  QString failureWords() const { return failureWords_; }

 Q_SIGNALS:
  void answered(PreviewMediaAnswer answer);

 private:
  void finish(PreviewMediaAnswer answer);
  void readHead();

  QUrl url_;
  QNetworkAccessManager* network_;
  QNetworkReply* reply_ = nullptr;
  QTimer* deadline_;
  int timeoutMs_;
  int status_ = 0;
  QString failureWords_;
  bool done_ = false;
};

}  // namespace korvel
