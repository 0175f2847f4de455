// Commands of references and renaming: finding the places that name a file,
// renaming it, rewriting those places and putting them back.
#include "allowed_roots.h"
#include "app.h"
#include "commands/commands.h"
#include "commands/open_text_record.h"
#include "commands/rewrite_records.h"
#include "files/paths.h"
#include "refs/pages_using.h"
#include "refs/rename_file.h"
#include "refs/reroot.h"
#include "refs/walk.h"

namespace qb {
namespace {

// The page reads these records by key, so the camel-case names are part of the reply's form. Every
// value is copied as it stands, with no position shifted or converted here.
Json span_json(const ReferenceSpan& span) {
  Json out = Json::object();
  out["line"] = span.line;
  out["from"] = span.from;
  out["to"] = span.to;
  out["oldText"] = span.old_text;
  out["newText"] = span.new_text;
  out["lineText"] = span.line_text;
  out["lineFrom"] = span.line_from;
  out["lineTo"] = span.line_to;
  return out;
}

// The spans of a file are collected before its record and then moved in, so the nested lists
// aren't copied again. A scan without files still gives a `files` key, holding an empty list.
Json scan_json(const ReferenceScan& scan) {
  Json files = Json::array();
  for (const ReferenceFile& file : scan.files) {
    Json spans = Json::array();
    for (const ReferenceSpan& span : file.spans) spans.push_back(span_json(span));
    Json out = Json::object();
    out["path"] = file.path;
    out["open"] = file.open;
    out["size"] = file.size;
    out["hash"] = file.hash;
    out["spans"] = std::move(spans);
    files.push_back(std::move(out));
  }
  Json out = Json::object();
  out["files"] = std::move(files);
  out["capped"] = scan.capped;
  return out;
}

// A root refused for walking answers a default scan instead of an error, so cmd_find_references
// needs no failing path for it.
ReferenceScan collect_references(AppState& state, const std::string& root, const std::string& target,
                                 const std::string& new_name, const std::vector<OpenText>& open, bool walk) {
  if (!walk) return collect_unwalked(root, target, new_name, open);
  // Only a folder the page opened as a project is ever walked.
  if (!is_inside_allowed_root(state, root)) return {};
  return walk_references(root, target, new_name, open, DiskWalk::Yes);
}

// The allowed roots, copied under their lock, in canonical form.
std::vector<std::filesystem::path> roots_now(AppState& state) {
  std::vector<std::string> copied;
  {
    // The inner block ends the guard before canonical_roots runs, so a writer of the roots waits
    // only for the copying.
    auto roots = state.allowed_roots.read();
    copied.assign(roots->begin(), roots->end());
  }
  return canonical_roots(copied);
}

// An empty optional means the step worked and becomes JSON null; otherwise the page gets the
// error's code.
Json error_json(std::optional<FileError> error) { return error ? Json(error_code(*error)) : Json(nullptr); }

}  // namespace

Outcome cmd_find_references(App& app, const Args& args) {
  const std::vector<OpenText> open = args.records<OpenText>("open", read_open_text);
  const ReferenceScan scan = collect_references(app.state, args.text("root"), args.text("target"),
                                                args.text("newName"), open, args.flag("walk"));
  return Outcome::reply(scan_json(scan));
}

// The root check travels as a callback, so rename_in_folder decides which paths to ask about. The
// lambda holds `app` by reference and must not outlive this call. The reply is the path the rename
// returned, not the `to` argument.
Outcome cmd_rename_file(App& app, const Args& args) {
  const InsideRoots inside = [&app](const std::string& path) { return is_inside_allowed_root(app.state, path); };
  auto renamed = rename_in_folder(args.text("from"), args.text("to"), inside, system_rename_ops());
  if (!renamed) return Outcome::fail(std::string(error_code(renamed.error())));
  return Outcome::reply(slash_path_ref(*renamed));
}

Outcome cmd_rewrite_references(App& app, const Args& args) {
  std::vector<RewriteFile> plan = args.records<RewriteFile>("plan", read_rewrite_file);
  // Results run parallel to the plan: results[i] belongs to plan[i], and both loops below rely on
  // that.
  std::vector<RewriteResult> results = rewrite_files(plan, roots_now(app.state), system_write_ops());
  {
    // Locked only after the files are written, so the disk work doesn't hold up other users of the
    // kept bytes.
    auto store = app.state.rewrites.lock();
    for (std::size_t i = 0; i < plan.size(); ++i) {
      // A file that failed adds nothing, and bytes kept for it by an earlier call stay.
      if (results[i].error) continue;
      const std::string& old_bytes = results[i].old_bytes;
      (*store)[plan[i].path] = std::vector<std::uint8_t>(old_bytes.begin(), old_bytes.end());
    }
  }
  Json reply = Json::array();
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const RewriteResult& result = results[i];
    const bool ok = !result.error;
    Json out = Json::object();
    out["path"] = plan[i].path;
    out["ok"] = ok;
    out["error"] = error_json(result.error);
    out["size"] = ok ? Json(result.size) : Json(nullptr);
    out["hash"] = ok ? Json(result.hash) : Json(nullptr);
    // Null has two causes here: the file failed, or it was written and the result carries no text.
    // The `ok` field tells them apart.
    out["text"] = ok && result.text ? Json(*result.text) : Json(nullptr);
    reply.push_back(std::move(out));
  }
  return Outcome::reply(std::move(reply));
}

Outcome cmd_restore_references(App& app, const Args& args) {
  const std::vector<WrittenFile> files = args.records<WrittenFile>("files", read_written_file);
  const CheckOnly check = args.flag("check") ? CheckOnly::Yes : CheckOnly::No;
  // Fetched before the rewrites lock is taken, so the roots' lock and that one are not nested
  // here.
  const std::vector<std::filesystem::path> roots = roots_now(app.state);
  Json reply = Json::array();
  // Held across the loop, so no rewrite or forget changes the kept bytes
  // while they are being put back.
  auto store = app.state.rewrites.lock();
  // One answer per file in the same order, where an empty one means success.
  const auto answers = restore_files(files, roots, *store, check, system_write_ops());
  for (std::size_t i = 0; i < files.size(); ++i) {
    Json out = Json::object();
    out["path"] = files[i].path;
    out["ok"] = !answers[i];
    out["error"] = error_json(answers[i]);
    reply.push_back(std::move(out));
  }
  return Outcome::reply(std::move(reply));
}

// A path outside the allowed roots answers an empty list, just like a file no page uses.
Outcome cmd_pages_using(App& app, const Args& args) {
  const std::string path = args.text("path");
  Json reply = Json::array();
  if (!is_inside_allowed_root(app.state, path)) return Outcome::reply(std::move(reply));
  for (std::string& page : pages_using(path)) reply.push_back(std::move(page));
  return Outcome::reply(std::move(reply));
}

// Takes the lock that cmd_restore_references holds over its whole loop, so a forget waits for a
// running restore to end.
Outcome cmd_forget_rewrites(App& app, const Args&) {
  app.state.rewrites.lock()->clear();
  return Outcome::reply(nullptr);
}

}  // namespace qb
