#include "features/taxonomy/data/taxonomy_repository.h"

#include "core/utils/json.h"
#include "core/utils/number_text.h"

namespace korvel {

QStringList TaxonomyRepository::decodeStringList(const QString& json) {
  const std::string text = toStd(json);
  const OrderedJson document = OrderedJson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_array()) return {};
  QStringList terms;
  for (const OrderedJson& element : document) {
    QString term;
    if (element.is_string()) {
      term = fromStd(element.get<std::string>());
    } else if (element.is_number_integer()) {
      term = element.is_number_unsigned() ? QString::number(element.get<std::uint64_t>())
                                          : QString::number(element.get<std::int64_t>());
    } else if (element.is_number_float()) {
      term = shortestDoubleText(element.get<double>());
    } else {
      term = fromStd(element.dump());
    }
    term = term.trimmed();
    if (!term.isEmpty()) terms << term;
  }
  return terms;
}

}  // namespace korvel
