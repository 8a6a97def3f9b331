// Arbitrary bytes as a playlist: the lines never hold a line break or a zero
// unit, and the lines written back as the SPL export writes them (mark, then
// each line and CR LF) read as the same lines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "intake/playlist_import.h"

namespace {

std::string AsSplBytes(const std::vector<std::u16string>& lines) {
  std::string out = "\xFF\xFE";
  auto put = [&out](char16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  };
  for (const std::u16string& line : lines) {
    for (char16_t unit : line) put(unit);
    put(u'\r');
    put(u'\n');
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenda;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::u16string> lines = PlaylistLines(bytes);

  std::size_t units = 0;
  for (const std::u16string& line : lines) {
    if (line.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos) std::abort();
    units += line.size() + 1;  // the line and at least one break unit
  }
  // Every line and every break stands for at least one unit of the input.
  if (units > size / 2 + 1) std::abort();

  if (PlaylistLines(AsSplBytes(lines)) != lines) std::abort();
  return 0;
}
