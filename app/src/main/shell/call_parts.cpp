#include "call_parts.h"

#include <glib.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

namespace qb {
namespace {

// Parts are taken while a turn has spent less than this; a part of the
// relay's size takes 1-2 ms on a quiet machine, so a turn stays well under
// a frame even when the machine is busy.
constexpr gint64 kTurnBudgetUs = 4000;

struct Gathering {
  JSCValue* parts = nullptr;  // held until the last part is in
  unsigned count = 0;
  unsigned next = 0;
  std::string text;
  std::function<void(std::optional<std::string>)> done;

  ~Gathering() { g_object_unref(parts); }
};

std::uint64_t g_longest_turn_us = 0;  // main thread only

// Every call being gathered, oldest first. One source works through them
// all, so calls sent together share one turn's budget instead of each
// taking its own.
std::deque<std::unique_ptr<Gathering>>& waiting() {
  static std::deque<std::unique_ptr<Gathering>> calls;
  return calls;
}

// Takes one part of the oldest call; true when that call is finished (and
// answered).
bool take_part(Gathering& gathering) {
  if (gathering.next < gathering.count) {
    JSCValue* part = jsc_value_object_get_property_at_index(gathering.parts, gathering.next++);
    const bool text = jsc_value_is_string(part);
    if (text) {
      std::unique_ptr<gchar, decltype(&g_free)> piece(jsc_value_to_string(part), g_free);
      if (piece) gathering.text += piece.get();
    }
    g_object_unref(part);
    if (!text) {
      gathering.done(std::nullopt);
      return true;
    }
    if (gathering.next < gathering.count) return false;
  }
  gathering.done(std::move(gathering.text));
  return true;
}

// As many parts as fit in one turn; the loop runs other sources between
// turns.
gboolean take_parts(gpointer) {
  auto& calls = waiting();
  const gint64 start = g_get_monotonic_time();
  while (!calls.empty()) {
    // An answer that sends another call in parts only joins the queue:
    // this source goes on while any call is left.
    if (take_part(*calls.front())) calls.pop_front();
    if (g_get_monotonic_time() - start >= kTurnBudgetUs) break;
  }
  g_longest_turn_us = std::max(g_longest_turn_us, static_cast<std::uint64_t>(g_get_monotonic_time() - start));
  return calls.empty() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

std::uint64_t take_longest_parts_turn_us() { return std::exchange(g_longest_turn_us, 0); }

void gather_call_parts(JSCValue* parts, std::function<void(std::optional<std::string>)> done) {
  auto gathering = std::make_unique<Gathering>();
  gathering->parts = JSC_VALUE(g_object_ref(parts));
  JSCValue* length = jsc_value_object_get_property(parts, "length");
  gathering->count = static_cast<unsigned>(std::max(0, jsc_value_to_int32(length)));
  g_object_unref(length);
  gathering->done = std::move(done);
  auto& calls = waiting();
  calls.push_back(std::move(gathering));
  // At the loop's default priority: the page's other messages and input
  // come between two turns.
  if (calls.size() == 1) g_idle_add_full(G_PRIORITY_DEFAULT, take_parts, nullptr, nullptr);
}

}  // namespace qb
