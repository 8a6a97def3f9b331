/*
 * Builds and clears the SPC tag record and gives it small helpers: clock parts from tick counts,
 * little-endian reads, and names by index. The constructor calls Reset first and then fills
 * typeNames, because Reset clears every other field but leaves typeNames as it is. After Reset, -1
 * marks a number as absent and text buffers are all zero bytes.
 */
#include "tags/id666.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quenda {

namespace {

// Indices 0 to 8 are emulator codes. 9 plus the tag format gives the format name: 9 is Text
// (format 0), 10 is Binary (format 1) and 11 is Unknown (format 2, no ID666 tag).
constexpr const char* kTypeNames[kTypeNameCount] = {
    "Unknown", "ZSNES",    "SNES9X", "ZST2SPC", "ETC",    "SNEShout",
    "ZSNES/W", "SNES9Xpp", "SNESGT", "Text",    "Binary", "Unknown",
};

}  // namespace

cID666::cID666() {
  Reset();
  std::copy(std::begin(kTypeNames), std::end(kTypeNames), typeNames);
}

void cID666::Reset() {
  // Clearing the extent matters because a later rewrite uses its offset and parsedEnd to decide
  // which bytes of an old chunk to keep.
  xid6_extent = {};
  id666_tagformat = -1;
  std::memset(header, 0, sizeof header);
  id666_exists = false;
  xid6_exists = false;
  version_minor = 0;
  std::memset(id666_songtitle, 0, sizeof id666_songtitle);
  std::memset(id666_gametitle, 0, sizeof id666_gametitle);
  std::memset(id666_dumper, 0, sizeof id666_dumper);
  std::memset(id666_comment, 0, sizeof id666_comment);
  id666_dumpdate_y = id666_dumpdate_m = id666_dumpdate_d = -1;
  id666_songtime = -1;
  id666_fadelength = -1;
  std::memset(id666_artist, 0, sizeof id666_artist);
  id666_channeldis = 0;
  id666_emulator = -1;
  std::memset(xid6_songtitle, 0, sizeof xid6_songtitle);
  // A length of -1 keeps the item out of a write: the writer stores an item only when its first
  // field is 0 or more, or above 0.
  xid6_songtitle_len = -1;
  std::memset(xid6_gametitle, 0, sizeof xid6_gametitle);
  xid6_gametitle_len = -1;
  std::memset(xid6_artist, 0, sizeof xid6_artist);
  xid6_artist_len = -1;
  std::memset(xid6_dumper, 0, sizeof xid6_dumper);
  xid6_dumper_len = -1;
  xid6_dumpdate_y = xid6_dumpdate_m = xid6_dumpdate_d = -1;
  xid6_emulator = -1;
  std::memset(xid6_comment, 0, sizeof xid6_comment);
  xid6_comment_len = -1;
  std::memset(xid6_osttitle, 0, sizeof xid6_osttitle);
  xid6_osttitle_len = -1;
  xid6_ostdisc = -1;
  xid6_osttrack = -1;
  std::memset(xid6_osttrack_opt, 0, sizeof xid6_osttrack_opt);
  std::memset(xid6_publisher, 0, sizeof xid6_publisher);
  xid6_publisher_len = -1;
  xid6_copyrightyear = -1;
  xid6_introduction_len = -1;
  xid6_loop_len = -1;
  xid6_end_len = -1;
  xid6_fade_len = -1;
  xid6_channeldis = -1;
  xid6_loopcount = -1;
  xid6_amp = -1;
  filePath.clear();
}

void cID666::TicksToTime(double ticks, std::int32_t& hours, std::int32_t& minutes,
                         std::int32_t& seconds, std::int32_t& milliseconds) {
  double s = ticks / 64000.0;
  double whole = 0;
  // The fraction comes from the full seconds. Taking away whole hours later does not change it.
  const double frac = std::modf(s, &whole);
  hours = minutes = seconds = milliseconds = 0;
  // Example: 238432000 ticks gives s = 3725.5 and frac 0.5, so hours = 1, s = 125.5, minutes 2,
  // seconds 5 and milliseconds 500.
  if (s >= 3600.0) {
    hours = static_cast<std::int32_t>(static_cast<std::int64_t>(std::trunc(s)) / 3600);
    s -= static_cast<double>(hours) * 3600.0;
  }
  const auto t = static_cast<std::int64_t>(std::trunc(s));
  minutes = static_cast<std::int32_t>(t / 60);
  seconds = static_cast<std::int32_t>(t % 60);
  milliseconds = static_cast<std::int32_t>(std::trunc(frac * 1000.0));
}

std::uint32_t cID666::GetLE16(const std::uint8_t* buf, std::size_t pos) {
  // Example: bytes 0x34 0x12 give 0x1234. The wider reads build on this one byte by byte.
  return static_cast<std::uint32_t>(buf[pos]) | static_cast<std::uint32_t>(buf[pos + 1]) << 8;
}

std::uint32_t cID666::GetLE24(const std::uint8_t* buf, std::size_t pos) {
  return GetLE16(buf, pos) | static_cast<std::uint32_t>(buf[pos + 2]) << 16;
}

std::uint32_t cID666::GetLE32(const std::uint8_t* buf, std::size_t pos) {
  return GetLE24(buf, pos) | static_cast<std::uint32_t>(buf[pos + 3]) << 24;
}

const char* cID666::TypeName(std::int32_t index) const {
  // An absent emulator code (-1 after Reset) or a code of 12 or more yields nullptr, so callers
  // must check before using the name.
  if (index < 0 || index >= kTypeNameCount) return nullptr;
  return typeNames[index];
}

}  // namespace quenda
