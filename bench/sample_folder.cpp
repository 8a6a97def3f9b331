/*
 * Builds the benchmark SPC files and folders, and sets the page cache around them. SampleFile
 * derives every tag text, tag layout, sound-image word and xid6 item from the file number alone,
 * through Mix and Pick over Shift-JIS tables that Words encodes once, so the same number always
 * gives the same bytes. MakeSampleFolder writes the files in sets of kSetSize and then a marker
 * file, so a later run can skip the work, and SampleFolder keeps one folder per count for the
 * process. WarmCache reads files whole into the cache, and EvictFromCache drops them and counts
 * the pages still resident.
 */
#include "sample_folder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "intake/dir_scan.h"
#include "tags/id666.h"
#include "text/codepage.h"

namespace quenda::bench {

namespace fs = std::filesystem;

namespace {

// Files per set folder. Dumper and publisher change once per set; the game changes once per set
// and once every 40 files.
constexpr int kSetSize = 500;

// Tag texts as a dumper would type them, in Shift-JIS (encoded once).
const std::vector<std::string>& Words(int which) {
  // The tables are built on the first call. If CP932 is missing, that call throws and the next
  // call tries again.
  static const auto tables = [] {
    const auto cp = CodePage::Named("CP932");
    if (!cp) throw std::runtime_error("iconv lacks CP932");
    const std::vector<std::vector<std::u16string>> texts = {
        // song titles
        {u"オープニング", u"タイトル画面", u"フィールド 1", u"森のテーマ", u"戦闘",
         u"ボス戦", u"勝利のファンファーレ", u"町の音楽", u"城の中", u"エンディング",
         u"Overworld", u"Boss Battle", u"Staff Roll", u"Underground", u"Game Over"},
        // game titles
        {u"星の伝説", u"ドラゴン物語 II", u"魔法の王国", u"Sky Racer", u"Forest Quest",
         u"忍者大作戦", u"Star Pilot 2", u"海の冒険"},
        // composers
        {u"山田太郎", u"佐藤花子", u"J. Miller", u"鈴木一郎", u"A. Kowalski", u"高橋 恵"},
        // dumpers
        {u"dumper", u"ぴーしー", u"K.T.", u"sound team"},
        // publishers
        {u"東京ソフト", u"Nordic Games", u"株式会社ほし", u"Blue Moon"},
    };
    std::vector<std::vector<std::string>> out;
    for (const auto& list : texts) {
      out.emplace_back();
      for (const auto& t : list) out.back().push_back(cp->Encode(t));
    }
    return out;
  }();
  // which takes the table order above: 0 song titles, 1 games, 2 composers, 3 dumpers, 4
  // publishers.
  return tables[static_cast<std::size_t>(which)];
}

const std::string& Pick(int which, int i) {
  const auto& list = Words(which);
  // Cycles through the list: Pick(2, 7) with six composers gives index 1.
  return list[static_cast<std::size_t>(i) % list.size()];
}

// A few real-looking numbers from the file's number.
std::uint32_t Mix(int i, std::uint32_t salt) {
  // The same i and salt always give the same value, so a rewritten folder holds the same bytes.
  std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u ^ salt;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  return x ^ (x >> 15);
}

}  // namespace

test::Bytes SampleFile(int i) {
  test::SpcImage img;
  const std::uint32_t r = Mix(i, 0x9e3779b9u);
  const std::string song = Pick(0, i) + " " + std::to_string(i % 100);
  // For i = 1234 this is 2 + 30 = 32, and 32 % 8 = 0, which picks the first game title.
  const std::string game = Pick(1, i / kSetSize + i / 40);
  const std::string artist = Pick(2, i / 40);
  const std::string dumper = Pick(3, i / kSetSize);
  const int layout = static_cast<int>(r % 20);  // 16 text, 3 binary, 1 none
  if (layout == 19) {
    img.Byte(0x23, 27);  // no ID666 tag
  } else {
    img.Text(0x2E, song, 32).Text(0x4E, game, 32).Text(0x6E, dumper, 16);
    if (r % 3 == 0) img.Text(0x7E, "ripped from the cartridge", 32);
    if (layout < 16) {
      img.Text(0x9E, "05/" + std::to_string(1 + i % 28) + "/2019", 11)
          .Text(0xA9, std::to_string(60 + r % 240), 3)
          .Text(0xAC, "10000", 5)
          .Text(0xB1, artist, 32)
          .Byte(0xD2, static_cast<std::uint8_t>('0' + r % 3));
    } else {
      // Clears the whole span of the text fields, so any byte the binary fields leave unset reads
      // as zero.
      for (std::size_t k = 0x9E; k < 0xD3; ++k) img.Byte(k, 0);
      img.Byte(0x9E, static_cast<std::uint8_t>(1 + i % 28))
          .Byte(0x9F, 5)
          .LE(0xA0, 1995, 2)
          .LE(0xA9, 60 + r % 240, 2)
          .LE(0xAC, 10000, 3)
          .Text(0xB0, artist, 32)
          .Byte(0xD1, static_cast<std::uint8_t>(r % 3));
    }
  }

  // Each file's own sound image, but one in 250 that of the file before it:
  // a set that holds the same track twice under two names.
  const int image = i % 250 == 249 ? i - 1 : i;
  // Sixteen 4-byte words, 0x1000 apart, seeded by image rather than i, so file 249 repeats the
  // words of file 248.
  for (std::size_t k = 0; k < 16; ++k)
    img.LE(0x200 + k * 0x1000, Mix(image, static_cast<std::uint32_t>(k)), 4);

  // Files 0, 4, 8 and so on get no xid6 chunk.
  if (i % 4 != 0) {
    std::vector<test::Bytes> items = {
        test::Xid6Text(0x01, song + " (full title)"),
        test::Xid6Text(0x02, game),
        test::Xid6Text(0x03, artist),
        test::Xid6Int(0x05, (2019u << 16) | (5u << 8) | static_cast<std::uint32_t>(1 + i % 28)),
        test::Xid6Data(0x06, 2),
        test::Xid6Text(0x10, game + " Original Soundtrack"),
        test::Xid6Data(0x11, static_cast<std::uint16_t>(1 + i % 2)),
        test::Xid6Data(0x12, static_cast<std::uint16_t>(((1 + i % 99) << 8) | (i % 7 == 0 ? 'a' : 0))),
        test::Xid6Text(0x13, Pick(4, i / kSetSize)),
        test::Xid6Data(0x14, 1995),
        test::Xid6Int(0x30, 64000u * (30 + r % 90)),
        test::Xid6Int(0x31, 64000u * (20 + r % 60)),
        test::Xid6Int(0x33, 64000u * 10),
    };
    if (r % 8 == 0) items.push_back(test::Xid6Data(0x34, 0x05));
    if (r % 5 == 0) items.push_back(test::Xid6Data(0x35, 2));
    // One in ten chunks has a long comment and outgrows the search window.
    if (i % 10 == 1) {
      // i % 10 == 1 makes i odd, so i % 4 is never 0 and every such file reaches this branch. The
      // loop appends until the comment holds at least 220 bytes.
      std::string comment;
      while (comment.size() < 220) comment += "Loop points checked by ear; " + Pick(2, i) + ". ";
      items.push_back(test::Xid6Text(0x07, comment));
    }
    test::Bytes body;
    for (const auto& item : items) body.insert(body.end(), item.begin(), item.end());
    img.Xid6(body);
  }
  return img.bytes;
}

fs::path MakeSampleFolder(const fs::path& root, int count) {
  const fs::path folder = root / std::to_string(count);
  // Named after the files' version: a folder written by an older SampleFile
  // is written again.
  const fs::path done = root / (std::to_string(count) + ".images.complete");
  // Only the marker decides. A folder left without a marker, for example by an interrupted run, is
  // removed and written again in full.
  if (fs::exists(done)) return folder;
  fs::remove_all(folder);
  for (int i = 0; i < count; ++i) {
    const fs::path set = folder / ("set" + std::to_string(i / kSetSize));
    // Files are written in number order, so each set folder is created at its first file, before
    // any file goes into it.
    if (i % kSetSize == 0) fs::create_directories(set);
    const test::Bytes bytes = SampleFile(i);
    std::ofstream out(set / ("track" + std::to_string(i) + ".spc"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The first file that fails to write throws, and no marker is left.
    if (!out) throw std::runtime_error("cannot write the sample folder " + folder.string());
  }
  ::sync();  // clean pages, so a cold-cache run can drop them
  // The marker is written last, after all files and the sync.
  std::ofstream(done) << count << "\n";
  return folder;
}

const fs::path& SampleFolder(int count) {
  // The temporary folder lives until exit. References into the map stay valid as more counts are
  // added, so the paths returned to callers remain usable.
  static std::unique_ptr<test::TempDir> temp;
  static std::map<int, fs::path> made;
  const auto it = made.find(count);
  if (it != made.end()) return it->second;
  fs::path root;
  // An empty QUENDA_BENCH_DIR counts as unset.
  if (const char* dir = std::getenv("QUENDA_BENCH_DIR"); dir != nullptr && *dir != '\0') {
    root = dir;
    fs::create_directories(root);
  } else {
    if (!temp) temp = std::make_unique<test::TempDir>();
    root = temp->path();
  }
  return made.emplace(count, MakeSampleFolder(root, count)).first->second;
}

std::vector<fs::path> SampleFiles(const fs::path& folder) {
  std::vector<fs::path> list;
  cRecursiveDirScan().Scan(folder, "*.*", list);
  return list;
}

void WarmCache(const std::vector<fs::path>& files) {
  // A 128 KiB buffer, read until EOF or an error. Files that fail to open are skipped.
  std::vector<char> buffer(1 << 17);
  for (const fs::path& p : files) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
}

std::size_t EvictFromCache(const std::vector<fs::path>& files) {
  const long page = ::sysconf(_SC_PAGESIZE);
  std::size_t resident = 0;
  for (const fs::path& p : files) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // Whether the header page and the page after the image stayed.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0) {
      void* map = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) {
        // Rounds up: a 66000-byte file with 4096-byte pages spans 17 pages.
        const std::size_t pages = (static_cast<std::size_t>(size) + page - 1) / page;
        std::vector<unsigned char> in(pages);
        if (::mincore(map, static_cast<std::size_t>(size), in.data()) == 0) {
          // mincore sets the low bit of a page's byte when that page is resident.
          resident += in[0] & 1;
          // The page that holds byte kImageSize is counted only when the file reaches that page.
          const std::size_t tail = kImageSize / static_cast<std::size_t>(page);
          if (tail < pages) resident += in[tail] & 1;
        }
        ::munmap(map, static_cast<std::size_t>(size));
      }
    }
    ::close(fd);
  }
  // At most two pages per file, summed over all files.
  return resident;
}

}  // namespace quenda::bench
