/*
 * Drives POST /v1/extract end to end: a test writes a file or takes a fixture, posts its path, and
 * compares the JSON answer with the rows left in the engine database. A successful extraction
 * stores a word vector under the file id, while a failed one normally answers 200 with an error
 * field and adds a row to error_logs. Statuses other than 200 appear for a path that cannot be
 * recognised, an unusable database, a missing token, a halted engine or a malformed body. Row
 * counts accumulate within a test, so the order of its requests matters.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../extraction/audio_fixture_helpers.h"
#include "binary_parser/read_limits.h"
#include "route_fixture.h"

namespace hub {
namespace {

using nlohmann::json;

// Adds a request helper and two database queries to the shared route fixture, so a test can
// compare an answer with what was stored for it.
class ExtractRouteTest : public RouteTest {
 protected:
  // Keys in extra are merged last and would override the three standard ones. The status is saved
  // before parsing, and a body that is not JSON throws and so fails the test.
  json extract(const std::string& file_id, const std::string& path, json extra = json::object()) {
    json body = {{"requestId", "r-" + file_id}, {"fileId", file_id}, {"path", path}};
    body.update(extra);
    const HttpResponse response = post("/v1/extract", body);
    last_status_ = response.status;
    return json::parse(response.body);
  }
  std::size_t error_rows() { return engine_rows("SELECT id FROM error_logs").size(); }
  // Returns one string per row: empty means the file was never indexed, and more than one would
  // mean that a repeated id added a row when it should have replaced it.
  std::vector<std::string> vector_of(const std::string& file_id) {
    return engine_rows("SELECT vector_json FROM embeddings WHERE clip_id = '" + file_id + "'");
  }
  unsigned last_status_ = 0;
};

TEST_F(ExtractRouteTest, PlainTextIsAnsweredAndIndexed) {
  const json answer = extract("f1", write("a.txt", "abc abc abd"));
  EXPECT_EQ(last_status_, 200u);
  EXPECT_EQ(answer["error"], nullptr);
  EXPECT_EQ(answer["text"], "abc abc abd");
  EXPECT_EQ(answer["requestId"], "r-f1");
  EXPECT_EQ(answer["context"]["typeName"], "Text file");
  // Weights are word counts scaled to unit length: "abc" occurs twice and "abd" once, so they are
  // 2/√5 ≈ 0.894 and 1/√5 ≈ 0.447.
  EXPECT_EQ(vector_of("f1"), (std::vector<std::string>{R"({"abc":0.8944271909999159,"abd":0.4472135954999579})"}));

  // The same id again replaces its one row.
  write("a.txt", "zzz");
  extract("f1", (dir_ / "a.txt").string());
  EXPECT_EQ(vector_of("f1"), (std::vector<std::string>{R"({"zzz":1.0})"}));
  EXPECT_EQ(error_rows(), 0u);
}

// A text or code file past the limit: its first 50000 characters, then the
// line that says the rest was not read (the summary is of the code alone).
TEST_F(ExtractRouteTest, ALongFileSaysWhereItsTextStops) {
  // The text is plain ASCII, so the 50000-character limit can be checked with substr, which counts
  // bytes.
  std::string code = "import os\n";
  while (code.size() < 60000) code += "def step(): pass\n";
  const std::string notice = "\n\n" + std::string(binary_parser::kTextCutNotice);
  const json python = extract("l1", write("long.py", code));
  EXPECT_EQ(python["text"], code.substr(0, 50000) + notice);
  EXPECT_EQ(python["structuralMetadata"].get<std::string>().find("["), std::string::npos);
  const json text = extract("l2", write("long.txt", std::string(60000, 'a')));
  EXPECT_EQ(text["text"], std::string(50000, 'a') + notice);
  // Exactly 50000 characters is still within the limit, so no notice is added.
  const json fits = extract("l3", write("fits.txt", std::string(50000, 'b')));
  EXPECT_EQ(fits["text"], std::string(50000, 'b'));
}

TEST_F(ExtractRouteTest, FailuresAreLoggedOnceAndKeepTheOlderVector) {
  // Stores the vector that has to survive the failed extraction of the same id below.
  extract("f2", write("notes.txt", "first version"));
  // Valid UTF-8 in the first 1024 bytes makes it a text file; the Latin-1 byte later fails the read.
  const json latin1 = extract("f2", write("notes.txt", std::string(2000, 'a') + " caf\xE9"));
  // The request itself succeeded; the failure is reported in the body, unlike the 404 for a
  // missing path further down.
  EXPECT_EQ(last_status_, 200u);
  EXPECT_EQ(latin1["error"], "File is not valid UTF-8 text");
  EXPECT_EQ(latin1["text"], nullptr);
  EXPECT_EQ(latin1["structuralMetadata"], nullptr);
  // Joining the columns gives one string per row, so this checks the contents and also that a
  // single row was written.
  EXPECT_EQ(engine_rows("SELECT file_id || '|' || mime || '|' || message FROM error_logs"),
            (std::vector<std::string>{"f2|text/plain|File is not valid UTF-8 text"}));
  // Still the two words of the first version, each 1/√2, because the failed read neither replaced
  // nor deleted the row.
  EXPECT_EQ(vector_of("f2"), (std::vector<std::string>{R"({"first":0.7071067811865475,"version":0.7071067811865475})"}));

  // A short Latin-1 file is no text by its header and goes to the document parsers.
  const json binary = extract("f3", write("short.txt", "caf\xE9"));
  EXPECT_EQ(binary["error"], "Unsupported format: txt");
  EXPECT_EQ(error_rows(), 2u);

  const json video = extract("f4", write("clip.ts", std::string("\x47\x40\x11\x10\xFF\xFE", 6)));
  EXPECT_EQ(video["error"], "File is not valid UTF-8 text") << "the ts extension takes the code path";
  EXPECT_EQ(error_rows(), 3u);

  const HttpResponse missing = post("/v1/extract", {{"requestId", "r"}, {"fileId", "f5"}, {"path", (dir_ / "nope").string()}});
  EXPECT_EQ(missing.status, 404u);
  // The J delimiter is needed because the message contains a parenthesis followed by a quote,
  // which would end a plain raw string early.
  EXPECT_EQ(missing.body, R"J({"error":"No such file or directory (os error 2)"})J");
  EXPECT_EQ(error_rows(), 3u) << "a recognition failure logs nothing";
}

TEST_F(ExtractRouteTest, CodeCarriesItsSummaryEvenWhenEmpty) {
  const json python = extract("p1", write("x.py", "import os\nimport sys\nclass A:\n    def a(self): pass\n"
                                                   "    def b(self): pass\ndef c(): pass\n"));
  // Methods count as functions: a and b inside the class plus c make three.
  EXPECT_EQ(python["structuralMetadata"], "Python source: Contains 1 Classes, 3 Functions. Imports: os, sys.");
  EXPECT_EQ(python["error"], nullptr);

  // An empty source file has an error in its answer but is not treated as a failure to log: no
  // error row and no vector are written, and the summary reports zeros.
  const json empty = extract("p2", write("empty.py", ""));
  EXPECT_EQ(empty["text"], nullptr);
  EXPECT_EQ(empty["error"], "No extractable text found");
  EXPECT_EQ(empty["structuralMetadata"], "Python source: Contains 0 Classes, 0 Functions. Imports: none.");
  EXPECT_TRUE(vector_of("p2").empty());
  EXPECT_EQ(error_rows(), 0u);
}

TEST_F(ExtractRouteTest, DocumentsGoThroughTheParsersWithTheFormatHint) {
  const std::string pdf = KORVEL_FIXTURES_DIR "/documents/two-pages.pdf";
  const json plain = extract("d1", pdf);
  // Stops here with the whole answer printed, since the lines below read the text as a string and
  // compare the hinted results with it.
  ASSERT_EQ(plain["error"], nullptr) << plain.dump();
  EXPECT_FALSE(plain["text"].get<std::string>().empty());
  // The hint is trimmed and its case ignored, so " PDF " gives the same text as no hint.
  EXPECT_EQ(extract("d2", pdf, {{"format", " PDF "}})["text"], plain["text"]);
  EXPECT_EQ(extract("d3", pdf, {{"format", "   "}})["text"], plain["text"]) << "a blank hint counts as absent";

  const json docx = extract("d4", KORVEL_FIXTURES_DIR "/documents/document.docx");
  EXPECT_EQ(docx["error"], nullptr) << docx.dump();
  EXPECT_TRUE(docx["text"].is_string());

  const json png = extract("d5", write("pic.png", "\x89PNG\r\n\x1A\n rest"));
  EXPECT_EQ(png["error"], "Unsupported format: png");
  // The image is the first request here to log anything, so the one row also shows that the PDF
  // and DOCX requests were recorded as successes.
  EXPECT_EQ(error_rows(), 1u);
}

TEST_F(ExtractRouteTest, AudioAnswersItsTagsOrTheUnreadableSentence) {
  const json mp3 = extract("a1", write("song.mp3", hub_test::mp3_with_tags(100)));
  EXPECT_EQ(mp3["error"], nullptr);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(mp3["text"].get<std::string>().rfind("Audio format: MP3\n", 0), 0u);
  EXPECT_EQ(mp3["audioMetadata"], json::parse(R"({"format":"MP3","durationMs":2612,"bitrate":null,"artist":"Artist",)"
                                               R"("album":"Café","title":"Songï"})"));

  // Unreadable audio is not an error: a fixed sentence stands in as the text and the metadata is
  // null.
  const json broken = extract("a2", write("broken.wav", "RIFF\x04\0\0\0WAVE"));
  EXPECT_EQ(broken["text"], "Audio file metadata could not be read.");
  EXPECT_EQ(broken["error"], nullptr);
  EXPECT_EQ(broken["audioMetadata"], nullptr);
  EXPECT_EQ(vector_of("a2").size(), 1u) << "the sentence is indexed";
}

TEST_F(ExtractRouteTest, AacInAdtsFramesReportsItsDuration) {
  const std::string audio = std::string(KORVEL_FIXTURES_DIR) + "/audio/";
  // 431 frames of 1024 samples at 44.1 kHz.
  const json tone = extract("aac1", audio + "tone.aac");
  // 431 × 1024 / 44100 is 10.0078 seconds, cut to 10007 milliseconds in the metadata and shown as
  // whole seconds in the text.
  EXPECT_EQ(tone["text"], "Audio format: AAC\nDuration: 10 seconds");
  EXPECT_EQ(tone["audioMetadata"], json::parse(R"({"format":"AAC","durationMs":10007,"bitrate":null,"artist":null,)"
                                                R"("album":null,"title":null})"));
  // 43 mono frames at 48 kHz after an ID3v2 tag.
  const json tagged = extract("aac2", audio + "tagged.aac");
  // 43 × 1024 / 48000 is 0.9173 seconds, hence 917; the artist and title come from the tag in
  // front of the frames.
  EXPECT_EQ(tagged["audioMetadata"], json::parse(R"({"format":"AAC","durationMs":917,"bitrate":null,"artist":"Korvel",)"
                                                  R"("album":null,"title":"Tone"})"));
  // A stream cut inside its last frame counts the frames whose headers are there.
  std::ifstream in(audio + "tone.aac", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // With frames of 11 bytes this keeps 100 whole ones and 3 bytes of the next, fewer than the 7 an
  // ADTS header needs, so 100 frames are counted.
  const json cut = extract("aac3", write("cut.aac", bytes.substr(0, 11 * 100 + 3)));
  // Integer division drops the fraction: 102400000 / 44100 gives 2321, not 2322.
  EXPECT_EQ(cut["audioMetadata"]["durationMs"], 100 * 1024 * 1000 / 44100);
  // Data that merely starts with a sync word is not audio.
  const json noise = extract("aac4", write("noise.aac", std::string("\xFF\xF1\x50\x80\x01\x7F\xFC", 7) + std::string(64, 'x')));
  // The filler after the first header holds no second one, so the data is answered like any
  // unreadable audio.
  EXPECT_EQ(noise["text"], "Audio file metadata could not be read.");
}

TEST_F(ExtractRouteTest, AnUnwritableDatabaseFailsTheRequest) {
  // A directory in place of the database file makes opening it fail whatever the user's
  // permissions, even for root.
  std::filesystem::remove(state_.engine_db_path);
  std::filesystem::create_directory(state_.engine_db_path);
  // This file extracts well and fails when its vector is stored; the image below fails extraction
  // first and then cannot have its error logged. Both paths have to end in 500.
  EXPECT_EQ(post("/v1/extract", {{"requestId", "r"}, {"fileId", "x"}, {"path", write("ok.txt", "hello there")}}).status, 500u);
  EXPECT_EQ(post("/v1/extract", {{"requestId", "r"}, {"fileId", "x"}, {"path", write("bad.png", "\x89PNG\r\n\x1A\n")}}).status,
            500u);
}

TEST_F(ExtractRouteTest, TokenAndHaltComeFirst) {
  const json body = {{"requestId", "r"}, {"fileId", "x"}, {"path", write("ok.txt", "hello")}};
  EXPECT_EQ(post("/v1/extract", body, false).status, 401u);
  // The flag stays set for the rest of the test, so the last request meets a halted engine as
  // well.
  state_.halted->store(true);
  EXPECT_EQ(post("/v1/extract", body).status, 503u);
  // This request has a malformed body and no token, and the engine is halted, yet the answer is
  // 422: the shape of the body is checked ahead of both.
  EXPECT_EQ(call("POST", "/v1/extract", "{\"path\":1}", false).status, 422u);
}

}  // namespace
}  // namespace hub
