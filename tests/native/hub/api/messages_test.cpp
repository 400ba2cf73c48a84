/*
 * Checks how request bodies and query strings become typed requests, and how answers become JSON
 * text. A decoder returns a value that tests false on refusal, and then the refusal object passed
 * in holds the status and the reason. For bodies, 400 means the text is not valid JSON and 422
 * means valid JSON of the wrong shape; a refused query gives 400 in either case. Encoded answers
 * are compared as whole strings, so member order and escaping count.
 */
#include <gtest/gtest.h>

#include "api/messages.h"

namespace hub {
namespace {

// One body with the outcome it must have; the reason is compared only when the body is refused.
struct BodyCase {
  std::string body;
  unsigned status;       // 0: decodes
  std::string reason;    // a part of the refusal's reason
};

TEST(ExtractRequestDecodingTest, RefusesByClassWithTheFixedReasons) {
  const BodyCase cases[] = {
      {R"({"requestId":"r","fileId":"f","path":"p"})", 0, ""},
      {R"({"requestId":"r","fileId":"f","path":"p","format":null,"allowWebCrawl":null})", 0, ""},
      {R"({"x":{"a":[1,{"b":[[]]}]},"requestId":"r","fileId":"f","path":"p","y":null})", 0, ""},
      // A shape refusal tells where reading stopped.
      {R"({"requestId":"r","file_id":"f","path":"p"})", 422, "missing field `fileId` at line 1 column 42"},
      {"{\"requestId\":\"r\",\n \"fileId\":\"f\"\n}", 422, "missing field `path` at line 3 column 1"},
      {R"({"path":"p","requestId":"r","fileId":"f","path":"p"})", 422, "duplicate field `path` at line 1 column 47"},
      {R"({"requestId":"r","fileId":7,"path":"p"})", 422, "fileId: invalid type: integer `7`, expected a string at line 1 column 2"},
      {R"({"requestId":"r","fileId":"f","path":"p","allowWebCrawl":"true"})", 422, "allowWebCrawl"},
      {R"({"requestId":"r","fileId":"f","path":null})", 422, "path"},
      {R"({"requestId":"r","fileId":{},"path":"p"})", 422, "fileId"},
      {"null", 422, "struct ExtractRequest"},
      {R"("x")", 422, "struct ExtractRequest"},
      {"5", 422, "struct ExtractRequest"},
      {"true", 422, "struct ExtractRequest"},
      {"[]", 422, "struct ExtractRequest"},
      {"", 400, ""},
      {"{", 400, ""},
      {R"({"requestId":"r","fileId":"f","path":"p"} {})", 400, ""},
      {"{\"requestId\":\"r\xff\",\"fileId\":\"f\",\"path\":\"p\"}", 400, ""},
      {R"({"requestId":"\q","fileId":"f","path":"p"})", 400, ""},
      // A byte-order mark is not JSON.
      {"\xEF\xBB\xBF{\"requestId\":\"r\",\"fileId\":\"f\",\"path\":\"p\"}", 400, "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so that no status or reason carries over from the one before.
    DecodeRefusal refusal{};
    auto decoded = decode_extract_request(c.body, refusal);
    if (c.status == 0) {
      ASSERT_TRUE(decoded) << c.body << ": " << refusal.reason;
      // Holds for a member that is left out and for one given as null: both leave the optional
      // empty.
      EXPECT_FALSE(decoded->format);
      EXPECT_FALSE(decoded->allow_web_crawl);
      EXPECT_EQ(decoded->path, "p");
    } else {
      ASSERT_FALSE(decoded) << c.body;
      EXPECT_EQ(refusal.status(), c.status) << c.body << ": " << refusal.reason;
      // Only a part is looked for, so an expected text that ends in `column 2` also matches column
      // 27, where the 7 stands in that body.
      EXPECT_NE(refusal.reason.find(c.reason), std::string::npos) << c.body << ": " << refusal.reason;
    }
  }
}

TEST(RequestDecodingTest, OtherTypesKeepTheirOwnRequiredMembers) {
  // Shared by the calls below, so its status and reason are read right after the call that was
  // refused.
  DecodeRefusal refusal{};
  EXPECT_FALSE(decode_notebook_analyze_request(R"({"notebookId":"n"})", refusal));
  // Column 18 is the closing brace of this body, the point where the member can no longer turn up.
  EXPECT_EQ(refusal.reason, "missing field `content` at line 1 column 18");
  auto notebook = decode_notebook_analyze_request(R"({"notebookId":"n","content":""})", refusal);
  ASSERT_TRUE(notebook);
  EXPECT_FALSE(notebook->diff);

  EXPECT_FALSE(decode_nudge_telemetry_request(R"({"nudgeId":"a","context":"b","actionTaken":null})", refusal));
  EXPECT_EQ(refusal.status(), 422u);

  auto cold = decode_cold_storage_request(R"({"sourceDir":" a ","archivePath":""})", refusal);
  ASSERT_TRUE(cold);
  EXPECT_EQ(cold->source_dir, " a ") << "nothing is trimmed";

  auto extract = decode_extract_request(
      R"({"requestId":"r","fileId":"f","path":"p\u00e9\n","format":"pdf","allowWebCrawl":true})", refusal);
  ASSERT_TRUE(extract);
  // The escape for é becomes its two UTF-8 bytes, and the escaped line break a real one.
  EXPECT_EQ(extract->path, "p\xC3\xA9\n");
  EXPECT_EQ(extract->format, "pdf");
  EXPECT_TRUE(extract->allow_web_crawl);
}

// A plus sign and %20 both give a space, and empty pairs and unknown names are passed over. A
// broken escape stays as written, so `%2Fx%zz` gives `/x%zz`, while bytes that are not UTF-8
// become U+FFFD. The flag takes only lower-case `true` or `false`.
TEST(RecognizeQueryDecodingTest, FollowsFormUrlEncoding) {
  struct Case {
    std::string query;
    bool ok;
    std::string path;
    bool allow;
  };
  const Case cases[] = {
      {"path=/a%20b.txt&allow_web_crawl=true", true, "/a b.txt", true},
      {"path=/a+b.txt", true, "/a b.txt", false},
      {"path=", true, "", false},
      {"path", true, "", false},
      {"other=1&&path=%2Fx%zz&allow_web_crawl=false", true, "/x%zz", false},
      {"path=%FF", true, "\xEF\xBF\xBD", false},
      {"path=/a&allow_web_crawl=TRUE", false, "", false},
      {"path=/a&allow_web_crawl=1", false, "", false},
      {"path=/a&allow_web_crawl=", false, "", false},
      {"path=/a&path=/a", false, "", false},
      {"", false, "", false},
      {"allow_web_crawl=true", false, "", false},
  };
  for (const auto& c : cases) {
    DecodeRefusal refusal{};
    auto decoded = decode_recognize_query(c.query, refusal);
    ASSERT_EQ(decoded.has_value(), c.ok) << c.query << ": " << refusal.reason;
    if (c.ok) {
      EXPECT_EQ(decoded->path, c.path) << c.query;
      // Unlike in the JSON request, a flag that is left out reads as plain false.
      EXPECT_EQ(decoded->allow_web_crawl, c.allow) << c.query;
    } else {
      EXPECT_EQ(refusal.status(), 400u);
    }
  }
  DecodeRefusal refusal{};
  decode_recognize_query("", refusal);
  EXPECT_EQ(refusal.reason, "missing field `path`");
  // The second refusal has to replace the first one's reason in the same object. Query reasons
  // carry no line or column.
  decode_recognize_query("path=a&path=b", refusal);
  EXPECT_EQ(refusal.reason, "duplicate field `path`");
}

TEST(AnswerEncodingTest, WritesEveryMemberInOrderWithMinimalEscaping) {
  EXPECT_EQ(encode(HealthResponse{true, "korvel-hub-engine", 42}), R"({"ok":true,"engine":"korvel-hub-engine","pid":42})");

  ExtractResponse failed;
  failed.request_id = "r";
  failed.file_id = "f";
  failed.error = "line\nbreak \x01 /\xC3\xA9\x7F";
  failed.context = FileContext{"Text file", "text/plain", "txt", true, std::nullopt, std::nullopt};
  EXPECT_EQ(encode(failed),
            "{\"requestId\":\"r\",\"fileId\":\"f\",\"text\":null,\"error\":\"line\\nbreak \\u0001 /\xC3\xA9\x7F\","
            "\"context\":{\"typeName\":\"Text file\",\"mime\":\"text/plain\",\"extension\":\"txt\",\"safeForMac\":true,"
            "\"warningNudge\":null,\"webContext\":null},\"structuralMetadata\":null,\"audioMetadata\":null}");

  // The generic form sorts its members by name, so `extension` comes first here, where the typed
  // answer above begins with `typeName`.
  EXPECT_EQ(encode_json(file_context_to_generic(failed.context)),
            R"({"extension":"txt","mime":"text/plain","safeForMac":true,"typeName":"Text file","warningNudge":null,"webContext":null})");
  // Members without a value are written as null rather than left out, so a reader finds the same
  // names in every answer of this type.
  EXPECT_EQ(encode(NotebookAnalyzeResponse{}), R"({"nudge":null,"action":null,"nudgeId":null})");
  EXPECT_EQ(encode(ColdStorageResponse{2, "/a.zip"}), R"({"archivedFiles":2,"archivePath":"/a.zip"})");
}

}  // namespace
}  // namespace hub
