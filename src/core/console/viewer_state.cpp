/*
 * Guards the state's fixed tables: a bad index raises a FatalError carrying the caller's location
 * instead of reaching outside the array.
 */
#include "core/console/viewer_state.h"

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"

namespace zelk {

namespace {

// Table deduces as const for a const state, so one body serves both kinds of access.
template <typename Table>
auto& checkedAt(Table& table, int index, int location) {
    if (index < 0 || index >= static_cast<int>(table.size())) {
        throw FatalError(error::kSubscriptOutOfRange, location);
    }
    return table[static_cast<std::size_t>(index)];
}

}  // namespace

std::string& catalogueEntry(ViewerState& state, int index, int location) {
    return checkedAt(state.entries, index, location);
}

const std::string& catalogueEntry(const ViewerState& state, int index, int location) {
    return checkedAt(state.entries, index, location);
}

std::string& pageLine(ViewerState& state, int index, int location) {
    return checkedAt(state.page_buffer, index, location);
}

}  // namespace zelk
