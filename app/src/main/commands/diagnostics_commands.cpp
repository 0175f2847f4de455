// Commands of the error log and the test runs' report files. Both answer in
// every run, test or not.
#include <unistd.h>

#include "app.h"
#include "commands/commands.h"
#include "error_log.h"
#include "files/paths.h"
#include "folders.h"

namespace qb {

Outcome cmd_log_error(App&, const Args& args) {
  const std::filesystem::path folder = log_dir();
  if (make_log_dir(folder)) append_error_entry(folder, args.text("text"));
  return Outcome::reply(nullptr);
}

Outcome cmd_write_log_file(App&, const Args& args) {
  const std::filesystem::path folder = log_dir();
  // The folder is made even for a name refused next.
  if (!make_log_dir(folder)) return Outcome::reply(nullptr);
  if (!write_log_file_in(folder, args.text("name"), args.text("text"))) return Outcome::reply(nullptr);
  Json reply = Json::object();
  reply["pid"] = static_cast<std::uint32_t>(::getpid());
  reply["logDir"] = slash_path_ref(folder);
  return Outcome::reply(std::move(reply));
}

}  // namespace qb
