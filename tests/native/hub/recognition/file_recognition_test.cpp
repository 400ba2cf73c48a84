/*
 * Checks how a file is recognised from its leading bytes and its path, and how an unknown binary
 * may be described from a reference web page. The file tests write real bytes into a temporary
 * directory and pass the path to recognize_file, whose second argument permits the web lookup. The
 * rules for extensions, paragraphs and lookup URLs are tested directly as plain functions. The web
 * test joins them: an environment variable points the lookup at a server run on a thread of this
 * process, and the recorded requests show when the site was asked.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "http/engine_error.h"
#include "recognition/extension_lookup.h"
#include "recognition/file_recognition.h"

namespace hub {
namespace {

// Gives a test its own directory, so file names can repeat between tests and the FIFO and folder
// made by hand are removed with the rest.
class RecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/korvel-recognition-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the path is returned. Writing a name again replaces the old contents.
  std::string write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::filesystem::path dir_;
};

// Line numbers count from 1: for 4 the loop writes three filler lines and BEGIN:VCARD lands on the
// fourth.
std::string lines_with_vcard_at(int line) {
  std::string text;
  for (int i = 1; i < line; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text + "BEGIN:VCARD\r\nEND:VCARD\r\n";
}

// Puts a zero at every tenth index, so 52 zeros end at index 510, well inside the 1024 bytes. The
// array has room for at most 103. The tail makes the file longer than those 1024 bytes, so the
// share of zeros is judged on a full header.
std::string header_with_zeros(std::size_t zeros) {
  std::string bytes(1024, 'a');
  for (std::size_t i = 0; i < zeros; ++i) bytes[i * 10] = '\0';
  return bytes + "tail";
}

TEST_F(RecognitionTest, ClassifiesByContentAndNamesByPath) {
  // A null warning means that no nudge is expected and that safe_for_mac is true; the loop derives
  // both checks from this one field.
  struct Case {
    std::string name;
    std::string bytes;
    std::string type_name;
    std::string mime;
    std::string extension;
    const char* warning;
  };
  // The name "mimetype" starts at byte 30, after 4 signature bytes and 26 zeros, which is where a
  // ZIP local header has its first entry name.
  const std::string epub = std::string("PK\x03\x04", 4) + std::string(26, '\0') + "mimetypeapplication/epub+zip";
  const std::string pe = "MZ" + std::string(200, '\x90');
  const Case cases[] = {
      {"empty.dat", "", "Unknown binary file", "application/octet-stream", "dat", nullptr},
      {"report.PDF", "%PDF-1.7\n%...", "PDF document", "application/pdf", "pdf", nullptr},
      {"report", "%PDF-1.7\n", "PDF document", "application/pdf", "pdf", nullptr},
      {"setup.bin", pe, "Windows executable", "application/vnd.microsoft.portable-executable", "bin", nullptr},
      {"setup.exe", pe, "Windows executable", "application/vnd.microsoft.portable-executable", "exe", kWindowsWarning},
      {"book.epub", epub, "Archive", "application/epub+zip", "epub", nullptr},
      {"data.tar.gz", "\x1F\x8B\x08\x00rest", "Archive", "application/gzip", "gz", nullptr},
      {"notes.deb", "just some notes\n", "Text file", "text/plain", "deb", kInstallerWarning},
      {"Tool.DMG", "plain text", "Text file", "text/plain", "dmg", kMacSoftwareWarning},
      {"setup.msi", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0'), "Windows executable",
       "application/x-ole-storage", "msi", kWindowsWarning},
      {"song.mp3", "ID3\x03\x00rest", "Audio file", "audio/mpeg", "mp3", nullptr},
      {"pic.png", "\x89PNG\r\n\x1A\n....", "Image file", "image/png", "png", nullptr},
      {"clip.mp4", std::string("\0\0\0\x18" "ftypisom", 12), "Video file", "video/mp4", "mp4", nullptr},
      {"page", "<!DOCTYPE html><html></html>", "File", "text/html", "html", nullptr},
      {".bashrc", "export A=1\n", "Text file", "text/plain", "", nullptr},
      {"Makefile", "all:\n\techo\n", "Text file", "text/plain", "", nullptr},
      {"contact.txt", lines_with_vcard_at(4), "Contact or calendar interchange file", "text/plain", "txt", nullptr},
      {"late.txt", lines_with_vcard_at(51), "Text file", "text/plain", "txt", nullptr},
      {"edge.txt", lines_with_vcard_at(50), "Contact or calendar interchange file", "text/plain", "txt", nullptr},
      {"live.als", "<?xm\n<Ableton MajorVersion=\"5\">", "Digital audio workstation project", "text/plain", "als", nullptr},
      {"straddle.txt", std::string(1023, 'a') + "\xC3\xA9" + "rest", "Unknown binary file",
       "application/octet-stream", "txt", nullptr},
      {"zeros51.bin", header_with_zeros(51), "Text file", "text/plain", "bin", nullptr},
      {"zeros52.bin", header_with_zeros(52), "Unknown binary file", "application/octet-stream", "bin", nullptr},
      {"short.bin", std::string("eighteen bytes\0abc", 18) + "d", "Unknown binary file", "application/octet-stream",
       "bin", nullptr},
      {"latin1.txt", "caf\xE9", "Unknown binary file", "application/octet-stream", "txt", nullptr},
  };
  for (const auto& c : cases) {
    const FileContext context = recognize_file(write(c.name, c.bytes), false);
    EXPECT_EQ(context.type_name, c.type_name) << c.name;
    EXPECT_EQ(context.mime, c.mime) << c.name;
    // The extension normally comes from the path in lower case, but "page" has none and gets
    // "html" from its content.
    EXPECT_EQ(context.extension, c.extension) << c.name;
    EXPECT_EQ(context.warning_nudge.has_value(), c.warning != nullptr) << c.name;
    if (c.warning) {
      EXPECT_EQ(*context.warning_nudge, c.warning) << c.name;
    }
    EXPECT_EQ(context.safe_for_mac, c.warning == nullptr) << c.name;
    EXPECT_FALSE(context.web_context) << c.name;
  }
}

// The messages carry the Linux errno values, 2 for a missing entry and 21 for a directory.
TEST_F(RecognitionTest, UnreadableFilesFailWithTheSystemsMessage) {
  struct Case {
    std::string path;
    std::string message;
    unsigned status;  // the caller's mistakes are 4xx
  };
  std::filesystem::create_directory(dir_ / "folder");
  const Case cases[] = {
      {(dir_ / "missing.txt").string(), "No such file or directory (os error 2)", 404},
      {(dir_ / "folder").string(), "Is a directory (os error 21)", 400},
  };
  for (const auto& c : cases) {
    try {
      recognize_file(c.path, false);
      // Reached only if nothing was thrown; without it a call that succeeds would pass unnoticed.
      ADD_FAILURE() << c.path;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.status(), c.status) << c.path;
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// A blocking open would show up here as a test that hangs, not as a failed expectation.
TEST_F(RecognitionTest, AFifoWithoutAWriterDoesNotHoldTheWorker) {
  const std::string fifo = (dir_ / "pipe.txt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading would wait for a writer forever; it reads as empty instead.
  const FileContext context = recognize_file(fifo, false);
  EXPECT_EQ(context.extension, "txt");
}

// Dots in a directory name do not count, nor does a dot that opens the file name. In "..hidden"
// the second dot does count, so "hidden" is the extension. The two bytes of É pass through
// unchanged while the X and E after them are lowered.
TEST(PathExtensionTest, TakesTheLastComponentsSuffixLowerCasingOnlyAsciiLetters) {
  EXPECT_EQ(path_extension("/a.b/c"), "");
  EXPECT_EQ(path_extension("/x/.profile"), "");
  EXPECT_EQ(path_extension("/x/..hidden"), "hidden");
  EXPECT_EQ(path_extension("archive.TAR.GZ"), "gz");
  EXPECT_EQ(path_extension("name."), "");
  EXPECT_EQ(path_extension("file.\xC3\x89XE"), "\xC3\x89xe");
}

TEST(ParagraphRuleTest, PicksTheFirstParagraphOverEightyBytesCollapsedAndCut) {
  const std::string long_text(100, 'w');
  // The first paragraph has 5 bytes and is passed over; the nested one qualifies, with its outer
  // space trimmed and the run of newline, tab and space reduced to one.
  EXPECT_EQ(first_long_paragraph("<p>short</p><div><p>  " + long_text + " <b>bold</b>\n\t end </p></div>"),
            long_text + " bold end");
  EXPECT_EQ(first_long_paragraph("<p>a<span>b</span>" + long_text + "</p>"), "a b " + long_text)
      << "text nodes are joined with a space";
  // The two separators take 2 and 3 bytes, so the raw text has 85 bytes and the collapsed text 40
  // + 1 + 40 = 81. Length is measured after collapsing.
  EXPECT_EQ(first_long_paragraph("<p>" + std::string(40, 'x') + "\xC2\xA0\xE3\x80\x80" + std::string(40, 'y') + "</p>"),
            std::string(40, 'x') + " " + std::string(40, 'y'))
      << "Unicode white space collapses; 81 bytes is over the bar";
  EXPECT_FALSE(first_long_paragraph("<p>" + std::string(80, 'x') + "</p>")) << "exactly 80 bytes is not enough";
  EXPECT_FALSE(first_long_paragraph("<div>" + long_text + "</div>"));

  std::string many;
  // 700 characters of two bytes make 1400 bytes; keeping 600 characters leaves 1200, and a cut
  // counted in bytes would give a different size.
  for (int i = 0; i < 700; ++i) many += "\xC3\xA9";
  const auto cut = first_long_paragraph("<p>" + many + "</p>");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 1200u) << "600 characters, not bytes";
}

// One slash joins base and path whether or not the base ends in one. Encoding "/", "?" and "#"
// keeps the extension a single path segment, so it cannot change the path or start a query.
TEST(LookupUrlTest, PercentEncodesTheExtension) {
  EXPECT_EQ(extension_lookup_url("https://example.org/", "xyz"), "https://example.org/extension/xyz");
  EXPECT_EQ(extension_lookup_url("https://example.org", "a b/../?x#"), "https://example.org/extension/a%20b%2F..%2F%3Fx%23");
}

// A one-page HTTP server on 127.0.0.1 that records what it was asked.
class LocalPageServer {
 public:
  // The port is left at zero, so the kernel picks a free one and getsockname reads it back.
  // Listening starts before the thread does, so a client may connect as soon as the constructor
  // returns and waits in the backlog until accepted.
  explicit LocalPageServer(std::string body) : body_(std::move(body)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: shutdown wakes an accept that is blocking the thread, serve() then returns,
  // and join waits for it before the members it uses are destroyed.
  ~LocalPageServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns a copy made under the lock, because the server thread may append at the same time.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      // A request can arrive in pieces, so reading goes on until the blank line that ends the
      // headers. A closed or failed connection ends the loop early and what came so far is still
      // recorded.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      {
        // Recorded before the answer is sent, so a caller that has received its response is sure
        // to find its request in requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      // The status is 404 although a useful page follows, which lets the test check that the page
      // is read regardless. Content-Length counts bytes, and MSG_NOSIGNAL below keeps a client
      // that hung up from ending the process with SIGPIPE.
      const std::string response = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
                                   std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  std::string body_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  // Started in the constructor's body, when mutex_ and requests_ already exist although they are
  // declared after it.
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// The lookup address comes from the process environment, so it is unset at the end to keep it from
// reaching later tests.
TEST_F(RecognitionTest, WebLookupDescribesOnlyUnknownBinariesWithAnExtension) {
  // At 98 bytes this is over the 80-byte bar, while "Short intro" before it is not, so the second
  // paragraph is the one chosen.
  const std::string description = "XYZ files are model archives written by a fictional modelling tool, used here "
                                   "to check the lookup.";
  LocalPageServer server("<html><body><p>Short intro</p><p>" + description + "</p></body></html>");
  ::setenv("KORVEL_EXTENSION_REFERENCE_URL", server.base().c_str(), 1);

  // The length is given because the bytes include zeros, at which a plain literal would end.
  const std::string binary("\x01\x02\x00\x00\xFE\xFF", 6);
  const FileContext model = recognize_file(write("model.xyz", binary), true);
  EXPECT_EQ(model.type_name, "Unknown binary file");
  EXPECT_EQ(model.web_context, description) << "an error status's page is read like any other";
  // Stops the test here if nothing was recorded, since the next lines index the first request.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].rfind("GET /extension/xyz HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
  EXPECT_NE(server.requests()[0].find("User-Agent: Korvel local file context lookup\r\n"), std::string::npos);

  // Each of these three calls lacks one condition: permission, an extension, or unknown binary
  // content.
  EXPECT_FALSE(recognize_file(write("model.xyz", binary), false).web_context) << "not allowed";
  EXPECT_FALSE(recognize_file(write("noextension", binary), true).web_context);
  EXPECT_FALSE(recognize_file(write("notes.xyz", "plain text"), true).web_context);
  EXPECT_EQ(server.requests().size(), 1u) << "none of these asks the site";

  // Nobody listening: no description, the rest unchanged.
  ::setenv("KORVEL_EXTENSION_REFERENCE_URL", "http://127.0.0.1:1", 1);
  const FileContext offline = recognize_file(write("model.xyz", binary), true);
  EXPECT_FALSE(offline.web_context);
  EXPECT_EQ(offline.type_name, "Unknown binary file");
  ::unsetenv("KORVEL_EXTENSION_REFERENCE_URL");
}

}  // namespace
}  // namespace hub
