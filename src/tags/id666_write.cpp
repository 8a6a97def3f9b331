// Writing a record into an SPC file. The whole new file is built in memory
// and then replaces the original in one step, so a failure at any point
// leaves the original as it was.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "io/safe_replace.h"
#include "tags/id666.h"

namespace quenda {

namespace {

// Numbers of the text layout are printed into a zero-filled buffer of which
// exactly the field's width is written: a longer number keeps its first
// digits, a shorter one is followed by zero bytes.
void WritePrinted(MemFile& file, const char* text, std::size_t width) {
  char buf[256] = {};
  std::strncpy(buf, text, sizeof buf - 1);
  file.Write(buf, width);
}

void WriteDecimal(MemFile& file, std::int32_t value, std::size_t width) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrinted(file, text, width);
}

// The text length a sub-chunk may carry: the format's 16-bit count includes
// the terminator and must not exceed 256.
std::uint32_t ClampedLength(std::int32_t len) {
  return static_cast<std::uint32_t>(std::min<std::int32_t>(len, 255));
}

}  // namespace

std::vector<std::uint8_t> cID666::TruncateToImage(std::span<const std::uint8_t> original) {
  std::vector<std::uint8_t> image(kImageSize, 0);
  std::copy_n(original.begin(), std::min(original.size(), kImageSize), image.begin());
  return image;
}

void cID666::WriteHeader(MemFile& file) const {
  file.Seek(0);
  file.Write(kSpcSignature, kSpcSignatureLength);
  const std::uint8_t marks[] = {0x1A, 0x1A, 0x1B, 0x1E};
  file.Write(marks, sizeof marks);
  file.Seek(0x2C);
  file.WriteZeros(0x100 - 0x2C);
}

void cID666::WriteID666(MemFile& file) const {
  file.Seek(0);
  file.Write(kSpcSignature, kSpcSignatureLength);
  const std::uint8_t marks[] = {0x1A, 0x1A, 0x1A, 0x1E};
  file.Write(marks, sizeof marks);
  file.Seek(0x2C);
  file.WriteZeros(2);
  file.Write(id666_songtitle, 32);
  file.Write(id666_gametitle, 32);
  file.Write(id666_dumper, 16);
  file.Write(id666_comment, 32);

  if (id666_tagformat == 0) {
    if (id666_dumpdate_y < 0) {
      file.Skip(11);
    } else {
      char text[48];
      std::snprintf(text, sizeof text, "%02d/%02d/%04d", id666_dumpdate_m, id666_dumpdate_d,
                    id666_dumpdate_y);
      WritePrinted(file, text, 11);
    }
    if (id666_songtime < 0) file.Skip(3);
    else WriteDecimal(file, id666_songtime, 3);
    if (id666_fadelength < 0) file.Skip(5);
    else WriteDecimal(file, id666_fadelength, 5);
    file.Write(id666_artist, 32);
    file.WriteByte(0);
    file.WriteByte(static_cast<std::uint8_t>(static_cast<std::uint32_t>(id666_emulator) + 0x30u));
    file.WriteZeros(45);
  } else {
    if (id666_dumpdate_y < 0) {
      file.Skip(4);
    } else {
      file.WriteByte(static_cast<std::uint8_t>(id666_dumpdate_d));
      file.WriteByte(static_cast<std::uint8_t>(id666_dumpdate_m));
      file.WriteLE(static_cast<std::uint32_t>(id666_dumpdate_y), 2);
    }
    file.WriteZeros(7);
    if (id666_songtime < 0) file.Skip(2);
    else file.WriteLE(static_cast<std::uint32_t>(id666_songtime), 2);
    file.WriteZeros(1);
    if (id666_fadelength < 0) file.Skip(3);
    else file.WriteLE(static_cast<std::uint32_t>(id666_fadelength), 3);
    file.WriteZeros(1);
    file.Write(id666_artist, 32);
    file.WriteByte(0);
    file.WriteByte(static_cast<std::uint8_t>(id666_emulator));
    file.WriteZeros(46);
  }
}

void cID666::PadXID6(MemFile& file, std::uint32_t& total) {
  while (total % 4 != 0) {
    file.WriteByte(0);
    ++total;
  }
}

void cID666::WriteXID6Text(MemFile& file, std::uint8_t id, const char* text, std::uint32_t count,
                           std::uint32_t& total) {
  const std::uint8_t head[] = {id, 1, static_cast<std::uint8_t>(count),
                               static_cast<std::uint8_t>(count >> 8)};
  file.Write(head, sizeof head);
  file.Write(text, count);
  total += 4 + count;
  PadXID6(file, total);
}

void cID666::WriteXID6Integer(MemFile& file, std::uint8_t id, std::int32_t value,
                              std::uint32_t size, std::uint32_t& total) {
  const std::uint8_t head[] = {id, 4, static_cast<std::uint8_t>(size),
                               static_cast<std::uint8_t>(size >> 8)};
  file.Write(head, sizeof head);
  file.WriteLE(static_cast<std::uint32_t>(value), 4);
  total += 8;
  PadXID6(file, total);
}

void cID666::WriteXID6Data(MemFile& file, std::uint8_t id, std::int32_t value, std::uint32_t size,
                           std::uint32_t& total) {
  const std::uint8_t head[] = {id, 0};
  file.Write(head, sizeof head);
  // A one-byte value is written alone; the padding supplies the zero high byte.
  file.WriteLE(static_cast<std::uint32_t>(value), size);
  total += 2 + size;
  PadXID6(file, total);
}

void cID666::WriteXID6(MemFile& file) const {
  file.Seek(kImageSize);
  file.Write("xid6", 4);
  file.WriteZeros(4);
  std::uint32_t total = 0;

  auto text = [&](std::uint8_t id, const char* buf, std::int32_t len) {
    if (len > 0) WriteXID6Text(file, id, buf, ClampedLength(len) + 1, total);
  };
  text(0x01, xid6_songtitle, xid6_songtitle_len);
  text(0x02, xid6_gametitle, xid6_gametitle_len);
  text(0x03, xid6_artist, xid6_artist_len);
  text(0x04, xid6_dumper, xid6_dumper_len);
  if (xid6_dumpdate_y > 0) {
    const auto packed = static_cast<std::uint32_t>(xid6_dumpdate_y) * 65536u +
                        static_cast<std::uint32_t>(xid6_dumpdate_m) * 256u +
                        static_cast<std::uint32_t>(xid6_dumpdate_d);
    WriteXID6Integer(file, 0x05, static_cast<std::int32_t>(packed), 4, total);
  }
  if (xid6_emulator >= 0) WriteXID6Data(file, 0x06, xid6_emulator, 1, total);
  text(0x07, xid6_comment, xid6_comment_len);
  text(0x10, xid6_osttitle, xid6_osttitle_len);
  if (xid6_ostdisc > 0) WriteXID6Data(file, 0x11, xid6_ostdisc, 1, total);
  if (xid6_osttrack > 0) {
    // The suffix is a byte of its own: a suffix from 0x80 up must not borrow
    // from the track number.
    const auto suffix = static_cast<std::uint8_t>(xid6_osttrack_opt[0]);
    const std::uint32_t value = static_cast<std::uint32_t>(xid6_osttrack) * 256u + suffix;
    WriteXID6Data(file, 0x12, static_cast<std::int32_t>(value & 0xFFFF), 2, total);
  }
  text(0x13, xid6_publisher, xid6_publisher_len);
  if (xid6_copyrightyear > 0) WriteXID6Data(file, 0x14, xid6_copyrightyear, 2, total);
  if (xid6_introduction_len > 0) WriteXID6Integer(file, 0x30, xid6_introduction_len, 4, total);
  if (xid6_loop_len > 0) WriteXID6Integer(file, 0x31, xid6_loop_len, 4, total);
  if (xid6_end_len > 0) WriteXID6Integer(file, 0x32, xid6_end_len, 4, total);
  if (xid6_fade_len >= 0) WriteXID6Integer(file, 0x33, xid6_fade_len, 4, total);
  if (xid6_channeldis >= 0) WriteXID6Data(file, 0x34, xid6_channeldis, 1, total);
  if (xid6_loopcount > 0) WriteXID6Data(file, 0x35, xid6_loopcount, 1, total);
  if (xid6_amp > 0) WriteXID6Integer(file, 0x36, xid6_amp, 4, total);

  file.Seek(kImageSize + 4);
  file.WriteLE(total, 4);
}

std::vector<std::uint8_t> cID666::BuildFile(std::span<const std::uint8_t> original) const {
  MemFile file(TruncateToImage(original));
  WriteHeader(file);
  if (id666_exists) WriteID666(file);
  if (xid6_exists) WriteXID6(file);
  return file.Release();
}

bool cID666::WriteTag(const std::filesystem::path& path) const {
  return WriteTag(path, SystemFileOps());
}

bool cID666::PrepareWrite(const std::filesystem::path& path, FileOps& ops,
                          std::filesystem::path& target, std::vector<std::uint8_t>& bytes) const {
  if (!ops.ResolveLinks(path, target) || !ops.IsWritable(target)) return false;
  std::vector<std::uint8_t> original;
  if (!ops.ReadPrefix(target, kImageSize, original)) return false;
  // Only an SPC file is rewritten: the rewrite keeps just its first 66048 bytes.
  if (original.size() < kSpcMagicLength ||
      std::memcmp(original.data(), kSpcSignature, kSpcMagicLength) != 0)
    return false;
  bytes = BuildFile(original);
  return true;
}

bool cID666::WriteTag(const std::filesystem::path& path, FileOps& ops) const {
  std::filesystem::path target;
  std::vector<std::uint8_t> bytes;
  return PrepareWrite(path, ops, target, bytes) && ReplaceFile(target, bytes, ops);
}

}  // namespace quenda
