#pragma once

// The controls of the map settings: word tags (mode, NSFW filter, the matrix
// effect, the exclusion lexicon with its pills, add field and actions), the
// map's layout (node spacing, zoom, graphic scale) and the analytical engine
// (triage sensitivity, minimum cluster size). Every control shows the
// settings notifier's state and writes through its operations; an undo shows
// at once.

#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;

namespace korvel {

class ProviderContainer;
class KorvelSwitch;
class SlidingSegmentedControl;
class FlowLayout;
class HalvexDnaSettingsNotifier;

// The slider steps: node spacing 0.7…1.6 in 9, zoom 0.5…3.0 in 18, triage sensitivity 0.1…0.9 in 8.
struct SettingsSliderScale {
  double min, max;
  int divisions;
  double valueAt(int step) const { return min + (max - min) * (double(step) / divisions); }
  int nearestStep(double value) const;
};
inline constexpr SettingsSliderScale kNodeSpacingScale{0.7, 1.6, 9};
inline constexpr SettingsSliderScale kZoomScale{0.5, 3.0, 18};
inline constexpr SettingsSliderScale kTriageScale{0.1, 0.9, 8};

// "89%" for a hair under 0.9 (truncated); the zoom's label rounds ("92%" for 0.9166…).
QString truncatedPercent(double value);
QString roundedPercentLabel(double value);

class HalvexDnaSettingsControls : public QWidget {
 public:
  static constexpr int kPillLimit = 36;

  explicit HalvexDnaSettingsControls(ProviderContainer& container, QWidget* parent = nullptr);

  // The add field's text to the lexicon, then an empty field.
  void addExclusion();
  // Opens the lexicon manager over this view; returns when it closes.
  void showLexiconManager();

  SlidingSegmentedControl* wordTagMode() const { return wordTagMode_; }
  KorvelSwitch* nsfwSwitch() const { return nsfw_; }
  KorvelSwitch* matrixSwitch() const { return matrix_; }
  QWidget* lexiconBlock() const { return lexiconBlock_; }
  QAbstractButton* lexiconToggle() const { return lexiconToggle_; }
  bool isLexiconExpanded() const { return expanded_; }
  const std::vector<QAbstractButton*>& lexiconPills() const { return pills_; }
  QAbstractButton* morePill() const { return more_; }
  QLineEdit* addField() const { return addField_; }
  QAbstractButton* addButton() const { return add_; }
  QAbstractButton* resetButton() const { return reset_; }
  QAbstractButton* clearButton() const { return clear_; }
  QSlider* nodeSpacingSlider() const { return spacing_; }
  QSlider* zoomSlider() const { return zoom_; }
  QSlider* sensitivitySlider() const { return sensitivity_; }
  QLabel* nodeSpacingValue() const { return spacingValue_; }
  QLabel* zoomValue() const { return zoomValue_; }
  QLabel* sensitivityValue() const { return sensitivityValue_; }
  QLabel* lexiconCount() const { return lexiconCount_; }
  SlidingSegmentedControl* graphScale() const { return scale_; }
  SlidingSegmentedControl* minClusterSize() const { return clusters_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void rebuildPills();
  void restyle();
  HalvexDnaSettingsNotifier& settings() const;

  ProviderContainer& container_;
  bool expanded_ = true;
  QStringList shownWords_;
  SlidingSegmentedControl* wordTagMode_ = nullptr;
  KorvelSwitch* nsfw_ = nullptr;
  KorvelSwitch* matrix_ = nullptr;
  QLabel* nsfwValue_ = nullptr;
  QLabel* matrixValue_ = nullptr;
  QWidget* lexiconBlock_ = nullptr;
  QAbstractButton* lexiconToggle_ = nullptr;
  QLabel* lexiconCount_ = nullptr;
  QWidget* lexiconBody_ = nullptr;
  FlowLayout* pillFlow_ = nullptr;
  std::vector<QAbstractButton*> pills_;
  QAbstractButton* more_ = nullptr;
  QLineEdit* addField_ = nullptr;
  QAbstractButton* add_ = nullptr;
  QAbstractButton* reset_ = nullptr;
  QAbstractButton* clear_ = nullptr;
  QSlider* spacing_ = nullptr;
  QSlider* zoom_ = nullptr;
  QSlider* sensitivity_ = nullptr;
  QLabel* spacingValue_ = nullptr;
  QLabel* zoomValue_ = nullptr;
  QLabel* sensitivityValue_ = nullptr;
  SlidingSegmentedControl* scale_ = nullptr;
  SlidingSegmentedControl* clusters_ = nullptr;
};

}  // namespace korvel
