#pragma once
// Both programs call this first thing.
namespace qb {

// Past a file-size limit (`ulimit -f`) the system would end the program with
// SIGXFSZ in the middle of a batch: no reply, a temporary file left behind,
// the later files never written. Ignored, the write fails with EFBIG instead
// and only that file answers `cannot_write`.
void ignore_file_size_signal();

}  // namespace qb
