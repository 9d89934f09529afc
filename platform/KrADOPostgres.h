// The server driver of the database components: PostgreSQL through libpq.
#pragma once

#include <memory>

#include "platform/KrADO.h"

namespace krv {

// Connects with the settings' host, port, database, user and password; raises EDatabaseError
// with the server's message when that fails.
std::unique_ptr<TKrADODriver> OpenPostgresDriver(const TKrADOConnectionString& settings);

}  // namespace krv
