#include "features/ingestion/domain/services/native_ocr_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>

#include "core/database/korvel_database.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/services/memory_release.h"
#include "core/services/isolate_pool.h"
#include "core/utils/exception_message.h"
#include "core/utils/future_watch.h"
#include "features/ingestion/domain/services/file_extractor.h"
#include "features/ingestion/domain/services/text_recognition_process.h"
#include "support/app_test_environment.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::awaitFuture;

QString fixture(const char* name) { return QStringLiteral(KORVEL_FIXTURES_DIR "/recognition/") + QString::fromLatin1(name); }

// The recognition programs this test process started and has not yet reaped.
QList<qint64> recognitionPrograms() {
  QList<qint64> found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool isPid = false;
    const qint64 pid = entry.toLongLong(&isPid);
    if (!isPid) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ..."; the name is cut to 15 bytes.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (line.contains("(korvel-text-rec)") && after.size() > 1 && after[1].toLongLong() == ::getpid())
      found << pid;
  }
  return found;
}

TEST(NativeOcrService, ReadsTheTextOfAnImage) {
  const std::optional<QString> text = awaitFuture(NativeOcrService::extractTextFromFile(fixture("invoice.png")), 60000);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "Invoice 2041");
  EXPECT_EQ(awaitFuture(NativeOcrService::extractTextFromFile(fixture("missing.png"))), std::nullopt);
}

// A recogniser that throws is a failure the caller hears and the log keeps,
// not an image without text.
TEST(NativeOcrService, AFailingRecogniserIsAFailureNotMissingText) {
  const NativeOcrService::Recognizer previous =
      NativeOcrService::replaceRecognizerForTesting([](const QString&) -> QString {
        throw std::runtime_error("model file damaged");
      });
  test::LogCapture log;
  QFuture<std::optional<QString>> reading = NativeOcrService::extractTextFromFile(fixture("invoice.png"));
  ASSERT_TRUE(test::waitUntil([&] { return reading.isFinished(); }));
  NativeOcrService::replaceRecognizerForTesting(previous);
  EXPECT_EQ(describeException(futureError(reading)), "Text recognition failed: model file damaged");
  EXPECT_EQ(log.messages(LogLevel::warning),
            QStringList{"Text recognition failed for " + fixture("invoice.png") + ": model file damaged"});
}

// The recogniser runs as a program of its own: the application's idle memory
// release ends it (libtesseract, its model and its libraries leave with it)
// and the next picture starts it again.
TEST(NativeOcrService, TheRecogniserEndsWhenIdleAndComesBackForTheNextPicture) {
  ASSERT_EQ(awaitFuture(NativeOcrService::extractTextFromFile(fixture("invoice.png")), 60000), "Invoice 2041");
  const QList<qint64> running = recognitionPrograms();
  ASSERT_EQ(running.size(), 1);

  QTemporaryDir dir;
  DatabaseOptions options;
  options.path = dir.filePath("clips.sqlite");
  KorvelDatabase db(options);
  awaitFuture(releaseUnusedMemory(db));
  EXPECT_TRUE(test::waitUntil([] { return recognitionPrograms().isEmpty(); }));

  EXPECT_EQ(awaitFuture(NativeOcrService::extractTextFromFile(fixture("printed-words.png")), 60000),
            "Harbour lights guide late ferries home");
  const QList<qint64> again = recognitionPrograms();
  ASSERT_EQ(again.size(), 1);
  EXPECT_NE(again.front(), running.front());
  // A PDF's pages are rendered and read in the program too.
  EXPECT_EQ(TextRecognitionProcess(TextRecognitionProcess::installedProgram()).read(fixture("seven-words.pdf")),
            "Invoice 2041 covers the final shipment and fee");
  db.close();
}

// A program that cannot be started or stops before it answers is a failure
// told in words, never a picture without text; the next file tries again.
TEST(NativeOcrService, ARecogniserProgramThatFailsIsToldInWords) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("korvel-text-recognition");
  struct Case {
    QString program;
    QString words;
  };
  const Case cases[] = {
      {missing, "the text recognition program could not be started (" + missing + ": No such file or directory)"},
      {QStringLiteral("/bin/true"), QStringLiteral("the text recognition program stopped before it answered")},
  };
  for (const Case& c : cases) {
    TextRecognitionProcess program(c.program);
    for (int attempt = 0; attempt < 2; ++attempt) {
      QString error;
      try {
        program.read(fixture("invoice.png"));
      } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
      }
      EXPECT_EQ(error, c.words) << c.program.toStdString() << " attempt " << attempt;
      EXPECT_FALSE(program.isRunning());
    }
  }
  // Through the service, the user's words carry the reason.
  const NativeOcrService::Recognizer previous = NativeOcrService::replaceRecognizerForTesting(
      [&missing](const QString& path) { return TextRecognitionProcess(missing).read(path); });
  QFuture<std::optional<QString>> reading = NativeOcrService::extractTextFromFile(fixture("invoice.png"));
  ASSERT_TRUE(test::waitUntil([&] { return reading.isFinished(); }));
  NativeOcrService::replaceRecognizerForTesting(previous);
  EXPECT_EQ(describeException(futureError(reading)),
            "Text recognition failed: the text recognition program could not be started (" + missing +
                ": No such file or directory)");
}

// A speck or a texture read as a letter or two is not kept as text.
TEST(NativeOcrService, NoiseIsNoText) {
  struct Case {
    const char* text;
    int confidence;
    bool readable;
  };
  const Case cases[] = {{"Invoice 2041", 90, true}, {"Invoice 2041", 30, false}, {"._", 95, false},
                        {"O", 95, false},           {"1 2 3 4", 95, false},       {"Hi 5", 60, true},
                        {"", 100, false}};
  for (const Case& c : cases)
    EXPECT_EQ(NativeOcrService::isReadableText(c.text, c.confidence), c.readable) << c.text << ' ' << c.confidence;
}

// The PDF's text layer holds seven words: too few for extraction, so its
// rendered page is read instead. The engine here is the real one.
TEST(NativeOcrService, APdfWithTooLittleTextFallsToRecognition) {
  QTemporaryDir dir;
  EngineClientOptions options;
  options.supportDir = dir.filePath("support");
  options.resolveExecutable = [] { return QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine"); };
  GravelockEngineClient client(options);
  IsolatePool heavy(1, 30s);
  IsolatePool general(4, 12s);
  FileExtractorOptions extractorOptions;
  extractorOptions.engineExtract = [&client](const QString& format, const QString& path) {
    return client.extract(format, path);
  };
  extractorOptions.heavyPool = &heavy;
  extractorOptions.generalPool = &general;
  FileExtractorDispatcher dispatcher(extractorOptions);

  const QString pdf = fixture("seven-words.pdf");
  EXPECT_EQ(awaitFuture(dispatcher.extract(pdf, std::nullopt, "file_doc"), 30000), std::nullopt);
  const std::optional<QString> text =
      awaitFuture(extractTextWithRecognition(dispatcher, pdf, std::nullopt, "file_doc", false), 60000);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "Invoice 2041 covers the final shipment and fee");
  // Other documents do not go to recognition.
  EXPECT_EQ(awaitFuture(extractTextWithRecognition(dispatcher, fixture("missing.docx"), std::nullopt, "file_doc", false),
                        30000),
            std::nullopt);
  awaitFuture(client.dispose());
}

}  // namespace
}  // namespace korvel
