#pragma once

// A hand-made subject taxonomy: domains, each with subgroups, each with the
// terms that indicate it. Texts are matched by substring against the terms.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "core/utils/json.h"

namespace korvel {

struct SubjectClass {
  QString domain;
  QString subgroup;
  bool operator==(const SubjectClass&) const = default;
};

class SubjectCodex {
 public:
  using Subgroups = QList<std::pair<QString, QStringList>>;
  using Data = QList<std::pair<QString, Subgroups>>;

  SubjectCodex() = default;
  explicit SubjectCodex(Data data) : data_(std::move(data)) {}

  // The plain form (domain -> subgroup -> terms) or the enveloped form (an
  // object with "version" and "data"). Throws `std::invalid_argument` when a
  // member has the wrong type.
  static SubjectCodex fromJson(const OrderedJson& object);

  const Data& data() const { return data_; }

  // The first (domain, subgroup) one of whose terms occurs in the lower-cased
  // text; terms are compared as stored.
  std::optional<SubjectClass> classify(const QString& text) const;

  // "domain::subgroup" of every text that classifies, without repeats, in order.
  QStringList classifyAll(const QStringList& texts) const;

 private:
  Data data_;
};

}  // namespace korvel
