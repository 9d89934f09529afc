// krvmakedb TARGET: creates the company database's tables and fills them with the demonstration
// company. TARGET is an SQLite file path (made when missing) or a connection string
// ("Provider=PostgreSQL;Host=…;Database=…", the database must exist). A database that already
// holds the company tables is left unchanged and the command fails, so it never mixes two data sets.
#include <iostream>

#include "platform/CodePage.h"
#include "platform/KrADO.h"
#include "server/CompanyDatabase.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: krvmakedb <SQLite file path | connection string>\n";
        return 2;
    }
    try {
        krv::TKrADOConnection connection(nullptr);
        connection.SetLoginPrompt(false);
        connection.SetConnectionString(krv::PrepareCompanyDatabase(argv[1]));
        connection.Open();
        krv::CreateCompanyDatabase(connection);
    } catch (const krv::Exception& e) {
        std::cerr << "krvmakedb: " << krv::AnsiToUtf8(e.Message()) << '\n';
        return 1;
    }
    std::cout << "krvmakedb: company database created\n";
    return 0;
}
