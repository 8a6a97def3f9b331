#include "components/list_history.h"

#include <QUndoCommand>
#include <utility>

#include "components/free_aside.h"
#include "components/tag_list_model.h"
#include "tags/tag_list.h"

namespace quenda {

// One step on the stack. It is pushed once its changes are made, so its
// first redo has nothing to do.
class ListHistory::StepCommand : public QUndoCommand {
 public:
  StepCommand(ListHistory& history, ListStep step, const QString& text)
      : QUndoCommand(text), history_(history), step_(std::move(step)) {
    Recount();
  }
  ~StepCommand() override {
    history_.bytes_ -= bytes_;
    if (step_.HeldRows() >= kRowsToFreeAside) FreeAside(std::move(step_));
  }

  void undo() override {
    step_.Undo(history_.model_.list());
    Recount();
  }
  void redo() override {
    if (std::exchange(fresh_, false)) return;
    step_.Redo(history_.model_.list());
    Recount();
  }

  // Gives up what the step holds; the stack takes it away when it is
  // reached.
  void Forget() {
    if (step_.HeldRows() >= kRowsToFreeAside) FreeAside(std::move(step_));
    step_ = ListStep();
    Recount();
    setObsolete(true);
  }

 private:
  void Recount() {
    history_.bytes_ -= bytes_;
    bytes_ = step_.Bytes();
    history_.bytes_ += bytes_;
  }

  ListHistory& history_;
  ListStep step_;
  std::size_t bytes_ = 0;
  bool fresh_ = true;
};

ListHistory::ListHistory(TagListModel& model, Limits limits, QObject* parent)
    : QObject(parent), model_(model), limits_(limits) {
  stack_.setUndoLimit(limits_.steps);
  for (auto signal : {&QUndoStack::canUndoChanged, &QUndoStack::canRedoChanged}) {
    connect(&stack_, signal, this, &ListHistory::changed);
  }
  for (auto signal : {&QUndoStack::undoTextChanged, &QUndoStack::redoTextChanged}) {
    connect(&stack_, signal, this, &ListHistory::changed);
  }
}

ListHistory::~ListHistory() {
  // The steps count their bytes here as they go; whoever listens may be
  // half gone already (the window, when the history goes with it).
  stack_.blockSignals(true);
  stack_.clear();
}

bool ListHistory::recording() const {
  return model_.list().recording();
}

void ListHistory::Do(const QString& text, const std::function<void()>& change) {
  TagList& list = model_.list();
  if (list.recording()) {
    change();
    return;
  }
  ListStep step;
  const auto keep = [&] {
    if (!step.empty()) {
      stack_.push(new StepCommand(*this, std::move(step), text));
      Trim();
    }
    emit changed();
  };
  try {
    TagList::Recording recording(list, step);
    emit changed();  // no undo while a step is recorded
    change();
  } catch (...) {
    // What the change did before it failed is a step all the same.
    keep();
    throw;
  }
  keep();
}

void ListHistory::Undo() {
  if (!CanUndo()) return;
  stack_.undo();
  DropForgotten();
  Trim();
}

void ListHistory::Redo() {
  if (!CanRedo()) return;
  stack_.redo();
  Trim();
}

bool ListHistory::CanUndo() const {
  return !recording() && stack_.canUndo();
}

bool ListHistory::CanRedo() const {
  return !recording() && stack_.canRedo();
}

QString ListHistory::UndoText() const {
  return CanUndo() ? stack_.undoText() : QString();
}

QString ListHistory::RedoText() const {
  return CanRedo() ? stack_.redoText() : QString();
}

void ListHistory::Clear() {
  stack_.clear();
  emit changed();
}

void ListHistory::Trim() {
  // The step done last stays, however large.
  for (int i = 0; i + 1 < stack_.index() && bytes_ > limits_.bytes; ++i) {
    auto* step = const_cast<StepCommand*>(static_cast<const StepCommand*>(stack_.command(i)));
    if (!step->isObsolete()) step->Forget();
  }
}

void ListHistory::DropForgotten() {
  while (stack_.index() > 0 && stack_.command(stack_.index() - 1)->isObsolete()) stack_.undo();
}

}  // namespace quenda
