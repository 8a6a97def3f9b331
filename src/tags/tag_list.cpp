/*
 * Keeps the rows of the tag list and tells an observer of each change to them. Each row holds its
 * packed texts, a tick and, for a row that came from a file, an origin that keeps, for each edited
 * column, the text the file gave, so that a cell's change can be judged against it. Beside the
 * rows the list keeps a count for each full path and a count of changed rows; every method that
 * changes a row takes it out of the count before the change and puts it back after. Inside a
 * Batch, text and tick notices merge into one area, sent when the outermost batch ends. Inside a
 * Recording, each change is also logged in a ListStep, whose Undo and Redo replay the log
 * backwards and forwards through the same list methods.
 */
#include "tags/tag_list.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "platform/path_text.h"

namespace quenda {

namespace {

// Removing more separate runs of rows than this is told as one reset instead
// of run by run: each run told costs a pass over the rows below it.
constexpr std::size_t kMaxRunsToTell = 64;

}  // namespace

TagList::Batch::~Batch() {
  // Batches nest: only the outermost one to end sends the merged notices.
  if (--list_.batchDepth_ > 0) return;
  list_.TellPending();
}

void TagList::TellPending() {
  if (!observer_) return;
  // Each pending notice is cleared as it is taken, so it goes out once; the texts notice goes
  // before the checks notice.
  if (const auto area = std::exchange(pendingTexts_, std::nullopt)) {
    observer_->TextsChanged(area->firstRow, area->lastRow, area->firstColumn, area->lastColumn);
  }
  if (const auto rows = std::exchange(pendingChecks_, std::nullopt))
    observer_->ChecksChanged(rows->first, rows->second);
}

// The first kept text for column, or null for a column not edited since the origin was set. The
// pointer lasts only until fileTexts grows.
const std::u16string* RowOrigin::FileTextOf(int column) const {
  for (const FileText& given : fileTexts) {
    if (given.column == column) return &given.text;
  }
  return nullptr;
}

// True when every kept text equals the cell's current text; with no kept texts, true.
bool RowOrigin::Unchanged(const PackedTexts& texts) const {
  return std::all_of(fileTexts.begin(), fileTexts.end(),
                     [&texts](const FileText& given) { return texts[given.column] == given.text; });
}

bool TagRow::CellChanged(int column) const {
  // A cell counts as changed only when its row has an origin and keeps a text for the column that
  // differs from the current one.
  if (!origin) return false;
  const std::u16string* given = origin->FileTextOf(column);
  return given && *given != texts[static_cast<std::size_t>(column)];
}

std::u16string_view TagRow::FileTextOf(int column) const {
  // For an edited column, the text the file gave; otherwise the current text, and only that
  // fallback checks the column with at().
  const std::u16string* given = origin ? origin->FileTextOf(column) : nullptr;
  return given ? std::u16string_view(*given) : texts.at(static_cast<std::size_t>(column));
}

std::vector<CellChange> ChangedCells(const TagRow& row) {
  std::vector<CellChange> changes;
  // One entry for each changed cell, in column order, each with the file's text and the current
  // one.
  for (int c = 0; c < kColumnCount; ++c) {
    if (row.CellChanged(c))
      changes.push_back({c, std::u16string(row.FileTextOf(c)),
                         std::u16string(row.texts[static_cast<std::size_t>(c)])});
  }
  return changes;
}

TagList::Recording::Recording(TagList& list, ListStep& step) : list_(list) {
  // Recordings nest: only the outermost sets step, so inner recordings log into the outer one's
  // step, and the step is dropped when the outermost ends.
  if (list_.recordDepth_++ == 0) list_.step_ = &step;
}

TagList::Recording::~Recording() {
  if (--list_.recordDepth_ == 0) list_.step_ = nullptr;
}

std::size_t TagList::Append(PackedTexts texts, std::optional<RowOrigin> origin) {
  const std::size_t at = rows_.size();
  // Taken before any count changes, so that TellCount at the end can tell whether the count moved;
  // the other changing methods do the same.
  const std::size_t counted = changedRows_;
  // Pending batch notices go out first, while their row indices still match the rows.
  TellPending();
  if (observer_) observer_->RowsInserting(at, 1);
  AddPath(texts[kColFullPath]);
  rows_.push_back(TagRow{std::move(texts), false, std::move(origin)});
  Count(rows_.back(), 1);
  if (step_) {
    // Appends in a row merge into one Added change: rows appended at 10, 11 and 12 with nothing
    // logged between give Added{10, 3}, and any other change logged between starts a new one.
    auto* added = step_->empty() ? nullptr : std::get_if<ListStep::Added>(&step_->changes_.back());
    if (added && added->first + added->count == at) {
      ++added->count;
    } else {
      step_->changes_.emplace_back(ListStep::Added{at, 1, {}});
    }
  }
  if (observer_) observer_->RowsInserted();
  TellCount(counted);
  return at;
}

std::size_t TagList::AppendRead(PackedTexts texts, std::optional<FileStamp> stamp) {
  // A row read from a file: no texts kept yet and no archive member.
  return Append(std::move(texts), RowOrigin{stamp, {}, nullptr});
}

std::size_t TagList::AppendArchived(PackedTexts texts, std::optional<FileStamp> archiveStamp,
                                    ArchiveMember member) {
  // The member is held shared and const, so copies of the origin share it.
  return Append(
      std::move(texts),
      RowOrigin{archiveStamp, {}, std::make_shared<const ArchiveMember>(std::move(member))});
}

void TagList::MoveOutOfArchive(std::size_t row, const std::filesystem::path& file,
                               std::optional<FileStamp> stamp) {
  // A bad row throws std::out_of_range from at() before the archive is checked.
  if (!rows_.at(row).InArchive()) throw std::logic_error("the row was not read from an archive");
  // SetPath goes first: it rewrites the kept texts of the name and path columns, and the origin
  // copied next carries them.
  SetPath(row, file);
  // The file texts kept stay: the new file holds what the member held.
  RowOrigin origin = *rows_[row].origin;
  origin.stamp = stamp;
  origin.archive.reset();
  // Neither the path change nor the origin change enters a recorded step.
  SetOrigin(row, std::move(origin));
}

void TagList::SetOrigin(std::size_t row, std::optional<RowOrigin> origin) {
  TagRow& r = rows_.at(row);
  const std::size_t counted = changedRows_;
  // The row leaves the count under its old origin and comes back under the new one, as the origin
  // decides which cells count as changed; for the same reason the whole row is repainted.
  Count(r, -1);
  r.origin = std::move(origin);
  Count(r, 1);
  TellTexts({row, row, 0, kColumnCount - 1});
  TellCount(counted);
}

void TagList::SetPath(std::size_t row, const std::filesystem::path& path) {
  TagRow& r = rows_.at(row);
  const std::size_t counted = changedRows_;
  Count(r, -1);
  const auto move = [&r](int column, std::u16string text) {
    // A file text kept for the column named the file as it was; it names
    // it as it is now, so the row does not differ from its file by it.
    if (r.origin) {
      for (FileText& given : r.origin->fileTexts) {
        if (given.column == column) given.text = text;
      }
    }
    r.texts.Set(static_cast<std::size_t>(column), text);
  };
  std::u16string full = PathToText(path);
  // The path index changes only when the full path's text does.
  if (full != r.texts[kColFullPath]) {
    AddPath(full);
    DropPath(r.texts[kColFullPath]);
  }
  move(kColFileName, FileNameText(path));
  move(kColFullPath, std::move(full));
  Count(r, 1);
  // Two notices: outside a batch each goes alone, and inside one they merge into the area from the
  // name column to the path column.
  TellTexts({row, row, kColFileName, kColFileName});
  TellTexts({row, row, kColFullPath, kColFullPath});
  TellCount(counted);
}

void TagList::Reserve(std::size_t rows) {
  // Room for rows more rows, and as many more path entries, beyond those held now.
  rows_.reserve(rows_.size() + rows);
  pathCounts_.reserve(pathCounts_.size() + rows);
}

void TagList::ChangeCell(std::size_t row, int column, std::u16string text) {
  // Setting a cell to the text it has does nothing: no notice and no logged edit. A bad row or
  // column throws here, before any change.
  if (rows_.at(row).texts.at(static_cast<std::size_t>(column)) == text) return;
  std::u16string before = SwapCell(row, column, std::move(text));
  if (step_) {
    // Logged with the text it replaced, into the Edits group at the end of the step, where Undo
    // swaps it back.
    step_->EditsAtEnd().cells.push_back(
        {static_cast<std::uint32_t>(row), static_cast<std::uint8_t>(column), std::move(before)});
  }
}

std::u16string TagList::SwapCell(std::size_t row, int column, std::u16string text) {
  TagRow& r = rows_.at(row);
  // Returned to the caller, so that Undo and Redo each swap a logged text in and keep the one
  // swapped out for the other direction.
  std::u16string before(r.texts.at(static_cast<std::size_t>(column)));
  const std::size_t counted = changedRows_;
  Count(r, -1);
  // Only the first edit of a column keeps the text it replaced; later edits leave that text alone,
  // so it stays the file's and editing back to it makes the cell unchanged again.
  if (r.origin && !r.origin->FileTextOf(column))
    r.origin->fileTexts.push_back({static_cast<std::uint8_t>(column), before});
  if (column == kColFullPath) {
    // Adding before dropping: when both name the same path the count goes to n + 1 and then back
    // to n, and the entry is never erased and hashed again.
    AddPath(text);
    DropPath(before);
  }
  r.texts.Set(static_cast<std::size_t>(column), text);
  Count(r, 1);
  TellTexts({row, row, column, column});
  TellCount(counted);
  return before;
}

void TagList::ChangeTick(std::size_t row, bool checked) {
  TagRow& r = rows_.at(row);
  // No change means no log entry and no notice. Ticks do not enter the changed-row count.
  if (r.checked == checked) return;
  if (step_)
    step_->EditsAtEnd().ticks.push_back({static_cast<std::uint32_t>(row), r.checked, checked});
  r.checked = checked;
  TellChecks(row, row);
}

void TagList::SetText(std::size_t row, int column, std::u16string text) {
  ChangeCell(row, column, std::move(text));
}

void TagList::SetTexts(std::size_t row, const RowTexts& texts) {
  // One notice, for the columns that changed.
  Batch batch(*this);
  for (int c = 0; c < kColumnCount; ++c) ChangeCell(row, c, texts[static_cast<std::size_t>(c)]);
}

void TagList::SetChecked(std::size_t row, bool checked) {
  ChangeTick(row, checked);
}

void TagList::CheckAll(CheckChange change) {
  Batch batch(*this);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    // Toggle flips each row; only rows whose tick changes join the merged notice.
    ChangeTick(r, change == CheckChange::Check     ? true
                  : change == CheckChange::Uncheck ? false
                                                   : !rows_[r].checked);
  }
}

void TagList::FillColumn(std::size_t first, int column, const std::u16string& text) {
  Batch batch(*this);
  // From first to the last row, each cell is set to text and each row ticked; a first past the end
  // does nothing.
  for (std::size_t r = first; r < rows_.size(); ++r) {
    ChangeCell(r, column, text);
    ChangeTick(r, true);
  }
}

void TagList::RemoveRows(std::span<const std::size_t> indices) {
  std::vector<std::size_t> doomed;
  doomed.reserve(indices.size());
  for (std::size_t i : indices) {
    // Indices past the end are dropped, and the rest are sorted and their duplicates removed.
    if (i < rows_.size()) doomed.push_back(i);
  }
  if (doomed.empty()) return;
  std::sort(doomed.begin(), doomed.end());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());

  // Runs of consecutive rows, as [first, last] pairs.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  // Example: indices {7, 2, 3, 3, 9, 8} give doomed {2, 3, 7, 8, 9} and runs [2, 3] and [7, 9].
  for (std::size_t i : doomed) {
    if (!runs.empty() && runs.back().second + 1 == i) {
      runs.back().second = i;
    } else {
      runs.emplace_back(i, i);
    }
  }
  std::vector<TagRow> removed = RemoveRuns(runs);
  // The step keeps the runs and the removed rows, in index order, as RestoreRuns takes them back.
  if (step_) step_->changes_.emplace_back(ListStep::Removed{std::move(runs), std::move(removed)});
}

// The runs must be sorted, disjoint and within the rows, as RemoveRows makes them. The removed
// rows come back in index order.
std::vector<TagRow> TagList::RemoveRuns(
    const std::vector<std::pair<std::size_t, std::size_t>>& runs) {
  const std::size_t counted = changedRows_;
  // Pending notices go out while their indices still match the rows.
  TellPending();
  std::vector<TagRow> removed;
  if (runs.size() == 1 && runs[0].first == 0 && runs[0].second + 1 == rows_.size()) {
    // Every row: the rows change hands whole, which costs nothing however
    // many they are (a clear of a large list).
    if (observer_) observer_->Resetting();
    removed.swap(rows_);
    // Swapping with an empty index frees its memory, and the changed count goes to zero because
    // every counted row has left.
    PathIndex().swap(pathCounts_);
    changedRows_ = 0;
    if (observer_) observer_->ResetDone();
    TellCount(counted);
    return removed;
  }
  removed.reserve(std::accumulate(
      runs.begin(), runs.end(), std::size_t{0},
      [](std::size_t n, const auto& run) { return n + run.second - run.first + 1; }));
  for (const auto& [first, last] : runs) {
    for (std::size_t i = first; i <= last; ++i) {
      // Each removed row leaves the path index and the changed count before it is moved out.
      DropPath(rows_[i].texts[kColFullPath]);
      Count(rows_[i], -1);
      removed.push_back(std::move(rows_[i]));
    }
  }
  if (!observer_ || runs.size() > kMaxRunsToTell) {
    if (observer_) observer_->Resetting();
    // One pass: every kept row moves down over the gaps.
    std::size_t out = 0;
    auto run = runs.begin();
    // Example: six rows with runs [1, 2] and [4, 4]: rows 0, 3 and 5 move to 0, 1 and 2, and the
    // list is cut to three.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (run != runs.end() && i >= run->first) {
        if (i == run->second) ++run;
        continue;
      }
      if (out != i) rows_[out] = std::move(rows_[i]);
      ++out;
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(out), rows_.end());
    if (observer_) observer_->ResetDone();
  } else {
    // From the bottom up, so the indices of the runs still to go stay
    // valid; a view keeps its current row and the selection of the rows
    // that stay.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      observer_->RowsRemoving(it->first, it->second);
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(it->first),
                  rows_.begin() + static_cast<std::ptrdiff_t>(it->second + 1));
      observer_->RowsRemoved();
    }
  }
  TellCount(counted);
  return removed;
}

void TagList::RestoreRuns(const std::vector<std::pair<std::size_t, std::size_t>>& runs,
                          std::vector<TagRow> rows) {
  const std::size_t counted = changedRows_;
  TellPending();
  // The returning rows are counted and their paths listed before they are placed.
  for (const TagRow& row : rows) {
    AddPath(row.texts[kColFullPath]);
    Count(row, 1);
  }
  if (rows_.empty()) {
    // Back into an empty list (a clear undone): the rows change hands whole.
    if (observer_) observer_->Resetting();
    rows_.swap(rows);
    if (observer_) observer_->ResetDone();
    TellCount(counted);
    return;
  }
  auto from = rows.begin();
  // The same choice as RemoveRuns makes, so a removal and its undo are told in the same way.
  if (!observer_ || runs.size() > kMaxRunsToTell) {
    if (observer_) observer_->Resetting();
    // One pass: the kept rows and the returning ones merge by index.
    std::vector<TagRow> merged;
    merged.reserve(rows_.size() + rows.size());
    auto kept = rows_.begin();
    auto run = runs.begin();
    // Example, undoing the removal above: kept rows 0, 3 and 5 with runs [1, 2] and [4, 4]. A
    // returning row is taken whenever the merged size reaches the next run's first, until it
    // passes that run's last, which gives 0, 1, 2, 3, 4, 5.
    while (from != rows.end() || kept != rows_.end()) {
      if (run != runs.end() && merged.size() >= run->first) {
        merged.push_back(std::move(*from++));
        if (merged.size() > run->second) ++run;
      } else {
        merged.push_back(std::move(*kept++));
      }
    }
    rows_.swap(merged);
    if (observer_) observer_->ResetDone();
  } else {
    // From the top down, so each run goes back where it stood.
    for (const auto& [first, last] : runs) {
      const std::size_t count = last - first + 1;
      observer_->RowsInserting(first, count);
      // Each run's first is its final index, which holds once the runs above it are back.
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                   std::make_move_iterator(from),
                   std::make_move_iterator(from + static_cast<std::ptrdiff_t>(count)));
      from += static_cast<std::ptrdiff_t>(count);
      observer_->RowsInserted();
    }
  }
  TellCount(counted);
}

std::vector<TagRow> TagList::TakeRows(std::size_t first, std::size_t count) {
  // The range must lie within the rows. Nothing is logged in any step; Undo uses this to take back
  // appended rows.
  if (count == 0) return {};
  return RemoveRuns({{first, first + count - 1}});
}

void TagList::InsertRows(std::size_t first, std::vector<TagRow> rows) {
  // The rows go in from first onward, pushing the rows already there down; nothing is logged.
  if (rows.empty()) return;
  const std::size_t last = first + rows.size() - 1;
  RestoreRuns({{first, last}}, std::move(rows));
}

void TagList::Clear() {
  // When not recording, TakeContents drops the rows and frees their memory. While recording it
  // would throw, so the rows go as one logged Removed change that Undo can put back.
  if (!step_) {
    (void)TakeContents();
    return;
  }
  if (rows_.empty()) return;
  std::vector<std::pair<std::size_t, std::size_t>> all{{0, rows_.size() - 1}};
  std::vector<TagRow> removed = RemoveRuns(all);
  step_->changes_.emplace_back(ListStep::Removed{std::move(all), std::move(removed)});
}

void TagList::Reorder(std::span<const std::size_t> order) {
  // Throws before any change when the order has the wrong size, or names a row twice or past the
  // end. Example: {2, 0, 1} puts row 2 first, then rows 0 and 1.
  if (order.size() != rows_.size())
    throw std::invalid_argument("TagList::Reorder: the order does not name every row");
  std::vector<bool> named(rows_.size(), false);
  std::vector<std::uint32_t> kept;
  kept.reserve(order.size());
  bool moves = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t from = order[i];
    if (from >= rows_.size() || named[from])
      throw std::invalid_argument("TagList::Reorder: the order is no permutation of the rows");
    named[from] = true;
    moves = moves || from != i;
    kept.push_back(static_cast<std::uint32_t>(from));
  }
  // An order that leaves every row in place changes nothing and logs nothing.
  if (!moves) return;
  Permute(kept, false);
  if (step_) step_->changes_.emplace_back(ListStep::Reordered{std::move(kept)});
}

void TagList::Permute(const std::vector<std::uint32_t>& order, bool back) {
  // Rows only move: the paths, the changed rows and the ticks stay as they
  // are counted.
  TellPending();
  if (observer_) observer_->Resetting();
  // Each row moved once into a list built in order (no rows made empty
  // first): taking the order back takes the inverse order forward.
  std::vector<std::uint32_t> inverse;
  // Example: order {2, 0, 1} gave rows r2, r0, r1; its inverse {1, 2, 0}, taken forward, gives r0,
  // r1, r2 back.
  if (back) {
    inverse.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      inverse[order[i]] = static_cast<std::uint32_t>(i);
  }
  const std::vector<std::uint32_t>& from = back ? inverse : order;
  std::vector<TagRow> moved;
  moved.reserve(rows_.size());
  for (const std::uint32_t row : from) moved.push_back(std::move(rows_[row]));
  rows_.swap(moved);
  if (observer_) observer_->ResetDone();
}

TagList::Contents TagList::TakeContents() {
  // Rows taken out here could not be logged, so an open recording forbids it.
  if (step_) throw std::logic_error("TagList::TakeContents while recording");
  const std::size_t counted = changedRows_;
  if (observer_) observer_->Resetting();
  // Swapping with empty containers gives the memory of a large list back.
  Contents taken;
  taken.rows.swap(rows_);
  taken.paths.swap(pathCounts_);
  // Pending notices are dropped, since they name rows that are gone.
  pendingTexts_.reset();
  pendingChecks_.reset();
  changedRows_ = 0;
  if (observer_) observer_->ResetDone();
  TellCount(counted);
  return taken;
}

bool TagList::IsPathListed(std::u16string_view path) const {
  // An exact match with some row's full-path text.
  return pathCounts_.find(path) != pathCounts_.end();
}

void TagList::Count(const TagRow& row, int sign) {
  // A sign of -1 cast to size_t wraps around, and the unsigned sum wraps back, so the count drops
  // by one. Callers uncount a row before changing it and count it after, so the count follows
  // whatever Changed() says.
  if (row.Changed()) changedRows_ += static_cast<std::size_t>(sign);
}

void TagList::TellCount(std::size_t before) {
  // Told only when the count ends different from before, so a change that leaves it as it was
  // sends nothing.
  if (observer_ && changedRows_ != before) observer_->ChangedRowsCounted(changedRows_);
}

void TagList::AddPath(std::u16string_view path) {
  // Hashed once: a path is nearly always new here (a file being loaded).
  const auto [it, added] = pathCounts_.emplace(std::u16string(path), 1);
  if (!added) ++it->second;
}

void TagList::DropPath(std::u16string_view path) {
  const auto it = pathCounts_.find(path);
  // A path not in the index is ignored. An entry goes when its count reaches zero, and
  // IsPathListed then says no.
  if (it != pathCounts_.end() && --it->second == 0) pathCounts_.erase(it);
}

void TagList::TellTexts(const Area& area) {
  if (!observer_) return;
  // Inside a batch, areas merge into their bounding rectangle: (row 3, column 5) and (row 7,
  // column 2) give rows 3 to 7 and columns 2 to 5, the cells between included.
  if (batchDepth_ > 0) {
    if (!pendingTexts_) {
      pendingTexts_ = area;
    } else {
      Area& p = *pendingTexts_;
      p.firstRow = std::min(p.firstRow, area.firstRow);
      p.lastRow = std::max(p.lastRow, area.lastRow);
      p.firstColumn = std::min(p.firstColumn, area.firstColumn);
      p.lastColumn = std::max(p.lastColumn, area.lastColumn);
    }
    return;
  }
  observer_->TextsChanged(area.firstRow, area.lastRow, area.firstColumn, area.lastColumn);
}

void TagList::TellChecks(std::size_t firstRow, std::size_t lastRow) {
  if (!observer_) return;
  if (batchDepth_ > 0) {
    // Check notices merge the same way, into the span from the lowest row to the highest.
    auto& p = pendingChecks_;
    p = p ? std::pair(std::min(p->first, firstRow), std::max(p->second, lastRow))
          : std::pair(firstRow, lastRow);
    return;
  }
  observer_->ChecksChanged(firstRow, lastRow);
}

}  // namespace quenda

namespace quenda {

namespace {

std::size_t TextBytes(const std::u16string& text) {
  // Short texts live inside the string itself.
  static const std::size_t inline_ = std::u16string().capacity();
  return text.capacity() > inline_ ? (text.capacity() + 1) * sizeof(char16_t) : 0;
}

std::size_t RowsBytes(const std::vector<TagRow>& rows) {
  // Counts the row slots by capacity, each row's packed block and its kept file texts; the shared
  // archive member is not counted.
  std::size_t bytes = rows.capacity() * sizeof(TagRow);
  for (const TagRow& row : rows) {
    bytes += row.texts.HeapBytes();
    if (!row.origin) continue;
    bytes += row.origin->fileTexts.capacity() * sizeof(FileText);
    for (const FileText& given : row.origin->fileTexts) bytes += TextBytes(given.text);
  }
  return bytes;
}

}  // namespace

ListStep::Edits& ListStep::EditsAtEnd() {
  // Cell and tick edits in a row gather into one Edits group. Any other change logged between
  // starts a new group, so that Undo keeps their order against the adds, removals and reorders.
  if (changes_.empty() || !std::holds_alternative<Edits>(changes_.back()))
    changes_.emplace_back(Edits{});
  return std::get<Edits>(changes_.back());
}

void ListStep::Undo(TagList& list) {
  // Throws when the step is already undone, or while list.recording() is true.
  if (undone_ || list.recording()) throw std::logic_error("ListStep::Undo out of order");
  // One batch, so the whole undo sends one merged texts notice and one checks notice.
  TagList::Batch batch(list);
  for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
    if (auto* edits = std::get_if<Edits>(&*change)) {
      for (auto cell = edits->cells.rbegin(); cell != edits->cells.rend(); ++cell)
        cell->text = list.SwapCell(cell->row, cell->column, std::move(cell->text));
      for (auto tick = edits->ticks.rbegin(); tick != edits->ticks.rend(); ++tick)
        list.ChangeTick(tick->row, tick->before);
    } else if (auto* added = std::get_if<Added>(&*change)) {
      // The appended rows go back into the step, held for Redo.
      added->rows = list.TakeRows(added->first, added->count);
    } else if (auto* reordered = std::get_if<Reordered>(&*change)) {
      list.Permute(reordered->order, true);
    } else {
      auto& removed = std::get<Removed>(*change);
      // The rows leave the step as they return to the list.
      list.RestoreRuns(removed.runs, std::exchange(removed.rows, {}));
    }
  }
  undone_ = true;
}

void ListStep::Redo(TagList& list) {
  if (!undone_ || list.recording()) throw std::logic_error("ListStep::Redo out of order");
  TagList::Batch batch(list);
  for (Change& change : changes_) {
    if (auto* edits = std::get_if<Edits>(&change)) {
      for (CellText& cell : edits->cells)
        cell.text = list.SwapCell(cell.row, cell.column, std::move(cell.text));
      // Ticks are set to their after state; the cells have just swapped their texts forward again.
      for (const Tick& tick : edits->ticks) list.ChangeTick(tick.row, tick.after);
    } else if (auto* added = std::get_if<Added>(&change)) {
      list.InsertRows(added->first, std::exchange(added->rows, {}));
    } else if (auto* reordered = std::get_if<Reordered>(&change)) {
      list.Permute(reordered->order, false);
    } else {
      auto& removed = std::get<Removed>(change);
      // Removed again, the rows are held for the next Undo.
      removed.rows = list.RemoveRuns(removed.runs);
    }
  }
  undone_ = false;
}

std::size_t ListStep::Bytes() const {
  // An estimate by capacities, counting the held rows as RowsBytes does.
  std::size_t bytes = sizeof(ListStep) + changes_.capacity() * sizeof(Change);
  for (const Change& change : changes_) {
    if (const auto* edits = std::get_if<Edits>(&change)) {
      bytes += edits->cells.capacity() * sizeof(CellText) + edits->ticks.capacity() * sizeof(Tick);
      for (const CellText& cell : edits->cells) bytes += TextBytes(cell.text);
    } else if (const auto* added = std::get_if<Added>(&change)) {
      bytes += RowsBytes(added->rows);
    } else if (const auto* reordered = std::get_if<Reordered>(&change)) {
      bytes += reordered->order.capacity() * sizeof(reordered->order[0]);
    } else {
      const auto& removed = std::get<Removed>(change);
      bytes += removed.runs.capacity() * sizeof(removed.runs[0]) + RowsBytes(removed.rows);
    }
  }
  return bytes;
}

std::size_t ListStep::HeldRows() const {
  std::size_t rows = 0;
  for (const Change& change : changes_) {
    // Added changes hold rows only while undone and Removed changes only while done, so the sum is
    // the rows the step holds now.
    if (const auto* added = std::get_if<Added>(&change)) rows += added->rows.size();
    if (const auto* removed = std::get_if<Removed>(&change)) rows += removed->rows.size();
  }
  return rows;
}

}  // namespace quenda
