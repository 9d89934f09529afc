// What a job submitted from the options form carries, read back from the server's job queue: the
// package slot by slot for every run mode and every kind of cycle.
#include <functional>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "tests/appserver/Daemon.h"
#include "tests/opt/OptFormFixture.h"

namespace krv::opttest {
namespace {

// Texts as they are, dates as "yyyy/mm/dd hh:nn:ss", arrays in brackets, #3 shown as "|".
std::string Describe(const Variant& value) {
    // Empty and null are told apart, and arrays recurse over their own bounds, so 1-based arrays
    // describe the same way as 0-based ones.
    if (value.IsEmpty()) return "<empty>";
    if (value.IsNull()) return "<null>";
    if (value.IsArray()) {
        std::string text = "[";
        for (int i = value.LowBound(); i <= value.HighBound(); ++i)
            text += (i > value.LowBound() ? "," : "") + Describe(value[i]);
        return text + "]";
    }
    if (value.Kind() == VarKind::Date) return FormatDateTime("yyyy/mm/dd hh:nn:ss", value.AsDate());
    std::string text = value.AsString();
    // The #3 separators inside dynamic-list entries show as "|" so the expected strings stay
    // readable.
    for (char& c : text)
        if (c == '\x03') c = '|';
    return text;
}

using Drive = std::function<void(TfrmZpnr41&, TUserDriver&)>;

// The job's own options, typed as a user would.
void FillOptions(TfrmZpnr41& f, TUserDriver& user) {
    user.TypeInto(f.me01, "202405");
    user.TypeInto(f.ed02, "20240513");
    // The range panel's two edits are typed into separately.
    user.TypeInto(f.sp03->edBegin(), "20240501");
    user.TypeInto(f.sp03->edFinal(), "20240531");
}

// The period button down, a start date of Monday 13 May 2024, runs at 08:30.
void Periodic(TfrmZpnr41& f, TUserDriver& user) {
    user.Click(f.btnPeriod);
    user.TypeInto(f.meStartDate, "20240513");
    user.TypeInto(f.sePeriodHour, "\b8");
    user.TypeInto(f.sePeriodMin, "\b30");
}

// The same helper as in the form test; each file keeps its own in its anonymous namespace.
void Pick(TUserDriver& user, TComboBox* list, int index) {
    user.Focus(list);
    list->UserSelect(index);
}

// The base class adds edPrintDate as a fourth option, and its value is sent as an empty text.
constexpr const char* kTexts = "[[年月,me01],[截止日期,ed02],[期间,sp03],[制表日期,edPrintDate]]";
constexpr const char* kValues = "[202405,20240513,[\x04,2024/05/01,2024/05/31],]";
// Nothing ticked: every field keeps its value; each entry goes with its option's position.
constexpr const char* kDynamicList =
    "[3,1|ed02|N|0|0|0|0|D|2,0|sp03|N|0|0|0|0|N|0|0|0|0|D|3,1|me01|N|0|1|0|0|M|1]";

TEST_F(OptFormTest, EachRunModeAndCycleReachesTheQueueSlotBySlot) {
    struct Case {
        const char* name;
        Drive drive;
        int runMode;
        const char* programType;
        const char* runTime;  // "now" for the submission time
        const char* schedule;  // "" for a job that is not periodic
    };
    const Case cases[] = {
        {"queued", [](TfrmZpnr41&, TUserDriver&) {}, 0, "R", "now", ""},
        {"immediate",
         [](TfrmZpnr41& f, TUserDriver& u) {
             u.ClickTab(f.pgOption, 1);
             u.Click(f.rdoRealTime);
         },
         1, "R", "now", ""},
        {"timed",
         [](TfrmZpnr41& f, TUserDriver& u) {
             u.ClickTab(f.pgOption, 1);
             u.Click(f.rdoExceptTime);
             u.TypeInto(f.edDate, "20240513");
             u.TypeInto(f.edHour, "\b8");
             u.TypeInto(f.edMin, "\b30");
             u.TypeInto(f.edSec, "\b15");
         },
         2, "R", "2024/05/13 08:30:15", ""},
        {"every 2 days",
         [](TfrmZpnr41& f, TUserDriver& u) {
             Periodic(f, u);
             // In the expected schedule the cycle pair is kind 0 (days) with step 2, and the last
             // pair is the start date with end kind 0, no end.
             u.TypeInto(f.meDay, "\b2");
         },
         2, "r", "2024/05/13 08:30:00", "[Y,08:30,[0,2],[20240513,0]]"},
        {"every 2 weeks on Wednesday, 5 times",
         [](TfrmZpnr41& f, TUserDriver& u) {
             Periodic(f, u);
             u.Click(f.rdoEveryWeek);
             u.TypeInto(f.meWeek, "\b2");
             Pick(u, f.cboDayofWeek, 3);
             u.Click(f.rbCycleRang_2);
             // The cycle [1,[2,3]] is kind 1 with step 2 and weekday index 3; the end
             // [20240513,1,5] is kind 1 with a count of 5.
             u.TypeInto(f.meCycleRang_2, "\b5");
         },
         2, "r", "2024/05/22 08:30:00", "[Y,08:30,[1,[2,3]],[20240513,1,5]]"},
        {"every month on the 31st, until the year's end",
         [](TfrmZpnr41& f, TUserDriver& u) {
             Periodic(f, u);
             u.Click(f.rdoEveryMonth);
             u.TypeInto(f.meMonth_D, "\b31");
             // Typing the end date selects end kind 2, sent with the date; the month detail
             // [0,1,31] is option 0, step 1, day 31.
             u.TypeInto(f.meEndDate, "20241231");
         },
         2, "r", "2024/05/31 08:30:00", "[Y,08:30,[2,[0,1,31]],[20240513,2,20241231]]"},
        {"every 2 months on the last Friday",
         [](TfrmZpnr41& f, TUserDriver& u) {
             Periodic(f, u);
             u.Click(f.rdoEveryMonth);
             u.Click(f.rdomonth_2);
             u.TypeInto(f.meMonth_M2, "\b2");
             Pick(u, f.cbo1Month_M2, 4);
             // The second month option is sent as 1, followed by its step 2 and the two picked
             // indexes 4 and 5.
             Pick(u, f.cbo2Month_M2, 5);
         },
         2, "r", "2024/06/28 08:30:00", "[Y,08:30,[2,[1,2,4,5]],[20240513,0]]"},
        {"every 1.5 hours",
         [](TfrmZpnr41& f, TUserDriver& u) {
             Periodic(f, u);
             u.Click(f.rbEveryHour);
             // An hourly cycle is kind 3 with the interval as typed; its expected run time is the
             // submission time.
             u.TypeInto(f.edEveryHour, "\b1.5");
         },
         2, "r", "now", "[Y,08:30,[3,1.5],[20240513,0]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessDialogDriver().Reset();
        TfrmZpnr41& f = *OpenForm();
        FillOptions(f, user);
        c.drive(f, user);
        // Now is read around the click so the collected and run times can be bracketed, with one
        // second (1/86400 of a day) of slack below before.
        const double before = Now();
        ASSERT_TRUE(user.Click(f.btnOk));
        const double after = Now();
        Application->ProcessMessages();
        EXPECT_TRUE(destroyed_) << "a successful submission closes the form";

        const Variant rows = Jobs()[1];
        ASSERT_GT(rows.ElementCount(), 0) << testing::PrintToString(Shown());
        // The newest job is the last row: the database is made once per test, so earlier cases'
        // jobs stay in the queue.
        const Variant& row = rows[rows.HighBound()];
        const std::string number = VarToStr(row[0]);
        ASSERT_EQ(Shown(), std::vector<std::string>{std::to_string(int(mtInformation)) + "|作业已送出, 作业编号: " + number});

        const Variant package = StoredPackage(number);
        const bool periodic = *c.schedule != '\0';
        // A periodic package carries two more elements, the schedule and the dynamic list.
        ASSERT_EQ(package.ElementCount(), periodic ? 5 : 3);
        const Variant& env = package[0];
        // The first element is a 1-based array of 12; slots 7 and 11 are times checked by range,
        // and the rest must match exactly.
        ASSERT_EQ(env.LowBound(), 1);
        ASSERT_EQ(env.HighBound(), 12);
        EXPECT_TRUE(env[1].IsWideText()) << "texts reach the server wide";
        const std::string fixed = Describe(VarArrayOf({env[1], env[2], env[3], env[4], env[5], env[6], env[8], env[9], env[10], env[12]}));
        EXPECT_EQ(fixed, std::string("[ZPNR41,12,4,DEMO,DS,DEMO,ZPNR41S.Class1,") + c.programType + "," +
                             std::to_string(c.runMode) + ",]");
        EXPECT_GE(env[7].AsDate(), before - 1.0 / 86400);
        EXPECT_LE(env[7].AsDate(), after);
        if (std::string(c.runTime) == "now") {
            EXPECT_GE(env[11].AsDate(), before - 1.0 / 86400);
            EXPECT_LE(env[11].AsDate(), after);
        } else {
            EXPECT_EQ(Describe(env[11]), c.runTime);
        }
        EXPECT_EQ(Describe(package[1]), kTexts);
        EXPECT_EQ(Describe(package[2]), kValues);
        if (periodic) {
            EXPECT_EQ(Describe(package[3]), c.schedule);
            EXPECT_EQ(Describe(package[4]), kDynamicList);
        }
        // The queue's own columns agree with the package.
        EXPECT_EQ(row[3].AsInteger(), c.runMode);
        // Column 4 holds the run time, column 5 the schedule (empty for a job that is not
        // periodic) and column 7 the receivers, none here.
        EXPECT_DOUBLE_EQ(row[4].AsDate(), env[11].AsDate());
        EXPECT_EQ(Describe(row[5]), periodic ? c.schedule : "<empty>");
        EXPECT_EQ(VarToStr(row[7]), "");
    }
}

// The daemon on the same database receives from the form what the server in this process receives.
TEST_F(OptFormTest, ThroughTheDaemonTheQueueReceivesTheSamePackage) {
    // The daemon shares the database file, so its job joins the same queue and the second pass
    // sees two rows.
    apptest::Daemon daemon(database_, folder_.Path() + "/daemon.log");
    ASSERT_TRUE(daemon.Running()) << daemon.Log();
    std::vector<std::string> packages;
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "in process" : "daemon");
        // Only the second pass repoints the settings, and the form then reports a server that is
        // not local.
        if (!local) PointAt("localhost", daemon.Port());
        TfrmZpnr41& f = *OpenForm();
        EXPECT_EQ(f.LocalServer, local);
        FillOptions(f, user);
        Periodic(f, user);
        user.Click(f.rdoEveryWeek);
        Pick(user, f.cboDayofWeek, 3);
        f.cbocondition->UserSelect(2);
        user.Click(f.edChangeDate);
        // Ticking the year-month entry (index 2) with a step of -1 is what sends me01's 202405 as
        // 202404.
        user.TypeInto(f.seDay1, "\b-1");
        user.ClickTab(f.pgOption, 1);
        user.Click(f.chkNotify);
        ASSERT_TRUE(user.Click(f.btnOk));
        Application->ProcessMessages();
        const Variant rows = Jobs()[1];
        ASSERT_EQ(rows.ElementCount(), local ? 1 : 2) << testing::PrintToString(Shown());
        Variant package = StoredPackage(VarToStr(rows[rows.HighBound()][0]));
        package[0][7] = Variant();  // when it was collected
        packages.push_back(Describe(package));
    }
    EXPECT_EQ(packages[0], packages[1]);
    // Weekday index 3 with the default step 1 gives [1,[1,3]], followed by the dynamic list with
    // its count 3.
    EXPECT_NE(packages[0].find(",[Y,08:30,[1,[1,3]],[20240513,0]],[3,"), std::string::npos) << packages[0];
    EXPECT_NE(packages[0].find("[202404,"), std::string::npos) << "the year-month moved to the month before the run";
}

}  // namespace
}  // namespace krv::opttest
