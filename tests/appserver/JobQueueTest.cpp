// The job queue as clients of the daemon and an object in this process see it: what a submission
// carries besides its package (run mode, run time, schedule, dynamic dates, receivers) is kept with
// the job and listed the same way to both.
#include <gtest/gtest.h>

#include <string>

#include "forms/OuterServices.h"
#include "platform/ComObj.h"
#include "platform/SysUtils.h"
#include "platform/VariantCodec.h"
#include "runtime/LibStrs.h"
#include "server/AppServer.h"
#include "tests/appserver/Daemon.h"
#include "tests/db/OwnQuery.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

// The receivers document is narrow text declaring GB2312 with non-ASCII names, so listing it back
// byte for byte also shows it survives being sent wide under code page 936.
constexpr const char* kReceivers =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"DS\" Name=\"王小明\" Type=\"5\" Msg=\"YNN\"/></Root>";

// Builds a twelve-slot array indexed 1 to 12 with only slots 10, 11 and 12 set, to run mode, run
// time and receivers; an all-empty array, as in the queued job, leaves all three to the server.
Variant Environment(const Variant& mode, const Variant& runTime, const Variant& receivers) {
    Variant environment = VarArrayCreate(1, 12);
    environment[10] = mode;
    environment[11] = runTime;
    environment[12] = receivers;
    return environment;
}

// Three elements: the environment, a one-slot array indexed from 1 and a one-text array; a
// periodic submission appends its schedule and dynamic dates as a fourth and fifth.
Variant Package(const Variant& environment) {
    return VarArrayOf({environment, VarArrayCreate(1, 1), VarArrayOf({"202412"})});
}

// Every row of the listing as one encoded text, so that two listings compare whole.
std::string Encoded(const Variant& listing) { return EncodeVariant(listing); }

template <class Backend>
class JobQueueTest : public apptest::CompanyDb<Backend> {
protected:
    dbtest::TempFolder folder_;
};
TYPED_TEST_SUITE(JobQueueTest, apptest::Backends, apptest::BackendNames);

TYPED_TEST(JobQueueTest, JobsKeepTheirScheduleAndReceiversAndListAlikeEverywhere) {
    apptest::Daemon daemon(this->ConnectionString(), this->folder_.Path() + "/appserver.log");
    ASSERT_TRUE(daemon.Running()) << daemon.Log();
    const auto client = daemon.Connect();
    const Variant& remote = client->AppServer();

    // A day count whose fraction is the time of day; EXPECT_DOUBLE_EQ checks it back, so storage
    // must keep it to within a few units in the last place.
    const double runTime = 45425.5;  // 13 May 2024 12:00
    const Variant schedule = VarArrayOf({"Y", "08:30", VarArrayOf({1, VarArrayOf({"2", 3})}), VarArrayOf({"20240513", 0})});
    // The literal is split wherever a digit follows \x03, since a hex escape takes every hex digit
    // after it and "\x030" would read as one character.
    const Variant dynamicDates = VarArrayOf({1, "1\x03me01\x03Y\x03" "0\x03" "1\x03" "0\x03" "0\x03M\x03" "1"});
    Variant periodic = Package(Environment(2, Variant::FromDate(runTime), std::string(kReceivers)));
    // Package gives three elements, so the package is rebuilt with schedule and dynamic dates as
    // zero-based elements 3 and 4.
    periodic = VarArrayOf({periodic[0], periodic[1], periodic[2], schedule, dynamicDates});
    // The form sends every text wide; the document comes back in the company's code page.
    const std::string periodicJob = TAppServerCall::Request(remote, VarToWideCP(periodic, 936));
    // No run mode, run time or receivers, so the listing must show the defaults checked at the
    // end.
    const std::string queuedJob = TAppServerCall::Request(remote, Package(VarArrayCreate(1, 12)));
    ASSERT_NE(periodicJob, "ERROR") << TAppServerCall::ErrorDescript(remote);
    ASSERT_NE(queuedJob, "ERROR") << TAppServerCall::ErrorDescript(remote);

    struct Refused {
        const char* what;
        Variant package;
    };
    // Each differs from an accepted package in one point: run mode 7, a run time given as text,
    // receivers as an array, or run mode 2 with the text "Y" where the schedule array belongs.
    const Refused refused[] = {
        {"run mode out of range", Package(Environment(7, Variant(), Variant()))},
        {"run time no date", Package(Environment(2, "tomorrow", Variant()))},
        {"receivers no text", Package(Environment(0, Variant(), VarArrayOf({1})))},
        {"periodic without a schedule record",
         VarArrayOf({Environment(2, runTime, Variant()), VarArrayCreate(1, 1), VarArrayOf({"x"}), "Y", Variant()})},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(TAppServerCall::Request(remote, r.package), "ERROR");
        EXPECT_NE(TAppServerCall::ErrorDescript(remote).find("Request: "), std::string::npos);
    }

    // Lets CreateOleObject build an in-process server on the same database; it is unregistered
    // before the ASSERT below, so a failed assertion leaves no factory behind.
    RegisterAppServer(this->ConnectionString());
    const Variant local = CreateOleObject(kAppServerClassName);
    const Variant listing = DispatchCall(remote, "ListJobs", {});
    EXPECT_EQ(Encoded(listing), Encoded(DispatchCall(local, "ListJobs", {}))) << "one queue, one listing";
    UnregisterComObjectFactory(kAppServerClassName);

    // Element 0 of a listing is the header row of column names and element 1 the job rows, in
    // submission order.
    ASSERT_EQ(listing[1].ElementCount(), 2) << "refused packages leave nothing behind";
    const Variant& first = listing[1][0];
    EXPECT_EQ(VarToStr(listing[0][3]), "RunMode");
    EXPECT_EQ(VarToStr(first[0]), periodicJob);
    EXPECT_EQ(VarToStr(first[1]), "Q");
    EXPECT_EQ(VarToStr(first[2]), "queued");
    EXPECT_EQ(first[3].AsInteger(), 2);
    EXPECT_DOUBLE_EQ(first[4].AsDate(), runTime);
    // Schedule and dynamic dates come back in the wide form they were sent in, unlike the
    // receivers, which come back narrow.
    EXPECT_EQ(Encoded(first[5]), Encoded(VarToWideCP(schedule, 936)));
    EXPECT_EQ(Encoded(first[6]), Encoded(VarToWideCP(dynamicDates, 936)));
    EXPECT_EQ(VarToStr(first[7]), kReceivers) << "byte for byte";

    const Variant& second = listing[1][1];
    EXPECT_EQ(VarToStr(second[0]), queuedJob);
    EXPECT_EQ(second[3].AsInteger(), 0);
    EXPECT_GT(second[4].AsDate(), 0) << "no run time given: the submission time";
    EXPECT_TRUE(second[5].IsEmpty());
    EXPECT_TRUE(second[6].IsEmpty());
    EXPECT_EQ(VarToStr(second[7]), "");
}

// A queue kept by an earlier version: its jobs stay and the new columns take the defaults of a job for
// the queue, once, whichever server opens the database first.
TYPED_TEST(JobQueueTest, AnEarlierQueueIsBroughtUpToDateWithItsJobs) {
    // Two uppercase hex digits per byte (byte 10 gives "0A") turn the encoded package into text
    // for the old table's package column.
    std::string hex;
    for (unsigned char byte : EncodeVariant(Package(VarArrayCreate(1, 12)))) hex += Format("%.2X", {int(byte)});
    // The queue table is rebuilt with its ten older columns only, holding one queued job.
    for (const std::string& sql :
         {std::string("DROP TABLE KRVJOB"),
          std::string("CREATE TABLE KRVJOB (JB001 VARCHAR(14) NOT NULL PRIMARY KEY, JB002 VARCHAR(1) NOT NULL, "
                      "JB003 VARCHAR(10) NOT NULL, JB004 VARCHAR(60) NOT NULL, JB005 TEXT NOT NULL, "
                      "JB006 INTEGER NOT NULL, JB007 TEXT NOT NULL, JB008 TEXT NOT NULL, "
                      "JB009 DOUBLE PRECISION NOT NULL, JB010 VARCHAR(14) NOT NULL)"),
          "INSERT INTO KRVJOB VALUES ('20240513000001', 'Q', 'queued', '', '" + hex +
              "', 0, '', '', 0, '20240513083000')"}) {
        dbtest::OwnQuery statement(this->ConnectionString(), sql);
        statement.Query().ExecSQL();
    }
    RegisterAppServer(this->ConnectionString());
    const Variant first = CreateOleObject(kAppServerClassName);
    // Two objects on one database: the job submitted through the second must be listed by the
    // first.
    const Variant second = CreateOleObject(kAppServerClassName);
    const std::string queued = TAppServerCall::Request(second, Package(Environment(1, Variant(), "N")));
    ASSERT_NE(queued, "ERROR") << TAppServerCall::ErrorDescript(second);
    const Variant rows = DispatchCall(first, "ListJobs", {})[1];
    UnregisterComObjectFactory(kAppServerClassName);
    ASSERT_EQ(rows.ElementCount(), 2);
    EXPECT_EQ(VarToStr(rows[0][0]), "20240513000001");
    // The old job takes run mode 0 and keeps its last old column as listing column 8.
    EXPECT_EQ(rows[0][3].AsInteger(), 0);
    EXPECT_EQ(VarToStr(rows[0][8]), "20240513083000");
    EXPECT_EQ(VarToStr(rows[1][0]), queued);
    EXPECT_EQ(rows[1][3].AsInteger(), 1);
    EXPECT_EQ(VarToStr(rows[1][7]), "N");
}

}  // namespace
}  // namespace krv
