#include "intake/list_loader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core_support.h"
#include "platform/path_text.h"
#include "spc_image.h"
#include "tags/row_texts.h"
#include "tags/write_back.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Cp932;
using test::SpcImage;
using test::TempDir;
using Names = std::vector<std::string>;

Names FileNames(const TagList& list) {
  Names names;
  for (std::size_t r = 0; r < list.size(); ++r)
    names.push_back(TextToPath(list.row(r).texts[kColFileName]).string());
  return names;
}

class ListLoaderTest : public ::testing::Test {
 protected:
  ListLoaderTest() {
    dir_.Write("set/a.spc", SpcImage().Text(0x2E, "A", 32).bytes);
    dir_.Write("set/b.m3u", "");  // lists nothing
    dir_.Write("set/c.spc", SpcImage().Text(0x2E, "C", 32).bytes);
    dir_.Write("set/d.txt", "");  // changes nothing
    dir_.Write("bad/y.spc", SpcImage().bytes);
  }

  TempDir dir_;
  TagList list_;
};

TEST_F(ListLoaderTest, RowsAreTheFilesOwnAndComeOnceEach) {
  ListLoader loader(list_, Cp932());
  EXPECT_TRUE(loader.Load(dir_.path() / "set"));
  EXPECT_TRUE(loader.Load(dir_.path() / "set"));
  EXPECT_TRUE(loader.Load(dir_.path() / "set" / "a.spc"));
  ASSERT_EQ(FileNames(list_), (Names{"a.spc", "c.spc"}));
  EXPECT_EQ(list_.row(1).texts, *BuildRow(dir_.path() / "set" / "c.spc", Cp932()));
}

TEST_F(ListLoaderTest, HooksHearOfProgressAndCanStop) {
  std::vector<std::size_t> found;
  int steps = 0;
  ListLoader loader(list_, Cp932(),
                    {.progress = [&](std::size_t, std::size_t) { return ++steps < 2; },
                     .scanning =
                         [&](std::size_t n) {
                           found.push_back(n);
                           return true;
                         }});
  EXPECT_FALSE(loader.Load(dir_.path() / "set"));
  EXPECT_EQ(found, std::vector<std::size_t>{4});
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(FileNames(list_), Names{"a.spc"});

  ListLoader scanStopped(list_, Cp932(), {.scanning = [](std::size_t) { return false; }});
  EXPECT_FALSE(scanStopped.Load(dir_.path() / "set"));
  EXPECT_EQ(list_.size(), 1u);
}

TEST_F(ListLoaderTest, AnUnreadableImportStopsTheLoadOrIsToldAndPassedOver) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a link to nowhere";
#else
  // A playlist that names nothing readable.
  fs::create_symlink(dir_.path() / "nowhere", dir_.path() / "bad" / "x.m3u");
#endif
  ListLoader strict(list_, Cp932());
  EXPECT_THROW(strict.Load(dir_.path() / "bad"), std::runtime_error);
  EXPECT_TRUE(list_.empty()) << "x.m3u comes before y.spc";

  Names told;
  ListLoader lenient(list_, Cp932(),
                     {.importFailed = [&](const fs::path& p, const std::exception&) {
                       told.push_back(p.filename().string());
                     }});
  EXPECT_TRUE(lenient.Load(dir_.path() / "bad"));
  EXPECT_EQ(told, Names{"x.m3u"});
  EXPECT_EQ(FileNames(list_), Names{"y.spc"});
}

TEST_F(ListLoaderTest, AddFileTellsOfAFileThatCannotBeRead) {
  Names cannot;
  ListLoader loader(list_, Cp932(), {.cannotOpen = [&](const fs::path& p) {
                      cannot.push_back(p.filename().string());
                    }});
  EXPECT_TRUE(loader.AddFile(dir_.path() / "set" / "a.spc"));
  EXPECT_TRUE(loader.AddFile(dir_.path() / "set" / "a.spc")) << "listed already: nothing to do";
  EXPECT_FALSE(loader.AddFile(dir_.path() / "set" / "missing.spc"));
  EXPECT_FALSE(loader.AddFile(dir_.path() / "set"));
  EXPECT_EQ(cannot, (Names{"missing.spc", "set"}));
  EXPECT_EQ(FileNames(list_), Names{"a.spc"});
}

TEST_F(ListLoaderTest, WrittenRowsLoseTheirTicksAndFailedOnesKeepThem) {
  ListLoader(list_, Cp932()).Load(dir_.path() / "set");
  RowTexts gone = list_.row(0).texts;
  gone[kColFullPath] = PathToText(dir_.path() / "set" / "gone.spc");
  list_.Append(gone);
  for (std::size_t r = 0; r < list_.size(); ++r) list_.SetChecked(r, true);
  list_.SetChecked(1, false);
  list_.SetText(0, kColId6SongTitle, u"new A");

  EXPECT_EQ(RowsToWrite(list_, false), (std::vector<std::size_t>{0, 1, 2}));
  const std::vector<std::size_t> picked = RowsToWrite(list_, true);
  ASSERT_EQ(picked, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(WriteListRows(list_, picked, Cp932()), (std::vector<bool>{true, false}));
  EXPECT_FALSE(list_.row(0).checked);
  EXPECT_TRUE(list_.row(2).checked);
  EXPECT_EQ((*BuildRow(dir_.path() / "set" / "a.spc", Cp932()))[kColId6SongTitle], u"new A");
  EXPECT_FALSE(fs::exists(dir_.path() / "set" / "gone.spc"));
}

}  // namespace
}  // namespace quenda
