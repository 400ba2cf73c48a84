// Secrets copied in the shapes people meet them go the application's own
// road (the ingest, the background enrichment, the workspace map): each is
// masked wherever the clip is named and none of them becomes a keyword, a
// vocabulary term, a theme or a map word; look-alikes stay in the clear and
// keep their keywords.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/database/korvel_database.h"
#include "core/models/clip_utils.h"
#include "core/providers/provider_container.h"
#include "core/state/halvex_dna_settings.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/triage/domain/services/triage_service.h"
#include "features/triage/presentation/widgets/context_map/context_map_model.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::awaitFuture;

// A line of prose every copy shares, so that the clips would meet in one
// theme of the map if their secrets were read.
const QString kLead = QStringLiteral("Orchard inventory portal for the cider harvest crew.\n");

struct Case {
  const char* name;
  QString text;   // what is copied, after kLead
  QString value;  // the secret, or the look-alike
  bool masked;
  bool keyword;  // whether a word of `value` is among the clip's keywords
};

// The stored keywords of a clip, lower case.
QStringList keywordsOf(const ClipEvent& clip) {
  QStringList out;
  for (const QJsonValue k : QJsonDocument::fromJson(clip.extractedKeywords.value_or("[]").toUtf8()).array())
    out << k.toString().trimmed().toLower();
  return out;
}

// True when `word` spells the secret or a piece of it of three characters or
// more ("s3cr3t" of "S3cr3t!Mq").
bool spellsPartOf(const QString& word, const QString& value) {
  const QString w = word.trimmed().toLower();
  const QString v = value.toLower();
  return w.size() >= 3 && (v.contains(w) || w.contains(v));
}

class IngestSecretsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KorvelDatabase& db = dbProvider(container_);
    awaitFuture(db.deleteWhere(db.clipEvents(), "1"));
    awaitFuture(db.deleteWhere(db.halvexKeywords(), "1"));
    awaitFuture(db.deleteWhere(db.halvexConnections(), "1"));
  }
  void TearDown() override { container_.dispose(); }

  QString ingest(const QString& text) {
    const std::optional<QString> id = awaitFuture(ingestClipUseCaseProvider(container_).execute(text), 60000);
    EXPECT_TRUE(id);
    return id.value_or(QString());
  }
  ClipEvent clip(const QString& id) { return awaitFuture(dbProvider(container_).getClipById(id)).value(); }

  ProviderContainer container_;
};

TEST_F(IngestSecretsTest, SecretsAreMaskedAndNeverReadWhileLookAlikesStayClear) {
  const QString basic = QString::fromLatin1(QByteArray("alice:S3cr3t!Mq").toBase64());
  const Case cases[] = {
      {"PostgreSQL password file", "db.example.com:5432:appdb:alice:Pgp4ssW0rdZ9", "Pgp4ssW0rdZ9", true, false},
      {"MySQL client", "mysql -u root -p'Quince7Vault' appdb < backup.sql", "Quince7Vault", true, false},
      {"basic credentials", "Authorization: Basic " + basic, basic, true, false},
      {"authenticator seed", "otpauth://totp/Orchard:alice?secret=JBSWY3DPEHPK3PXP&issuer=Orchard",
       "JBSWY3DPEHPK3PXP", true, false},
      {"Finnish", "salasana: Kissatalo2024", "Kissatalo2024", true, false},
      {"Czech", "heslo: Modralod2024", "Modralod2024", true, false},
      {"Greek", "κωδικός πρόσβασης: Elitsa2024", "Elitsa2024", true, false},
      {"Hindi", "पासवर्ड: Rajmahal2024", "Rajmahal2024", true, false},
      {"Turkish", "şifre: Kedicik2024", "Kedicik2024", true, false},
      {"Vietnamese", "mật khẩu: Hanoipho2024", "Hanoipho2024", true, false},
      {"Hungarian", "jelszó: Dunapart2024", "Dunapart2024", true, false},
      {"Norwegian", "passord: Fjordbat2024", "Fjordbat2024", true, false},
      {"Indonesian", "kata sandi: Jakartaku2024", "Jakartaku2024", true, false},
      {"Romanian", "parolă: Carpati2024", "Carpati2024", true, false},
      {"a tokenizer's model", "tokenizer: google-bert/bert-base-multilingual-uncased",
       "bert-base-multilingual-uncased", false, true},
      {"a part number", "Replacement press part 555-12-3456 arrives Monday.", "555-12-3456", false, false},
  };
  std::vector<std::pair<const Case*, QString>> ids;
  for (const Case& c : cases) ids.emplace_back(&c, ingest(kLead + c.text));
  ASSERT_TRUE(test::waitUntil([] { return enrichmentQueue().pendingCount() == 0; }, 120000));

  for (const auto& [c, id] : ids) {
    SCOPED_TRACE(c->name);
    const ClipEvent stored = clip(id);
    EXPECT_EQ(stored.payload, kLead + c->text);  // kept as copied
    const QStringList keywords = keywordsOf(stored);
    const QString title = clip_utils::clipDisplayTitle(stored, std::nullopt);
    const QString summary = clip_utils::simpleSummaryForClip(stored, std::nullopt).value_or(QString());
    if (c->masked) {
      EXPECT_EQ(stored.tag, QString("#Sensitive"));
      EXPECT_FALSE(title.contains(c->value)) << title.toStdString();
      EXPECT_FALSE(summary.contains(c->value)) << summary.toStdString();
      EXPECT_TRUE(keywords.isEmpty()) << keywords.join(", ").toStdString();
    } else {
      EXPECT_NE(stored.tag, QString("#Sensitive"));
      EXPECT_FALSE(keywords.isEmpty());
      EXPECT_TRUE(title.startsWith("Orchard inventory")) << title.toStdString();
    }
    const bool spelled = std::any_of(keywords.begin(), keywords.end(),
                                     [&](const QString& k) { return spellsPartOf(k, c->value); });
    EXPECT_EQ(spelled, c->keyword) << keywords.join(", ").toStdString();
  }

  // The vocabulary, its links, the themes and the map words hold no secret.
  QStringList found;
  const auto check = [&](const QString& where, const QString& word) {
    for (const Case& c : cases)
      if (c.masked && spellsPartOf(word, c.value)) found << where + ": " + word;
  };
  KorvelDatabase& db = dbProvider(container_);
  const std::vector<HalvexKeyword> vocabulary = awaitFuture(db.select<HalvexKeywordsTable>("1", {}));
  EXPECT_FALSE(vocabulary.empty());
  for (const HalvexKeyword& k : vocabulary) check("term", k.term);
  for (const HalvexConnection& link : awaitFuture(db.select<HalvexConnectionsTable>("1", {}))) {
    check("connection", link.termA);
    check("connection", link.termB);
  }
  const TriageResult map = awaitFuture(triageServiceProvider(container_).runTriage(TriageRunMode::regenerate), 120000);
  ASSERT_FALSE(map.error.has_value()) << map.error->toStdString();
  for (const ThematicAtom& atom : map.atoms) {
    check("theme", atom.label);
    for (const QString& keyword : atom.commonKeywords) check("theme keyword", keyword);
  }
  const ContextMapModel model =
      ContextMapModel::build(QSizeF(900, 600), map.atoms, halvexDnaSettingsProvider(container_).state());
  for (const CanvasWord& word : model.words) check("map word", word.keyword);
  EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

}  // namespace
}  // namespace korvel
