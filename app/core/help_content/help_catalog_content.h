#pragma once

// The catalog's content, kept apart from the catalog's lookups.

#include "core/help_content/help_catalog.h"

namespace korvel {

HelpCatalog buildKorvelHelpCatalog();

}  // namespace korvel
