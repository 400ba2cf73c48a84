// korvel-text-recognition: the application's text recogniser as a program of
// its own (see text_recognition_process.h). Reads the files the application
// names on its socket, one at a time, and ends when the application closes
// the socket or goes away.

#include <QCoreApplication>

#include <unistd.h>

#include <chrono>
#include <exception>
#include <thread>

#include "features/ingestion/domain/services/native_ocr_engine.h"
#include "features/ingestion/domain/services/text_recognition_protocol.h"

using namespace korvel;

namespace {

// A page can take seconds: should the application die meanwhile, the program
// does not wait for the next read to find its socket closed.
void endWithTheApplication() {
  const pid_t application = ::getppid();
  std::thread([application] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (::getppid() != application) ::_exit(0);
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  // Image format plugins are found through the application object.
  QCoreApplication program(argc, argv);
  endWithTheApplication();
  constexpr std::uint32_t kMaxPathBytes = 64 * 1024;
  QByteArray request;
  while (receiveFrame(kTextRecognitionSocket, request, kMaxPathBytes)) {
    char status = kRecognizedText;
    QByteArray answer;
    try {
      answer = recognizeTextInFile(QString::fromUtf8(request)).toUtf8();
    } catch (const std::exception& error) {
      status = kRecognitionError;
      answer = QByteArray(error.what());
    } catch (...) {
      status = kRecognitionError;
      answer = QByteArrayLiteral("the recogniser failed");
    }
    if (!sendAllBytes(kTextRecognitionSocket, &status, 1) || !sendFrame(kTextRecognitionSocket, answer)) break;
  }
  return 0;
}
