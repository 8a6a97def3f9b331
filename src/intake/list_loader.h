// Fills a tag list from the paths the user opens: the one list loader of the
// window, the command-line tool and the benchmarks.
#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>

#include "intake/open_driver.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

// What a ListLoader tells, and asks, whoever loads through it.
struct ListLoadHooks {
  // A file whose row could not be read; no row is added. Default: nothing.
  std::function<void(const std::filesystem::path&)> cannotOpen = {};
  // A playlist or tab-separated text that could not be read. When set, it
  // is told and the load goes on with the next path; when empty, the
  // exception passes through Load (rows added before stay).
  std::function<void(const std::filesystem::path&, const std::exception&)> importFailed = {};
  // After each path handled, with how many of how many; false stops.
  std::function<bool(std::size_t done, std::size_t total)> progress = {};
  // While a folder is listed, with how many paths were found so far;
  // false stops before any of them is handled.
  std::function<bool(std::size_t found)> scanning = {};
  // Asked before a tab-separated text replaces the texts of the rows; false
  // leaves that file out. Default: replace.
  std::function<bool(const std::filesystem::path&)> replaceTexts = {};
  // A folder loaded without its subfolders had that many of them.
  std::function<void(std::size_t)> subfoldersPassedOver = {};
  // A journal of an interrupted in-place write, completed or discarded
  // before its folder's files are read.
  std::function<void(const RecoveredJournal&)> recovered = {};
  // An archive opened, given or met in a folder, that held members that
  // gave no row or could not be read to its end: once per such archive
  // (ArchiveReportText words it for the window). Its SPC members read are
  // rows all the same.
  std::function<void(const ArchiveReport&)> archivePassedOver = {};
};

class ListLoader {
 public:
  using Hooks = ListLoadHooks;

  // list and cp must outlive the loader.
  ListLoader(TagList& list, const CodePage& cp, Hooks hooks = {});

  // Opens path as the open command does (OpenPath): SPC files and the SPC
  // members of archives become rows unless listed (a member's row is
  // read-only: TagRow::InArchive), playlists add the SPC files they name,
  // tab-separated text replaces the texts of the rows by position. False when a hook
  // stopped the load.
  bool Load(const std::filesystem::path& path, bool recursive = true);

  // Reads one SPC file and appends its row, unless its path is listed.
  // False, with cannotOpen told, when the file cannot be read.
  bool AddFile(const std::filesystem::path& path);

 private:
  class Target;

  TagList& list_;
  const CodePage& cp_;
  Hooks hooks_;
};

}  // namespace quenda
