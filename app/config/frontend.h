#pragma once
// Serving the embedded page: finding a request's file, its content type and
// the policy an HTML answer carries.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend_files.h"

namespace qb {

// The origin of the page and of the answers' Access-Control-Allow-Origin.
inline constexpr std::string_view kAppOrigin = "quillbay://localhost";

// The window policy before the script hashes are added. Linux origins: the
// custom schemes stand once each, and the bridge needs no connection.
inline constexpr std::string_view kWindowCsp =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: gallery: preview:; "
    "frame-src preview:; connect-src 'none'";

std::span<const FrontendFile> frontend_files();
std::vector<std::string_view> script_hashes();

// Exact lookup, letter case included.
const FrontendFile* find_frontend_file(std::string_view key);

struct FrontendAnswer {
  const FrontendFile* file = nullptr;  // null only when index.html is missing too
  std::string path;                    // the decoded request path, for the error text
  std::string content_type;
  std::optional<std::string> policy;  // for HTML answers
};

// The answer to a request address of the app origin (or just its path, with
// or without query and fragment).
FrontendAnswer resolve_frontend(std::string_view address);

// The policy header of an HTML file: the window policy with a `script-src`
// of 'self' and the file's hashes (every script hash; no page has inline
// scripts of its own).
std::string served_policy(std::span<const std::string_view> hashes);

std::string content_type_for(std::string_view path, std::string_view bytes);

}  // namespace qb
