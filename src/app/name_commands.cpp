// The file-name commands of the main window: tags read from the files'
// names, and the files named by their tags. Both ask for a pattern over a
// preview of every row first; the renames are a step that can be undone
// while the files stay as they were.
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QTableView>
#include <algorithm>
#include <memory>
#include <variant>

#include "app/main_window.h"
#include "components/list_history.h"
#include "components/prompt.h"
#include "components/qt_text.h"
#include "components/tag_list_model.h"
#include "dialogs/name_dialog.h"
#include "io/file_ops.h"
#include "naming/file_names.h"
#include "naming/name_pattern.h"
#include "naming/renames.h"
#include "naming/tags_from_names.h"
#include "platform/path_text.h"
#include "tags/columns.h"

namespace fs = std::filesystem;

namespace quenda {

namespace {

// Converts each naming preset's label and pattern into Qt text for the dialog.
std::vector<PatternPreset> Presets() {
  std::vector<PatternPreset> presets;
  for (const auto& preset : NamePresets()) {
    presets.push_back({ToQString(preset.label), ToQString(preset.pattern)});
  }
  return presets;
}

// The fields a pattern may name, one per line, for the dialog's help.
QString FieldHelp() {
  QStringList lines;
  for (const NameField& field : NameFields()) {
    // For example, a field named "title" gives a line "%title%", two spaces, then its label, with
    // any help text in full-width brackets.
    QString line = QStringLiteral("%%1%  %2").arg(ToQString(field.name), ToQString(field.label));
    if (!field.help.empty()) line += QStringLiteral("（%1）").arg(ToQString(field.help));
    lines << line;
  }
  // The last line gives "%%" with "%" as its meaning, in the same name-then-meaning layout.
  lines << QStringLiteral("%%  %");
  return lines.join(QStringLiteral("\n"));
}

// The pattern, or the preview that tells what is wrong with it.
const NamePattern* PatternOr(const std::variant<NamePattern, PatternError>& parsed,
                             NamePreview& preview) {
  if (const auto* error = std::get_if<PatternError>(&parsed)) {
    // The parser's position counts from zero, so an error at position 4 is shown as character 5.
    preview.error = QStringLiteral("%1（%2 文字目）")
                        .arg(ToQString(error->message))
                        .arg(error->position + 1);
    // A null result tells the caller to return the preview holding only this error.
    return nullptr;
  }
  // Without an error, the variant holds the pattern, so get finds it.
  return &std::get<NamePattern>(parsed);
}

QString FileNameOf(const fs::path& path) {
  return ToQString(PathToText(path.filename()));
}

}  // namespace

// For example, selected rows 5 and 2 give {2, 5}. With nothing selected and 3 rows, the result is
// every row: {0, 1, 2}.
std::vector<std::size_t> TID6_MAIN::CommandRows() const {
  std::vector<std::size_t> rows;
  for (const QModelIndex& index : ListView->selectionModel()->selectedRows()) {
    rows.push_back(static_cast<std::size_t>(index.row()));
  }
  std::sort(rows.begin(), rows.end());
  if (rows.empty()) {
    rows.resize(model_->size());
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = r;
  }
  return rows;
}

// emplace keeps the first row when two rows share a full path, so later duplicates are never
// found.
std::unordered_map<std::u16string, std::size_t> TID6_MAIN::RowsByPath() const {
  std::unordered_map<std::u16string, std::size_t> rows;
  const TagList& list = model_->list();
  rows.reserve(list.size());
  for (std::size_t r = 0; r < list.size(); ++r) rows.emplace(list.row(r).texts[kColFullPath], r);
  return rows;
}

// A linear scan comparing the path's text exactly, with no normalisation. It returns the first row
// that matches, or nullopt.
std::optional<std::size_t> TID6_MAIN::RowOfPath(const fs::path& path) const {
  const std::u16string text = PathToText(path);
  const TagList& list = model_->list();
  for (std::size_t r = 0; r < list.size(); ++r) {
    if (list.row(r).texts[kColFullPath] == text) return r;
  }
  return std::nullopt;
}

// Does nothing on an empty list. The preview lambda below captures rows and list by reference,
// which holds because the dialog lives only inside this function.
void TID6_MAIN::TagsFromNamesClick() {
  if (model_->size() == 0) return;
  if (S_Top->isChecked()) S_TopClick();
  const std::vector<std::size_t> rows = CommandRows();
  const TagList& list = model_->list();
  // The dialog calls this with the pattern text each time it wants a preview. The replacement
  // character is ignored here because reading tags makes no file names.
  const auto preview = [&](const QString& text, QChar) {
    NamePreview p;
    const auto parsed = ParseNamePattern(ToU16(text));
    const NamePattern* pattern = PatternOr(parsed, p);
    if (!pattern) return p;
    for (const NameTags& tags : TagsFromNames(list, rows, *pattern, *codePage_)) {
      const PackedTexts& texts = list.row(tags.row).texts;
      NamePreviewRow row{ToQString(texts[kColFileName]), {}, false, {}};
      // A row the pattern does not fit is counted as a conflict and shows nothing after it.
      if (!tags.matched) {
        row.conflict = true;
        row.note = QStringLiteral("パターンに合いません");
        ++p.conflicts;
      } else {
        QStringList cells;
        for (const auto& [column, text] : tags.cells) {
          // A cell that already holds the read text is skipped, so only real changes show. A
          // matched row with no such cell gets a no-change note and is not counted.
          if (texts[static_cast<std::size_t>(column)] == text) continue;
          cells << QStringLiteral("%1=%2").arg(ToQString(Column(column).caption), ToQString(text));
        }
        row.after = cells.join(QStringLiteral("  "));
        if (cells.isEmpty()) {
          row.note = QStringLiteral("変更なし");
        } else {
          ++p.changes;
        }
      }
      p.rows.push_back(std::move(row));
    }
    return p;
  };
  TID6_NAMES dialog(Context(), this, NameDirection::TagsFromNames, Presets(), FieldHelp(),
                    preview);
  dialog.move(pos());
  const std::optional<TID6_NAMES::Answer> answer = dialog.Ask();
  if (!answer) return;
  // The answer is parsed again, not taken from the last preview. If it does not parse, the command
  // ends without a message.
  const auto parsed = ParseNamePattern(ToU16(answer->pattern));
  const auto* pattern = std::get_if<NamePattern>(&parsed);
  if (!pattern) return;
  // The tags are read again from the list as it is now and applied inside one history step, so a
  // single undo takes them all back.
  const std::vector<NameTags> tags = TagsFromNames(list, rows, *pattern, *codePage_);
  history_->Do(QStringLiteral("ファイル名からタグ"),
               [&] { ApplyNameTags(model_->list(), tags); });
  // Counts every matched row, including rows whose tags were already equal to what the name gave.
  const auto matched = std::count_if(tags.begin(), tags.end(), [](const NameTags& t) {
    return t.matched;
  });
  StatusBar->showMessage(QStringLiteral("%1 行のファイル名からタグを読み取りました").arg(matched));
}

void TID6_MAIN::NamesFromTagsClick() {
  if (model_->size() == 0) return;
  // Renames are a step of their own, which a load's step cannot hold.
  if (loadDepth_ > 0) {
    StatusBar->showMessage(QStringLiteral("読み込み中はファイル名を変更できません"));
    return;
  }
  if (S_Top->isChecked()) S_TopClick();
  const std::vector<std::size_t> rows = CommandRows();
  const TagList& list = model_->list();
  const auto preview = [&](const QString& text, QChar replacement) {
    NamePreview p;
    // The replacement is checked before the pattern, so a bad replacement hides any pattern error.
    if (!IsValidReplacement(replacement.unicode())) {
      p.error = QStringLiteral("置換文字「%1」はファイル名に使えません").arg(replacement);
      return p;
    }
    const auto parsed = ParseNamePattern(ToU16(text));
    const NamePattern* pattern = PatternOr(parsed, p);
    if (!pattern) return p;
    for (const RenamePlanItem& item : PlanRenames(list, rows, *pattern, replacement.unicode())) {
      NamePreviewRow row{FileNameOf(item.from), FileNameOf(item.to), false, {}};
      // Only None counts as a change. Unchanged and in-archive rows get a note but are not
      // conflicts. Any other kind is marked and counted as a conflict.
      switch (item.conflict) {
        case RenameConflict::None:
          ++p.changes;
          break;
        case RenameConflict::Unchanged:
          row.note = QStringLiteral("変更なし");
          break;
        case RenameConflict::InArchive:
          // Left alone, as an unchanged row is: it blocks nothing.
          row.note = ToQString(RenameConflictText(item.conflict));
          break;
        default:
          row.conflict = true;
          row.note = ToQString(RenameConflictText(item.conflict));
          ++p.conflicts;
      }
      p.rows.push_back(std::move(row));
    }
    return p;
  };
  TID6_NAMES dialog(Context(), this, NameDirection::NamesFromTags, Presets(), FieldHelp(),
                    preview);
  dialog.move(pos());
  const std::optional<TID6_NAMES::Answer> answer = dialog.Ask();
  // The dialog's answer is checked again because nothing ties it to a preview that passed.
  if (!answer || !IsValidReplacement(answer->replacement.unicode())) return;
  const auto parsed = ParseNamePattern(ToU16(answer->pattern));
  const auto* pattern = std::get_if<NamePattern>(&parsed);
  if (!pattern) return;
  // Planned again: the files may have changed while the dialog was up.
  std::vector<RenamePlanItem> plan = PlanRenames(list, rows, *pattern, answer->replacement.unicode());
  // Only items with no conflict are run. Unchanged, in-archive and conflicting items are dropped.
  std::erase_if(plan, [](const RenamePlanItem& item) {
    return item.conflict != RenameConflict::None;
  });
  std::vector<RenameRecord> done;
  QStringList failures;
  // RunRenames appends each rename that succeeded to done, and each failed outcome adds its error
  // text.
  for (const RenameOutcome& outcome : RunRenames(plan, SystemFileOps(), done)) {
    if (!outcome.done) failures << ToQString(outcome.error);
  }
  FinishRenames(done, failures);
}

// The list is updated through each record's row number. A history step is pushed only when at
// least one file was renamed, while the status message always shows the count, even 0.
void TID6_MAIN::FinishRenames(const std::vector<RenameRecord>& done, const QStringList& failures) {
  TagList& list = model_->list();
  for (const RenameRecord& record : done) list.SetPath(record.row, record.to);
  if (!done.empty()) {
    // What the step takes back and makes again: the renames that stand.
    auto standing = std::make_shared<std::vector<RenameRecord>>(done);
    const auto undo = [this, standing] {
      std::vector<RenameRecord> back;
      QStringList refused;
      const std::vector<RenameRecord>& records = *standing;
      // Rows are found by the renamed path, not the recorded row number. A file whose row is gone
      // is still renamed back on disk but updates no row.
      const auto rowOf = RowsByPath();
      for (const RenameOutcome& outcome : RevertRenames(records, SystemFileOps())) {
        // outcome.item indexes the records that were passed to RevertRenames.
        const RenameRecord& record = records[outcome.item];
        if (!outcome.done) {
          refused << ToQString(outcome.error);
          continue;
        }
        if (const auto row = rowOf.find(PathToText(record.to)); row != rowOf.end()) {
          model_->list().SetPath(row->second, record.from);
        }
        back.push_back(record);
      }
      // Made again on redo: only what was taken back.
      *standing = std::move(back);
      if (!refused.isEmpty()) {
        prompt_->FailureList(this, QStringLiteral("元の名前に戻せなかったファイルがあります"),
                             refused);
      }
    };
    // Unlike undo, redo skips any record whose original path matches no row: that file is not
    // renamed on disk at all.
    const auto redo = [this, standing] {
      std::vector<RenamePlanItem> again;
      const auto rowOf = RowsByPath();
      for (const RenameRecord& record : *standing) {
        const auto row = rowOf.find(PathToText(record.from));
        if (row != rowOf.end()) {
          // Each record becomes a plan item with no conflict, using the row found now and not the
          // recorded one.
          again.push_back({row->second, record.from, record.to, RenameConflict::None});
        }
      }
      std::vector<RenameRecord> made;
      QStringList refused;
      for (const RenameOutcome& outcome : RunRenames(again, SystemFileOps(), made)) {
        if (!outcome.done) refused << ToQString(outcome.error);
      }
      for (const RenameRecord& record : made) model_->list().SetPath(record.row, record.to);
      *standing = std::move(made);
      if (!refused.isEmpty()) {
        prompt_->FailureList(this, QStringLiteral("ファイル名を変更できなかったファイルがあります"),
                             refused);
      }
    };
    // A size estimate for the step: the record's own size plus the code units of both paths'
    // native strings.
    std::size_t bytes = 0;
    for (const RenameRecord& record : done) {
      bytes += sizeof record + record.from.native().size() + record.to.native().size();
    }
    history_->Push(QStringLiteral("ファイル名の変更"), undo, redo, bytes);
  }
  StatusBar->showMessage(QStringLiteral("%1 個のファイル名を変更しました").arg(done.size()));
  if (!failures.isEmpty()) {
    prompt_->FailureList(this, QStringLiteral("ファイル名を変更できなかったファイルがあります"),
                         failures);
  }
}

}  // namespace quenda
