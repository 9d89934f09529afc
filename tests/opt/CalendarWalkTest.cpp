// The first run date of a periodic job and the dates that move with it, as the queue receives them
// from the form, against a calendar walked one day at a time in this test.
#include <functional>
#include <string>

#include "platform/SysUtils.h"
#include "tests/opt/OptFormFixture.h"

namespace krv::opttest {
namespace {

// ---- a calendar walked day by day --------------------------------------------------------------

struct Day {
    int y, m, d;
    bool operator==(const Day&) const = default;
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int MonthLength(int y, int m) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : lengths[m - 1];
}
Day Next(Day day) {
    if (++day.d > MonthLength(day.y, day.m)) day = {day.m == 12 ? day.y + 1 : day.y, day.m % 12 + 1, 1};
    return day;
}
Day Prev(Day day) {
    if (--day.d < 1) {
        day = {day.m == 1 ? day.y - 1 : day.y, day.m == 1 ? 12 : day.m - 1, 0};
        day.d = MonthLength(day.y, day.m);
    }
    return day;
}
// 1 Sunday ... 7 Saturday, counted from Sunday 2 January 2000.
int Weekday(Day day) {
    Day at{2000, 1, 2};
    int weekday = 1;
    const bool forward = day.y >= 2000;
    while (!(at == day)) {
        at = forward ? Next(at) : Prev(at);
        weekday = forward ? weekday % 7 + 1 : (weekday + 5) % 7 + 1;
    }
    return weekday;
}
bool IsLastOfMonth(Day day) { return Next(day).d == 1; }
Day Parse(const std::string& ymd) { return {std::stoi(ymd.substr(0, 4)), std::stoi(ymd.substr(4, 2)), std::stoi(ymd.substr(6, 2))}; }
std::string Ymd(Day day) { return Format("%.4d%.2d%.2d", {day.y, day.m, day.d}); }
std::string Ym(Day day) { return Ymd(day).substr(0, 6); }

// The first day from `start` on, counting the months (or weeks) entered on the way, that matches.
Day WalkTo(Day start, const std::function<bool(Day, int months, int weeks, int weekday)>& matches) {
    int months = 0, weeks = 0, weekday = Weekday(start);
    for (Day day = start;; day = Next(day), weekday = weekday % 7 + 1) {
        if (!(day == start) && day.d == 1) ++months;
        if (!(day == start) && weekday == 1) ++weeks;
        if (matches(day, months, weeks, weekday)) return day;
    }
}

// ---- the cycles ----------------------------------------------------------------------------------

// How the user sets the cycle, and where it first runs from a start day.
struct Cycle {
    const char* name;
    std::function<void(TfrmZpnr41&, TUserDriver&)> choose;
    std::function<Day(Day)> firstRun;
};

void Pick(TUserDriver& user, TComboBox* list, int index) {
    user.Focus(list);
    list->UserSelect(index);
}

// Every N weeks on weekday w (0 Sunday): in the start's own week when w is still to come, else in
// the next; then N - 1 weeks on.
Cycle Weekly(const char* name, int n, int w) {
    return {name,
            [n, w](TfrmZpnr41& f, TUserDriver& u) {
                u.Click(f.rdoEveryWeek);
                u.TypeInto(f.meWeek, "\b" + std::to_string(n));
                Pick(u, f.cboDayofWeek, w);
            },
            [n, w](Day start) {
                const int weeks = Weekday(start) <= w + 1 ? n - 1 : n;
                return WalkTo(start, [&](Day, int, int crossed, int weekday) { return crossed == weeks && weekday == w + 1; });
            }};
}

// Every N months on day d (the month's last day when it is shorter): this month while d is still to
// come, else the next; then N - 1 months on.
Cycle MonthlyOnDay(const char* name, int n, int d) {
    return {name,
            [n, d](TfrmZpnr41& f, TUserDriver& u) {
                u.Click(f.rdoEveryMonth);
                u.TypeInto(f.meMonth_M1, "\b" + std::to_string(n));
                u.TypeInto(f.meMonth_D, "\b\b" + std::to_string(d));
            },
            [n, d](Day start) {
                const int months = d >= start.d ? n - 1 : n;
                return WalkTo(start, [&](Day day, int crossed, int, int) {
                    return crossed == months && (day.d == d || (IsLastOfMonth(day) && d > day.d));
                });
            }};
}

// Every N months on the o-th (0 first ... 3 fourth, 4 last) weekday w: the first such day from N - 1
// months on that is not before the start.
Cycle MonthlyOnWeekday(const char* name, int n, int o, int w) {
    return {name,
            [n, o, w](TfrmZpnr41& f, TUserDriver& u) {
                u.Click(f.rdoEveryMonth);
                u.Click(f.rdomonth_2);
                u.TypeInto(f.meMonth_M2, "\b" + std::to_string(n));
                Pick(u, f.cbo1Month_M2, o);
                Pick(u, f.cbo2Month_M2, w);
            },
            [n, o, w](Day start) {
                return WalkTo(start, [&](Day day, int crossed, int, int weekday) {
                    const bool ordinal = o == 4 ? day.d + 7 > MonthLength(day.y, day.m) : (day.d - 1) / 7 == o;
                    return crossed >= n - 1 && weekday == w + 1 && ordinal;
                });
            }};
}

// ---- the moving dates --------------------------------------------------------------------------

// ed02: the last day of the month after the run; sp03: from the Sunday of the run's week to a
// month before the run plus ten days; me01: the month before the run.
void SetMovingDates(TfrmZpnr41& f, TUserDriver& u) {
    f.cbocondition->UserSelect(0);
    u.Click(f.edChangeDate);
    u.TypeInto(f.seDay1, "\b1");
    Pick(u, f.cboDay1, 1);
    Pick(u, f.cboDay2, 2);

    f.cbocondition->UserSelect(1);
    u.Click(f.spChangeDate_B);
    Pick(u, f.cboDay_B2, 1);
    u.Click(f.spChangeDate_E);
    u.TypeInto(f.seDay_E1, "\b-1");
    Pick(u, f.cboDay_E1, 1);
    u.TypeInto(f.seDay_E2, "\b10");

    f.cbocondition->UserSelect(2);
    u.Click(f.edChangeDate);
    u.TypeInto(f.seDay1, "\b-1");
}

std::string ExpectedValues(Day run) {
    Day nextMonthEnd = run;
    while (nextMonthEnd.m == run.m) nextMonthEnd = Next(nextMonthEnd);
    while (!IsLastOfMonth(nextMonthEnd)) nextMonthEnd = Next(nextMonthEnd);

    Day sunday = run;
    for (int weekday = Weekday(run); weekday != 1; --weekday) sunday = Prev(sunday);

    Day monthBefore = run;
    while (monthBefore.m == run.m) monthBefore = Prev(monthBefore);
    while (monthBefore.d > run.d) monthBefore = Prev(monthBefore);
    for (int i = 0; i < 10; ++i) monthBefore = Next(monthBefore);

    Day previousMonth = run;
    while (previousMonth.m == run.m) previousMonth = Prev(previousMonth);
    return Ym(previousMonth) + "," + Ymd(nextMonthEnd) + ",[\x04," + Ymd(sunday) + "," + Ymd(monthBefore) + "],";
}

std::string Describe(const Variant& value) {
    if (!value.IsArray()) return value.AsString();
    std::string text = "[";
    for (int i = value.LowBound(); i <= value.HighBound(); ++i) text += (i > value.LowBound() ? "," : "") + Describe(value[i]);
    return text + "]";
}

TEST_F(OptFormTest, FirstRunAndMovingDatesFollowTheCalendar) {
    const char* const starts[] = {"20240131", "20240229", "20240301", "20231231", "20250228", "20241130", "20240513"};
    const Cycle cycles[] = {
        {"every 3 days", [](TfrmZpnr41& f, TUserDriver& u) { u.TypeInto(f.meDay, "\b3"); }, [](Day start) { return start; }},
        Weekly("every week on Sunday", 1, 0),
        Weekly("every 2 weeks on Saturday", 2, 6),
        Weekly("every 3 weeks on Wednesday", 3, 3),
        MonthlyOnDay("every month on the 31st", 1, 31),
        MonthlyOnDay("every month on the 29th", 1, 29),
        MonthlyOnDay("every 12 months on the 30th", 12, 30),
        MonthlyOnWeekday("every month on the first Monday", 1, 0, 1),
        MonthlyOnWeekday("every month on the last Sunday", 1, 4, 0),
        MonthlyOnWeekday("every 2 months on the fourth Friday", 2, 3, 5),
    };
    for (const char* start : starts) {
        for (const Cycle& cycle : cycles) {
            SCOPED_TRACE(std::string(start) + ", " + cycle.name);
            TfrmZpnr41& f = *OpenForm();
            user.TypeInto(f.me01, "202401");
            user.TypeInto(f.ed02, "20240115");
            user.TypeInto(f.sp03->edBegin(), "20240101");
            user.TypeInto(f.sp03->edFinal(), "20240131");
            user.Click(f.btnPeriod);
            user.TypeInto(f.meStartDate, start);
            cycle.choose(f, user);
            SetMovingDates(f, user);
            ASSERT_TRUE(user.Click(f.btnOk));
            Application->ProcessMessages();

            const Variant rows = Jobs()[1];
            ASSERT_GT(rows.ElementCount(), 0) << testing::PrintToString(Shown());
            const Variant& row = rows[rows.HighBound()];
            const Day run = cycle.firstRun(Parse(start));
            EXPECT_EQ(FormatDateTime("yyyymmdd hh:nn", row[4].AsDate()), Ymd(run) + " 00:00");
            const Variant values = StoredPackage(VarToStr(row[0]))[2];
            EXPECT_EQ(Describe(values), "[" + ExpectedValues(run) + "]");
            HeadlessDialogDriver().Reset();
        }
    }
}

}  // namespace
}  // namespace krv::opttest
