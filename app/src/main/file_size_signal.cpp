/*
 * Sets SIGXFSZ to ignored for the whole process, every thread included.
 */
#include "file_size_signal.h"

#include <csignal>

namespace qb {

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace qb
