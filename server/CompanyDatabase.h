// The company database: its tables and the small set of company data it starts with.
//
// One schema serves both drivers (SQLite and PostgreSQL). Text columns hold the company's code
// page (GB) bytes as the database components hand them over. The tables:
//   ADMMB    programs (code, name, type, direct run forbidden, log wanted, server class, English name)
//   ASTMA    asset categories with their default method and accounts; ASTMB the asset ledger
//   ASTME    fixed-asset parameters (default document type, last month depreciated, accounting period)
//   ASTMF    work units per asset and month; ASTTA/ASTTB depreciation documents and their lines;
//   ASTTC/ASTTD their vouchers and voucher lines (columns: CompanyDatabase.cpp)
//   CMSMQ    document types and their kinds ("C6": depreciation vouchers)
//   KRVSYS   system settings (Sys001 date style, Sys002 date separator, KRV002 company name …)
//   KRVMSG   message texts by type letter and six-digit number
//   KRVPHR   phrases per user
//   KRVUSR   users; KRVRIGHT rights text per user and program; KRVSCOPE their data scope items
//   KRVMA    notice receivers (id, name, mobile, mail)
//   KRVINTMA integration settings (portal start-up switch and address)
//   GENES    condition schemes per user and program
//   TMCMD, TMCMC  completion-notice definitions and the programs they belong to
//   ADMTC, ADMTD  completion notices waiting and delivered
//   KRVJOB   the application server's job queue: number, queue or direct run, status, computer,
//            package, runs, module message, message log, end, submitted at, run mode (0 queue,
//            1 at once, 2 at the run time), run time, schedule record and dynamic date list
//            (encoded, empty for a job that is not periodic), receivers document;
//            KRVJOBSEQ the last job number given per day
#pragma once

#include <string>

#include "platform/KrADO.h"

namespace krv {

// True when the connected database already holds the company tables.
bool HasCompanyTables(TKrADOConnection& connection);

// Creates the tables and fills them, all in one transaction: on any failure nothing stays.
// Raises EDatabaseError when the database already holds the company tables.
void CreateCompanyDatabase(TKrADOConnection& connection);

// Brings the job queue of a company database made by an earlier version to the current layout;
// the jobs it holds stay, with the defaults of a job for the queue. Does nothing when current.
void UpgradeJobQueue(TKrADOConnection& connection);

// The connection string for a database named either by a connection string or by a plain file
// path. A path that names no file yet becomes an empty SQLite file first, so that a new company
// database can be made in it (its folder must exist).
std::string PrepareCompanyDatabase(const std::string& target);

// True when the connection string names an SQLite database.
bool IsSQLiteConnection(const std::string& connectionString);

}  // namespace krv
