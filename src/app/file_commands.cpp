// The exports of the file menu and the imports the open driver hands over.
#include "app/main_window.h"

namespace quenda {

namespace fs = std::filesystem;

void TID6_MAIN::LoadPlaylist(const fs::path&) {}

void TID6_MAIN::LoadTabText(const fs::path&) {}

void TID6_MAIN::S_SaveCSVClick() {}

void TID6_MAIN::S_SaveSPLClick() {}

void TID6_MAIN::S_SaveFRMClick() {}

}  // namespace quenda
