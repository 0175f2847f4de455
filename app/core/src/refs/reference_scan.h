#pragma once
// Searching one text for the places that name a target file.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refs/reference.h"

namespace qb {

enum class OffsetUnit { Bytes, Utf16 };

// The places of `text` (UTF-8) that name the target, sorted by start and
// end, one per range. `folder` is the referring file's folder below the root.
std::vector<ReferenceSpan> scan_references(std::string_view text, ScanMode mode, std::span<const std::string> folder,
                                           const ReferenceTarget& target, OffsetUnit unit);

// The same scan without the quick look first: tests compare the two.
std::vector<ReferenceSpan> scan_references_fully(std::string_view text, ScanMode mode,
                                                 std::span<const std::string> folder, const ReferenceTarget& target,
                                                 OffsetUnit unit);

// False only when the text cannot name the target: it holds neither the
// target's name (for a style partial its bare stem) nor any percent-escape.
// Names match byte for byte, so no other spelling can.
bool may_name_target(std::string_view text, const ReferenceTarget& target);

}  // namespace qb
