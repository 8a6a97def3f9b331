// What the tag dialogs use of the window that opens them: its rows, its code
// page, its questions, its snapper and its focused row, and nothing else.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace quenda {

class CodePage;
class ListHistory;
class Prompt;
class TagListModel;
class cWindowSnap;

struct DialogContext {
  // The rows the dialogs read and change; the views follow by themselves.
  TagListModel& model;
  // Where each change a dialog makes becomes a step that can be undone.
  ListHistory& history;
  // How texts are shown as a write will store them.
  const CodePage& codePage;
  // The questions and messages of the dialogs.
  Prompt& prompt;
  // Snaps the dialogs as it snaps the window; null before the window was
  // first shown, and then the dialogs do not snap.
  const cWindowSnap* snapper;
  // The row with the list's focus rectangle, if any, asked when needed.
  std::function<std::optional<std::size_t>()> focusedRow;
};

}  // namespace quenda
