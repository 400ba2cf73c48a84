#pragma once

// The fill-in step before a brief is copied or exported: when the brief holds
// fill-in fields ({{name}}) that nothing fills, a dialog asks for their
// values. The answer is a map from name to the text typed (as typed, possibly
// blank), an empty map when there is nothing to fill, or nothing when the user
// cancelled (Cancel, Escape or a click outside the dialog).

#include <QDialog>
#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "features/brief_studio/domain/models/brief_studio_models.h"

class QLineEdit;

namespace korvel {

using BriefVariableValues = QMap<QString, QString>;

class VariablePromptDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kContentWidth = 420;

  VariablePromptDialog(const QStringList& names, QWidget* parent = nullptr);

  // The field of `name`, or null.
  QLineEdit* field(const QString& name) const;
  // Every name with the text of its field.
  BriefVariableValues values() const;

 private:
  QStringList names_;
  QMap<QString, QLineEdit*> fields_;
};

// Composes the brief to learn which fields are unfilled and, when there are
// any, asks for them over `context`'s window. Finishes on the UI thread.
QFuture<std::optional<BriefVariableValues>> resolveBriefVariables(QWidget* context,
                                                                  const std::vector<BriefSectionModel>& sections,
                                                                  const BriefDocumentModel& brief, bool minifyContext);

}  // namespace korvel
