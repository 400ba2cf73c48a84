/*
 * Answers an extract request: checks access, recognises the file, sends it down one of four paths
 * and records the result in the engine's database. choose_path picks the path, whose branch leaves
 * a text in outcome or a message in failure. A failure goes to error_logs and comes back as the
 * response's error; a text that is not blank is turned into a term vector, stored under the file's
 * id and returned. Both inserts go through run_statement, which opens a connection for each call.
 */
#include "extraction/extract.h"

#include "binary_parser/binary_parser.h"
#include "binary_parser/read_limits.h"
#include "code/code_summary.h"
#include "core/engine_database.h"
#include "core/text_utils.h"
#include "extraction/audio_probe.h"
#include "extraction/text_reading.h"
#include "http/authorize.h"
#include "recognition/file_recognition.h"
#include "text/unicode_pattern.h"

namespace hub {
namespace {

enum class ExtractionPath { Code, Audio, PlainText, Document };

// The order settles overlaps: a .py file of type text/x-python goes to Code because the code
// extensions come before the mime tests. Extensions outside the audio list, such as aiff, reach
// Audio only through their mime type.
ExtractionPath choose_path(const FileContext& context) {
  const std::string& e = context.extension;
  if (e == "dart" || e == "py" || e == "rs" || e == "js" || e == "ts") return ExtractionPath::Code;
  if (context.mime.rfind("audio/", 0) == 0) return ExtractionPath::Audio;
  if (e == "flac" || e == "mp3" || e == "m4a" || e == "aac" || e == "wav" || e == "ogg") return ExtractionPath::Audio;
  if (context.mime.rfind("text/", 0) == 0) return ExtractionPath::PlainText;
  if (context.type_name == "Text file") return ExtractionPath::PlainText;
  return ExtractionPath::Document;
}

void run_statement(const AppState& state, const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
  DbConnection db(state.engine_db_path);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
    // Copied before finalize, which may change the connection's error state; finalizing a null
    // statement does nothing.
    std::string message = db.last_error();
    sqlite3_finalize(stmt);
    throw DatabaseError(message);
  }
  bind(stmt);
  const int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  // Anything but SQLITE_DONE counts as failure, so a statement that returns rows would throw too.
  if (rc != SQLITE_DONE) throw DatabaseError(db.last_error());
}

void bind_text(sqlite3_stmt* stmt, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so text need not outlive this call.
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void write_error_row(const AppState& state, const std::string& file_id, const std::string& mime,
                     const std::string& message) {
  run_statement(state, "INSERT INTO error_logs (created_at, file_id, mime, message) VALUES (?1, ?2, ?3, ?4)",
                [&](sqlite3_stmt* stmt) {
                  sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(now_seconds()));
                  bind_text(stmt, 2, file_id);
                  bind_text(stmt, 3, mime);
                  bind_text(stmt, 4, message);
                });
}

void store_vector(const AppState& state, const std::string& file_id, const std::string& vector_json) {
  run_statement(state,
                "INSERT INTO embeddings (clip_id, vector_json, updated_at) VALUES (?1, ?2, ?3)\n"
                "         ON CONFLICT(clip_id) DO UPDATE SET vector_json = excluded.vector_json, "
                "updated_at = excluded.updated_at",
                [&](sqlite3_stmt* stmt) {
                  bind_text(stmt, 1, file_id);
                  bind_text(stmt, 2, vector_json);
                  sqlite3_bind_int64(stmt, 3, static_cast<sqlite3_int64>(now_seconds()));
                });
}

// A text file read up to the limit ends with the line that says the rest was not read.
void mark_cut(std::string& text) {
  text += "\n\n";
  text.append(binary_parser::kTextCutNotice);
}

}  // namespace

ExtractResponse extract(const ExtractRequest& body, const HttpRequest& request, const AppState& state) {
  // The token is checked first, so a caller without a valid one gets 401 even while the engine is
  // halted.
  authorize(request, state);
  ensure_not_halted(state);

  ExtractResponse response;
  response.request_id = body.request_id;
  response.file_id = body.file_id;
  response.context = recognize_file(body.path, body.allow_web_crawl);
  const std::string hint = body.format && !is_blank(*body.format) ? *body.format : response.context.extension;

  std::optional<std::string> outcome;
  std::optional<std::string> failure;
  switch (choose_path(response.context)) {
    case ExtractionPath::Code:
      try {
        bool cut = false;
        outcome = read_text_limited(body.path, &cut);
        response.structural_metadata = summarize_code(response.context.extension, *outcome);
        // Added after the summary, so that the notice is not read as code.
        if (cut) mark_cut(*outcome);
      } catch (const std::exception& error) {
        failure = error.what();
      }
      break;
    case ExtractionPath::Audio:
      if (auto probe = probe_audio(body.path)) {
        response.audio_metadata = probe->metadata;
        outcome = probe->report;
      } else {
        // Unreadable audio is not a failure: this sentence becomes the text and is indexed like
        // any other.
        outcome = kAudioUnreadableText;
      }
      break;
    case ExtractionPath::PlainText:
      try {
        bool cut = false;
        outcome = read_text_limited(body.path, &cut);
        if (cut) mark_cut(*outcome);
      } catch (const std::exception& error) {
        failure = error.what();
      }
      break;
    case ExtractionPath::Document: {
      const auto result = binary_parser::extract_text(body.path, hint);
      if (result.is_text()) {
        outcome = result.value();
      } else {
        failure = result.value();
      }
      break;
    }
  }

  // Tested before outcome, because an exception from summarize_code would leave both set. The
  // resets keep metadata out of an error response.
  if (failure) {
    write_error_row(state, body.file_id, response.context.mime, *failure);
    response.error = *failure;
    response.structural_metadata.reset();
    response.audio_metadata.reset();
    return response;
  }
  // Blank text gives the response an error, but no row in error_logs and no vector.
  if (is_blank(*outcome)) {
    response.error = kNoTextMessage;
    return response;
  }
  // Comes before the move below, which empties outcome of its text; if the insert throws, no
  // response is returned.
  store_vector(state, body.file_id, build_term_vector(*outcome));
  response.text = std::move(outcome);
  return response;
}

}  // namespace hub
