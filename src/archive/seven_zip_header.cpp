// The check of a 7z archive's headers (header_check.h). The layout read is
// that of 7z's own documentation of its format: a start header of 32 bytes,
// then at its end a header of properties, each an id byte and fields of
// variable-length numbers.
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "archive/header_check.h"

namespace quenda {

namespace {

enum Property : std::uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kWinAttributes = 0x15,
  kEncodedHeader = 0x17,
};

constexpr std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::size_t kStartHeaderBytes = 32;
// A folder has at most four coders (libarchive's own bound) and a coder at
// most four streams (BCJ2 takes four in); more is no archive a packer wrote.
constexpr std::uint64_t kMaxCoders = 4;
constexpr std::uint64_t kMaxCoderStreams = 4;

// Why the check refuses; thrown and caught inside it only.
struct Refusal {
  ArchiveStop stop;
  std::string detail;
};

[[noreturn]] void Refuse(ArchiveStop stop, std::string detail) {
  throw Refusal{stop, std::move(detail)};
}

[[noreturn]] void Malformed(const char* what) {
  Refuse(ArchiveStop::NotArchive, std::string("malformed 7z header: ") + what);
}

std::uint64_t Le(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

std::uint32_t Crc(std::span<const std::uint8_t> bytes) {
  return lzma_crc32(bytes.data(), bytes.size(), 0);
}

// Reads a header's bytes, never past their end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t Left() const { return bytes_.size() - pos_; }

  std::uint8_t Byte() {
    if (pos_ >= bytes_.size()) Malformed("cut short");
    return bytes_[pos_++];
  }

  // A number of one to nine bytes: the first byte's leading one bits count
  // the bytes that follow, its other bits are the number's highest.
  std::uint64_t Number() {
    const std::uint8_t first = Byte();
    std::uint8_t mask = 0x80;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) return value | (std::uint64_t{first & (mask - 1u)} << (8 * i));
      value |= std::uint64_t{Byte()} << (8 * i);
      mask >>= 1;
    }
    return value;
  }

  std::span<const std::uint8_t> Take(std::uint64_t count) {
    if (count > Left()) Malformed("a property runs past the header's end");
    const auto taken = bytes_.subspan(pos_, static_cast<std::size_t>(count));
    pos_ += static_cast<std::size_t>(count);
    return taken;
  }

  // A count of things the header describes next; each takes at least
  // bytesEach of it.
  std::uint64_t Count(const char* what, std::uint64_t bytesEach = 0) {
    const std::uint64_t count = Number();
    if (count > kMaxArchiveCount)
      Refuse(ArchiveStop::ClaimsTooMuch,
             std::string("a 7z header claims ") + std::to_string(count) + " " + what);
    if (bytesEach > 0 && count > Left() / bytesEach)
      Malformed("a count larger than the header holds");
    return count;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

struct Coder {
  std::vector<std::uint8_t> id;
  std::vector<std::uint8_t> props;
  std::uint64_t inStreams = 1;
  std::uint64_t outStreams = 1;
};

struct Folder {
  std::vector<Coder> coders;
  std::vector<std::uint64_t> unpackSizes;  // one per out stream of its coders
  std::vector<std::uint64_t> boundOut;     // out streams that feed another coder
  bool crcDefined = false;
  std::uint32_t crc = 0;

  // What the folder unpacks to: its one out stream no other coder takes.
  std::uint64_t Size() const {
    for (std::size_t i = 0; i < unpackSizes.size(); ++i) {
      if (std::find(boundOut.begin(), boundOut.end(), i) == boundOut.end()) return unpackSizes[i];
    }
    return 0;
  }
};

struct Streams {
  std::uint64_t packPos = 0;
  std::vector<std::uint64_t> packSizes;
  std::vector<Folder> folders;
  std::vector<std::uint64_t> fileSizes;  // the unpacked streams, one per file with data
};

bool IsCoder(const Coder& coder, std::initializer_list<std::uint8_t> id) {
  return std::equal(coder.id.begin(), coder.id.end(), id.begin(), id.end());
}

bool IsLzma(const Coder& c) {
  return IsCoder(c, {0x03, 0x01, 0x01});
}
bool IsLzma2(const Coder& c) {
  return IsCoder(c, {0x21});
}
bool IsCopy(const Coder& c) {
  return IsCoder(c, {0x00});
}
bool IsBcj2(const Coder& c) {
  return IsCoder(c, {0x03, 0x03, 0x01, 0x1B});
}
bool IsAes(const Coder& c) {
  return IsCoder(c, {0x06, 0xF1, 0x07, 0x01});
}

// The memory a coder's decoder allocates when it starts, as its properties
// claim: the dictionary of LZMA and LZMA2, the model of PPMd.
std::uint64_t DecoderMemory(const Coder& coder) {
  if ((IsLzma(coder) || IsCoder(coder, {0x03, 0x04, 0x01})) && coder.props.size() >= 5)
    return Le(coder.props.data() + 1, 4);
  if (IsLzma2(coder) && !coder.props.empty()) {
    const unsigned bits = coder.props[0] & 0x3Fu;
    if (bits >= 40) return 0xFFFFFFFFu;
    return std::uint64_t{2u | (bits & 1u)} << (bits / 2 + 11);
  }
  return 0;
}

void Digests(Reader& r, std::uint64_t count) {
  std::uint64_t defined = count;
  if (r.Byte() == 0) {
    const auto bits = r.Take((count + 7) / 8);
    defined = 0;
    for (std::uint64_t i = 0; i < count; ++i) defined += (bits[i / 8] >> (7 - i % 8)) & 1u;
  }
  r.Take(defined * 4);
}

void PackInfo(Reader& r, Streams& s) {
  s.packPos = r.Number();
  const std::uint64_t count = r.Count("packed streams");
  for (;;) {
    const std::uint8_t id = r.Byte();
    if (id == kEnd) return;
    if (id == kSize) {
      s.packSizes.clear();
      for (std::uint64_t i = 0; i < count; ++i) s.packSizes.push_back(r.Number());
    } else if (id == kCrc) {
      Digests(r, count);
    } else {
      Malformed("unknown property in its pack information");
    }
  }
}

Folder ReadFolder(Reader& r, const ArchiveLimits& limits) {
  Folder f;
  const std::uint64_t coders = r.Number();
  if (coders == 0 || coders > kMaxCoders) Malformed("a folder of no or too many coders");
  std::uint64_t inTotal = 0, outTotal = 0;
  for (std::uint64_t i = 0; i < coders; ++i) {
    Coder c;
    const std::uint8_t flags = r.Byte();
    if (flags & 0x80) Malformed("alternative coder methods");
    const auto id = r.Take(flags & 0x0Fu);
    c.id.assign(id.begin(), id.end());
    if (flags & 0x10) {
      c.inStreams = r.Number();
      c.outStreams = r.Number();
      if (c.inStreams > kMaxCoderStreams || c.outStreams > kMaxCoderStreams)
        Malformed("a coder of too many streams");
    }
    if (flags & 0x20) {
      const auto props = r.Take(r.Number());
      c.props.assign(props.begin(), props.end());
    }
    const std::uint64_t memory = DecoderMemory(c);
    if (memory > limits.maxDecoderBytes)
      Refuse(ArchiveStop::ClaimsTooMuch,
             "a 7z coder claims a dictionary or model of " + std::to_string(memory) + " bytes");
    inTotal += c.inStreams;
    outTotal += c.outStreams;
    f.coders.push_back(std::move(c));
  }
  if (outTotal == 0 || inTotal < outTotal - 1) Malformed("a folder's streams do not connect");
  for (std::uint64_t i = 0; i + 1 < outTotal; ++i) {
    r.Number();  // a bind pair's in index
    f.boundOut.push_back(r.Number());
  }
  if (const std::uint64_t packed = inTotal - (outTotal - 1); packed > 1) {
    for (std::uint64_t i = 0; i < packed; ++i) r.Number();
  }
  f.unpackSizes.resize(static_cast<std::size_t>(outTotal));
  return f;
}

void UnpackInfo(Reader& r, Streams& s, const ArchiveLimits& limits) {
  if (r.Byte() != kFolder) Malformed("no folders in its unpack information");
  // A folder takes at least two bytes: its count of coders and a coder's flags.
  const std::uint64_t count = r.Count("folders", 2);
  if (r.Byte() != 0) {
    r.Number();  // the folders are in another stream: there must be none here
    if (count > 0) Malformed("folders kept elsewhere");
  }
  for (std::uint64_t i = 0; i < count; ++i) s.folders.push_back(ReadFolder(r, limits));
  if (r.Byte() != kCodersUnpackSize) Malformed("no unpack sizes");
  for (Folder& f : s.folders) {
    const bool bcj2 = std::any_of(f.coders.begin(), f.coders.end(), IsBcj2);
    for (std::uint64_t& size : f.unpackSizes) {
      size = r.Number();
      // libarchive holds the streams of a BCJ2 folder whole in memory.
      if (bcj2 && size > limits.maxDecoderBytes)
        Refuse(ArchiveStop::ClaimsTooMuch,
               "a 7z BCJ2 stream claims " + std::to_string(size) + " bytes");
    }
  }
  for (;;) {
    const std::uint8_t id = r.Byte();
    if (id == kEnd) return;
    if (id != kCrc) Malformed("unknown property in its unpack information");
    std::uint64_t defined = s.folders.size();
    std::vector<bool> isDefined(s.folders.size(), true);
    if (r.Byte() == 0) {
      const auto bits = r.Take((s.folders.size() + 7) / 8);
      defined = 0;
      for (std::size_t i = 0; i < s.folders.size(); ++i) {
        isDefined[i] = ((bits[i / 8] >> (7 - i % 8)) & 1u) != 0;
        defined += isDefined[i];
      }
    }
    for (std::size_t i = 0; i < s.folders.size(); ++i) {
      if (!isDefined[i]) continue;
      s.folders[i].crcDefined = true;
      s.folders[i].crc = static_cast<std::uint32_t>(Le(r.Take(4).data(), 4));
    }
  }
}

void SubStreamsInfo(Reader& r, Streams& s) {
  std::vector<std::uint64_t> counts(s.folders.size(), 1);
  std::uint8_t id = r.Byte();
  if (id == kNumUnpackStream) {
    std::uint64_t total = 0;
    for (std::uint64_t& n : counts) {
      n = r.Count("streams in a folder");
      total += n;
      if (total > kMaxArchiveCount)
        Refuse(ArchiveStop::ClaimsTooMuch,
               "a 7z header claims " + std::to_string(total) + " or more streams");
    }
    id = r.Byte();
  }
  s.fileSizes.clear();
  const bool sized = id == kSize;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    // The last stream of a folder takes what the others leave.
    std::uint64_t left = s.folders[i].Size();
    for (std::uint64_t k = 1; k < counts[i]; ++k) {
      const std::uint64_t size = sized ? r.Number() : 0;
      s.fileSizes.push_back(size);
      left -= std::min(left, size);
    }
    s.fileSizes.push_back(left);
  }
  if (sized) id = r.Byte();
  for (;;) {
    if (id == kEnd) return;
    if (id != kCrc) Malformed("unknown property in its substream information");
    std::uint64_t unknown = 0;
    for (std::size_t i = 0; i < counts.size(); ++i)
      unknown += counts[i] == 1 && s.folders[i].crcDefined ? 0 : counts[i];
    Digests(r, unknown);
    id = r.Byte();
  }
}

Streams StreamsInfo(Reader& r, const ArchiveLimits& limits) {
  Streams s;
  for (;;) {
    switch (r.Byte()) {
      case kEnd:
        return s;
      case kPackInfo:
        PackInfo(r, s);
        break;
      case kUnpackInfo:
        UnpackInfo(r, s, limits);
        // Without substream information, a folder is one file's.
        s.fileSizes.clear();
        for (const Folder& f : s.folders) s.fileSizes.push_back(f.Size());
        break;
      case kSubStreamsInfo:
        SubStreamsInfo(r, s);
        break;
      default:
        Malformed("unknown property in its streams information");
    }
  }
}

// A bit vector of count bits, the first in the highest bit of its first byte.
std::vector<bool> Bits(Reader& r, std::uint64_t count) {
  const auto bytes = r.Take((count + 7) / 8);
  std::vector<bool> bits(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = (bytes[i / 8] >> (7 - i % 8)) & 1u;
  return bits;
}

// libarchive reads a symbolic link's target, the member's data, whole into
// memory while it reads the header: as much as the link's stream claims.
void CheckLinks(std::uint64_t files, const std::vector<bool>& emptyStream,
                const std::vector<std::uint32_t>& attributes,
                const std::vector<bool>& hasAttributes, const std::vector<std::uint64_t>& sizes,
                const ArchiveLimits& limits) {
  std::size_t stream = 0;
  for (std::size_t i = 0; i < files && stream < sizes.size(); ++i) {
    if (i < emptyStream.size() && emptyStream[i]) continue;
    const std::uint64_t size = sizes[stream++];
    if (i >= hasAttributes.size() || !hasAttributes[i]) continue;
    // A system's file mode rides in the high half, marked by bit 15.
    const std::uint32_t a = attributes[i];
    const bool link = (a & 0x8000u) && ((a >> 16) & 0xF000u) == 0xA000u;
    if (link && size > limits.maxMemberBytes)
      Refuse(ArchiveStop::ClaimsTooMuch,
             "a 7z link claims a target of " + std::to_string(size) + " bytes");
  }
}

void FilesInfo(Reader& r, const std::vector<std::uint64_t>& sizes, const ArchiveLimits& limits) {
  const std::uint64_t files = r.Number();
  if (files > kMaxArchiveCount)
    Refuse(ArchiveStop::TooManyEntries, "a 7z header claims " + std::to_string(files) + " files");
  std::vector<bool> emptyStream, hasAttributes;
  std::vector<std::uint32_t> attributes;
  for (std::uint8_t id = r.Byte(); id != kEnd; id = r.Byte()) {
    Reader property(r.Take(r.Number()));
    if (id == kEmptyStream) {
      emptyStream = Bits(property, files);
    } else if (id == kWinAttributes) {
      hasAttributes = property.Byte() != 0 ? std::vector<bool>(files, true) : Bits(property, files);
      if (property.Byte() != 0) continue;  // kept elsewhere: libarchive takes none
      attributes.assign(static_cast<std::size_t>(files), 0);
      for (std::size_t i = 0; i < hasAttributes.size(); ++i) {
        if (hasAttributes[i])
          attributes[i] = static_cast<std::uint32_t>(Le(property.Take(4).data(), 4));
      }
    }
  }
  if (attributes.empty()) hasAttributes.clear();
  CheckLinks(files, emptyStream, attributes, hasAttributes, sizes, limits);
}

// The header proper, after its id: what was packed, and the files. Only the
// counts, the coders and the links matter here; the files' other
// properties are passed over by their sizes.
void Header(Reader& r, const ArchiveLimits& limits) {
  std::vector<std::uint64_t> sizes;
  for (;;) {
    switch (r.Byte()) {
      case kEnd:
        return;
      case kArchiveProperties:
        while (r.Byte() != 0) r.Take(r.Number());
        break;
      case kAdditionalStreamsInfo:
        StreamsInfo(r, limits);
        break;
      case kMainStreamsInfo:
        sizes = StreamsInfo(r, limits).fileSizes;
        break;
      case kFilesInfo:
        FilesInfo(r, sizes, limits);
        break;
      default:
        Malformed("unknown property in its header");
    }
  }
}

// The packed header unpacked: stored, LZMA or LZMA2, of exactly size bytes.
std::vector<std::uint8_t> UnpackHeader(ByteSource& source, std::uint64_t at, std::uint64_t packed,
                                       const Coder& coder, std::uint64_t size) {
  std::vector<std::uint8_t> in(static_cast<std::size_t>(packed));
  if (source.ReadAt(at, in) != in.size()) Malformed("its packed header is cut short");
  if (IsCopy(coder)) {
    if (packed != size) Malformed("a stored header of another size");
    return in;
  }
  lzma_filter filters[2] = {{IsLzma2(coder) ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, nullptr},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, coder.props.data(), coder.props.size()) !=
      LZMA_OK)
    Malformed("its header's coder properties");
  // A dictionary larger than the header is never used: this unpacking
  // takes no more.
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  options->dict_size = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
      size, LZMA_DICT_SIZE_MIN, std::max<std::uint64_t>(options->dict_size, LZMA_DICT_SIZE_MIN)));
  lzma_stream stream = LZMA_STREAM_INIT;
  const lzma_ret started = lzma_raw_decoder(&stream, filters);
  std::free(filters[0].options);
  if (started != LZMA_OK) Malformed("its header's coder");

  std::vector<std::uint8_t> out;
  stream.next_in = in.data();
  stream.avail_in = in.size();
  lzma_ret status = LZMA_OK;
  while (out.size() < size && status == LZMA_OK) {
    const std::size_t had = out.size();
    // Grown as it is unpacked, not as claimed.
    out.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, had + (std::size_t{64} << 10))));
    stream.next_out = out.data() + had;
    stream.avail_out = out.size() - had;
    status = lzma_code(&stream, LZMA_RUN);
    out.resize(out.size() - stream.avail_out);
    if (out.size() == had && stream.avail_in == 0) break;
  }
  lzma_end(&stream);
  if (out.size() != size || (status != LZMA_OK && status != LZMA_STREAM_END))
    Malformed("its packed header does not unpack");
  return out;
}

void Check(ByteSource& source, std::uint64_t size, std::uint64_t start,
           const ArchiveLimits& limits) {
  std::uint8_t head[kStartHeaderBytes];
  if (start > size || size - start < kStartHeaderBytes ||
      source.ReadAt(start, head) != kStartHeaderBytes)
    Malformed("its start header is cut short");
  if (std::memcmp(head, kSignature, sizeof kSignature) != 0) Malformed("no signature");
  // libarchive reads on past a start header whose CRC fails.
  if (Crc(std::span(head + 12, 20)) != Le(head + 8, 4)) Malformed("its start header's CRC");
  const std::uint64_t offset = Le(head + 12, 8);
  const std::uint64_t length = Le(head + 20, 8);
  if (length == 0) return;  // an empty archive
  const std::uint64_t after = size - start - kStartHeaderBytes;
  if (offset > after || length > after - offset) Malformed("its header lies past the file's end");
  if (length > kMaxSevenZipHeaderBytes)
    Refuse(ArchiveStop::ClaimsTooMuch, "a 7z header of " + std::to_string(length) + " bytes");
  const std::uint64_t base = start + kStartHeaderBytes;
  std::vector<std::uint8_t> header(static_cast<std::size_t>(length));
  if (source.ReadAt(base + offset, header) != header.size()) Malformed("its header is cut short");
  if (Crc(header) != Le(head + 28, 4)) Malformed("its header's CRC");

  Reader r(header);
  const std::uint8_t id = r.Byte();
  if (id == kHeader) {
    Header(r, limits);
    return;
  }
  if (id != kEncodedHeader) Malformed("no header");
  const Streams packed = StreamsInfo(r, limits);
  // libarchive unpacks the header from the first folder and pack stream.
  if (packed.folders.empty() || packed.packSizes.empty()) Malformed("no packed header");
  const Folder& folder = packed.folders.front();
  // An encrypted header: libarchive stops at its coder.
  if (std::any_of(folder.coders.begin(), folder.coders.end(), IsAes)) return;
  const Coder& coder = folder.coders.front();
  if (folder.coders.size() != 1 || !(IsCopy(coder) || IsLzma(coder) || IsLzma2(coder)))
    Malformed("a header packed in a way not read");
  const std::uint64_t unpacked = folder.unpackSizes.front();
  if (unpacked > kMaxSevenZipHeaderBytes)
    Refuse(ArchiveStop::ClaimsTooMuch,
           "a packed 7z header claims " + std::to_string(unpacked) + " bytes");
  const std::uint64_t packedSize = packed.packSizes.front();
  if (packed.packPos > after || packedSize > after - packed.packPos ||
      packedSize > kMaxSevenZipHeaderBytes)
    Malformed("its packed header lies past the file's end");
  const std::vector<std::uint8_t> plain =
      UnpackHeader(source, base + packed.packPos, packedSize, coder, unpacked);
  if (folder.crcDefined && Crc(plain) != folder.crc) Malformed("its packed header's CRC");
  Reader inner(plain);
  if (inner.Byte() != kHeader) Malformed("no header in its packed header");
  Header(inner, limits);
}

}  // namespace

HeaderCheck CheckSevenZip(ByteSource& source, std::uint64_t size, std::uint64_t start,
                          const ArchiveLimits& limits) {
  HeaderCheck check;
  check.readable = size;
  try {
    Check(source, size, start, limits);
  } catch (const Refusal& refusal) {
    check.stop = refusal.stop;
    check.detail = refusal.detail;
  }
  return check;
}

}  // namespace quenda
