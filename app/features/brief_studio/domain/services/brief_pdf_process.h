#pragma once

// Running the brief's PDF writer, korvel-brief-pdf (brief_pdf_request.h): a
// fresh process per document, started on the UI thread, which it never
// holds; the program ends with its answer, taking the web engine with it.

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>

namespace korvel {

// korvel-brief-pdf in the folder of libApp.so.
QString installedBriefPdfProgram();

// How long a document may take before its writer is stopped.
inline constexpr std::chrono::milliseconds kBriefPdfTimeout{std::chrono::minutes(3)};

// Runs `program` with `arguments`, `request` on its standard input; the
// future gives what it wrote to its standard output when it ends with status
// 0. Fails with std::runtime_error: "The PDF writer could not be started
// (...)", "The PDF writer failed: " + the message it wrote, "The PDF writer
// stopped unexpectedly", or "The PDF writer did not finish in time".
QFuture<QByteArray> runBriefPdfProgram(const QString& program, const QStringList& arguments, const QByteArray& request,
                                       std::chrono::milliseconds timeout = kBriefPdfTimeout);

}  // namespace korvel
