#pragma once

// The files of batches cut short that the library shows brought in after all:
// the application ended after a file's clip was stored but before the
// batch's record said so. Such a file is neither counted nor listed as left.

#include <QFuture>

#include <vector>

#include "features/ingestion/domain/services/import_journal.h"

namespace korvel {

class KorvelDatabase;

// `imports` without the jobs whose file is a live clip touched since its
// batch began (and, for a job meant for a folder, linked to that folder).
// A batch with no job left is dropped. Reads the library on its thread; a
// library that cannot be read leaves the batches as they are.
QFuture<std::vector<InterruptedImport>> withoutFilesBroughtIn(KorvelDatabase& database,
                                                              std::vector<InterruptedImport> imports);

}  // namespace korvel
