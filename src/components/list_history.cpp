#include "components/list_history.h"

#include <QUndoCommand>
#include <functional>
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
  // A step made outside the list's records.
  StepCommand(ListHistory& history, const QString& text, std::function<void()> undo,
              std::function<void()> redo, std::size_t bytes)
      : QUndoCommand(text),
        history_(history),
        undoOutside_(std::move(undo)),
        redoOutside_(std::move(redo)),
        outsideBytes_(bytes) {
    Recount();
  }
  ~StepCommand() override {
    history_.bytes_ -= bytes_;
    if (step_.HeldRows() >= kRowsToFreeAside) FreeAside(std::move(step_));
  }

  void undo() override {
    if (undoOutside_) undoOutside_();
    step_.Undo(history_.model_.list());
    Recount();
  }
  void redo() override {
    if (std::exchange(fresh_, false)) return;
    if (redoOutside_) redoOutside_();
    step_.Redo(history_.model_.list());
    Recount();
  }

  // Gives up what the step holds; the stack takes it away when it is
  // reached.
  void Forget() {
    if (step_.HeldRows() >= kRowsToFreeAside) FreeAside(std::move(step_));
    step_ = ListStep();
    undoOutside_ = nullptr;
    redoOutside_ = nullptr;
    outsideBytes_ = 0;
    Recount();
    setObsolete(true);
  }

 private:
  void Recount() {
    history_.bytes_ -= bytes_;
    bytes_ = step_.Bytes() + outsideBytes_;
    history_.bytes_ += bytes_;
  }

  ListHistory& history_;
  ListStep step_;
  std::function<void()> undoOutside_, redoOutside_;
  std::size_t outsideBytes_ = 0;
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

void ListHistory::Push(const QString& text, std::function<void()> undo,
                       std::function<void()> redo, std::size_t bytes) {
  stack_.push(new StepCommand(*this, text, std::move(undo), std::move(redo), bytes));
  Trim();
  emit changed();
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
