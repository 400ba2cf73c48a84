#include "features/ingestion/domain/services/native_ocr_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>

#include "core/engine_client/gravelock_engine_client.h"
#include "core/services/isolate_pool.h"
#include "core/utils/exception_message.h"
#include "core/utils/future_watch.h"
#include "features/ingestion/domain/services/file_extractor.h"
#include "support/app_test_environment.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::awaitFuture;

QString fixture(const char* name) { return QStringLiteral(KORVEL_FIXTURES_DIR "/recognition/") + QString::fromLatin1(name); }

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
