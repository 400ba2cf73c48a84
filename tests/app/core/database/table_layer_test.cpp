// Validation before SQL, stored forms and defaults, row mapping, JSON and text forms.
#include "database_fixture.h"

namespace korvel::test {
namespace {

using TableLayerTest = DatabaseTest;

// Leaves out contentHash and checks that the refusal comes from the companion's own check, by
// counting the INSERT statements that reach SQLite as well as the rows stored.
TEST_F(TableLayerTest, InsertWithoutRequiredValueIsRefusedBeforeAnySql) {
  int statements = 0;
  // The hook matches the quoted table name, so only inserts into clip_events are counted. The
  // counter is captured by reference and has to outlive the statements that the database runs.
  open({.onStatement = [&statements](const QString& sql) {
    if (sql.startsWith("INSERT INTO \"clip_events\"")) ++statements;
  }});
  ClipEventsCompanion clip;
  clip.id = "a";
  clip.eventType = "created";
  clip.contentType = "text";
  clip.payload = "hello";
  const std::string message = failureOf(db->insert(clip));
  // timestamp and isArchived are absent too, yet only contentHash is listed as a reason: a column
  // that the table can fill by default may be left out.
  EXPECT_EQ(message,
            "Sorry, ClipEventsCompanion(id: Value(a), timestamp: Value.absent(), eventType: Value(created), "
            "contentType: Value(text), payload: Value(hello), contentHash: Value.absent(), tag: Value.absent(), "
            "isArchived: Value.absent(), articleText: Value.absent(), generatedSummary: Value.absent(), "
            "extractedKeywords: Value.absent(), implicitCategories: Value.absent(), similarClipIds: Value.absent(), "
            "securityScopedBookmark: Value.absent(), sourceApp: Value.absent(), rowid: Value.absent()) "
            "cannot be used for that because: \n• contentHash: This value was required, but isn't present\n");
  // An empty table alone would prove little, since SQLite's own NOT NULL constraint would leave it
  // empty as well. The zero count shows that no INSERT was attempted.
  EXPECT_EQ(statements, 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_events"), 0);
}

TEST_F(TableLayerTest, PresentNullIsRefusedForNotNullColumnsOnInsertAndUpdate) {
  struct Case {
    const char* name;
    std::function<QFuture<qint64>()> write;
    const char* field;
  };
  auto clip = ClipEventsCompanion::insert("a", "created", "text", "x", "h");
  // insert() has already filled payload; assigning nullopt makes it present with a null value,
  // which differs from absent. The next two companions do this to columns with a default, and a
  // default does not excuse an explicit null.
  clip.payload = std::nullopt;
  auto keyword = HalvexKeywordsCompanion::insert("term");
  keyword.lastUpdated = std::nullopt;
  auto document = SynthesisDocumentsCompanion::insert("d");
  document.title = std::nullopt;
  // The companions have different types, so each write is wrapped in a function. The lambdas hold
  // references and insert only when the loop calls them, so the companions must stay alive and
  // unchanged until then.
  const Case cases[] = {
      {"clip payload", [&] { return db->insert(clip); }, "payload"},
      {"keyword time with a default", [&] { return db->insert(keyword); }, "lastUpdated"},
      {"document title with a default", [&] { return db->insert(document); }, "title"},
  };
  for (const Case& c : cases) {
    const std::string message = failureOf(c.write());
    EXPECT_NE(message.find(std::string("• ") + c.field + ": " + kNotNullableMessage), std::string::npos) << c.name;
  }
  // No clip "a" exists yet. An UPDATE that matches no row would break no constraint in SQLite, so
  // this failure has to come from the check of the companion.
  ClipEventsCompanion nullPayload;
  nullPayload.payload = std::nullopt;
  EXPECT_NE(failureOf(db->update(nullPayload, "id = ?", {QString("a")})).find("payload"), std::string::npos);

  // Updates check only what they carry; a present null in a NULL column stores NULL.
  addClip("a", "hello", "tag");
  ClipEventsCompanion archive;
  archive.isArchived = true;
  archive.tag = std::nullopt;
  EXPECT_EQ(awaitFuture(db->update(archive, "id = ?", {QString("a")})), 1);
  EXPECT_EQ(column("SELECT tag FROM clip_events"), QStringList{"NULL"});
  // Clip "a" exists and matches the condition, but a companion that carries no column changes
  // nothing and reports 0 rows.
  EXPECT_EQ(awaitFuture(db->update(ClipEventsCompanion{}, "id = ?", {QString("a")})), 0);
}

TEST_F(TableLayerTest, InsertFormsTakeTheSqlDefaults) {
  // The default timestamp is compared in whole seconds, so both bounds are inclusive: all the
  // inserts may fall within the same second.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  addClip("a", "hello");
  awaitFuture(db->insert(SynthesisDocumentsCompanion::insert("doc")));
  // The block names "doc" as its document, so that document must be inserted first; a block with
  // an unknown document is refused.
  awaitFuture(db->insert(SynthesisBlocksCompanion::insert("blk", "doc", "summary")));
  awaitFuture(db->insert(ResearchProfilesCompanion::insert("other")));
  awaitFuture(db->insert(HalvexKeywordsCompanion::insert("term")));
  const qint64 after = QDateTime::currentSecsSinceEpoch();

  const auto clip = awaitFuture(db->getClipById("a")).value();
  EXPECT_GE(clip.timestamp.toSecsSinceEpoch(), before);
  EXPECT_LE(clip.timestamp.toSecsSinceEpoch(), after);
  EXPECT_FALSE(clip.isArchived);
  // Each optional counts as true when it holds a value, so one false result proves that all three
  // are empty.
  EXPECT_FALSE(clip.tag || clip.articleText || clip.sourceApp);

  const auto doc = awaitFuture(db->getSynthesisDocumentById("doc")).value();
  EXPECT_EQ(doc.title, "Untitled Synthesis");
  EXPECT_EQ(doc.viewMode, "canvas");
  EXPECT_EQ(doc.settingsJson, "{}");
  EXPECT_EQ(doc.healthScore, 0);
  EXPECT_EQ(doc.createdAt, doc.updatedAt);
  EXPECT_FALSE(doc.relevanceScore || doc.lastOpenedAt || doc.goal);

  const auto block = awaitFuture(db->getSynthesisBlocks("doc")).at(0);
  EXPECT_EQ(block.content, "");
  EXPECT_EQ(block.metadataJson, "{}");
  EXPECT_EQ(std::tuple(block.x, block.y, block.width, block.height), std::tuple(48.0, 64.0, 320.0, 180.0));
  // The JSON text is searched because 48 and 48.0 would compare equal as numbers; a real column
  // has to keep its decimal point when written out.
  EXPECT_NE(block.toJson().dump().find("\"x\":48.0"), std::string::npos);
  EXPECT_NE(block.toJson().dump().find("\"width\":320.0"), std::string::npos);

  const auto profiles = awaitFuture(db->select<ResearchProfilesTable>("notebook_id = ?", {QString("other")}));
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].domain, "");
  EXPECT_EQ(profiles[0].watchwords, "[]");
  EXPECT_DOUBLE_EQ(profiles[0].compressionBias, 0.3);
  EXPECT_EQ(profiles[0].termFrequencyHistory, "{}");

  const auto keywords = awaitFuture(db->select<HalvexKeywordsTable>());
  ASSERT_EQ(keywords.size(), 1u);
  EXPECT_EQ(keywords[0].frequency, 0);
  EXPECT_EQ(keywords[0].notebookId, "master_corpus");
}

TEST_F(TableLayerTest, ConstraintFailuresLeaveTheTableUnchanged) {
  addClip("a", "first");
  // The id "b" is new, so the collision is on the content hash: "hash-a" is what addClip stored
  // for clip "a".
  auto duplicate = ClipEventsCompanion::insert("b", "created", "text", "second", "hash-a");
  EXPECT_NE(failureOf(db->insert(duplicate)).find("UNIQUE"), std::string::npos);
  // This insert and the next name a parent row that does not exist, a clip "missing" and a
  // document "no-doc".
  EXPECT_FALSE(failureOf(db->insert(UrlMetadataCompanion::insert("missing"))).empty());
  EXPECT_FALSE(failureOf(db->insert(SynthesisBlocksCompanion::insert("b", "no-doc", "t"))).empty());
  // Raw SQL goes round the companions, so here the table itself has to refuse a flag other than 0
  // or 1.
  EXPECT_FALSE(failureOf(db->run([](DatabaseConnection& c) {
                 return c.execute("UPDATE clip_events SET is_archived = 2");
               })).empty());
  EXPECT_EQ(column("SELECT payload FROM clip_events"), QStringList{"first"});
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_blocks"), 0);
}

TEST_F(TableLayerTest, ClipJsonHasAllKeysInColumnOrderWithMillisecondsAndBooleans) {
  addClip("a", "hello", std::nullopt, 1700000000);
  const auto clip = awaitFuture(db->getClipById("a")).value();
  const OrderedJson json = clip.toJson();
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "timestamp", "eventType", "contentType", "payload", "contentHash",
                                            "tag", "isArchived", "articleText", "generatedSummary",
                                            "extractedKeywords", "implicitCategories", "similarClipIds",
                                            "securityScopedBookmark", "sourceApp"}));
  // Stored as 1700000000 seconds, written to JSON as milliseconds: 1700000000 × 1000.
  EXPECT_EQ(json["timestamp"], 1700000000000LL);
  EXPECT_EQ(json["isArchived"], false);
  EXPECT_TRUE(json["tag"].is_null());
  EXPECT_EQ(ClipEvent::fromJson(json), clip);
}

TEST_F(TableLayerTest, ClipFromJsonAcceptsIsoTimesAndRefusesWrongTypes) {
  // The optional keys, such as tag, are left out altogether; a missing key reads as an empty
  // value, not as an error.
  OrderedJson base = {{"id", "a"},          {"timestamp", "2024-03-01 10:20:30"}, {"eventType", "created"},
                      {"contentType", "text"}, {"payload", "p"},                 {"contentHash", "h"},
                      {"isArchived", false}};
  const ClipEvent clip = ClipEvent::fromJson(base);
  // A time without a zone is read as local time, which is also what this QDateTime constructor
  // gives. The texts below carry a zone, so they can be compared as fixed instants: 12:20:30+02:00
  // is 10:20:30 UTC, and the fraction .5 becomes 500 ms.
  EXPECT_EQ(clip.timestamp, QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)));
  EXPECT_FALSE(clip.tag.has_value());
  const std::vector<std::pair<const char*, qint64>> times = {
      {"2024-03-01T10:20:30.123456Z", 1709288430123},
      {"2024-03-01T12:20:30+02:00", 1709288430000},
      {"2024-03-01 10:20:30.5Z", 1709288430500},
  };
  for (const auto& [text, millis] : times) {
    OrderedJson copy = base;
    copy["timestamp"] = text;
    EXPECT_EQ(ClipEvent::fromJson(copy).timestamp.toMSecsSinceEpoch(), millis) << text;
  }

  // A null value here means that the loop erases the key, so the first case tests a missing id.
  // The others test wrong types or unreadable text: 0 is not taken for false, and an optional tag
  // may be missing but not a number.
  const std::vector<std::pair<const char*, OrderedJson>> broken = {
      {"id", nullptr}, {"isArchived", 0}, {"timestamp", true}, {"timestamp", "yesterday"}, {"tag", 5}};
  for (const auto& [key, value] : broken) {
    OrderedJson copy = base;
    if (value.is_null()) {
      copy.erase(key);
    } else {
      copy[key] = value;
    }
    EXPECT_THROW(ClipEvent::fromJson(copy), std::runtime_error) << key;
  }
}

TEST_F(TableLayerTest, MappingConvertsStoredFormsAndRefusesNullInMandatoryColumns) {
  awaitFuture(db->run([](DatabaseConnection& c) {
    // The similarity is given as the integer 1, yet it must come back as the real 1.0, in the row
    // and in its JSON text. The reversed pair is a second row, so the select below sorts by term_a
    // to make ('x', 'y') come first.
    c.execute("INSERT INTO halvex_connections (term_a, term_b, similarity) VALUES ('x', 'y', 1)");
    c.execute("INSERT INTO halvex_connections (term_a, term_b, similarity) VALUES ('y', 'x', 0.5)");
    // Parents go in before children: the document, then its block, then the block's attachment.
    c.execute("INSERT INTO synthesis_documents (id) VALUES ('d')");
    c.execute("INSERT INTO synthesis_send_history (id, document_id) VALUES ('s', 'd')");
    c.execute("INSERT INTO synthesis_blocks (id, document_id, type) VALUES ('b', 'd', 't')");
    c.execute("INSERT INTO synthesis_attachments (id, block_id, display_name, attachment_kind) "
              "VALUES ('a', 'b', 'n', 'file')");
    return 0;
  }));
  const auto links = awaitFuture(db->select<HalvexConnectionsTable>("", {}, "ORDER BY term_a"));
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].similarity, 1.0);
  EXPECT_EQ(links[0].toJson().dump().find("\"similarity\":1.0") != std::string::npos, true);

  const auto history = awaitFuture(db->select<SynthesisSendHistoryTable>()).at(0);
  EXPECT_FALSE(history.copied || history.launched || history.fallbackUsed);
  EXPECT_EQ(history.payloadSize, 0);
  EXPECT_FALSE(history.targetId.has_value());

  // The attachment row names only block "b", so finding it by document "d" depends on the lookup
  // going through the block.
  const auto attachment = awaitFuture(db->getSynthesisAttachmentsForDocument("d")).at(0);
  EXPECT_FALSE(attachment.sizeBytes.has_value());
  EXPECT_TRUE(attachment.toJson()["sizeBytes"].is_null());

  // A NOT NULL column read as NULL (through a query that selects it so) fails the mapping.
  const std::string failure = failureOf(db->run([](DatabaseConnection& c) {
    // The mapping can fail only if there is a row to map. This test adds no notebook, so it relies
    // on one being there once the database is open.
    return c.selectRows<NotebooksTable>("SELECT id, NULL AS name, created_at, updated_at FROM notebooks");
  }));
  EXPECT_NE(failure.find("notebooks.name"), std::string::npos);
}

TEST_F(TableLayerTest, RowAndCompanionTextForms) {
  // Shows the three states side by side: clipId has a value, title is present but null, and the
  // remaining columns are absent.
  UrlMetadataCompanion meta = UrlMetadataCompanion::insert("c1");
  meta.title = std::nullopt;
  EXPECT_EQ(meta.toString(),
            "UrlMetadataCompanion(clipId: Value(c1), title: Value(null), description: Value.absent(), "
            "siteName: Value.absent(), imageUrl: Value.absent(), faviconUrl: Value.absent(), "
            "resolvedUrl: Value.absent(), rowid: Value.absent())");
  // Columns of autoincrement tables carry no rowid.
  EXPECT_EQ(CollectionsCompanion::insert("Work", 0xff00ff00).toString(),
            "CollectionsCompanion(id: Value.absent(), name: Value(Work), colorValue: Value(4278255360), "
            "createdAt: Value.absent(), orderIndex: Value.absent())");
  FolderPermission permission{"/home/u/docs", "bm"};
  EXPECT_EQ(permission.toString(), "FolderPermission(path: /home/u/docs, bookmark: bm)");
  // Three of the seven fields are empty optionals, and toColumns leaves them out instead of
  // mapping them to NULL, so four names remain.
  const ColumnMap columns = TriageCacheData{1, "[]", std::nullopt, timeFromSeconds(5), std::nullopt, std::nullopt, 1}
                                .toColumns();
  QStringList names;
  for (const auto& [name, value] : columns) names << name;
  EXPECT_EQ(names, (QStringList{"id", "atoms_json", "last_updated", "schema_version"}));
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

TEST(RowHashTest, EqualRowsHashAlikeAndRowsWorkAsSetKeys) {
  const Collection a{1, "Work", 0xff112233, timeFromSeconds(100), 0};
  Collection b = a;
  EXPECT_EQ(qHash(a), qHash(b));
  b.orderIndex = 1;
  // b differs from a only in orderIndex, so the set keeps both, while the second a is dropped as a
  // duplicate: three entries given, two kept.
  QSet<Collection> set{a, b, a};
  EXPECT_EQ(set.size(), 2);
  const UrlMetadataData withTitle{"c", QString("t"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  const UrlMetadataData withoutTitle{"c", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_NE(withTitle, withoutTitle);
  // Equality requires only that equal rows hash alike; this goes further and checks that an
  // optional column takes part in the hash.
  EXPECT_NE(qHash(withTitle), qHash(withoutTitle));
}

}  // namespace
}  // namespace korvel::test
