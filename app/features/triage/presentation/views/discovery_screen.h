#pragma once

// The discovery view: a header band that introduces the search workflow,
// then, scrolling, the graph of the library's keyword connections (whose
// nodes start a discovery for one term) and the discovery workbench. The
// screen keeps no state: the query and results live in the discovery
// notifier and survive leaving the view.

#include <QWidget>

class QBoxLayout;
class QScrollArea;

namespace korvel {

class ContextDiscoveryVisualization;
class ProviderContainer;
class WebDiscoverySection;

class DiscoveryScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kContentMaxWidth = 900;

  explicit DiscoveryScreen(ProviderContainer& container, QWidget* parent = nullptr);

  QScrollArea* scrollArea() const { return scroll_; }
  ContextDiscoveryVisualization* graph() const { return graph_; }
  WebDiscoverySection* workbench() const { return workbench_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The header stays put, so the wheel over it scrolls the page below.
  void wheelEvent(QWheelEvent* event) override;

 private:
  QScrollArea* scroll_;
  ContextDiscoveryVisualization* graph_;
  WebDiscoverySection* workbench_;
  QWidget* flowCard_;
  QBoxLayout* header_;
};

}  // namespace korvel
