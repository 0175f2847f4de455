#include "schemes.h"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <strings.h>

#include "dispatch/runtime.h"
#include "main_thread.h"

namespace qb {
namespace {

struct Registered {
  SchemeServer server;
  TaskPool* blocking;
};

SchemeAnswer not_found() {
  SchemeAnswer answer;
  answer.status = 404;
  answer.headers = {{"Content-Type", "text/plain"}};
  answer.body = std::string_view("not found");
  return answer;
}

// The body as a stream WebKit reads, and its length; the stream owns or
// borrows the bytes as the answer says, never copies them.
struct Body {
  GInputStream* stream = nullptr;
  gint64 length = -1;
};

Body open_body(std::variant<std::string, std::string_view, FileBody>& body) {
  Body out;
  if (auto* owned = std::get_if<std::string>(&body)) {
    auto* text = new std::string(std::move(*owned));
    GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                               [](gpointer data) { delete static_cast<std::string*>(data); }, text);
    out.stream = g_memory_input_stream_new_from_bytes(bytes);
    out.length = static_cast<gint64>(g_bytes_get_size(bytes));
    g_bytes_unref(bytes);
  } else if (auto* borrowed = std::get_if<std::string_view>(&body)) {
    out.stream = g_memory_input_stream_new_from_data(borrowed->data(), static_cast<gssize>(borrowed->size()), nullptr);
    out.length = static_cast<gint64>(borrowed->size());
  } else if (auto* file = std::get_if<FileBody>(&body); file && file->fd >= 0) {
    // The stream closes the descriptor when WebKit is done with it.
    out.stream = g_unix_input_stream_new(file->fd, TRUE);
    file->fd = -1;
    out.length = static_cast<gint64>(file->length);
  }
  return out;
}

void close_file_body(SchemeAnswer& answer) {
  if (auto* file = std::get_if<FileBody>(&answer.body); file && file->fd >= 0) {
    ::close(file->fd);
    file->fd = -1;
  }
}

// One request between its arrival and its finish. Whatever happens to the
// task that builds the answer (done, thrown, dropped), the holder's end
// posts the finish to the main thread, so each request is finished once.
class Pending {
 public:
  explicit Pending(WebKitURISchemeRequest* request) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  ~Pending() {
    auto answer = std::make_shared<SchemeAnswer>(std::move(answer_));
    WebKitURISchemeRequest* request = request_;
    post_to_main([request, answer] {
      finish_scheme_request(request, std::move(*answer));
      g_object_unref(request);
    });
  }

  void set(SchemeAnswer answer) {
    close_file_body(answer_);
    answer_ = std::move(answer);
  }

 private:
  WebKitURISchemeRequest* request_;
  SchemeAnswer answer_ = not_found();
};

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& registered = *static_cast<Registered*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto read = std::make_shared<SchemeRequest>(SchemeRequest{uri ? uri : "", path ? path : ""});
  if (registered.server.arrived) registered.server.arrived(*read);
  if (!registered.server.answer) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto pending = std::make_shared<Pending>(request);
  const SchemeBuilder* build = &registered.server.answer;
  registered.blocking->spawn([pending, read, build] {
    try {
      pending->set((*build)(*read));
    } catch (...) {
      pending->set(not_found());
    }
  });
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeAnswer answer) {
  Body body = open_body(answer.body);
  if (!body.stream) {
    answer = not_found();
    body = open_body(answer.body);
  }
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body.stream, body.length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    // WebKit takes the type (and its charset) only from here.
    if (strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body.stream);
}

void register_scheme(WebKitWebContext* context, const char* name, SchemeServer server, TaskPool& blocking) {
  auto* registered = new Registered{std::move(server), &blocking};
  webkit_web_context_register_uri_scheme(context, name, on_request, registered,
                                         [](gpointer data) { delete static_cast<Registered*>(data); });
}

}  // namespace qb
