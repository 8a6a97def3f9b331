// Fills a tag list from the open driver as quenda-cli does: rows read on the
// read-ahead threads where the driver can, each file opened once.
#pragma once

#include <filesystem>

#include "intake/open_driver.h"
#include "platform/path_text.h"
#include "tags/row_texts.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda::bench {

class ListTarget : public OpenTarget {
 public:
  explicit ListTarget(const CodePage& cp) : cp_(cp) {}
  bool IsPathListed(const std::filesystem::path& path) override {
    return list.IsPathListed(PathToText(path));
  }
  void AddFileRow(const std::filesystem::path& path) override {
    if (auto row = BuildRow(path, cp_)) list.Append(std::move(*row));
  }
  void AddFileRow(const std::filesystem::path& path, ByteSource& source) override {
    list.Append(BuildRow(path, source, cp_));
  }
  void Expect(std::size_t paths) override { list.Reserve(paths); }
  const CodePage* RowCodePage() const override { return &cp_; }
  void AddRowTexts(const std::filesystem::path&, RowTexts texts) override {
    list.Append(std::move(texts));
  }
  void LoadPlaylist(const std::filesystem::path&) override {}
  void LoadTabText(const std::filesystem::path&) override {}

  TagList list;

 private:
  const CodePage& cp_;
};

}  // namespace quenda::bench
