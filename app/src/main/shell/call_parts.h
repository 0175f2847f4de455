#pragma once
// A large call crosses the bridge as an array of string parts. Turning a
// JavaScript string into UTF-8 costs the main thread about 5 ms a megabyte,
// so a 5 MB call taken whole would stall the window for 25-30 ms; its parts
// are taken a few milliseconds' worth per turn of the main loop instead, and
// the window keeps drawing and taking input in between. Main thread only.
#include <jsc/jsc.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qb {

// Calls `done` on the main thread, in a later turn of the loop, with the
// parts joined, or with nullopt when one of them is not a string.
void gather_call_parts(JSCValue* parts, std::function<void(std::optional<std::string>)> done);

// The longest turn spent taking parts since the last ask, in microseconds,
// for the bridge benchmark.
std::uint64_t take_longest_parts_turn_us();

}  // namespace qb
