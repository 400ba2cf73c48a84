#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hub {

// Where the description of an extension is looked up: the site's base
// address, "/extension/" and the extension. The setting
// KORVEL_EXTENSION_REFERENCE_URL replaces the default site.
inline constexpr const char* kDefaultExtensionReferenceUrl = "https://fileinfo.com";
inline constexpr std::size_t kMaxLookupBodyBytes = 2u << 20;

std::string extension_reference_base();

// The lookup's address for an extension, which is percent-encoded.
std::string extension_lookup_url(std::string_view base, std::string_view extension);

// The first paragraph of the page longer than 80 bytes, white space
// collapsed, cut to 600 characters; nothing on any failure.
std::optional<std::string> lookup_extension_info(const std::string& extension);

// The paragraph rule alone, for an HTML document already fetched.
std::optional<std::string> first_long_paragraph(std::string_view html);

}  // namespace hub
