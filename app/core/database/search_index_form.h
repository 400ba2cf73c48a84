#pragma once

// The form of the live search indexes of a file.
//
// This build's indexes fold every word (search_tokenizers.h). A file of an
// earlier version keeps the indexes it had — the word index on SQLite's
// unicode61 tokenizer, the trigram index on its trigram tokenizer — until the
// folded ones, built beside them in the background (search_index_rebuild.h),
// take their place; until then searches ask the earlier indexes in their own
// terms.

namespace korvel {

class DatabaseConnection;

enum class SearchIndexForm { earlier, folded };

// The form of clip_search now. Read from the schema once and again after the
// schema changed; on the database thread.
SearchIndexForm searchIndexForm(DatabaseConnection& c);

}  // namespace korvel
