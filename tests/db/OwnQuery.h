// A statement on a connection of the test's own rather than the one under test, so that it sees
// only what was committed and leaves the other connection's state alone.
#pragma once

#include <string>

#include "platform/KrADO.h"

namespace dbtest {

class OwnQuery {
public:
    OwnQuery(const std::string& connectionString, const std::string& sql) {
        connection_.SetConnectionString(connectionString);
        connection_.Open();
        query_.SetConnection(&connection_);
        query_.SetSQL(sql);
    }
    krv::TKrADOQuery& Query() { return query_; }

private:
    krv::TKrADOConnection connection_{nullptr};
    krv::TKrADOQuery query_{nullptr};
};

}  // namespace dbtest
