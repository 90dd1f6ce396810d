#include "contents/catalogue.h"

#include <string>

#include "core/errors/location.h"
#include "core/files/magazine_files.h"
#include "core/files/text_file.h"
#include "core/text/number_rule.h"

namespace zelk {

void Catalogue::load(ViewerState& state) {
    console_.clear();
    TextFile file(files_);
    file.open(state.magazine_directory + std::string(kCatalogueFileName));
    state.entry_count = numberValue(file.readLine());
    // The line is read before its index is checked, so a 101st line present in the file is
    // error 9 and a missing one error 62. An infinite or huge count ends the same way.
    for (int index = 1; static_cast<float>(index) <= state.entry_count; ++index) {
        std::string line = file.readLine();
        catalogueEntry(state, index, location::kCatalogueEntryIndex) = std::move(line);
    }
    file.close();
}

}  // namespace zelk
