#pragma once
// The temporary-folder sandbox of the test runs' file commands. A path
// counts only when its canonical form lies in the temporary folder; the work
// itself then walks that canonical form one component at a time without
// following links, so a link swapped in after the check cannot lead out.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/bytes.h"

namespace qb {

// The largest file `test_write_big` makes; the runs ask for a little over 5 MiB.
inline constexpr std::uint64_t kMaxTestWriteBytes = 64u << 20;
inline constexpr std::uint64_t kMaxTestTreeFiles = 100'000;

// The temporary folder as the platform reports it, and its canonical form
// (the reported one when it cannot be resolved).
std::filesystem::path reported_temp_dir();
std::filesystem::path canonical_temp_dir();

// A NUL would cut the path short at the system call, so the file touched
// would not be the one checked.
bool has_nul(std::string_view text);

// Whether the path lies in `temp` (canonical): no `..` component, no NUL,
// and the canonical form of the path, or of its nearest existing ancestor,
// starts with `temp` component by component. Links are followed, so a link
// leading out counts as outside.
bool is_inside_temp_dir(std::string_view path, const std::filesystem::path& temp);

// The run folder `quillbay-<pid>-<name>` of the reported temporary folder,
// made 0700 when missing. Refused when the name holds `/`, `\` or NUL, and
// when what is there is not a folder of this user (another user could have
// made it first, or put a link there). Answers its canonical path.
std::optional<std::filesystem::path> make_run_folder(std::string_view name);

// The file commands, each refusing a path outside `temp`.
bool sandbox_write_file(std::string_view path, ByteView bytes, const std::filesystem::path& temp);
bool sandbox_write_repeated(std::string_view path, std::uint64_t size, std::uint8_t byte,
                            const std::filesystem::path& temp);
std::optional<Bytes> sandbox_read_file(std::string_view path, const std::filesystem::path& temp);
bool sandbox_make_folder(std::string_view path, const std::filesystem::path& temp);
bool sandbox_move(std::string_view from, std::string_view to, const std::filesystem::path& temp);
// A symbolic link at `to` leading to the file or folder at `from`, both inside.
bool sandbox_link(std::string_view from, std::string_view to, const std::filesystem::path& temp);
// Entry names as text (invalid UTF-8 replaced), in ascending byte order;
// empty when the folder cannot be listed.
std::vector<std::string> sandbox_list_folder(std::string_view path, const std::filesystem::path& temp);
// Removes a real folder and everything below it, links as entries.
bool sandbox_delete_tree(std::string_view path, const std::filesystem::path& temp);

// `e00000.<ext>` up to `count` files in the folder `path`, made with its parents.
bool valid_tree_extension(std::string_view ext);
bool sandbox_make_tree(std::string_view path, std::uint64_t count, std::string_view ext,
                       const std::filesystem::path& temp);

}  // namespace qb
