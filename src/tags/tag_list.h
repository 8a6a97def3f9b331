// The rows of the tag list: the working store that every command edits and
// that the write commands turn back into files. The GUI model and the
// command-line tool both work on one of these; a view follows its changes
// through an observer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "io/byte_source.h"
#include "tags/columns.h"
#include "tags/packed_texts.h"

namespace quenda {

// A cell's text as the row's file gave it, kept from the cell's first change.
struct FileText {
  std::uint8_t column = 0;
  std::u16string text;
};

// The member of an archive (RSN, RAR, 7z, ZIP) a row was read from. Such a
// row is read-only: an archive is never rewritten, and no write or rename
// touches it; its member can be extracted into a file of its own.
struct ArchiveMember {
  std::filesystem::path archive;  // the archive file, as it was opened
  std::u16string member;          // the path inside it, folders separated by '/'
  std::uint32_t entry = 0;        // its place among the archive's entries, from 0

  bool operator==(const ArchiveMember&) const = default;
};

// What a row read from its file remembers of it: the file's stamp, so that
// a write refuses a file changed since, and the file's texts of the cells
// changed since, so that a write leaves a row nobody changed alone and a
// view can mark what changed. Only changed cells are kept: a fill over a
// column of every row keeps one text per row, not 34.
struct RowOrigin {
  std::optional<FileStamp> stamp;   // of the archive, for a row read from one
  std::vector<FileText> fileTexts;  // by the order of first change
  // The member the row was read from; null for a row read from a file of
  // its own. Shared: rows are copied into the undo history.
  std::shared_ptr<const ArchiveMember> archive;

  // The file's text of column; null while the cell was never changed.
  const std::u16string* FileTextOf(int column) const;
  // Whether texts are what the file gave.
  bool Unchanged(const PackedTexts& texts) const;
};

struct TagRow {
  PackedTexts texts;
  bool checked = false;
  std::optional<RowOrigin> origin;  // none for a row not read from a file

  // Whether the row still shows what its file gave it; false for a row
  // without a file.
  bool Unchanged() const { return origin && origin->Unchanged(texts); }
  // Whether the row differs from what its file gave it; false for a row
  // without a file.
  bool Changed() const { return origin && !origin->Unchanged(texts); }
  // The archive member the row was read from; null for a row with a file
  // of its own or none. Such a row is read-only (see ArchiveMember).
  const ArchiveMember* InArchive() const {
    return origin && origin->archive ? origin->archive.get() : nullptr;
  }
  // Whether the cell's text differs from what the file gave.
  bool CellChanged(int column) const;
  // The cell's text as the file gave it.
  std::u16string_view FileTextOf(int column) const;
};

// A cell that differs from the row's file: its column, the file's text and
// the row's.
struct CellChange {
  int column = 0;
  std::u16string before, after;
};

// The cells of row that differ from its file, by column.
std::vector<CellChange> ChangedCells(const TagRow& row);

class TagList;

// The changes one command made to a TagList, kept so that they can be taken
// back and made again. A step refers to rows by index: steps must be undone
// and redone in the order of a history, with no other change of the rows'
// number or order in between (ticking rows and writing them are fine).
class ListStep {
 public:
  ListStep() = default;
  ListStep(ListStep&&) noexcept = default;
  ListStep& operator=(ListStep&&) noexcept = default;
  ListStep(const ListStep&) = delete;
  ListStep& operator=(const ListStep&) = delete;

  bool empty() const { return changes_.empty(); }
  bool undone() const { return undone_; }
  // Takes the changes back, the last first; then makes them again. Each
  // must follow the other (Undo first); otherwise std::logic_error.
  void Undo(TagList& list);
  void Redo(TagList& list);
  // About how much memory the step holds.
  std::size_t Bytes() const;
  // How many whole rows it holds (rows it removed, or added and undid).
  std::size_t HeldRows() const;

 private:
  friend class TagList;
  // A changed cell and its other text: the one before while the step is
  // done, the one after while it is undone (so each text is held once).
  struct CellText {
    std::uint32_t row;
    std::uint8_t column;
    std::u16string text;
  };
  struct Tick {
    std::uint32_t row;
    bool before, after;
  };
  // Changes of cells and ticks; their order among each other matters only
  // within a kind.
  struct Edits {
    std::vector<CellText> cells;
    std::vector<Tick> ticks;
  };
  // Rows [first, first + count) were added; held here while undone.
  struct Added {
    std::size_t first = 0, count = 0;
    std::vector<TagRow> rows;
  };
  // The rows in the runs [first, last] (indices before the removal) were
  // removed; held here while done.
  struct Removed {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::vector<TagRow> rows;
  };
  // The rows were put in order: row order[i] went to position i.
  struct Reordered {
    std::vector<std::uint32_t> order;
  };
  using Change = std::variant<Edits, Added, Removed, Reordered>;

  Edits& EditsAtEnd();

  std::vector<Change> changes_;
  bool undone_ = false;
};

// Told of every change of a TagList, so that a view can follow it. Changes
// of rows' number are told before and after; changes of texts and ticks
// after, as the rectangle of cells that changed.
class TagListObserver {
 public:
  virtual ~TagListObserver() = default;
  // Rows are about to be inserted at [first, first + count); then they were.
  virtual void RowsInserting(std::size_t first, std::size_t count) = 0;
  virtual void RowsInserted() = 0;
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
  // The number of changed rows (ChangedRows) is now count.
  virtual void ChangedRowsCounted(std::size_t /*count*/) {}
};

class TagList {
 public:
  TagList() = default;
  // A copy, or a list moved from another, has no observer.
  TagList(const TagList& other)
      : rows_(other.rows_), pathCounts_(other.pathCounts_), changedRows_(other.changedRows_) {}
  TagList(TagList&& other) noexcept
      : rows_(std::move(other.rows_)),
        pathCounts_(std::move(other.pathCounts_)),
        changedRows_(std::exchange(other.changedRows_, 0)) {}
  TagList& operator=(const TagList&) = delete;
  TagList& operator=(TagList&&) = delete;

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // Indices are checked: a row that does not exist throws std::out_of_range.
  const TagRow& row(std::size_t index) const { return rows_.at(index); }

  // How many rows differ from what their files gave them (TagRow::Changed).
  std::size_t ChangedRows() const { return changedRows_; }

  // The one observer told of every change from now on; nullptr for none.
  void SetObserver(TagListObserver* observer) { observer_ = observer; }

  // Adds an unchecked row at the end and returns its index.
  std::size_t Append(PackedTexts texts, std::optional<RowOrigin> origin = std::nullopt);
  // Adds the row of a file just read, remembering its texts and stamp.
  std::size_t AppendRead(PackedTexts texts, std::optional<FileStamp> stamp);
  // Adds the row of an archive member just read, remembering its texts, the
  // member and the archive's stamp; the row is read-only.
  std::size_t AppendArchived(PackedTexts texts, std::optional<FileStamp> archiveStamp,
                             ArchiveMember member);
  // Makes room for rows more rows at once. A list that grows by doubling
  // moves all its rows now and then, a stall that a long load feels.
  void Reserve(std::size_t rows);
  void SetText(std::size_t row, int column, std::u16string text);
  // Replaces every text of a row; the observer hears of the columns that
  // changed, once.
  void SetTexts(std::size_t row, const RowTexts& texts);
  void SetChecked(std::size_t row, bool checked);
  // What the row's file holds now (after a write); not a change of the row
  // and never recorded, though the observer hears of it (marks of changed
  // cells may go).
  void SetOrigin(std::size_t row, std::optional<RowOrigin> origin);
  // Gives the row the path its file was renamed to: the file-name and
  // full-path columns and the path index follow. A rename changes no tag:
  // the row keeps its origin, counts as changed only if it did before and
  // asks for no write. Never recorded into a Recording: whoever renamed the
  // file takes the rename back by renaming the file again and calling this
  // with the old path. The observer hears of it.
  void SetPath(std::size_t row, const std::filesystem::path& path);
  // Gives a row read from an archive member the file that member was
  // extracted to (holding the member's bytes, of the stamp given): the row
  // names the file as SetPath does, is no longer read-only and keeps its
  // edits, which now differ from that file. Not recorded, like SetPath; the
  // observer hears of it. A row not read from an archive: std::logic_error.
  void MoveOutOfArchive(std::size_t row, const std::filesystem::path& file,
                        std::optional<FileStamp> stamp);
  enum class CheckChange { Check, Uncheck, Invert };
  // Ticks, unticks or flips every row, as one batch.
  void CheckAll(CheckChange change);
  // Sets column to text in every row from first to the last and ticks those
  // rows, as one batch.
  void FillColumn(std::size_t first, int column, const std::u16string& text);
  // Removes the rows at the given indices, in any order; duplicates and
  // indices past the end are ignored. The other rows keep their order.
  void RemoveRows(std::span<const std::size_t> indices);
  // Removes every row. While recording, the rows go into the step.
  void Clear();
  // Puts the rows in order: order[i] is the index of the row that goes to
  // position i. order must name every row once (a permutation of 0 to
  // size() - 1); otherwise std::invalid_argument and nothing changes. The
  // observer hears of it as a reset; an order that moves no row is no
  // change.
  void Reorder(std::span<const std::size_t> order);

  // The rows and the path index, taken out of a list that is then empty,
  // for whoever wants to free them elsewhere (freeing tens of thousands of
  // rows takes a while). Not while recording: std::logic_error.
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
  // many cells makes the view repaint once. Rows added or removed meanwhile
  // first have the changes so far told. Batches may nest; the outermost one
  // tells.
  class Batch {
   public:
    explicit Batch(TagList& list) : list_(list) { ++list_.batchDepth_; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    TagList& list_;
  };

  // Records every change of the list made while it lives into step, so that
  // step can take them back: the changes a command makes become one step of
  // a history. Recordings may nest; the outermost one records.
  class Recording {
   public:
    Recording(TagList& list, ListStep& step);
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

   private:
    TagList& list_;
  };
  bool recording() const { return step_ != nullptr; }

 private:
  struct Area {
    std::size_t firstRow, lastRow;
    int firstColumn, lastColumn;
  };

  friend class ListStep;

  // Every change of a cell and a tick, recorded or not, goes through these.
  void ChangeCell(std::size_t row, int column, std::u16string text);
  // Puts text into the cell and returns the text it held.
  std::u16string SwapCell(std::size_t row, int column, std::u16string text);
  void ChangeTick(std::size_t row, bool checked);
  // Takes rows [first, first + count) out / puts rows back at first.
  std::vector<TagRow> TakeRows(std::size_t first, std::size_t count);
  void InsertRows(std::size_t first, std::vector<TagRow> rows);
  // Removes the rows of the sorted, disjoint runs and returns them in order;
  // puts such rows back where they were.
  std::vector<TagRow> RemoveRuns(const std::vector<std::pair<std::size_t, std::size_t>>& runs);
  void RestoreRuns(const std::vector<std::pair<std::size_t, std::size_t>>& runs,
                   std::vector<TagRow> rows);
  // Moves row order[i] to position i, or with back, row i to position
  // order[i] (the order taken back); order is a valid permutation.
  void Permute(const std::vector<std::uint32_t>& order, bool back);
  // Counts row in or out of the changed rows.
  void Count(const TagRow& row, int sign);
  void TellCount(std::size_t before);

  void AddPath(std::u16string_view path);
  void DropPath(std::u16string_view path);
  void TellTexts(const Area& area);
  void TellChecks(std::size_t firstRow, std::size_t lastRow);
  // Tells the changes a batch gathered so far.
  void TellPending();

  std::vector<TagRow> rows_;
  PathIndex pathCounts_;
  TagListObserver* observer_ = nullptr;
  std::size_t changedRows_ = 0;
  int batchDepth_ = 0;
  ListStep* step_ = nullptr;
  int recordDepth_ = 0;
  std::optional<Area> pendingTexts_;
  std::optional<std::pair<std::size_t, std::size_t>> pendingChecks_;
};

}  // namespace quenda
