/*
 * Turns a request address into an embedded file, its content type and, for HTML, a policy header.
 * resolve_frontend drives the rest: it trims and decodes the address, tries a few keys through
 * find_frontend_file, then derives the type from the key and bytes of the file it found. The
 * tables it reads are fixed at build time, and the file table must stay sorted by key because it
 * is searched by halving.
 */
#include "frontend.h"

#include <algorithm>
#include <cstring>

#include "files/paths.h"
#include "files/utf8.h"

namespace qb {
namespace {

// A sequence that does not decode to valid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text) { return lossy_utf8(percent_decode_bytes(text)); }

// The query and fragment are cut before any percent-decoding, so an encoded %3F or %23 stays part
// of the path. A bare path without the origin passes through.
std::string_view path_of(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  if (address.starts_with(kAppOrigin)) address.remove_prefix(kAppOrigin.size());
  return address;
}

std::string_view extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot in a folder name is no ending: "/v1.2/readme" gives an empty result, where the last dot
  // alone would give "2/readme".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

bool starts_with_markup(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && (bytes.front() == ' ' || bytes.front() == '\t' || bytes.front() == '\n' ||
                            bytes.front() == '\r' || bytes.front() == '\f'))
    bytes.remove_prefix(1);
  // Only the file's bytes are lowered, so each word passed in must already be lower case.
  auto lower_prefix = [&](std::string_view word) {
    if (bytes.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(bytes[i])) != word[i]) return false;
    return true;
  };
  return lower_prefix("<!doctype html") || lower_prefix("<html") || lower_prefix("<head") || lower_prefix("<body");
}

}  // namespace

std::span<const FrontendFile> frontend_files() { return {kFrontendFiles, kFrontendFileCount}; }

std::vector<std::string_view> script_hashes() {
  std::vector<std::string_view> out;
  out.reserve(kScriptHashCount);
  for (std::size_t i = 0; i < kScriptHashCount; ++i) out.emplace_back(kScriptHashes[i]);
  return out;
}

const FrontendFile* find_frontend_file(std::string_view key) {
  const auto files = frontend_files();
  auto it = std::lower_bound(files.begin(), files.end(), key,
                             [](const FrontendFile& file, std::string_view wanted) { return file.key < wanted; });
  // lower_bound stops at the first key not less than the wanted one, which may be another key or
  // the end, so both are ruled out here.
  if (it == files.end() || std::string_view(it->key) != key) return nullptr;
  return &*it;
}

std::string content_type_for(std::string_view path, std::string_view bytes) {
  const std::string_view ext = extension(path);
  // For an SVG the ending decides. For other files the leading bytes win over the ending: a .txt
  // file that opens with <html is answered as text/html.
  if (ext != "svg") {
    if (bytes.starts_with("wOF2") || bytes.starts_with("wOFF")) return "application/font-woff";
    if (starts_with_markup(bytes)) return "text/html";
  }
  static constexpr std::pair<std::string_view, std::string_view> kByEnding[] = {
      {"css", "text/css"},         {"less", "text/css"},
      {"sass", "text/css"},        {"styl", "text/css"},
      {"csv", "text/csv"},         {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"json", "application/json"}, {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},        {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},  {"svg", "image/svg+xml"},
      {"txt", "text/plain"},       {"woff2", "font/woff2"},
  };
  // Endings compare case-sensitively, and an unlisted or missing one falls through to text/html.
  for (const auto& [ending, type] : kByEnding)
    if (ext == ending) return std::string(type);
  return "text/html";
}

std::string served_policy(std::span<const std::string_view> hashes) {
  // The window policy holds no script-src, so it is added whole; style-src
  // and every other directive go out exactly as written.
  std::string policy(kWindowCsp);
  // Without hashes no script-src is written, and scripts then fall under the policy's default-src
  // 'self'.
  if (!hashes.empty()) {
    policy += "; script-src 'self'";
    for (const auto hash : hashes) {
      policy += ' ';
      policy += hash;
    }
  }
  return policy;
}

FrontendAnswer resolve_frontend(std::string_view address) {
  FrontendAnswer answer;
  std::string_view raw = path_of(address);
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  answer.path = path;

  const std::string key = "/" + path;
  // The first key that exists wins. For "/docs/?x=1" the path is "docs", so the tries are "/docs",
  // "/docs.html", "/docs/index.html" and last "/index.html", which lets an unknown address still
  // get the start page.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if ((answer.file = find_frontend_file(candidate))) break;
  }
  if (!answer.file) return answer;

  const std::string_view file_key = answer.file->key;
  const std::string_view bytes(reinterpret_cast<const char*>(answer.file->bytes), answer.file->size);
  // The type follows the file found, not the request, so "/gone.css" answered with the start page
  // does not go out as CSS.
  answer.content_type = content_type_for(file_key, bytes);
  if (file_key.ends_with(".html")) {
    const auto hashes = script_hashes();
    answer.policy = served_policy(hashes);
  }
  return answer;
}

}  // namespace qb
