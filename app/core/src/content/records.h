#pragma once
// The typed records of the teaching documents and the gallery's
// templates.json, as the strict record reader fills them.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qb {

// One file of a sample, template, starter project or practice set.
struct ContentFile {
  std::string name;
  std::string code;     // empty for pictures
  bool hidden = false;  // belongs to the project but gets no tab
  bool picture = false; // bytes come from the picture store by `name`
};

// One built-in sample or gallery template; the fields after `blurb` are the
// page's and only carried.
struct Sample {
  std::string id;
  std::string title;
  std::string name;
  std::string style;  // "inline" or "file"
  std::string blurb;
  std::string group;  // "template" for a gallery template
  std::vector<std::string> shows;
  std::string accent;
  std::string category;
  std::string layout;
  std::vector<std::string> needs;
  std::vector<ContentFile> files;
};

// The template of a new file of one teaching kind.
struct FileTemplate {
  std::string text;                 // with "{{title}}" and "{{link}}"
  std::optional<std::string> link;  // with "{{css}}"; none: never links a style file
};

struct Starters {
  std::string project_name;
  std::unordered_map<std::string, std::vector<ContentFile>> projects;  // by style
  std::unordered_map<std::string, FileTemplate> kinds;                 // by kind id
};

// The reply shape of new_project, open_sample and open_practice.
struct ContentProject {
  std::string id;
  std::string name;
  std::vector<ContentFile> files;
};

}  // namespace qb
