/*
 * Reads a playlist or tab-separated file whole, within kMaxImportBytes, and turns any failed read
 * into an ImportError that names the file and the reason.
 */
#include "intake/import_file.h"

#include "io/byte_source.h"
#include "platform/path_text.h"
#include "text/utf.h"

namespace quenda {

std::string ReadImportFile(const std::filesystem::path& path, std::string_view what) {
  std::string bytes;
  const std::string name = Utf16ToUtf8(PathToText(path));
  switch (ReadWholeFile(path, bytes, kMaxImportBytes)) {
    case WholeFile::Read:
      return bytes;
    case WholeFile::TooLarge:
      throw ImportError(ImportError::Reason::TooLarge, path,
                        name + ": the " + std::string(what) + " is larger than " +
                            std::string(kMaxImportText) +
                            ", the most an import reads; it was not read");
    // CannotOpen falls through to the CannotRead throw after the switch, as does any result the
    // switch does not name.
    case WholeFile::CannotOpen:
      break;
  }
  throw ImportError(ImportError::Reason::CannotRead, path,
                    name + ": cannot read the " + std::string(what));
}

}  // namespace quenda
