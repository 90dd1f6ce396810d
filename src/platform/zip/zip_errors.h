#pragma once

namespace zelk {

// The viewer's error number for an error code of the archive library (ZIP_ER_*) met while a
// member is opened or read.
int zipErrorNumber(int zip_error);

}  // namespace zelk
