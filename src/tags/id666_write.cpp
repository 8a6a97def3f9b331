// Writing a record into an SPC file. The whole new file is built in memory
// and then replaces the original in one step, so a failure at any point
// leaves the original as it was.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "io/safe_replace.h"
#include "tags/id666.h"
#include "tags/xid6_items.h"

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

// Whether the writer stores an item, judged on its first field.
bool Stored(const xid6::Item& item, std::int32_t first) {
  return item.writeIf == xid6::WriteIf::Positive ? first > 0 : first >= 0;
}

// The number a value item stores.
std::int32_t StoredValue(const xid6::Item& item, const cID666& rec) {
  const std::int32_t first = rec.*item.fields[0];
  switch (item.shape) {
    case xid6::Shape::Date: {
      const auto packed = static_cast<std::uint32_t>(first) * 65536u +
                          static_cast<std::uint32_t>(rec.*item.fields[1]) * 256u +
                          static_cast<std::uint32_t>(rec.*item.fields[2]);
      return static_cast<std::int32_t>(packed);
    }
    case xid6::Shape::Track: {
      // The suffix is a byte of its own: a suffix from 0x80 up must not borrow
      // from the track number.
      const auto suffix = static_cast<std::uint8_t>(item.chars.of(rec)[0]);
      const std::uint32_t value = static_cast<std::uint32_t>(first) * 256u + suffix;
      return static_cast<std::int32_t>(value & 0xFFFF);
    }
    default:
      return first;
  }
}

// Whether the file that leaves out the chunk at original[chunkAt, rest)
// shows another chunk signature in the window the reader searches after
// the image: the bytes before the chunk, then those after it.
bool ChunkWouldSurface(std::span<const std::uint8_t> original, std::size_t chunkAt,
                       std::size_t rest) {
  std::vector<std::uint8_t> window(original.begin() + static_cast<std::ptrdiff_t>(kImageSize),
                                   original.begin() + static_cast<std::ptrdiff_t>(chunkAt));
  const std::size_t more = std::min(original.size() - rest, kChunkSearchSize);
  window.insert(window.end(), original.begin() + static_cast<std::ptrdiff_t>(rest),
                original.begin() + static_cast<std::ptrdiff_t>(rest + more));
  return FindXid6Signature(window).has_value();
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
    if (id666_songtime < 0)
      file.Skip(3);
    else
      WriteDecimal(file, id666_songtime, 3);
    if (id666_fadelength < 0)
      file.Skip(5);
    else
      WriteDecimal(file, id666_fadelength, 5);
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
    if (id666_songtime < 0)
      file.Skip(2);
    else
      file.WriteLE(static_cast<std::uint32_t>(id666_songtime), 2);
    file.WriteZeros(1);
    if (id666_fadelength < 0)
      file.Skip(3);
    else
      file.WriteLE(static_cast<std::uint32_t>(id666_fadelength), 3);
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
  WriteXID6At(file, kImageSize, {});
}

void cID666::WriteXID6At(MemFile& file, std::size_t at,
                         std::span<const std::uint8_t> unparsed) const {
  file.Seek(at);
  file.Write("xid6", 4);
  file.WriteZeros(4);
  std::uint32_t total = 0;

  for (const xid6::Item& item : xid6::kItems) {
    const std::int32_t first = this->*item.fields[0];
    if (!Stored(item, first)) continue;
    if (item.shape == xid6::Shape::Text)
      WriteXID6Text(file, item.id, item.chars.of(*this).data(), ClampedLength(first) + 1, total);
    else if (xid6::IsInline(item))
      WriteXID6Data(file, item.id, StoredValue(item, *this), xid6::ValueSize(item.shape), total);
    else
      WriteXID6Integer(file, item.id, StoredValue(item, *this), xid6::ValueSize(item.shape), total);
  }
  file.Write(unparsed.data(), unparsed.size());
  total += static_cast<std::uint32_t>(unparsed.size());

  const std::size_t end = file.Tell();
  file.Seek(at + 4);
  file.WriteLE(total, 4);
  file.Seek(end);
}

std::vector<std::uint8_t> cID666::BuildFile(std::span<const std::uint8_t> original) const {
  MemFile file(TruncateToImage(original));
  WriteHeader(file);
  if (id666_exists) WriteID666(file);

  // The old chunk as the reader sees it decides what is kept around the new
  // one: the bytes before it, what the reader did not understand of it, and
  // every byte after it.
  cID666 old;
  MemorySource source(original);
  std::size_t chunkAt = kImageSize;
  std::size_t rest = std::min(kImageSize, original.size());
  std::span<const std::uint8_t> unparsed;
  if (old.ReadXID6(source)) {
    const Xid6Extent& x = old.xid6_extent;
    chunkAt = kImageSize + x.offset;
    const auto chunkEnd = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::uint64_t{chunkAt} + 8 + x.size, original.size()));
    const std::size_t parsedEnd = std::min(chunkAt + x.parsedEnd, chunkEnd);
    unparsed = original.subspan(parsedEnd, chunkEnd - parsedEnd);
    file.Seek(kImageSize);
    file.Write(original.data() + kImageSize, x.offset);
    rest = chunkEnd;
  }
  file.Seek(chunkAt);
  if (xid6_exists) {
    WriteXID6At(file, chunkAt, unparsed);
  } else if (rest > kImageSize && ChunkWouldSurface(original, chunkAt, rest)) {
    // Without the old chunk, another "xid6" further on would be read as the
    // file's chunk, with items the row never showed. An empty chunk in the
    // old one's place keeps it hidden, and every byte after it stays.
    static constexpr std::uint8_t kEmptyChunk[] = {'x', 'i', 'd', '6', 0, 0, 0, 0};
    file.Write(kEmptyChunk, sizeof kEmptyChunk);
  }
  file.Write(original.data() + rest, original.size() - rest);
  return file.Release();
}

bool cID666::WriteTag(const std::filesystem::path& path) const {
  return WriteTag(path, SystemFileOps());
}

WriteFailure cID666::PrepareWrite(const std::filesystem::path& path, FileOps& ops,
                                  std::filesystem::path& target, std::vector<std::uint8_t>& bytes,
                                  std::optional<FileStamp>* stamp) const {
  if (!ops.ResolveLinks(path, target)) return WriteFailure::CannotOpen;
  if (!ops.IsWritable(target)) {
    return ops.StampOf(target) ? WriteFailure::ReadOnly : WriteFailure::CannotOpen;
  }
  std::vector<std::uint8_t> original;
  if (!ops.ReadPrefix(target, kMaxRewriteBytes + 1, original, stamp))
    return WriteFailure::CannotOpen;
  // Only an SPC file is rewritten, and only one that can be held whole.
  if (original.size() > kMaxRewriteBytes || original.size() < kSpcMagicLength ||
      std::memcmp(original.data(), kSpcSignature, kSpcMagicLength) != 0)
    return WriteFailure::NotSpc;
  bytes = BuildFile(original);
  return WriteFailure::None;
}

bool cID666::WriteTag(const std::filesystem::path& path, FileOps& ops) const {
  std::filesystem::path target;
  std::vector<std::uint8_t> bytes;
  return PrepareWrite(path, ops, target, bytes) == WriteFailure::None &&
         ReplaceFile(target, bytes, ops);
}

}  // namespace quenda
