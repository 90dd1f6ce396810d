#pragma once

#include <string_view>

namespace zelk {

// Shows an error stop's report line and the sentence on what its number means in the desktop's
// message box, and returns once the person has closed it: for a viewer started from a launcher,
// whose terminal nobody reads. Nothing happens when no box can be shown (no display at all).
//
// Tests set ZELK_TEST_MESSAGE_BOX to a file name: the box's title and text are appended there
// instead of being shown, so that a run never waits for a person.
void showStopReportBox(std::string_view report_line, std::string_view meaning);

}  // namespace zelk
