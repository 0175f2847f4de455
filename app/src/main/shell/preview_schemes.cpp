#include "preview_schemes.h"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "app.h"
#include "scheme_requests.h"
#include "shell.h"

namespace qb {
namespace {

// Turns the answer into WebKit's response (main thread).
void respond(WebKitURISchemeRequest* request, SchemeAnswer answer) {
  GInputStream* stream = nullptr;
  gint64 length = 0;
  if (auto* owned = std::get_if<std::string>(&answer.body)) {
    auto* bytes = new std::string(std::move(*owned));
    length = static_cast<gint64>(bytes->size());
    GBytes* held = g_bytes_new_with_free_func(
        bytes->data(), bytes->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, bytes);
    stream = g_memory_input_stream_new_from_bytes(held);
    g_bytes_unref(held);
  } else if (auto* view = std::get_if<std::string_view>(&answer.body)) {
    length = static_cast<gint64>(view->size());
    stream = g_memory_input_stream_new_from_data(view->data(), static_cast<gssize>(view->size()), nullptr);
  } else {
    const FileBody& file = std::get<FileBody>(answer.body);
    length = static_cast<gint64>(file.length);
    stream = g_unix_input_stream_new(file.fd, TRUE);
  }
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    // The type's charset counts only when WebKit is told the type itself.
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Holds the request until its answer is finished on the main thread.
SchemeFinish finisher(GtkShell& shell, WebKitURISchemeRequest* request) {
  g_object_ref(request);
  return [&shell, request](SchemeAnswer answer) {
    shell.post_to_main([request, answer = std::move(answer)]() mutable {
      respond(request, std::move(answer));
      g_object_unref(request);
    });
  };
}

}  // namespace

void on_preview_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<GtkShell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  start_preview_request(shell.app(), path ? path : "", uri ? uri : "", finisher(shell, request));
}

void on_gallery_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<GtkShell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  start_gallery_request(shell.app(), path ? path : "", finisher(shell, request));
}

}  // namespace qb
