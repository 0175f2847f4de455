#pragma once
// The pictures a project may name without holding their bytes: the ones built
// into the program and the template gallery's pictures.
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace qb {

// One or more of a-z, 0-9 and `-`, a dot, then exactly jpg, png or webp.
bool is_gallery_picture_name(std::string_view name);

// The bytes of a built-in picture (exact name) or of a picture in the
// `pictures` folder of the gallery folder (the one found at start-up; empty
// when there is none), which is read once per run and then served from
// memory. Safe from any thread. The bytes stay valid for the whole run.
std::optional<std::span<const unsigned char>> picture_bytes(std::string_view name,
                                                            const std::filesystem::path& gallery);

}  // namespace qb
