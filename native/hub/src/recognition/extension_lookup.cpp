/*
 * Fetches a reference page about a file extension and returns its first sizeable paragraph as
 * plain text. The extension is percent-encoded into a URL, libcurl collects the page into a
 * bounded buffer, and Gumbo parses the result. Both tree walks use an explicit stack, and the text
 * found is cleaned of extra white space before its length is judged. A failed transfer, an
 * oversized page or a page without a long enough paragraph gives nullopt.
 */
#include "recognition/extension_lookup.h"

#include <curl/curl.h>
#include <gumbo.h>

#include <memory>
#include <mutex>
#include <vector>

#include "core/engine_config.h"
#include "core/text_utils.h"

namespace hub {
namespace {

struct Body {
  std::string data;
  bool too_large = false;
};

// libcurl calls this for each piece of the body. Returning fewer bytes than were offered makes the
// transfer fail, which is how an oversized page is stopped early; a body of exactly the limit
// still fits.
std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  if (body->data.size() + n > kMaxLookupBodyBytes) {
    body->too_large = true;
    return 0;  // ends the transfer
  }
  body->data.append(bytes, n);
  return n;
}

// Decodes one UTF-8 scalar value at `i` (valid UTF-8 assumed).
char32_t decode_at(std::string_view s, std::size_t& i) {
  // The lead byte gives the length, and each further byte adds six bits: C3 A9 has length 2 and
  // gives (3 << 6) | 0x29 = 0xE9.
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

// Turns each run of Unicode white space into one space and trims both ends. The space is written
// only when another character follows, so trailing white space never reaches the output.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  bool pending_space = false;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = decode_at(text, i);
    if (is_unicode_white_space(c)) {
      // While out is still empty, no space is owed, which drops leading white space.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out.append(text.substr(start, i - start));
  }
  return out;
}

// Texts of the descendant text nodes in document order; iterative so deep
// documents cannot exhaust the stack.
void collect_texts(const GumboNode* root, std::vector<std::string_view>& texts) {
  // The views collected here point into Gumbo's tree and hold only as long as the parser output
  // does.
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
      texts.emplace_back(node->v.text.text);
    } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE ||
               node->type == GUMBO_NODE_DOCUMENT) {
      const GumboVector& children =
          node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
      // Pushed last to first, so that the first child is popped next and document order is kept.
      for (unsigned i = children.length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
  }
}

}  // namespace

std::string extension_reference_base() {
  // A variable set to the empty string counts as unset and falls through to the default.
  if (auto configured = read_env("KORVEL_EXTENSION_REFERENCE_URL"); configured && !configured->empty()) {
    return *configured;
  }
  return kDefaultExtensionReferenceUrl;
}

// Joins base and extension with exactly one slash, however many the base ends in. Bytes outside
// the unreserved set are escaped one by one, so "c++" becomes "/extension/c%2B%2B" and a slash in
// the extension can't start a new path segment.
std::string extension_lookup_url(std::string_view base, std::string_view extension) {
  std::string url(base);
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += "/extension/";
  static const char* hex = "0123456789ABCDEF";
  for (const char c : extension) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      url += c;
    } else {
      url += '%';
      // The high four bits come first: "+" is 0x2B, giving "2" and then "B".
      url += hex[b >> 4];
      url += hex[b & 0xF];
    }
  }
  return url;
}

// Walks the tree in document order and stops at the first paragraph that is long enough. A
// paragraph that is too short is not the end: its children are still searched.
std::optional<std::string> first_long_paragraph(std::string_view html) {
  std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
      gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()),
      [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
  if (!output) return std::nullopt;
  // Every p element in document order.
  std::vector<const GumboNode*> stack{output->document};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE && node->type != GUMBO_NODE_DOCUMENT) {
      continue;
    }
    // The namespace test keeps out elements named p inside embedded SVG or MathML.
    if (node->type != GUMBO_NODE_DOCUMENT && node->v.element.tag == GUMBO_TAG_P &&
        node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
      std::vector<std::string_view> texts;
      collect_texts(node, texts);
      std::string joined;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        // Each text node is set apart by a space, so words in neighbouring elements don't run
        // together; "a<b>b</b>" therefore reads "a b".
        if (i > 0) joined += ' ';
        joined.append(texts[i]);
      }
      std::string collapsed = collapse_white_space(utf8_lossy(joined));
      // The threshold counts bytes after collapsing, so 80 ASCII letters are too few and 81 are
      // enough, while 41 two-byte letters already pass.
      if (collapsed.size() > 80) return utf8_prefix_chars(collapsed, 600);
    }
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    for (unsigned i = children.length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
  }
  return std::nullopt;
}

std::optional<std::string> lookup_extension_info(const std::string& extension) {
  if (extension.empty()) return std::nullopt;
  static std::once_flag curl_ready;
  // Global initialisation must happen once before any handle is made; call_once makes concurrent
  // first lookups wait for it.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::nullopt;
  const std::string url = extension_lookup_url(extension_reference_base(), extension);
  Body body;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Korvel local file context lookup");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // Limits the first request and, with the next option, each redirect to HTTP and HTTPS, so a
  // redirect can't lead to a local file.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Covers the whole transfer, redirects included, so a slow server holds the calling thread for
  // about six seconds at most.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 6000L);
  // Keeps libcurl from using signals for timeouts, which isn't suitable in a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  // Any status counts: an error page is read like any other.
  if (curl_easy_perform(h) != CURLE_OK || body.too_large) return std::nullopt;
  return first_long_paragraph(utf8_lossy(body.data));
}

}  // namespace hub
