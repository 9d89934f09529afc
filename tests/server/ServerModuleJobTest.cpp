// The job object of a server module, through the contract a caller of GetSvrController sees: the
// depreciation module books the month on the company database the server names and says what it
// booked.
#include "libs/interfaces/SvrController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/CodePage.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

// Builds the seven-element batch array the job expects; only the option values differ between
// cases.
Variant BatchArguments(const Variant& optionValues) {
    return VarArrayOf({"20260131000001", "DEMO", "DS", optionValues, "DEMO", "202601310001", 1});
}

// The bounds run from 1 to 8; only slots 1, 4, 5 and 6 are filled.
Variant OptionValues(const char* yearMonth, const char* documentType) {
    Variant values = VarArrayCreate(1, 8);
    values[1] = yearMonth;
    values[4] = documentType;
    values[5] = "Y";
    values[6] = 1;
    return values;
}

class ServerModuleJobTest : public apptest::CompanyDb<dbtest::SQLiteBackend> {
protected:
    void SetUp() override {
        // The variable is set after the base SetUp, because it needs the connection string the
        // base has just made.
        CompanyDb::SetUp();
        ::setenv("KRV_COMPANY_DB", ConnectionString().c_str(), 1);
    }
    // Clears the variable, including the bad value one test sets, so it cannot reach later tests.
    void TearDown() override { ::unsetenv("KRV_COMPANY_DB"); }

    TDynLib library_{"ZPNR42S.dll"};
};

TEST_F(ServerModuleJobTest, RunsTheMonthAndItsMessageNamesTheDocumentTheAssetsAndTheTotal) {
    ASSERT_TRUE(library_.Loaded()) << library_.Error();
    TServerModuleJob job(library_);
    job.Run(BatchArguments(OptionValues("202601", "ZJ01")));
    // The first run for 202601 gets document number 0001 and books 28 assets.
    EXPECT_EQ(WideToAnsi(job.Message()), "折旧单 ZJ01-2026010001: 资产 28 项, 折旧合计 90957.94");
    // With empty year-month and type the job picks the next month, 202602, and type ZJ01; rfind at
    // position 0 tests that the message starts with the prefix.
    job.Run(BatchArguments(OptionValues("", "")));
    EXPECT_EQ(WideToAnsi(job.Message()).rfind("折旧单 ZJ01-2026020001: ", 0), 0u) << "the next month, the default type";
}

TEST_F(ServerModuleJobTest, RefusedRunsRaiseAndTheMessageSaysWhy) {
    TServerModuleJob job(library_);
    const struct {
        Variant args;
        const char* says;
    } cases[] = {
        {Variant("not an array"), "not an array"},
        {VarArrayOf({1, 2, 3}), "3 elements"},
        {BatchArguments(Variant("no option values")), "option values"},
        {BatchArguments(OptionValues("202601", "ZJ99")), "ZJ99"},
        {BatchArguments(OptionValues("202511", "ZJ01")), "202511"},
    };
    // All cases share one job object, and after each refusal its Message must equal the exception
    // text widened.
    for (const auto& c : cases) {
        try {
            job.Run(c.args);
            ADD_FAILURE() << "ran: " << c.says;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
            EXPECT_EQ(job.Message(), AnsiToWide(e.Message()));
        }
    }
    ::setenv("KRV_COMPANY_DB", "Provider=SQLite;Data Source=/no/such/company.db", 1);
    EXPECT_THROW(job.Run(BatchArguments(OptionValues("202601", "ZJ01"))), Exception) << "no database, no run";
}

// The platform library is loaded on purpose because it lacks the GetSvrController export, and the
// constructor must raise an EOleError that names it.
TEST(ServerModuleJobContract, LibraryWithoutTheExportRaises) {
    TDynLib library("libkrvplatform.so");
    ASSERT_TRUE(library.Loaded()) << library.Error();
    try {
        TServerModuleJob job(library);
        FAIL() << "a job object from a library without GetSvrController";
    } catch (const EOleError& e) {
        EXPECT_NE(std::string(e.Message()).find("GetSvrController"), std::string::npos) << e.Message();
    }
}

}  // namespace
}  // namespace krv
