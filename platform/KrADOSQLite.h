// The embedded driver of the database components: an SQLite file.
#pragma once

#include <memory>

#include "platform/KrADO.h"

namespace krv {

// Opens the file named by "Data Source"; raises EDatabaseError when it is missing or is no
// database. "Mode=Read" opens it read-only.
std::unique_ptr<TKrADODriver> OpenSQLiteDriver(const TKrADOConnectionString& settings);

}  // namespace krv
