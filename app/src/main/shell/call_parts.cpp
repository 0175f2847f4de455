#include "call_parts.h"

#include <glib.h>

#include <memory>
#include <utility>

namespace qb {
namespace {

struct Gathering {
  JSCValue* parts = nullptr;  // held until the last part is in
  unsigned count = 0;
  unsigned next = 0;
  std::string text;
  std::function<void(std::optional<std::string>)> done;

  ~Gathering() { g_object_unref(parts); }
};

// One part a turn; the loop runs other sources between turns.
gboolean take_one_part(gpointer data) {
  auto* gathering = static_cast<Gathering*>(data);
  if (gathering->next < gathering->count) {
    JSCValue* part = jsc_value_object_get_property_at_index(gathering->parts, gathering->next++);
    const bool text = jsc_value_is_string(part);
    if (text) {
      std::unique_ptr<gchar, decltype(&g_free)> piece(jsc_value_to_string(part), g_free);
      if (piece) gathering->text += piece.get();
    }
    g_object_unref(part);
    if (!text) {
      gathering->done(std::nullopt);
      return G_SOURCE_REMOVE;
    }
    if (gathering->next < gathering->count) return G_SOURCE_CONTINUE;
  }
  gathering->done(std::move(gathering->text));
  return G_SOURCE_REMOVE;
}

}  // namespace

void gather_call_parts(JSCValue* parts, std::function<void(std::optional<std::string>)> done) {
  auto* gathering = new Gathering;
  gathering->parts = JSC_VALUE(g_object_ref(parts));
  JSCValue* length = jsc_value_object_get_property(parts, "length");
  gathering->count = static_cast<unsigned>(jsc_value_to_int32(length));
  g_object_unref(length);
  gathering->done = std::move(done);
  // At the loop's default priority: the page's other messages and input
  // come between two parts.
  g_idle_add_full(G_PRIORITY_DEFAULT, take_one_part, gathering,
                  [](gpointer data) { delete static_cast<Gathering*>(data); });
}

}  // namespace qb
