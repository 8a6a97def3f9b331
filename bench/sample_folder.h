// The folders of SPC files the benchmarks load: sets of 500 files as they
// are usually kept, with tags as they come in practice.
#pragma once

#include <filesystem>
#include <vector>

#include "spc_image.h"

namespace quenda::bench {

// The file of number i. Most tags are in text layout, some binary, a few
// files have no ID666 tag; three in four carry an xid6 chunk, one in ten of
// those longer than the chunk search window. Titles and names are mixed
// ASCII and Shift-JIS. Each file has a sound image of its own, but one in
// 250 has that of the file before it.
test::Bytes SampleFile(int i);

// root/<count>/setK/trackI.spc for I from 0 to count - 1, written unless a
// complete folder of that count is there already. Returns root/<count>.
std::filesystem::path MakeSampleFolder(const std::filesystem::path& root, int count);

// The sample folder of count files: under $QUENDA_BENCH_DIR when it is set
// (made there when missing, kept afterwards), else in a temporary folder
// removed at exit. Made once per process.
const std::filesystem::path& SampleFolder(int count);

// The files of a sample folder in the order the open driver visits them.
std::vector<std::filesystem::path> SampleFiles(const std::filesystem::path& folder);

// Reads every file whole, so that all of it is in the page cache.
void WarmCache(const std::vector<std::filesystem::path>& files);

// Drops the cached pages of every file, so the next read goes to the disk
// (posix_fadvise POSIX_FADV_DONTNEED; the files are flushed first, since
// dirty pages cannot be dropped). Returns how many of the pages that a tag
// read touches are still resident afterwards, over all files.
std::size_t EvictFromCache(const std::vector<std::filesystem::path>& files);

}  // namespace quenda::bench
