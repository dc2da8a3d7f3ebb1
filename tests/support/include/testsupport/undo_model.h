// The plain model of undo that the randomized editing sessions check the
// program against: up to four levels, newest first, each the text before
// and after its operation; an undo turns a level into its inverse, an
// edit after an undo drops the inverses, and an undo with every level
// undone applies them all again.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The text as its paragraphs.
using EditedText = std::vector<std::string>;

struct UndoModel {
  struct Level {
    EditedText pre, post;
    bool inverse;
  };
  std::vector<Level> levels;  // newest first
  void Record(const EditedText& pre, const EditedText& post) {
    for (size_t i = 0; i < levels.size(); ++i)
      if (levels[i].inverse) {
        levels.resize(i);
        break;
      }
    levels.insert(levels.begin(), Level{pre, post, false});
    if (levels.size() > 4) levels.resize(4);
  }
  void Undo(EditedText* text) {
    size_t i = 0;
    while (i < levels.size() && levels[i].inverse) ++i;
    if (i < levels.size()) {
      *text = levels[i].pre;
      levels[i] = Level{levels[i].post, levels[i].pre, true};
      return;
    }
    for (size_t j = levels.size(); j-- > 0;) {
      *text = levels[j].pre;
      levels[j] = Level{levels[j].post, levels[j].pre, false};
    }
  }
};

}  // namespace testsupport
