/*
 * Works in two layers: free functions that open a socket, send, read and parse, and two users of
 * them. `request` sends prepared bytes, usually from `build_request`, and alternates
 * `parse_response` with `read_some` until one response is whole. `WsClient` shakes hands through
 * the same functions, then keeps its descriptor and `buffer_` between calls, so bytes that arrive
 * early wait there for the next read. `connect` has to succeed before frames are sent or read.
 */
#pragma once
// A deliberately small HTTP/1.1 and WebSocket client over Unix domain
// sockets, for black-box tests and benchmarks of the engine.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace hub_test {

// The caller owns the returned descriptor and must close it; -1 means there is nothing to close.
inline int connect_unix(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct starts zeroed and the copy stops one byte short, so the path stays null-terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline bool send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // The kernel may take only part of the data, so each turn resumes at `sent`. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of a SIGPIPE that would end the test
    // process.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads what is available within `timeout_ms`; false on end of stream or time-out.
inline bool read_some(int fd, std::string& into, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[65536];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  // recv gives 0 at end of stream and a negative value on error; `into` is left as it was in both
  // cases.
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

struct Response {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

// Parses one response from the front of `data`; nothing when incomplete.
inline std::optional<Response> parse_response(std::string& data, bool head = false) {
  // Until the blank line has arrived `data` is left untouched, so the caller can append more and
  // try again.
  const auto end = data.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  Response response;
  const std::string header = data.substr(0, end);
  // In "HTTP/1.1 200 OK" the three status digits start at offset 9.
  response.status = std::stoi(header.substr(9, 3));
  std::size_t line = header.find("\r\n");
  while (line != std::string::npos) {
    // `line` sits on the CRLF before the header being read. The last header has no CRLF after it,
    // because `header` stops at the blank line, so npos ends the loop.
    const auto next = header.find("\r\n", line + 2);
    const std::string text = header.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
    const auto colon = text.find(':');
    if (colon != std::string::npos) {
      std::string name = text.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = text.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      // A repeated header keeps its last value.
      response.headers[name] = value;
    }
    line = next;
  }
  std::size_t length = 0;
  // `head` is for answers whose Content-Length announces a body that is not sent; waiting for it
  // would never finish.
  if (!head && response.headers.count("content-length")) length = std::stoul(response.headers["content-length"]);
  if (data.size() < end + 4 + length) return std::nullopt;
  response.body = data.substr(end + 4, length);
  // Takes off just this response: with the blank line at 40 and a length of 5, 49 bytes go.
  // Whatever follows stays in `data`.
  data.erase(0, end + 4 + length);
  return response;
}

inline std::string build_request(const std::string& method, const std::string& target,
                                 const std::vector<std::pair<std::string, std::string>>& headers = {},
                                 const std::string& body = "", bool keep_alive = false) {
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  // A POST with an empty body still states a length of 0.
  if (!body.empty() || method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  // `keep_alive` also serves the WebSocket handshake, which brings its own Connection header.
  if (!keep_alive) text += "Connection: close\r\n";
  return text + "\r\n" + body;
}

// One request on a fresh connection.
inline std::optional<Response> request(const std::string& socket_path, const std::string& raw, bool head = false,
                                       int timeout_ms = 10000) {
  const int fd = connect_unix(socket_path);
  if (fd < 0) return std::nullopt;
  std::optional<Response> response;
  // A server may answer and close before it has read everything (a refused
  // body), so the answer is read even when sending failed.
  send_all(fd, raw);
  std::string data;
  // Parsing comes first, so reading stops once the response is whole. The time-out applies to each
  // read, not to the exchange.
  while (!(response = parse_response(data, head)) && read_some(fd, data, timeout_ms)) {
  }
  ::close(fd);
  return response;
}

// A minimal WebSocket client: handshake, masked text frames out, text
// frames in.
class WsClient {
 public:
  ~WsClient() { close(); }

  // The handshake's status (101 when upgraded), or 0 when it failed.
  int connect(const std::string& socket_path, const std::vector<std::pair<std::string, std::string>>& headers) {
    fd_ = connect_unix(socket_path);
    if (fd_ < 0) return 0;
    std::vector<std::pair<std::string, std::string>> all = {{"Connection", "Upgrade"},
                                                            {"Upgrade", "websocket"},
                                                            {"Sec-WebSocket-Version", "13"},
                                                            {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
    all.insert(all.end(), headers.begin(), headers.end());
    if (!send_all(fd_, build_request("GET", "/ws", all, "", true))) return 0;
    std::optional<Response> response;
    // Parsed as bodiless, so frames sent right behind the 101 stay in `buffer_` for `read_text`.
    while (!(response = parse_response(buffer_, true)) && read_some(fd_, buffer_, 5000)) {
    }
    return response ? response->status : 0;
  }

  // Sends one unfragmented frame; another `opcode`, such as 0x8 for close, sends a control frame
  // the same way.
  void send_text(const std::string& text, std::uint8_t opcode = 0x1) {
    std::string frame;
    frame += static_cast<char>(0x80 | opcode);
    const std::size_t n = text.size();
    if (n < 126) {
      // The top bit marks the frame as masked, which the protocol demands of clients. Lengths
      // below 126 fit in the other seven bits; 126 and 127 announce a two-byte or eight-byte
      // length, high byte first. A text of 300 bytes gives 126, 0x01, 0x2C.
      frame += static_cast<char>(0x80 | n);
    } else if (n < 65536) {
      frame += static_cast<char>(0x80 | 126);
      frame += static_cast<char>((n >> 8) & 0xFF);
      frame += static_cast<char>(n & 0xFF);
    } else {
      frame += static_cast<char>(0x80 | 127);
      for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((static_cast<std::uint64_t>(n) >> shift) & 0xFF);
    }
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(reinterpret_cast<const char*>(mask), 4);
    // The receiver undoes this XOR with the four key bytes sent just before the payload.
    for (std::size_t i = 0; i < n; ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    send_all(fd_, frame);
  }

  // The next text message, or nothing within the time-out.
  std::optional<std::string> read_text(int timeout_ms) {
    // One deadline covers the whole wait, so partial frames and skipped ones do not prolong it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (buffer_.size() >= 2) {
        const auto b1 = static_cast<unsigned char>(buffer_[1]);
        std::size_t length = b1 & 0x7F, offset = 2;
        bool sized = true;
        if (length == 126) {
          sized = buffer_.size() >= 4;
          // Bytes 0x01 0x2C give 300, so with the offset of 4 the frame is whole at 304 bytes.
          if (sized) length = (static_cast<unsigned char>(buffer_[2]) << 8) | static_cast<unsigned char>(buffer_[3]);
          offset = 4;
        }
        if (sized && buffer_.size() >= offset + length) {
          const auto opcode = static_cast<unsigned char>(buffer_[0]) & 0x0F;
          std::string payload = buffer_.substr(offset, length);
          buffer_.erase(0, offset + length);
          if (opcode == 0x1) return payload;
          if (opcode == 0x8) {
            if (payload.size() >= 2) {
              // A close payload starts with its code, high byte first: 0x03 0xE8 is 1000.
              close_code_ = (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]);
            }
            // Looks like a time-out to the caller; `close_code` tells them apart if the frame
            // carried a code.
            return std::nullopt;
          }
          // Other frames, such as pings, are dropped unanswered, and the buffer is checked again
          // before any read.
          continue;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(fd_, buffer_, static_cast<int>(left.count()))) return std::nullopt;
    }
  }

  // True when the server ended the connection (close frame or end of stream).
  bool closed_by_server(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      // The close frame is only looked at, not removed, so `read_text` can still take its code.
      if (buffer_.size() >= 2 && (static_cast<unsigned char>(buffer_[0]) & 0x0F) == 0x8) return true;
      if (!read_some(fd_, buffer_, 100)) {
        pollfd p{fd_, POLLIN, 0};
        // `read_some` returns false for a quiet socket and an ended one alike. Readable with
        // nothing to peek means the stream has ended; a byte that is there stays unread.
        if (::poll(&p, 1, 0) > 0) {
          char c;
          if (::recv(fd_, &c, 1, MSG_PEEK) == 0) return true;
        }
      }
    }
    return false;
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second call harmless, such as the destructor's after an explicit close.
    fd_ = -1;
  }

  // The status code of the close frame that read_text met, if any.
  std::optional<int> close_code() const { return close_code_; }

 private:
  // -1 while there is no connection.
  int fd_ = -1;
  std::string buffer_;
  std::optional<int> close_code_;
};

}  // namespace hub_test
