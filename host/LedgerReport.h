// What the last depreciation run booked, as text tables for a person at the console: the latest
// depreciation document with a line per asset, then its voucher. The reference host prints it
// after the job has run.
#pragma once

#include <ostream>
#include <string>

#include "platform/KrADO.h"

namespace krv {

// The latest document (by year-month) and its voucher as UTF-8 text; a line saying so when the
// database holds no document yet.
std::string LedgerReport(TKrADOConnection& database);

// Opens the company database and prints the report; a failure is printed, not raised,
// since the report only follows the run.
void PrintLedgerReport(const std::string& connectionString, std::ostream& out);

}  // namespace krv
