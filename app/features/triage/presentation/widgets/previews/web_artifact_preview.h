#pragma once

// A web page shown live under a mock browser bar: traffic-light dots, back
// and reload, the address in a pill, and a spinner while a page loads (a
// lock once it has). The page sits in a 560-pixel-high view, made when the
// pane opens and released when it closes. A new address loads in the same
// view; the same address does nothing. An address that is not an http or
// https address with a host shows the bar with its text over an empty page,
// and nothing loads. A page that has sent nothing after a second says above
// the page what it waits for; one with no answer in 30 seconds is stopped,
// and says so there.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;
class QWebEngineView;

namespace korvel {

class BusySpinner;
class ElidedLabel;
class KorvelIconView;

// Hosts of the public video sites whose pages get the media icon in the
// bar, and the video service's privacy-enhanced embed host.
struct WebPreviewHosts {
  static const QStringList& videoSites();
  static const QString& videoEmbedHost();
};

class WebArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 860;
  static constexpr int kPageHeight = 560;

  explicit WebArtifactPreview(QString address, QWidget* parent = nullptr);
  ~WebArtifactPreview() override;

  // Loads `address` in the same view unless it is the one shown.
  Q_INVOKABLE void setAddress(const QString& address);
  const QString& address() const { return address_; }
  // Whether the address may load (http or https with a host).
  bool isLoadable() const { return loadable_; }
  bool isLoading() const { return loading_; }
  // What the pane says above the page while it waits, or once it gave up; empty otherwise.
  QString waitText() const;
  // How long a page may take to answer before its load is stopped.
  void setAnswerTimeout(int ms) { answerDeadline_.setInterval(ms); }
  bool showsMediaIcon() const;
  QWebEngineView* view() const { return view_; }
  ElidedLabel* addressLabel() const { return addressText_; }
  QToolButton* backButton() const { return back_; }
  QToolButton* reloadButton() const { return reload_; }
  // How many times a load was asked of the view (a new address, not the same one twice).
  int loadCount() const { return loadCount_; }

  // Whether an address belongs to one of the public video sites.
  static bool isVideoSiteAddress(const QString& address);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void load();
  void setLoading(bool loading);
  void applyLook();

  QString address_;
  bool loadable_ = false;
  bool loading_ = false;
  int loadCount_ = 0;
  QWidget* column_;
  QWidget* bar_;
  QWidget* pageBox_;
  QList<QWidget*> dots_;
  QWidget* mediaBox_ = nullptr;
  KorvelIconView* mediaIcon_ = nullptr;
  QToolButton* back_;
  QToolButton* reload_;
  QWidget* pill_;
  ElidedLabel* addressText_;
  BusySpinner* spinner_;
  KorvelIconView* lock_;
  QLabel* waitWords_;
  QTimer waitShown_;       // a second into a load without an answer: the words show
  QTimer answerDeadline_;  // no answer by then: the load is stopped
  bool answered_ = false;  // the page has sent something of itself
  QWebEngineView* view_;
};

}  // namespace korvel
