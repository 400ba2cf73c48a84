// An engine stand-in that fails in one chosen way. The suite's own program
// becomes it when started with KORVEL_ENGINE_STAND_IN set (the client passes
// its environment on), before any test machinery starts:
//   exit       ends at once with code 3
//   silent     never opens its socket
//   refuse     opens its socket and closes every connection unanswered
//   unhealthy  answers every request with 503
//   crash      answers one health check, then ends with code 1
//   flatline   answers one health check, then 500 to every later one
#include "engine_stand_in_helpers.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvel::test {
namespace {

void answer(int connection, const char* status) {
  // Reads the request head; the stand-in's requests carry no body it needs.
  std::string head;
  char buffer[1024];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::read(connection, buffer, sizeof buffer);
    if (n <= 0) break;
    head.append(buffer, size_t(n));
  }
  const std::string body = "{}";
  const std::string reply = std::string("HTTP/1.1 ") + status +
                            "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
  (void)!::write(connection, reply.data(), reply.size());
  ::shutdown(connection, SHUT_WR);
}

[[noreturn]] void runStandIn(const std::string& mode) {
  if (mode == "exit") ::_exit(3);
  if (mode == "silent") {
    for (;;) ::pause();
  }
  const char* path = std::getenv("SOCKET_PATH");
  if (!path) ::_exit(4);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  ::unlink(path);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0)
    ::_exit(5);
  int answered = 0;
  for (;;) {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    if (mode == "refuse") {
      ::close(connection);
      continue;
    }
    if (mode == "unhealthy") {
      answer(connection, "503 Service Unavailable");
    } else if (answered == 0) {
      answer(connection, "200 OK");
    } else {
      answer(connection, "500 Internal Server Error");
    }
    ::close(connection);
    ++answered;
    if (mode == "crash") ::_exit(1);
  }
}

// Runs before main in the stand-in's process; does nothing in the test's.
const bool standInChecked = [] {
  if (const char* mode = std::getenv(kEngineStandInVariable)) runStandIn(mode);
  return true;
}();

}  // namespace
}  // namespace korvel::test
