// The job object of a server module, through the contract a caller of GetSvrController sees.
#include "libs/interfaces/SvrController.h"

#include <gtest/gtest.h>

#include <string>

namespace krv {
namespace {

Variant BatchArguments(const Variant& optionValues) {
    return VarArrayOf({"20240513000001", "DEMO", "DS", optionValues, "DEMO", "202405130001", 1});
}

TEST(ServerModuleJobTest, RunsTheArgumentArrayAndGivesItsMessage) {
    TDynLib library("ZPNR42S.dll");
    ASSERT_TRUE(library.Loaded()) << library.Error();
    TServerModuleJob job(library);
    job.Run(BatchArguments(VarArrayCreate(1, 8)));
    EXPECT_EQ(job.Message(), u"");
}

TEST(ServerModuleJobTest, RefusedArgumentsRaiseAndTheMessageSaysWhy) {
    TDynLib library("ZPNR42S.dll");
    TServerModuleJob job(library);
    for (const Variant& args : {Variant("not an array"), VarArrayOf({1, 2, 3}),
                                BatchArguments(Variant("no option values"))}) {
        EXPECT_THROW(job.Run(args), Exception);
        EXPECT_NE(job.Message(), u"");
    }
}

TEST(ServerModuleJobTest, LibraryWithoutTheExportRaises) {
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
