#pragma once
// The question shown when the page does not answer a close request:
// "Quillbay is not answering." with "Keep working" and "Quit anyway".
namespace qb {

// From a worker (the close watchdog), which it blocks until the learner
// answers; true for "Quit anyway". From the main thread it would wait on
// itself, so there it answers false without asking.
bool ask_quit_anyway_from_worker();

}  // namespace qb
