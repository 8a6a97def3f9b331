// The tag record of one SPC file: the ID666 tag of the 256-byte header and
// the "xid6" chunk that may follow the 66048-byte sound image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "io/byte_source.h"
#include "io/file_ops.h"
#include "io/mem_file.h"

namespace quenda {

// Size of the sound image; the xid6 chunk starts right after it.
inline constexpr std::size_t kImageSize = 0x10200;
// The signature every SPC file starts with, as written by the writer.
inline constexpr char kSpcSignature[] = "SNES-SPC700 Sound File Data v0.30";
inline constexpr std::size_t kSpcSignatureLength = 33;
// The part of the signature that identifies an SPC file.
inline constexpr std::size_t kSpcMagicLength = 11;
// What the tag reader reads first: the header, which holds the ID666 tag,
// and the window after the image in which it looks for the xid6 chunk.
inline constexpr std::size_t kHeaderSize = 256;
inline constexpr std::size_t kChunkSearchSize = 256;

// Where the reader finds the xid6 chunk in afterImage, the bytes that follow
// the sound image: the offset of the first "xid6" that starts within the
// search window and lies wholly in the bytes given; nullopt for none.
std::optional<std::size_t> FindXid6Signature(std::span<const std::uint8_t> afterImage);

// Number of entries of cID666::typeNames.
inline constexpr int kTypeNameCount = 12;
// Entries 0 to 8 are emulator names; 9 + tag format is the tag-format name.
inline constexpr int kEmulatorNameCount = 9;
inline constexpr int kTagFormatNameBase = 9;

// Why a file was not rewritten.
enum class WriteFailure : std::uint8_t {
  None,
  CannotOpen,        // missing, no regular file, or unreadable
  ReadOnly,          // may not be changed
  NotSpc,            // no SPC file (no signature, or far too large)
  ChangedSinceLoad,  // changed on the disk after its row was read
  CannotWrite,       // the new content could not be stored (a full disk ...)
  InArchive,         // the row was read from an archive member, which is never rewritten
};

class cID666 {
 public:
  cID666();

  // Puts every field into its cleared state; typeNames stays.
  void Reset();

  // Splits a count of 1/64000-second ticks; every step truncates toward zero.
  static void TicksToTime(double ticks, std::int32_t& hours, std::int32_t& minutes,
                          std::int32_t& seconds, std::int32_t& milliseconds);

  // Unsigned little-endian numbers at pos; the caller keeps pos + width in bounds.
  static std::uint32_t GetLE16(const std::uint8_t* buf, std::size_t pos);
  static std::uint32_t GetLE24(const std::uint8_t* buf, std::size_t pos);
  static std::uint32_t GetLE32(const std::uint8_t* buf, std::size_t pos);

  // Fills the record from the file at path. False when the file cannot be
  // opened; the record is then left as it was.
  bool ReadTag(const std::filesystem::path& path);
  // The same from any byte source (memory, a fuzzer's input).
  void ReadTag(ByteSource& source, const std::filesystem::path& path);
  // True when the source has the signature and an ID666 tag.
  bool ReadID666(ByteSource& source);
  // True when an xid6 chunk was found.
  bool ReadXID6(ByteSource& source);

  // Writes the record into the SPC file at path. The new file is built whole
  // in memory and replaces the original atomically; on any failure (the file
  // cannot be read, is not an SPC file, or the replacement fails) false is
  // returned and the original is left byte for byte. A symbolic link is
  // written through to its target.
  bool WriteTag(const std::filesystem::path& path) const;
  bool WriteTag(const std::filesystem::path& path, FileOps& ops) const;

  // The bytes WriteTag would store, given the original file's bytes: the
  // image with the new header and tag, then the bytes that stood between the
  // image and the old xid6 chunk, then the new chunk (ending with the part
  // of the old one the reader did not understand), then every byte that
  // followed the old chunk, or the image when there was none. A record
  // without xid6 leaves the chunk out. Never fails.
  std::vector<std::uint8_t> BuildFile(std::span<const std::uint8_t> original) const;
  // WriteTag up to the replacement: the file path finally names (links
  // followed), the bytes to store there, and the stamp of the file they
  // were built from when stamp is given. Tells why where WriteTag fails
  // before it writes anything.
  WriteFailure PrepareWrite(const std::filesystem::path& path, FileOps& ops,
                            std::filesystem::path& target, std::vector<std::uint8_t>& bytes,
                            std::optional<FileStamp>* stamp = nullptr) const;

  // The original's first 66048 bytes, zero-padded when it is shorter.
  static std::vector<std::uint8_t> TruncateToImage(std::span<const std::uint8_t> original);
  void WriteHeader(MemFile& file) const;
  void WriteID666(MemFile& file) const;
  void WriteXID6(MemFile& file) const;
  // The chunk at offset at, its items followed by unparsed, which its size
  // field counts; the file's position ends after it.
  void WriteXID6At(MemFile& file, std::size_t at, std::span<const std::uint8_t> unparsed) const;
  // One sub-chunk each; total grows by the bytes written, padding included.
  static void WriteXID6Text(MemFile& file, std::uint8_t id, const char* text, std::uint32_t count,
                            std::uint32_t& total);
  static void WriteXID6Integer(MemFile& file, std::uint8_t id, std::int32_t value,
                               std::uint32_t size, std::uint32_t& total);
  static void WriteXID6Data(MemFile& file, std::uint8_t id, std::int32_t value, std::uint32_t size,
                            std::uint32_t& total);
  static void PadXID6(MemFile& file, std::uint32_t& total);

  // The name for an emulator code or for 9 + a tag format; nullptr outside
  // the table.
  const char* TypeName(std::int32_t index) const;

  const char* typeNames[kTypeNameCount];

  std::int32_t id666_tagformat;  // 0 text, 1 binary, 2 no ID666 tag, -1 not determined
  char header[34];
  bool id666_exists;
  bool xid6_exists;
  std::int32_t version_minor;
  char id666_songtitle[33];
  char id666_gametitle[33];
  char id666_dumper[17];
  char id666_comment[33];
  std::int32_t id666_dumpdate_y;
  std::int32_t id666_dumpdate_m;
  std::int32_t id666_dumpdate_d;
  std::int32_t id666_songtime;    // seconds
  std::int32_t id666_fadelength;  // milliseconds
  char id666_artist[33];
  std::int32_t id666_channeldis;
  std::int32_t id666_emulator;
  char xid6_songtitle[260];
  std::int32_t xid6_songtitle_len;
  char xid6_gametitle[260];
  std::int32_t xid6_gametitle_len;
  char xid6_artist[260];
  std::int32_t xid6_artist_len;
  char xid6_dumper[260];
  std::int32_t xid6_dumper_len;
  std::int32_t xid6_dumpdate_y;
  std::int32_t xid6_dumpdate_m;
  std::int32_t xid6_dumpdate_d;
  std::int32_t xid6_emulator;
  char xid6_comment[260];
  std::int32_t xid6_comment_len;
  char xid6_osttitle[260];
  std::int32_t xid6_osttitle_len;
  std::int32_t xid6_ostdisc;
  std::int32_t xid6_osttrack;
  char xid6_osttrack_opt[2];
  char xid6_publisher[258];
  std::int32_t xid6_publisher_len;
  std::int32_t xid6_copyrightyear;
  std::int32_t xid6_introduction_len;  // ticks of 1/64000 s
  std::int32_t xid6_loop_len;
  std::int32_t xid6_end_len;
  std::int32_t xid6_fade_len;
  std::int32_t xid6_channeldis;  // bit n set: voice n muted
  std::int32_t xid6_loopcount;
  std::int32_t xid6_amp;
  std::filesystem::path filePath;

  // Where ReadXID6 found the chunk and how far it understood it, so that a
  // rewrite keeps the rest.
  struct Xid6Extent {
    std::size_t offset = 0;     // of "xid6", after the image
    std::uint64_t size = 0;     // the chunk's size field
    std::size_t parsedEnd = 0;  // from "xid6": where the items read end
  };
  Xid6Extent xid6_extent;
};

// The largest file a rewrite reads whole; an SPC file is 66 kB and a larger
// one is refused rather than read into memory.
inline constexpr std::size_t kMaxRewriteBytes = std::size_t{64} << 20;

}  // namespace quenda
