// Code page conversions on arbitrary input: a cut is a prefix within the
// width that decodes to a prefix of the whole text, and encoding keeps to
// the width it is given.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenda;
  static const auto cp = CodePage::System();
  if (size < 1) return 0;
  const std::size_t width = data[0] % 40;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::u16string decoded = cp->Decode(bytes);
  const std::string cut = cp->Cut(bytes, width);
  if (cut.size() > width || bytes.substr(0, cut.size()) != cut) std::abort();
  const std::u16string cutDecoded = cp->Decode(cut);
  if (decoded.compare(0, cutDecoded.size(), cutDecoded) != 0) std::abort();

  const std::string encoded = cp->Encode(decoded);
  const std::string encodedCut = cp->EncodeCut(decoded, width);
  if (encodedCut.size() > width) std::abort();
  if (encoded.compare(0, encodedCut.size(), encodedCut) != 0) std::abort();
  return 0;
}
