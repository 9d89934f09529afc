// A fresh company database for each test, on SQLite (a temporary file) and on PostgreSQL (the
// test run's throwaway cluster; skipped without it, see tests/db/DbBackends.h); and the company
// database that other tests set up for their forms and servers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/KrADO.h"
#include "server/CompanyDatabase.h"
#include "tests/db/DbBackends.h"

namespace apptest {

// The company tables made and filled in the database `target` names (a connection string, or an
// SQLite file made when missing); its connection string.
inline std::string NewCompanyDatabase(const std::string& target) {
    const std::string connectionString = krv::PrepareCompanyDatabase(target);
    krv::TKrADOConnection connection(nullptr);
    connection.SetConnectionString(connectionString);
    connection.Open();
    krv::CreateCompanyDatabase(connection);
    return connectionString;
}

template <class Backend>
class CompanyDb : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = Backend::Skipped()) GTEST_SKIP() << reason;
        connectionString_ = NewCompanyDatabase(backend_.FreshDatabase());
    }
    static constexpr bool kSQLite = std::is_same_v<Backend, dbtest::SQLiteBackend>;
    const std::string& ConnectionString() const { return connectionString_; }
    Backend& Engine() { return backend_; }

    Backend backend_;
    std::string connectionString_;
};

using Backends = ::testing::Types<dbtest::SQLiteBackend, dbtest::PostgresBackend>;
class BackendNames {
public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, dbtest::SQLiteBackend> ? "SQLite" : "PostgreSQL";
    }
};

}  // namespace apptest
