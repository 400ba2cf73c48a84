#pragma once

// What the application and the text recognition program say to each other
// over their socket (a stream socket pair; the program has its end as file
// descriptor kTextRecognitionSocket):
//   request:  the file's path in UTF-8, after its length (uint32, host order);
//   answer:   't' and the text read, or 'e' and why the file could not be
//             read, each in UTF-8 after its length.
// One request at a time; the program ends when the application closes its end.

#include <QByteArray>

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace korvel {

inline constexpr int kTextRecognitionSocket = 3;
inline constexpr char kRecognizedText = 't';
inline constexpr char kRecognitionError = 'e';

// Whole writes and reads on a blocking socket; false once the peer is gone.
inline bool sendAllBytes(int socket, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= std::size_t(sent);
  }
  return true;
}

inline bool receiveAllBytes(int socket, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::recv(socket, data, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= std::size_t(got);
  }
  return true;
}

inline bool sendFrame(int socket, const QByteArray& bytes) {
  const std::uint32_t size = std::uint32_t(bytes.size());
  return sendAllBytes(socket, reinterpret_cast<const char*>(&size), sizeof size) &&
         sendAllBytes(socket, bytes.constData(), std::size_t(bytes.size()));
}

// A frame of at most `limit` bytes; false when the peer is gone or sent more.
inline bool receiveFrame(int socket, QByteArray& bytes, std::uint32_t limit) {
  std::uint32_t size = 0;
  if (!receiveAllBytes(socket, reinterpret_cast<char*>(&size), sizeof size) || size > limit) return false;
  bytes.resize(qsizetype(size));
  return receiveAllBytes(socket, bytes.data(), size);
}

}  // namespace korvel
