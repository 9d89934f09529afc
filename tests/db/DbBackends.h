// The two database engines the data-access tests run on. Each gives every test a fresh, empty
// company database and a second database (an attached file, or a schema) for qualified names.
//
// PostgreSQL is the throwaway cluster that scripts/test.sh starts (scripts/pg.sh); its socket
// folder, port and user come from KRV_PG_HOST, KRV_PG_PORT and KRV_PG_USER. Without
// KRV_PG_HOST the PostgreSQL tests are skipped; with it, a cluster that cannot be reached fails.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/KrADO.h"

namespace dbtest {

inline std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A temporary folder removed with its contents.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "krv-db-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline void CreateEmptyFile(const std::string& path) { std::ofstream(path, std::ios::binary).flush(); }

class SQLiteBackend {
public:
    static const char* Skipped() { return nullptr; }
    static std::string MainName() { return "KRV"; }

    std::string FreshDatabase() {
        CreateEmptyFile(File());
        return "Provider=SQLite;Data Source=" + File();
    }
    void AddOtherDatabase(krv::TKrADOConnection& connection, const std::string& name) {
        const std::string path = folder_.Path() + "/" + name + ".db";
        CreateEmptyFile(path);
        connection.Execute("ATTACH DATABASE '" + path + "' AS " + name);
    }
    std::string File() const { return folder_.Path() + "/KRV.db"; }

private:
    TempFolder folder_;
};

class PostgresBackend {
public:
    static const char* Skipped() {
        return Env("KRV_PG_HOST").empty()
                   ? "PostgreSQL tests skipped: no cluster named by KRV_PG_HOST "
                     "(bash scripts/test.sh starts one; or eval \"$(bash scripts/pg.sh start)\")"
                   : nullptr;
    }
    static std::string ServerSettings() {
        return "Provider=PostgreSQL;Host=" + Env("KRV_PG_HOST") + ";Port=" + Env("KRV_PG_PORT") +
               ";User ID=" + Env("KRV_PG_USER");
    }
    // One database per test program (its name holds the process id so that runs never meet);
    // every test empties it again.
    static const std::string& MainName() {
        static const std::string name = [] {
            const std::string db = "krv_" + std::to_string(::getpid());
            krv::TKrADOConnection admin(nullptr);
            admin.SetConnectionString(ServerSettings() + ";Database=postgres");
            admin.Open();
            admin.Execute("DROP DATABASE IF EXISTS " + db);
            admin.Execute("CREATE DATABASE " + db + " TEMPLATE template0");
            std::atexit([] {
                try {
                    krv::TKrADOConnection drop(nullptr);
                    drop.SetConnectionString(ServerSettings() + ";Database=postgres");
                    drop.Open();
                    drop.Execute("DROP DATABASE IF EXISTS krv_" + std::to_string(::getpid()) + " WITH (FORCE)");
                } catch (...) {
                }
            });
            return db;
        }();
        return name;
    }

    std::string FreshDatabase() {
        const std::string settings = ServerSettings() + ";Database=" + MainName();
        krv::TKrADOConnection reset(nullptr);
        reset.SetConnectionString(settings);
        reset.Open();
        reset.Execute("DROP SCHEMA IF EXISTS other CASCADE");
        reset.Execute("DROP SCHEMA public CASCADE");
        reset.Execute("CREATE SCHEMA public");
        return settings;
    }
    void AddOtherDatabase(krv::TKrADOConnection& connection, const std::string& name) {
        connection.Execute("CREATE SCHEMA " + name);
    }
};

}  // namespace dbtest
