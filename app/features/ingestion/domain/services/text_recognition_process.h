#pragma once

// The text recogniser runs as a program of its own, korvel-text-recognition
// beside libApp.so: libtesseract, its model (some 15 MiB) and the libraries it
// pulls in (Leptonica, image codecs, libcurl and its TLS stack, about 10 MiB of
// pages) would otherwise stay in the application for good, since libtesseract
// cannot be unloaded once loaded. The program starts with the first file to
// read and ends at the application's idle memory release
// (core/services/memory_release.h), taking all of it with it; the next file
// starts it again.

#include <QString>

#include <sys/types.h>

#include <mutex>

namespace korvel {

class TextRecognitionProcess {
 public:
  explicit TextRecognitionProcess(QString program);
  ~TextRecognitionProcess();
  TextRecognitionProcess(const TextRecognitionProcess&) = delete;
  TextRecognitionProcess& operator=(const TextRecognitionProcess&) = delete;

  // korvel-text-recognition in the folder of libApp.so.
  static QString installedProgram();

  // The text of an existing image or PDF file as the program read it
  // (untrimmed, empty when nothing was recognised), starting the program if
  // it is not running. One file at a time: a second caller waits. Throws
  // std::runtime_error saying why when the program cannot be started, stops
  // before it answers, or could not read the file (a missing model).
  QString read(const QString& path);

  // Ends the program unless it is reading a file (then it stays for the next
  // release). Any thread.
  void stopIfIdle();

  bool isRunning() const;
  // The running program's process id, 0 when none runs (tests).
  pid_t processId() const;

 private:
  void start();
  void stop();

  const QString program_;
  mutable std::mutex mutex_;
  int socket_ = -1;
  pid_t pid_ = 0;
};

}  // namespace korvel
