// The rows of the tag list: the working store that every command edits and
// that the write commands turn back into files. The GUI model and the
// command-line tool both work on one of these; a view follows its changes
// through an observer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "io/byte_source.h"
#include "tags/columns.h"

namespace quenda {

// A digest of a row's 34 texts: equal texts, equal digests; a different row
// has the same digest by chance once in 2^64.
std::uint64_t RowDigest(const RowTexts& texts);

// What a row read from its file remembers of it: the digest of the texts
// the file gave, so that a write leaves a row nobody changed alone, and the
// file's stamp, so that a write refuses a file changed since.
struct RowOrigin {
  std::uint64_t digest = 0;
  std::optional<FileStamp> stamp;
};

struct TagRow {
  RowTexts texts;
  bool checked = false;
  std::optional<RowOrigin> origin;  // none for a row not read from a file

  // Whether the row still shows what its file gave it.
  bool Unchanged() const { return origin && origin->digest == RowDigest(texts); }
};

// Told of every change of a TagList, so that a view can follow it. Changes
// of rows' number are told before and after; changes of texts and ticks
// after, as the rectangle of cells that changed.
class TagListObserver {
 public:
  virtual ~TagListObserver() = default;
  // Rows [first, first + count) are about to be appended; then they were.
  virtual void RowsAppending(std::size_t first, std::size_t count) = 0;
  virtual void RowsAppended() = 0;
  // Rows [first, last] are about to be removed; then they were.
  virtual void RowsRemoving(std::size_t first, std::size_t last) = 0;
  virtual void RowsRemoved() = 0;
  // Any number of rows are about to change or go, in ways too many to tell
  // one by one; then they did.
  virtual void Resetting() = 0;
  virtual void ResetDone() = 0;
  // The texts of rows [firstRow, lastRow] in columns [firstColumn,
  // lastColumn] may have changed.
  virtual void TextsChanged(std::size_t firstRow, std::size_t lastRow, int firstColumn,
                            int lastColumn) = 0;
  // The ticks of rows [firstRow, lastRow] may have changed.
  virtual void ChecksChanged(std::size_t firstRow, std::size_t lastRow) = 0;
};

class TagList {
 public:
  TagList() = default;
  // A copy, or a list moved from another, has no observer.
  TagList(const TagList& other) : rows_(other.rows_), pathCounts_(other.pathCounts_) {}
  TagList(TagList&& other) noexcept
      : rows_(std::move(other.rows_)), pathCounts_(std::move(other.pathCounts_)) {}
  TagList& operator=(const TagList&) = delete;
  TagList& operator=(TagList&&) = delete;

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // Indices are checked: a row that does not exist throws std::out_of_range.
  const TagRow& row(std::size_t index) const { return rows_.at(index); }

  // The one observer told of every change from now on; nullptr for none.
  void SetObserver(TagListObserver* observer) { observer_ = observer; }

  // Adds an unchecked row at the end and returns its index.
  std::size_t Append(RowTexts texts, std::optional<RowOrigin> origin = std::nullopt);
  // Adds the row of a file just read, remembering its texts and stamp.
  std::size_t AppendRead(RowTexts texts, std::optional<FileStamp> stamp);
  // Makes room for rows more rows at once. A list that grows by doubling
  // moves all its rows now and then, a stall that a long load feels.
  void Reserve(std::size_t rows);
  void SetText(std::size_t row, int column, std::u16string text);
  // Replaces every text of a row; the observer hears of the columns that
  // changed, once.
  void SetTexts(std::size_t row, const RowTexts& texts);
  void SetChecked(std::size_t row, bool checked);
  // What the row's file holds now (after a write); not a change of the row.
  void SetOrigin(std::size_t row, std::optional<RowOrigin> origin);
  enum class CheckChange { Check, Uncheck, Invert };
  // Ticks, unticks or flips every row, as one batch.
  void CheckAll(CheckChange change);
  // Sets column to text in every row from first to the last and ticks those
  // rows, as one batch.
  void FillColumn(std::size_t first, int column, const std::u16string& text);
  // Removes the rows at the given indices, in any order; duplicates and
  // indices past the end are ignored. The other rows keep their order.
  void RemoveRows(std::span<const std::size_t> indices);
  void Clear();

  // The rows and the path index, taken out of a list that is then empty,
  // for whoever wants to free them elsewhere (freeing tens of thousands of
  // rows takes a while).
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const {
      return std::hash<std::u16string_view>{}(s);
    }
  };
  // How many rows hold each full path; the same path may be listed twice when
  // rows come from an edit or an import rather than from the open driver.
  using PathIndex = std::unordered_map<std::u16string, std::uint32_t, PathHash, std::equal_to<>>;
  struct Contents {
    std::vector<TagRow> rows;
    PathIndex paths;
  };
  Contents TakeContents();

  // Whether some row's full path equals path exactly (case-sensitive, no
  // normalisation). Answered from an index, so loading a folder of n files
  // does not cost n² comparisons.
  bool IsPathListed(std::u16string_view path) const;

  // Gathers the changes of texts and ticks made while it lives into one
  // notice each, the rectangle around them, so that a command that changes
  // many cells makes the view repaint once. Rows must not be added or
  // removed meanwhile. Batches may nest; the outermost one tells.
  class Batch {
   public:
    explicit Batch(TagList& list) : list_(list) { ++list_.batchDepth_; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    TagList& list_;
  };

 private:
  struct Area {
    std::size_t firstRow, lastRow;
    int firstColumn, lastColumn;
  };

  void AddPath(const std::u16string& path);
  void DropPath(const std::u16string& path);
  void TellTexts(const Area& area);
  void TellChecks(std::size_t firstRow, std::size_t lastRow);

  std::vector<TagRow> rows_;
  PathIndex pathCounts_;
  TagListObserver* observer_ = nullptr;
  int batchDepth_ = 0;
  std::optional<Area> pendingTexts_;
  std::optional<std::pair<std::size_t, std::size_t>> pendingChecks_;
};

}  // namespace quenda
