#include "tags/tag_list.h"

#include <algorithm>
#include <utility>

namespace quenda {

namespace {

// Removing more separate runs of rows than this is told as one reset instead
// of run by run: each run told costs a pass over the rows below it.
constexpr std::size_t kMaxRunsToTell = 64;

}  // namespace

TagList::Batch::~Batch() {
  if (--list_.batchDepth_ > 0) return;
  if (const auto area = std::exchange(list_.pendingTexts_, std::nullopt)) list_.TellTexts(*area);
  if (const auto rows = std::exchange(list_.pendingChecks_, std::nullopt))
    list_.TellChecks(rows->first, rows->second);
}

std::uint64_t RowDigest(const RowTexts& texts) {
  // FNV-1a over each text's length and units, so that no two different rows
  // hash the same input.
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](std::uint64_t value) {
    hash ^= value;
    hash *= 1099511628211ull;
  };
  for (const std::u16string& text : texts) {
    mix(text.size());
    for (char16_t unit : text) mix(unit);
  }
  return hash;
}

std::size_t TagList::Append(RowTexts texts, std::optional<RowOrigin> origin) {
  const std::size_t at = rows_.size();
  if (observer_) observer_->RowsAppending(at, 1);
  AddPath(texts[kColFullPath]);
  rows_.push_back(TagRow{std::move(texts), false, std::move(origin)});
  if (observer_) observer_->RowsAppended();
  return at;
}

std::size_t TagList::AppendRead(RowTexts texts, std::optional<FileStamp> stamp) {
  const std::uint64_t digest = RowDigest(texts);
  return Append(std::move(texts), RowOrigin{digest, stamp});
}

void TagList::SetOrigin(std::size_t row, std::optional<RowOrigin> origin) {
  rows_.at(row).origin = std::move(origin);
}

void TagList::Reserve(std::size_t rows) {
  rows_.reserve(rows_.size() + rows);
  pathCounts_.reserve(pathCounts_.size() + rows);
}

void TagList::SetText(std::size_t row, int column, std::u16string text) {
  std::u16string& cell = rows_.at(row).texts.at(static_cast<std::size_t>(column));
  if (cell == text) return;
  if (column == kColFullPath) {
    AddPath(text);
    DropPath(cell);
  }
  cell = std::move(text);
  TellTexts({row, row, column, column});
}

void TagList::SetTexts(std::size_t row, const RowTexts& texts) {
  int first = kColumnCount;
  int last = -1;
  for (int c = 0; c < kColumnCount; ++c) {
    const std::u16string& text = texts[static_cast<std::size_t>(c)];
    std::u16string& cell = rows_.at(row).texts[static_cast<std::size_t>(c)];
    if (cell == text) continue;
    if (c == kColFullPath) {
      AddPath(text);
      DropPath(cell);
    }
    cell = text;
    first = std::min(first, c);
    last = c;
  }
  if (last >= 0) TellTexts({row, row, first, last});
}

void TagList::SetChecked(std::size_t row, bool checked) {
  TagRow& r = rows_.at(row);
  if (r.checked == checked) return;
  r.checked = checked;
  TellChecks(row, row);
}

void TagList::CheckAll(CheckChange change) {
  Batch batch(*this);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    SetChecked(r, change == CheckChange::Check     ? true
                  : change == CheckChange::Uncheck ? false
                                                   : !rows_[r].checked);
  }
}

void TagList::FillColumn(std::size_t first, int column, const std::u16string& text) {
  Batch batch(*this);
  for (std::size_t r = first; r < rows_.size(); ++r) {
    SetText(r, column, text);
    SetChecked(r, true);
  }
}

void TagList::RemoveRows(std::span<const std::size_t> indices) {
  std::vector<std::size_t> doomed;
  doomed.reserve(indices.size());
  for (std::size_t i : indices) {
    if (i < rows_.size()) doomed.push_back(i);
  }
  if (doomed.empty()) return;
  std::sort(doomed.begin(), doomed.end());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());

  // Runs of consecutive rows, as [first, last] pairs.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i : doomed) {
    if (!runs.empty() && runs.back().second + 1 == i) {
      runs.back().second = i;
    } else {
      runs.emplace_back(i, i);
    }
  }
  for (std::size_t i : doomed) DropPath(rows_[i].texts[kColFullPath]);

  if (!observer_ || runs.size() > kMaxRunsToTell) {
    if (observer_) observer_->Resetting();
    // One pass: every kept row moves down over the gaps.
    std::size_t out = 0;
    auto next = doomed.begin();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (next != doomed.end() && *next == i) {
        ++next;
        continue;
      }
      if (out != i) rows_[out] = std::move(rows_[i]);
      ++out;
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(out), rows_.end());
    if (observer_) observer_->ResetDone();
    return;
  }
  // From the bottom up, so the indices of the runs still to go stay valid;
  // a view keeps its current row and the selection of the rows that stay.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    observer_->RowsRemoving(it->first, it->second);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(it->first),
                rows_.begin() + static_cast<std::ptrdiff_t>(it->second + 1));
    observer_->RowsRemoved();
  }
}

void TagList::Clear() {
  (void)TakeContents();
}

TagList::Contents TagList::TakeContents() {
  if (observer_) observer_->Resetting();
  // Swapping with empty containers gives the memory of a large list back.
  Contents taken;
  taken.rows.swap(rows_);
  taken.paths.swap(pathCounts_);
  pendingTexts_.reset();
  pendingChecks_.reset();
  if (observer_) observer_->ResetDone();
  return taken;
}

bool TagList::IsPathListed(std::u16string_view path) const {
  return pathCounts_.find(path) != pathCounts_.end();
}

void TagList::AddPath(const std::u16string& path) {
  ++pathCounts_[path];
}

void TagList::DropPath(const std::u16string& path) {
  const auto it = pathCounts_.find(path);
  if (it != pathCounts_.end() && --it->second == 0) pathCounts_.erase(it);
}

void TagList::TellTexts(const Area& area) {
  if (!observer_) return;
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
    auto& p = pendingChecks_;
    p = p ? std::pair(std::min(p->first, firstRow), std::max(p->second, lastRow))
          : std::pair(firstRow, lastRow);
    return;
  }
  observer_->ChecksChanged(firstRow, lastRow);
}

}  // namespace quenda
