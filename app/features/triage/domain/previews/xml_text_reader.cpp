/*
 * Reads a whole XML string in one pass and returns element texts, chosen either by qualified name
 * or by depth. Both functions loop until the reader stops, then ask finishedCleanly() whether it
 * stopped on an error; if so, the texts gathered so far are dropped and nullopt is returned.
 */
#include "features/triage/domain/previews/xml_text_reader.h"

#include <QXmlStreamReader>

#include <vector>

namespace korvel {
namespace {

// atEnd() is also true after a parse error, so only this check tells a complete document from a
// broken one. `error` may be null.
bool finishedCleanly(QXmlStreamReader& reader, QString* error) {
  if (!reader.hasError()) return true;
  if (error) *error = reader.errorString();
  return false;
}

}  // namespace

std::optional<QStringList> collectXmlElementTexts(const QString& xml, const QString& elementName, const QString& partName,
                                                  QString* error) {
  QXmlStreamReader reader(xml);
  QStringList texts;
  // Per open element: the index of its entry when it matches, else -1.
  std::vector<qsizetype> open;
  std::vector<qsizetype> openMatches;
  int openParts = 0;
  std::vector<bool> isPart;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        const QStringView name = reader.qualifiedName();
        if (name == elementName) {
          openMatches.push_back(texts.size());
          open.push_back(texts.size());
          // Added at the start tag, so results follow start order and an element without text
          // still yields an empty string.
          texts << QString();
        } else {
          open.push_back(-1);
        }
        const bool part = !partName.isEmpty() && name == partName;
        isPart.push_back(part);
        if (part) ++openParts;
        break;
      }
      case QXmlStreamReader::EndElement:
        if (!open.empty()) {
          if (open.back() >= 0) openMatches.pop_back();
          open.pop_back();
          if (isPart.back()) --openParts;
          isPart.pop_back();
        }
        break;
      case QXmlStreamReader::Characters:
        // With elementName "p" and partName "t", <p>x<t>a</t></p> gives "a"; with no partName it
        // gives "xa".
        if (partName.isEmpty() || openParts > 0)
          for (const qsizetype index : openMatches) texts[index] += reader.text();
        break;
      default:
        break;
    }
  }
  if (!finishedCleanly(reader, error)) return std::nullopt;
  return texts;
}

std::optional<QList<XmlElementText>> xmlElementsAtDepth(const QString& xml, int depth, QString* error) {
  QXmlStreamReader reader(xml);
  QList<XmlElementText> elements;
  // At depth 1, <a><b>x<c>y</c></b></a> yields one entry, b with "xy", since deeper text counts
  // too. A depth the document never reaches gives an empty list, not nullopt.
  int level = -1;  // the root element is level 0
  qsizetype current = -1;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        ++level;
        if (level == depth) {
          current = elements.size();
          elements << XmlElementText{reader.qualifiedName().toString(), reader.name().toString(), QString()};
        }
        break;
      case QXmlStreamReader::EndElement:
        // Compared before the decrement, while `level` is still that of the closing element.
        // Clearing `current` keeps text between siblings out of the previous entry.
        if (level == depth) current = -1;
        --level;
        break;
      case QXmlStreamReader::Characters:
        if (current >= 0) elements[current].text += reader.text();
        break;
      default:
        break;
    }
  }
  if (!finishedCleanly(reader, error)) return std::nullopt;
  return elements;
}

}  // namespace korvel
