// A fresh company database for each test, on SQLite (a temporary file) and on PostgreSQL (the
// test run's throwaway cluster; skipped without it, see tests/db/DbBackends.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/KrADO.h"
#include "server/CompanyDatabase.h"
#include "tests/db/DbBackends.h"

namespace apptest {

template <class Backend>
class CompanyDb : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = Backend::Skipped()) GTEST_SKIP() << reason;
        connectionString_ = backend_.FreshDatabase();
        krv::TKrADOConnection connection(nullptr);
        connection.SetConnectionString(connectionString_);
        connection.Open();
        krv::CreateCompanyDatabase(connection);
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
