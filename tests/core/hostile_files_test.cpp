// Hostile file systems: names no program expects, folders that cannot be
// read, link loops, special files, a folder of 100,000 files, and files that
// change between loading and writing. Each row gives its outcome.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core_support.h"
#include "intake/file_kind.h"
#include "intake/open_driver.h"
#include "intake/playlist_import.h"
#include "platform/path_text.h"
#include "spc_image.h"
#include "tags/row_texts.h"
#include "tags/write_back.h"
#include "text/codepage.h"
#include "unprivileged.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Cp932;
using test::RecordingTarget;
using test::SpcImage;
using test::RunUnprivileged;
using test::TempDir;

// Turns each path into its form relative to root, so expected lists can be written without the
// temp folder's name.
std::vector<std::string> Relative(const std::vector<fs::path>& paths, const fs::path& root) {
  std::vector<std::string> out;
  for (const fs::path& p : paths) out.push_back(p.lexically_relative(root).string());
  return out;
}

// Writes through a temporary stream that closes at the end of the statement, replacing any
// existing file.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Lets "nobody" into the test's folder.
void OpenToAll(const fs::path& folder) {
  // Adds every permission bit to the folder's existing ones instead of replacing them.
  fs::permissions(folder, fs::perms::all, fs::perm_options::add);
}

// ---- Names ----

TEST(HostileNames, FileLoadsAndWritesBackToTheSamePath) {
  // Each name is used for a folder (name plus "dir") and for a file (name plus ".spc"), so the
  // empty name gives a folder "dir" and a file ".spc". The list includes bytes that are not valid
  // UTF-8, a cut multibyte sequence and an encoded surrogate.
  const char* names[] = {
      "with space",
      " leading and trailing ",
      "quote \" and ' marks",
      "new\nline and\ttab",
      "曲名 ｶﾀｶﾅ",
      "\xff\xfe not UTF-8 \x80",
      "back\\slash",
      "-starts with a dash",
      "semi;colon*star?mark",
      "\xe3\x81 cut UTF-8",
      "\xed\xa0\x80 surrogate",
      "",
  };
  for (const char* name : names) {
    const std::string folderName = std::string(name) + "dir";
    const std::string fileName = std::string(name) + ".spc";
    SCOPED_TRACE(folderName);
    TempDir dir;
    const fs::path path = dir.Write(fs::path(folderName) / fileName, SpcImage().bytes);
    const fs::path neighbour = dir.Write(fs::path(folderName) / "other.spc", SpcImage().bytes);

    RecordingTarget load;
    ASSERT_TRUE(OpenPath(dir.path(), load));
    ASSERT_EQ(load.order.size(), 2u);
    // The load order of the two files is not fixed, so the test takes whichever one is not the
    // neighbour.
    const fs::path loaded = load.order[0] == neighbour ? load.order[1] : load.order[0];
    EXPECT_EQ(loaded, path);

    std::optional<PackedTexts> row = BuildRow(loaded, Cp932());
    ASSERT_TRUE(row);
    // The full path cell must convert back to exactly the path on disk, invalid UTF-8 bytes
    // included, and the file name cell must match the name's own conversion.
    EXPECT_EQ(TextToPath((*row)[kColFullPath]), path);
    EXPECT_EQ((*row)[kColFileName], PathToText(fileName));
    row->Set(kColId6SongTitle, u"new title");
    ASSERT_TRUE(WriteRow(*row, Cp932()));
    EXPECT_EQ((*BuildRow(path, Cp932()))[kColId6SongTitle], u"new title");
    // Writing one file leaves its neighbour byte for byte as it was. The folder listing afterwards
    // holds only the two files, so no temporary file is left behind.
    EXPECT_EQ(test::ReadAll(neighbour), SpcImage().bytes);
    std::vector<std::string> expected = {fileName, "other.spc"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::ListFolder(dir.path() / folderName), expected);
  }
}

// ---- Folders ----

TEST(HostileFolders, UnreadableSubfoldersArePassedOver) {
  // Root reads every folder, so the load runs as "nobody".
  TempDir dir;
  OpenToAll(dir.path());
  dir.Write("a.spc", SpcImage().bytes);
  dir.Write("locked/b.spc", SpcImage().bytes);
  dir.Write("shut/c.spc", SpcImage().bytes);
  dir.Write("open/d.spc", SpcImage().bytes);
  fs::permissions(dir.path() / "locked", fs::perms::none);  // neither listed nor entered
  fs::permissions(dir.path() / "shut",
                  fs::perms::owner_all | fs::perms::others_read);  // listed, not entered
  // Runs the lambda without root's rights and hands back the string it returns, here the loaded
  // paths joined with "|".
  const std::string seen = RunUnprivileged([&] {
    RecordingTarget load;
    OpenPath(dir.path(), load);
    std::string out;
    for (const std::string& p : Relative(load.order, dir.path())) out += p + "|";
    return out;
  });
  // Gives the owner back access to "locked"; "shut" kept owner_all throughout.
  fs::permissions(dir.path() / "locked", fs::perms::owner_all);
  // Only files from folders the load could enter show up, and the load goes on past both blocked
  // folders to find open/d.spc.
  EXPECT_EQ(seen, "a.spc|open/d.spc|");
}

TEST(HostileFolders, LinkLoopsEndAndAreNoFiles) {
  TempDir dir;
  const fs::path real = dir.Write("sub/real.spc", SpcImage().bytes);
  // "up" and "top" both lead back to the root, so a walk that followed them would never end;
  // sub/real.spc must be found exactly once.
  fs::create_directory_symlink("..", dir.path() / "sub" / "up");         // back to the top
  fs::create_directory_symlink(dir.path(), dir.path() / "sub" / "top");  // the same, absolute
  fs::create_symlink("b.spc", dir.path() / "a.spc");                     // a and b name each other
  fs::create_symlink("a.spc", dir.path() / "b.spc");
  fs::create_symlink("self.spc", dir.path() / "self.spc");

  RecordingTarget load;
  ASSERT_TRUE(OpenPath(dir.path(), load));
  EXPECT_EQ(Relative(load.order, dir.path()), std::vector<std::string>{"sub/real.spc"});
  // The a/b pair and the self link resolve to nothing, so classifying, reading and writing all
  // fail.
  for (const char* link : {"a.spc", "self.spc"}) {
    SCOPED_TRACE(link);
    EXPECT_EQ(ClassifyPath(dir.path() / link), FileKind::Unreadable);
    EXPECT_FALSE(BuildRow(dir.path() / link, Cp932()));
    cID666 rec;
    rec.id666_exists = true;
    EXPECT_FALSE(rec.WriteTag(dir.path() / link));
  }
  // The walk and the failed writes leave the real file's bytes unchanged.
  EXPECT_EQ(test::ReadAll(real), SpcImage().bytes);
}

// A FIFO, a socket and links to devices in a scanned folder: never opened,
// never rows, and the load does not wait on them.
TEST(HostileFolders, SpecialFilesAreNeverOpened) {
  TempDir dir;
  const fs::path spc = dir.Write("a.spc", SpcImage().bytes);
  const fs::path fifo = dir.path() / "pipe.spc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // A writer blocks in open() until the FIFO is opened for reading.
  const pid_t writer = ::fork();
  if (writer == 0) ::_exit(::open(fifo.c_str(), O_WRONLY) >= 0 ? 0 : 1);

  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const fs::path sockPath = dir.path() / "sock.spc";
  // sun_path has a fixed size, so a temp path too long for it stops the test before bind.
  ASSERT_LT(sockPath.native().size(), sizeof addr.sun_path);
  std::strncpy(addr.sun_path, sockPath.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero.spc");
  fs::create_symlink("/dev/null", dir.path() / "null.spc");
  fs::create_symlink("/dev/zero", dir.path() / "zero.m3u");  // a playlist by name only
  // A device node of its own in the folder (the null device's numbers), where
  // the system lets us make one.
  const bool device = ::mknod((dir.path() / "dev.spc").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

  RecordingTarget load;
  ASSERT_TRUE(OpenPath(dir.path(), load));
  // Of all these entries, only the regular a.spc is loaded.
  EXPECT_EQ(load.order, std::vector<fs::path>{spc});
  for (const char* name : {"pipe.spc", "sock.spc", "zero.spc", "null.spc"})
    EXPECT_EQ(ClassifyPath(dir.path() / name), FileKind::Unreadable) << name;
  if (device) {
    EXPECT_EQ(ClassifyPath(dir.path() / "dev.spc"), FileKind::Unreadable);
  }

  // The playlist that is /dev/zero goes to the import, which refuses it.
  ASSERT_EQ(load.playlists.size(), 1u);
  // The link named .m3u is listed as a playlist by its name alone, and LoadPlaylist refuses it
  // with std::runtime_error.
  EXPECT_THROW(LoadPlaylist(load.playlists[0], load), std::runtime_error);

  ::usleep(20000);
  // After 20 ms, WNOHANG returning 0 means the child is still blocked in open(), so nothing opened
  // the FIFO for reading.
  EXPECT_EQ(::waitpid(writer, nullptr, WNOHANG), 0) << "the FIFO was opened";
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  ::close(sock);
}

// Slower than the rest (some seconds): a flat folder of 100,000 files.
TEST(HostileFoldersSlow, HundredThousandFilesLoadInOnePass) {
  TempDir dir;
  const Bytes spc = SpcImage().bytes;
  dir.Write("a.spc", spc);
  // 99,998 empty .dat files plus a.spc and z.spc make 100,000 entries. Each file is created by
  // open alone, with nothing written.
  for (int i = 0; i < 99998; ++i) {
    const std::string name = (dir.path() / ("f" + std::to_string(i) + ".dat")).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  dir.Write("z.spc", spc);
  RecordingTarget load;
  ASSERT_TRUE(OpenPath(dir.path(), load));
  EXPECT_EQ(Relative(load.order, dir.path()), (std::vector<std::string>{"a.spc", "z.spc"}));
  // The last progress report counts all 100,000 entries, not only the two SPC files.
  EXPECT_EQ(load.progress.back().second, 100000u);
}

// ---- Files that change between loading and writing ----

// The file system with every file read-only: as root, opening for writing
// succeeds whatever the bits say, so a read-only file is simulated here.
class ReadOnlyOps : public FileOps {
 public:
  // Every call passes straight to SystemFileOps except IsWritable, which always answers false.
  bool ResolveLinks(const fs::path& p, fs::path& t) override { return real_.ResolveLinks(p, t); }
  bool IsWritable(const fs::path&) override { return false; }
  bool ReadPrefix(const fs::path& p, std::size_t n, std::vector<std::uint8_t>& out,
                  std::optional<FileStamp>* stamp) override {
    return real_.ReadPrefix(p, n, out, stamp);
  }
  std::unique_ptr<TempFile> CreateTempBeside(const fs::path& t) override {
    return real_.CreateTempBeside(t);
  }
  bool CopyPermissions(const fs::path& f, const fs::path& t) override {
    return real_.CopyPermissions(f, t);
  }
  bool Rename(const fs::path& f, const fs::path& t) override { return real_.Rename(f, t); }
  bool Remove(const fs::path& p) override { return real_.Remove(p); }

 private:
  // Binds to the object SystemFileOps returns.
  FileOps& real_ = SystemFileOps();
};

TEST(HostileChanges, FileChangedBetweenLoadingAndWriting) {
  Bytes otherImage = SpcImage().bytes;
  // Flipping every seventh byte from 0x100 up to 0x10200 makes the other image differ from the
  // loaded one in that range, which the Written case checks.
  for (std::size_t i = 0x100; i < 0x10200; i += 7) otherImage[i] ^= 0x5A;
  const Bytes original = SpcImage().Text(0x2E, "Loaded", 32).bytes;

  enum class Outcome { Refused, Written, WrittenThroughLink };
  const struct {
    const char* label;
    std::function<void(const fs::path&, const fs::path&)> change;  // file, folder
    Outcome outcome;
  } cases[] = {
      {"deleted", [](const fs::path& f, const fs::path&) { fs::remove(f); }, Outcome::Refused},
      {"replaced by another SPC file: the row's tags go into it, its image stays",
       [&](const fs::path& f, const fs::path&) { WriteBytes(f, otherImage); }, Outcome::Written},
      {"replaced by a text file",
       [](const fs::path& f, const fs::path&) { std::ofstream(f) << "not an SPC file"; },
       Outcome::Refused},
      {"cut to 10 bytes", [](const fs::path& f, const fs::path&) { fs::resize_file(f, 10); },
       Outcome::Refused},
      {"replaced by a folder",
       [](const fs::path& f, const fs::path&) {
         fs::remove(f);
         fs::create_directory(f);
       },
       Outcome::Refused},
      {"replaced by a FIFO",
       [](const fs::path& f, const fs::path&) {
         fs::remove(f);
         ::mkfifo(f.c_str(), 0666);
       },
       Outcome::Refused},
      {"replaced by a link to /dev/zero",
       [](const fs::path& f, const fs::path&) {
         fs::remove(f);
         fs::create_symlink("/dev/zero", f);
       },
       Outcome::Refused},
      {"replaced by a link to another SPC file",
       [&](const fs::path& f, const fs::path& folder) {
         fs::rename(f, folder / "moved.spc");
         fs::create_symlink("moved.spc", f);
       },
       Outcome::WrittenThroughLink},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path path = dir.Write("song.spc", original);
    std::optional<PackedTexts> row = BuildRow(path, Cp932());
    ASSERT_TRUE(row);
    row->Set(kColId6SongTitle, u"Written");
    // The change happens after the row is built and before the write, as when a file changes on
    // disk while it is shown.
    c.change(path, dir.path());
    // These snapshots are taken after the change; the write must leave the listing and the entry's
    // type as they are.
    const std::vector<std::string> before = test::ListFolder(dir.path());
    const fs::file_type typeBefore = fs::symlink_status(path).type();
    const Bytes bytesBefore = fs::is_regular_file(path) ? test::ReadAll(path) : Bytes{};

    // WriteRow reports success only in the two written outcomes.
    EXPECT_EQ(WriteRow(*row, Cp932()), c.outcome != Outcome::Refused);
    // No temporary file may remain and no file may vanish, whether the write was refused or not.
    EXPECT_EQ(test::ListFolder(dir.path()), before) << "a file was added or removed";
    EXPECT_EQ(fs::symlink_status(path).type(), typeBefore);
    switch (c.outcome) {
      case Outcome::Refused:
        // Only a regular file's bytes can be compared; folders, FIFOs and links to devices are
        // checked by type alone.
        if (typeBefore == fs::file_type::regular) {
          EXPECT_EQ(test::ReadAll(path), bytesBefore);
        }
        break;
      case Outcome::Written: {
        const Bytes after = test::ReadAll(path);
        // The range 0x100 to 0x10200 must hold the replacement file's own bytes, while the title
        // read back is the row's.
        EXPECT_TRUE(
            std::equal(after.begin() + 0x100, after.begin() + 0x10200, otherImage.begin() + 0x100));
        EXPECT_EQ((*BuildRow(path, Cp932()))[kColId6SongTitle], u"Written");
        break;
      }
      case Outcome::WrittenThroughLink:
        // The moved file receives the title through the link, and the type check above shows the
        // link itself was not replaced.
        EXPECT_EQ((*BuildRow(dir.path() / "moved.spc", Cp932()))[kColId6SongTitle], u"Written");
        break;
    }
  }
}

TEST(HostileChanges, ReadOnlyFileIsLeftAlone) {
  TempDir dir;
  const Bytes original = SpcImage().Text(0x2E, "Loaded", 32).bytes;
  const fs::path path = dir.Write("song.spc", original);
  std::optional<PackedTexts> row = BuildRow(path, Cp932());
  ASSERT_TRUE(row);
  row->Set(kColId6SongTitle, u"Written");

  // Simulated, as root ignores the bits.
  ReadOnlyOps readOnly;
  // With the injected ops reporting the file unwritable, WriteRow refuses and the file's bytes
  // stay the same.
  EXPECT_FALSE(WriteRow(*row, Cp932(), readOnly));
  EXPECT_EQ(test::ReadAll(path), original);

  // For real, by a process without root's rights, in a folder it may write:
  // root hands the file to "nobody" and writes as that user.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (::geteuid() == 0) {
    OpenToAll(dir.path());
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const std::string wrote =
        RunUnprivileged([&] { return WriteRow(*row, Cp932()) ? "yes" : "no"; });
    EXPECT_EQ(wrote, "no");
  } else {
    // Without root, the missing write bits alone must make the write fail.
    EXPECT_FALSE(WriteRow(*row, Cp932()));
  }
  EXPECT_EQ(test::ReadAll(path), original);
  // The folder still holds only song.spc, so a refused write leaves no temporary file.
  EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"song.spc"});
}

}  // namespace
}  // namespace quenda

#endif
