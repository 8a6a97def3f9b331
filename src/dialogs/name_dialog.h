// The dialog behind "ファイル名からタグ" and "タグからファイル名": a pattern
// (typed or taken from the presets), for file names the character that
// stands in for what a file system cannot hold, and a preview of every
// selected row before anything changes. It changes nothing itself: the
// window asks it for the pattern and does the work.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "dialogs/dialog_context.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace quenda {

class NamePreviewModel;

enum class NameDirection { TagsFromNames, NamesFromTags };

// One row of the preview: what it is, what it becomes, and why it stays as
// it is when it does.
struct NamePreviewRow {
  QString before;
  QString after;
  bool conflict = false;  // shown in red, and left alone
  QString note;           // the state: a conflict's reason, "変更なし", …
};

struct NamePreview {
  QString error;  // the pattern's fault; no rows then
  std::vector<NamePreviewRow> rows;
  int changes = 0;    // rows the command would change
  int conflicts = 0;  // rows it leaves for a conflict
};

struct PatternPreset {
  QString label;
  QString pattern;
};

class TID6_NAMES : public QDialog {
  Q_OBJECT
 public:
  using PreviewFn = std::function<NamePreview(const QString& pattern, QChar replacement)>;

  // fieldHelp: the fields a pattern may name, one per line, for the help
  // beside the pattern box.
  TID6_NAMES(const DialogContext& context, QWidget* parent, NameDirection direction,
             std::vector<PatternPreset> presets, QString fieldHelp, PreviewFn preview);
  ~TID6_NAMES() override;

  struct Answer {
    QString pattern;
    QChar replacement;
  };
  // Shows the dialog modally: the pattern on 実行, none on キャンセル.
  std::optional<Answer> Ask();

  Answer Current() const;
  // Sets the pattern box (and the preview follows at once).
  void SetPattern(const QString& pattern);
  const NamePreview& Preview() const { return preview_; }

 public slots:
  // Asks for the preview of the pattern as it stands.
  void UpdatePreview();

 private:
  QComboBox* CB_Pattern = nullptr;
  QLabel* L_Fields = nullptr;
  QLineEdit* E_Replace = nullptr;
  QTableView* V_Preview = nullptr;
  QLabel* L_Summary = nullptr;
  QPushButton* B_Ok = nullptr;
  QPushButton* B_Cancel = nullptr;
  QTimer* pending_ = nullptr;

  NameDirection direction_;
  std::vector<PatternPreset> presets_;
  PreviewFn previewFn_;
  NamePreview preview_;
  NamePreviewModel* model_ = nullptr;
};

}  // namespace quenda
