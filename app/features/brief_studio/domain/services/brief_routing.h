#pragma once

// The routing refresh of a brief: its health score, and the category and
// relevance the taxonomy service gives its text. The studio runs it after a
// brief is created or reset and after a section is added, inserted, edited or
// deleted.
//
// A brief whose title and sections are all blank is routed with no category
// and no relevance, without asking the service. When the service cannot be
// obtained or asked, the brief keeps its category and relevance (a warning is
// logged) and the health score is still written; an empty suggestion list
// clears both.

#include <QFuture>
#include <QString>

namespace korvel {

class BriefStudioRepository;
class TaxonomyServiceSource;

// Finishes when the routing is stored (or at once when the brief is gone);
// fails only with a database error.
QFuture<void> refreshBriefRouting(BriefStudioRepository& repository, TaxonomyServiceSource& taxonomy,
                                  const QString& documentId);

// The text the taxonomy classifies: the title and every section's content in
// section order, one line feed apart, trimmed.
QString briefRoutingText(const QString& title, const QStringList& contents);

}  // namespace korvel
