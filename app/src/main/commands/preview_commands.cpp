// The preview's memory of the editor: unsaved texts and the pictures of
// projects never saved, which the preview scheme serves before the disk.
#include <optional>
#include <span>
#include <vector>

#include "app.h"
#include "commands/buffer_file_record.h"
#include "commands/commands.h"
#include "project/pictures.h"

namespace qb {
namespace {

struct Entry {
  BufferFile file;
  std::optional<std::span<const unsigned char>> picture;
};

std::string_view file_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Outcome cmd_set_buffers(App& app, const Args& args) {
  std::vector<Entry> entries;
  for (BufferFile& file : args.records<BufferFile>("files", read_buffer_file)) {
    Entry entry{std::move(file), std::nullopt};
    // Looked up before the locks: a first look-up may read the disk, and
    // the preview's readers would wait for it.
    if (entry.file.picture) entry.picture = picture_bytes(file_name_of(entry.file.path), app.state.gallery_dir);
    entries.push_back(std::move(entry));
  }
  // Both locks for the whole batch, text first: a request sees all of one
  // call or none of it.
  auto texts = app.state.text_buffers.write();
  auto pictures = app.state.picture_buffers.write();
  for (Entry& entry : entries) {
    if (!entry.file.picture)
      (*texts)[entry.file.path] = std::move(entry.file.text);
    else if (entry.picture)
      (*pictures)[entry.file.path] = *entry.picture;
  }
  return Outcome::reply(nullptr);
}

Outcome cmd_drop_buffers(App& app, const Args& args) {
  const std::vector<std::string> paths = args.texts("paths");
  auto texts = app.state.text_buffers.write();
  auto pictures = app.state.picture_buffers.write();
  for (const std::string& path : paths) {
    texts->erase(path);
    pictures->erase(path);
  }
  return Outcome::reply(nullptr);
}

}  // namespace qb
