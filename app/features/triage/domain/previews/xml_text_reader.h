#pragma once

// Text out of XML documents for the previews (document bodies, metadata,
// feeds): a streaming read with QXmlStreamReader, so a large document is
// never held as a tree. Elements are matched by their qualified name as
// written ("w:p"), the way the document formats name them. A document that is
// not well-formed gives none, whatever was read before the error. The
// "text content" of an element is every text and CDATA node beneath it,
// concatenated in document order.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace korvel {

// For every element named `elementName`, in the order of their start tags,
// its text content; with `partName`, only the text inside descendant elements
// of that name. A match nested in another match gets its own entry and also
// counts for the enclosing one.
std::optional<QStringList> collectXmlElementTexts(const QString& xml, const QString& elementName,
                                                  const QString& partName = QString(), QString* error = nullptr);

struct XmlElementText {
  QString qualifiedName;
  QString localName;
  QString text;  // text content
  bool operator==(const XmlElementText&) const = default;
};

// The elements `depth` levels below the root element (1: its children), in
// document order, with their text content.
std::optional<QList<XmlElementText>> xmlElementsAtDepth(const QString& xml, int depth, QString* error = nullptr);

}  // namespace korvel
