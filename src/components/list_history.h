// The history of the tag list's changes, for undo and redo: each command
// that changes the list records its changes as one step (see ListStep), and
// the steps stand on a QUndoStack. Ticking rows by hand and writing files
// are no steps.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <cstddef>
#include <functional>

namespace quenda {

class TagListModel;

class ListHistory : public QObject {
  Q_OBJECT
 public:
  struct Limits {
    // Steps kept, as long as they fit in bytes.
    int steps = 100;
    // Beyond this the oldest steps are forgotten (the newest never is):
    // clearing a list of 50,000 rows alone holds some 60 MiB.
    std::size_t bytes = std::size_t{96} << 20;
  };

  explicit ListHistory(TagListModel& model, QObject* parent = nullptr)
      : ListHistory(model, Limits{}, parent) {}
  ListHistory(TagListModel& model, Limits limits, QObject* parent = nullptr);
  ~ListHistory() override;

  // Runs change on the list and keeps what it changed as one step named
  // text; a change that changed nothing is no step. Run while a step is
  // recorded (a command during a load), the change joins that step.
  void Do(const QString& text, const std::function<void()>& change);
  // Keeps, as one step named text, a change already made outside the
  // list's records (files renamed on disk, say): undo and redo are called
  // to take it back and to make it again. bytes: about what they hold.
  void Push(const QString& text, std::function<void()> undo, std::function<void()> redo,
            std::size_t bytes = 0);
  bool recording() const;

  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  // The name of the step Undo or Redo would take; empty when none.
  QString UndoText() const;
  QString RedoText() const;
  // Forgets every step.
  void Clear();

  // About how much memory the steps hold.
  std::size_t Bytes() const { return bytes_; }
  int Steps() const { return stack_.count(); }

 signals:
  // What Undo and Redo can do changed.
  void changed();

 private:
  class StepCommand;
  friend class StepCommand;

  // Forgets the oldest done steps while the history holds too much.
  void Trim();
  // Takes away forgotten steps at the bottom of the stack, so that Undo
  // is offered only where it does something.
  void DropForgotten();

  TagListModel& model_;
  const Limits limits_;
  QUndoStack stack_;
  std::size_t bytes_ = 0;
};

}  // namespace quenda
