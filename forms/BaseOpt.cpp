/*
 * Builds and runs an options form for jobs. Besides the job's own pages, it adds a system page for
 * run mode and notification, and a hidden period page for repeating runs with date rules for the
 * job's date fields. The period button's Down state switches between a one-off run and a periodic
 * one. Each radio handler records its own part of the required-field list, and
 * RebuildRequiredFields merges these parts with the job's own fields. On submission,
 * GetEnvironment fills the run-mode and run-time slots, CollectOptions adds the schedule and the
 * moved dates to the option package, and btnOkClick sends the package to the application server.
 */
#include "forms/BaseOpt.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "controls/KrRadioButton.h"
#include "controls/KrRadioGroup.h"
#include "controls/SelectPnl.h"
#include "forms/BaseGeneU.h"
#include "forms/KrNotify.h"
#include "forms/OuterServices.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/CreateControl.h"
#include "platform/ExtCtrls.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "runtime/LibStrs.h"
#include "runtime/WebServiceXml.h"

namespace krv {

namespace {

// A named label placed at a position; no size is set here.
TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left, int top) {
    TLabel* label = CreateControl<TLabel>(owner, parent, name);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
    return label;
}

// A caption that nothing refers to: the same text stands on several lines of the group.
void UnnamedLabel(TComponent* owner, TWinControl* parent, const char* caption, int left, int top) {
    // The label is created with an owner but no name, so FindComponent cannot find it.
    auto* label = new TLabel(owner);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
}

TSpinEdit* MakeSpin(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
                    int minValue, int maxValue, int value) {
    // The height is fixed at 21, and the range is set before the value.
    auto* spin = CreateControl<TSpinEdit>(owner, parent, name, left, top, width, 21);
    spin->SetMinValue(minValue);
    spin->SetMaxValue(maxValue);
    spin->SetValue(value);
    return spin;
}

TComboBox* MakeList(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
                    std::initializer_list<const char*> items) {
    auto* list = CreateControl<TComboBox>(owner, parent, name, left, top, width, 21);
    // A drop-down list only lets the user pick items. A non-empty list starts with item 0 chosen.
    list->SetStyle(csDropDownList);
    for (const char* item : items) list->Items()->Add(item);
    list->SetItemIndex(0);
    return list;
}

// A panel that only holds a group of controls: no bevel, no caption.
TPanel* MakeBarePanel(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
                      int height) {
    auto* panel = CreateControl<TPanel>(owner, parent, name, left, top, width, height);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption("");
    return panel;
}

TRadioButton* MakeRadio(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left,
                        int top, int width) {
    auto* radio = CreateControl<TRadioButton>(owner, parent, name, left, top, width, 17);
    radio->SetCaption(caption);
    return radio;
}

// Sunday comes first, so an item index from 0 to 6 counts days from Sunday, and that index is what
// the cycle definition stores.
const std::initializer_list<const char*> kWeekdays = {"星期日", "星期一", "星期二", "星期三",
                                                      "星期四", "星期五", "星期六"};

}  // namespace

const TClassInfo& TfrmBaseOpt::StaticClassInfo() {
    // Registers the class under its name with TfrmBaseGene as the parent, marks it creatable, and
    // adds each handler under the name given here.
    static const TClassInfo info = TClassBuilder<TfrmBaseOpt>("TfrmBaseOpt", TfrmBaseGene::StaticClassInfo())
                                       .Creatable()
                                       .Method("FormCreate", &TfrmBaseOpt::FormCreate)
                                       .Method("FormShow", &TfrmBaseOpt::FormShow)
                                       .Method("FormDestroy", &TfrmBaseOpt::FormDestroy)
                                       .Method("btnOkClick", &TfrmBaseOpt::btnOkClick)
                                       .Method("btnCancelClick", &TfrmBaseOpt::btnCancelClick)
                                       .Method("btnPeriodClick", &TfrmBaseOpt::btnPeriodClick)
                                       .Method("pgOptionChange", &TfrmBaseOpt::pgOptionChange)
                                       .Method("tsPeriodOptionShow", &TfrmBaseOpt::tsPeriodOptionShow)
                                       .Method("rdoQueueClick", &TfrmBaseOpt::rdoQueueClick)
                                       .Method("rdoExceptTimeClick", &TfrmBaseOpt::rdoExceptTimeClick)
                                       .Method("rdoEverydayClick", &TfrmBaseOpt::rdoEverydayClick)
                                       .Method("rdoEveryWeekClick", &TfrmBaseOpt::rdoEveryWeekClick)
                                       .Method("rdoEveryMonthClick", &TfrmBaseOpt::rdoEveryMonthClick)
                                       .Method("rdomonth_1Click", &TfrmBaseOpt::rdomonth_1Click)
                                       .Method("rdomonth_2Click", &TfrmBaseOpt::rdomonth_2Click)
                                       .Method("rbEveryHourClick", &TfrmBaseOpt::rbEveryHourClick)
                                       .Method("rbCycleRang_1Click", &TfrmBaseOpt::rbCycleRang_1Click)
                                       .Method("rbCycleRang_2Click", &TfrmBaseOpt::rbCycleRang_2Click)
                                       .Method("rbCycleRang_3Click", &TfrmBaseOpt::rbCycleRang_3Click)
                                       .Method("chkNotifyClick", &TfrmBaseOpt::chkNotifyClick)
                                       .Method("btnNotifyClick", &TfrmBaseOpt::btnNotifyClick)
                                       .Method("btnSpdClick", &TfrmBaseOpt::btnSpdClick)
                                       .Method("miOKExitClick", &TfrmBaseOpt::miOKExitClick)
                                       .Method("miOKNoExitClick", &TfrmBaseOpt::miOKNoExitClick)
                                       .Method("cboconditionChange", &TfrmBaseOpt::cboconditionChange)
                                       .Build();
    return info;
}

TfrmBaseOpt::TfrmBaseOpt(TComponent* owner) : TfrmBaseGene(owner) {
    // The controls are built and their handlers bound before the form's own create, show and
    // destroy events are set.
    BuildScreen();
    OnCreate = TNotifyEvent(this, &TfrmBaseOpt::FormCreate);
    OnShow = TNotifyEvent(this, &TfrmBaseOpt::FormShow);
    OnDestroy = TNotifyEvent(this, &TfrmBaseOpt::FormDestroy);
}

TfrmBaseOpt::~TfrmBaseOpt() = default;

// ---- the screen --------------------------------------------------------------------------------

void TfrmBaseOpt::BuildScreen() {
    BeginLoading();
    SetName("frmBaseOpt");

    // System page: run mode, run time and the notification switch.
    grpGenTime = CreateControl<TGroupBox>(this, tsOption2, "grpGenTime", 8, 41, 220, 115);
    grpGenTime->SetCaption("生成时间");
    rdoRealTime = MakeRadio(this, grpGenTime, "rdoRealTime", "实时生成信息", 5, 12, 200);
    rdoRealTime->SetHint("信息需要立即生成");
    rdoQueue = MakeRadio(this, grpGenTime, "rdoQueue", "放入工作队列", 5, 28, 200);
    rdoQueue->SetHint("排入工作队列等候运行");
    rdoExceptTime = MakeRadio(this, grpGenTime, "rdoExceptTime", "在下列时间生成信息", 5, 43, 200);
    rdoExceptTime->SetHint("按设置时间生成报表");
    pnlTime = MakeBarePanel(this, grpGenTime, "pnlTime", 15, 60, 200, 50);
    edDate = CreateControl<TMaskEdit>(this, pnlTime, "edDate", 1, 1, 85, 21);
    edDate->SetHint("[F2]日期快手");
    btnDate = CreateControl<TF2Button>(this, pnlTime, "btnDate");
    btnDate->SetHint("日期快手");
    btnDate->SetGlyphIndex(9);
    btnDate->SetF2Control(edDate);
    edHour = MakeSpin(this, pnlTime, "edHour", 1, 27, 35, 0, 23, 0);
    edHour->SetHint("时间: 时");
    edMin = MakeSpin(this, pnlTime, "edMin", 64, 27, 35, 0, 59, 0);
    edMin->SetHint("时间: 分");
    edSec = MakeSpin(this, pnlTime, "edSec", 130, 27, 35, 0, 59, 0);
    edSec->SetHint("时间: 秒");
    lblHour = MakeLabel(this, pnlTime, "lblHour", "时", 36, 32);
    lblMin = MakeLabel(this, pnlTime, "lblMin", "分", 100, 32);
    lblSec = MakeLabel(this, pnlTime, "lblSec", "秒", 165, 32);
    // Queueing is the default mode, so the time panel starts disabled, just as rdoQueueClick would
    // leave it.
    rdoQueue->SetChecked(true);
    pnlTime->SetEnabled(false);

    chkNotify = CreateControl<TCheckBox>(this, tsOption2, "chkNotify", 10, 162, 90, 17);
    chkNotify->SetCaption("完成后通知");
    btnNotify = CreateControl<TF2Button>(this, tsOption2, "btnNotify");
    btnNotify->SetAutoAlign(false);
    btnNotify->SetBounds(108, 156, 23, 22);
    btnNotify->SetHint("选择需要通知的用户");
    btnNotify->SetGlyphIndex(39);
    // The button is enabled only while chkNotify is ticked; see chkNotifyClick.
    btnNotify->SetEnabled(false);
    grpAlarm = CreateControl<TGroupBox>(this, tsOption2, "grpAlarm", 240, 41, 120, 60);
    grpAlarm->SetCaption("通知方式");
    grpAlarm->SetVisible(false);
    chkBBCall = CreateControl<TCheckBox>(this, grpAlarm, "chkBBCall", 8, 16, 100, 17);
    chkBBCall->SetCaption("B.B.CALL");
    chkBBCall->SetVisible(false);
    chkShowMessage = CreateControl<TCheckBox>(this, grpAlarm, "chkShowMessage", 8, 36, 100, 17);
    chkShowMessage->SetCaption("显示讯息");
    chkShowMessage->SetVisible(false);

    // Period page, the last page; its tab shows only while the period button is down.
    tsPeriodOption = new TTabSheet(this);
    tsPeriodOption->SetName("tsPeriodOption");
    tsPeriodOption->SetPageControl(pgOption);
    tsPeriodOption->SetCaption("周期性设置");
    tsPeriodOption->SetTabVisible(false);

    lblRunTime = MakeLabel(this, tsPeriodOption, "lblRunTime", "运行时间", 8, 12);
    sePeriodHour = MakeSpin(this, tsPeriodOption, "sePeriodHour", 64, 8, 40, 0, 23, 0);
    lblPeriodHour = MakeLabel(this, tsPeriodOption, "lblPeriodHour", "时", 108, 12);
    sePeriodMin = MakeSpin(this, tsPeriodOption, "sePeriodMin", 126, 8, 40, 0, 59, 0);
    lblPeriodMin = MakeLabel(this, tsPeriodOption, "lblPeriodMin", "分", 170, 12);

    gbCycleStyle = CreateControl<TGroupBox>(this, tsPeriodOption, "gbCycleStyle", 8, 36, 500, 100);
    gbCycleStyle->SetCaption("循环模式");
    rdoEveryday = MakeRadio(this, gbCycleStyle, "rdoEveryday", "每天", 10, 16, 80);
    rdoEveryWeek = MakeRadio(this, gbCycleStyle, "rdoEveryWeek", "每周", 10, 36, 80);
    rdoEveryMonth = MakeRadio(this, gbCycleStyle, "rdoEveryMonth", "每月", 10, 56, 80);
    rbEveryHour = MakeRadio(this, gbCycleStyle, "rbEveryHour", "每小时", 10, 76, 80);

    pnDay = MakeBarePanel(this, gbCycleStyle, "pnDay", 110, 13, 380, 80);
    MakeLabel(this, pnDay, "lblDay1", "每", 4, 6);
    // N-day counts run from 1 to 999, and week and month counts below from 1 to 99.
    meDay = MakeSpin(this, pnDay, "meDay", 24, 2, 50, 1, 999, 1);
    MakeLabel(this, pnDay, "lblDay2", "天", 78, 6);

    pnWeek = MakeBarePanel(this, gbCycleStyle, "pnWeek", 110, 13, 380, 80);
    MakeLabel(this, pnWeek, "lblWeek1", " 重复于每", 4, 6);
    meWeek = MakeSpin(this, pnWeek, "meWeek", 64, 2, 45, 1, 99, 1);
    MakeLabel(this, pnWeek, "lblWeek2", "周的", 113, 6);
    cboDayofWeek = MakeList(this, pnWeek, "cboDayofWeek", 143, 2, 80, kWeekdays);

    pnMonth = MakeBarePanel(this, gbCycleStyle, "pnMonth", 110, 13, 380, 80);
    rdomonth_1 = MakeRadio(this, pnMonth, "rdomonth_1", "每", 4, 4, 36);
    meMonth_M1 = MakeSpin(this, pnMonth, "meMonth_M1", 42, 2, 45, 1, 99, 1);
    MakeLabel(this, pnMonth, "lblMonth1", "个月的", 91, 6);
    meMonth_D = MakeSpin(this, pnMonth, "meMonth_D", 133, 2, 45, 1, 31, 1);
    MakeLabel(this, pnMonth, "lblMonth2", "日", 182, 6);
    rdomonth_2 = MakeRadio(this, pnMonth, "rdomonth_2", "每", 4, 30, 36);
    meMonth_M2 = MakeSpin(this, pnMonth, "meMonth_M2", 42, 28, 45, 1, 99, 1);
    MakeLabel(this, pnMonth, "lblMonth3", "个月的", 91, 32);
    cbo1Month_M2 = MakeList(this, pnMonth, "cbo1Month_M2", 133, 28, 70,
                            {"第 1 个", "第 2 个", "第 3 个", "第 4 个", "最后"});
    cbo2Month_M2 = MakeList(this, pnMonth, "cbo2Month_M2", 207, 28, 80, kWeekdays);

    // The hourly panel sits lower than the other three cycle panels, which share position 110, 13.
    // ShowCyclePanel uses the same places.
    pnEveryHour = MakeBarePanel(this, gbCycleStyle, "pnEveryHour", 103, 70, 380, 25);
    MakeLabel(this, pnEveryHour, "lblEveryHour1", "每隔", 4, 6);
    edEveryHour = CreateControl<TEdit>(this, pnEveryHour, "edEveryHour", 36, 2, 50, 21);
    // At most six characters; edEveryHourKeyPress also limits which keys can be typed.
    edEveryHour->SetMaxLength(6);
    edEveryHour->SetText("1");
    MakeLabel(this, pnEveryHour, "lblEveryHour2", "小时处理一次数据", 90, 6);
    rdoEveryday->SetChecked(true);
    rdomonth_1->SetChecked(true);
    pnWeek->SetVisible(false);
    pnMonth->SetVisible(false);
    pnEveryHour->SetVisible(false);

    gbCycleRang = CreateControl<TGroupBox>(this, tsPeriodOption, "gbCycleRang", 8, 140, 500, 75);
    gbCycleRang->SetCaption("循环范围");
    lblPeriod11 = MakeLabel(this, gbCycleRang, "lblPeriod11", "开始日期", 10, 20);
    meStartDate = CreateControl<TMaskEdit>(this, gbCycleRang, "meStartDate", 66, 16, 85, 21);
    btnStartDate = CreateControl<TF2Button>(this, gbCycleRang, "btnStartDate");
    btnStartDate->SetGlyphIndex(9);
    btnStartDate->SetF2Control(meStartDate);
    rbCycleRang_1 = MakeRadio(this, gbCycleRang, "rbCycleRang_1", "没有退出日期", 200, 12, 120);
    rbCycleRang_2 = MakeRadio(this, gbCycleRang, "rbCycleRang_2", "在反复", 200, 32, 60);
    meCycleRang_2 = MakeSpin(this, gbCycleRang, "meCycleRang_2", 262, 30, 50, 1, 999, 1);
    MakeLabel(this, gbCycleRang, "lblCycleRang_2", "次后退出", 316, 34);
    rbCycleRang_3 = MakeRadio(this, gbCycleRang, "rbCycleRang_3", "退出日期", 200, 52, 80);
    meEndDate = CreateControl<TMaskEdit>(this, gbCycleRang, "meEndDate", 282, 50, 85, 21);
    btnEndDate = CreateControl<TF2Button>(this, gbCycleRang, "btnEndDate");
    btnEndDate->SetGlyphIndex(9);
    btnEndDate->SetF2Control(meEndDate);
    rbCycleRang_1->SetChecked(true);

    gbDynamicFields = CreateControl<TGroupBox>(this, tsPeriodOption, "gbDynamicFields", 8, 219, 500, 110);
    gbDynamicFields->SetCaption("变动字段");
    lblCondition2 = MakeLabel(this, gbDynamicFields, "lblCondition2", "   条件:", 4, 20);
    // Starts empty. PrepareDynamicFields fills it with one caption per date field that can take a
    // rule.
    cbocondition = MakeList(this, gbDynamicFields, "cbocondition", 56, 16, 200, {});
    BuildDynamicPanels();

    // Bottom panel: the period button left, the arrow of the split submit button beside OK.
    btnPeriod = CreateControl<TSpeedButton>(this, Panel1, "btnPeriod", 8, 9, 75, 25);
    btnPeriod->SetCaption("周期性");
    btnPeriod->SetHint("周期性工作设置");
    // Group index 1 together with AllowAllUp makes the button a toggle that can also be released.
    // Its Down state is what IsPeriodic reads.
    btnPeriod->SetGroupIndex(1);
    btnPeriod->SetAllowAllUp(true);
    // The narrow arrow of the split submit button; FormShow moves it next to btnOk.
    btnSpd = CreateControl<TSpeedButton>(this, Panel1, "btnSpd", 405, 9, 12, 25);
    btnOK02 = CreateControl<TBitBtn>(this, Panel1, "btnOK02", 330, 9, 75, 25);
    btnOK02->SetVisible(false);
    pmOKExit = new TPopupMenu(this);
    pmOKExit->SetName("pmOKExit");
    miOKExit = new TMenuItem(this);
    miOKExit->SetName("miOKExit");
    miOKExit->SetCaption("处理后直接退出作业(&C)");
    pmOKExit->Items()->Add(miOKExit);
    miOKNoExit = new TMenuItem(this);
    miOKNoExit->SetName("miOKNoExit");
    miOKNoExit->SetCaption("处理后并不退出作业(&B)");
    pmOKExit->Items()->Add(miOKNoExit);

    // Handlers are bound last because every control they name must already exist.
    BindHandlers();
    EndLoading();
}

namespace {

// The CycleKind value of the hourly cycle. Its details are a number of hours rather than a day
// pattern.
constexpr int kHourlyKind = 3;

// The parts that are not empty, joined by ",".
std::string JoinLists(std::initializer_list<std::string> parts) {
    // Example: {"a", " ", " b"} gives "a,b".
    std::string joined;
    for (const std::string& part : parts)
        if (!Trim(part).empty()) joined += (joined.empty() ? "" : ",") + Trim(part);
    return joined;
}

bool IsPositiveInteger(const std::string& text, int64_t& value) {
    return TryStrToInt64(Trim(text), value) && value > 0;
}

// A decimal number with "." as its separator, whatever the process's setting; false for anything
// else (signs, exponents, blanks, "inf").
bool ParseHours(const std::string& text, double& hours) {
    const std::string trimmed = Trim(text);
    // Only digits and dots pass this test. from_chars in fixed format must then use the whole
    // text, so "1.2.3" fails while "1.5" and ".5" pass.
    if (trimmed.empty() || trimmed.find_first_not_of("0123456789.") != std::string::npos) return false;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), hours,
                                              std::chars_format::fixed);
    return error == std::errc() && end == trimmed.data() + trimmed.size();
}

// The control lies on the page, at any depth.
bool IsOnPage(const TControl* control, const TTabSheet* page) {
    // Walks up through Parent() to the top; the page itself counts as on the page.
    for (const TControl* c = control; c; c = c->Parent())
        if (c == page) return true;
    return false;
}

// Sets a flag for the length of a scope.
class TFlagScope {
public:
    // The old value is restored on exit, so a scope nested inside another leaves the flag true for
    // the outer one.
    explicit TFlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = saved_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}  // namespace

// ---- the dynamic-field group -------------------------------------------------------------------

TfrmBaseOpt::RuleSide TfrmBaseOpt::BuildRuleLine(TPanel* panel, int top, const char* const names[5],
                                                 const char* caption) {
    RuleSide side;
    // One line in the order of names[0..4]: tick box, fixed text, N (-99 to 99), unit, mode, and D
    // (-999 to 999). N and D both start at 0.
    side.ticked = CreateControl<TCheckBox>(this, panel, names[0], 4, top + 2, 100, 17);
    side.ticked->SetCaption(caption);
    UnnamedLabel(this, panel, "=预定运行日", 106, top + 4);
    side.n = MakeSpin(this, panel, names[1], 178, top, 45, -99, 99, 0);
    side.unit = MakeList(this, panel, names[2], 226, top, 45, {"周", "月"});
    side.mode = MakeList(this, panel, names[3], 274, top, 80, {"加/减", "第一天", "最后一天"});
    side.d = MakeSpin(this, panel, names[4], 358, top, 50, -999, 999, 0);
    UnnamedLabel(this, panel, "天", 412, top + 4);
    return side;
}

void TfrmBaseOpt::BuildDynamicPanels() {
    // pnEdit and pnSp share one position. cboconditionChange shows the single-date panel or the
    // range panel, never both at once.
    pnEdit = MakeBarePanel(this, gbDynamicFields, "pnEdit", 8, 42, 484, 30);
    static const char* const single[5] = {"edChangeDate", "seDay1", "cboDay1", "cboDay2", "seDay2"};
    const RuleSide one = BuildRuleLine(pnEdit, 4, single, "变动日期");
    edChangeDate = one.ticked, seDay1 = one.n, cboDay1 = one.unit, cboDay2 = one.mode, seDay2 = one.d;

    pnSp = MakeBarePanel(this, gbDynamicFields, "pnSp", 8, 42, 484, 60);
    static const char* const begin[5] = {"spChangeDate_B", "seDay_B1", "cboDay_B1", "cboDay_B2", "seDay_B2"};
    const RuleSide b = BuildRuleLine(pnSp, 4, begin, "变动起始日期");
    spChangeDate_B = b.ticked, seDay_B1 = b.n, cboDay_B1 = b.unit, cboDay_B2 = b.mode, seDay_B2 = b.d;
    static const char* const end[5] = {"spChangeDate_E", "seDay_E1", "cboDay_E1", "cboDay_E2", "seDay_E2"};
    // The end side is the second line of the range panel, 28 pixels below the begin side.
    const RuleSide e = BuildRuleLine(pnSp, 32, end, "变动截止日期");
    spChangeDate_E = e.ticked, seDay_E1 = e.n, cboDay_E1 = e.unit, cboDay_E2 = e.mode, seDay_E2 = e.d;
    pnSp->SetVisible(false);
}

// These three gather the side controls in RuleSide order, so one loop can treat every side alike.
TfrmBaseOpt::RuleSide TfrmBaseOpt::SingleSide() const { return {edChangeDate, seDay1, cboDay1, cboDay2, seDay2}; }
TfrmBaseOpt::RuleSide TfrmBaseOpt::BeginSide() const {
    return {spChangeDate_B, seDay_B1, cboDay_B1, cboDay_B2, seDay_B2};
}
TfrmBaseOpt::RuleSide TfrmBaseOpt::EndSide() const { return {spChangeDate_E, seDay_E1, cboDay_E1, cboDay_E2, seDay_E2}; }

void TfrmBaseOpt::BindHandlers() {
    btnOk->OnClick = TNotifyEvent(this, &TfrmBaseOpt::btnOkClick);
    btnCancel->OnClick = TNotifyEvent(this, &TfrmBaseOpt::btnCancelClick);
    btnPeriod->OnClick = TNotifyEvent(this, &TfrmBaseOpt::btnPeriodClick);
    pgOption->OnChange = TNotifyEvent(this, &TfrmBaseOpt::pgOptionChange);
    tsPeriodOption->OnShow = TNotifyEvent(this, &TfrmBaseOpt::tsPeriodOptionShow);
    rdoQueue->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rdoQueueClick);
    // Real-time shares the queue handler because neither needs a run date.
    rdoRealTime->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rdoQueueClick);
    rdoExceptTime->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rdoExceptTimeClick);
    rdoEveryday->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rdoEverydayClick);
    rdoEveryWeek->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rdoEveryWeekClick);
    rdoEveryMonth->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rdoEveryMonthClick);
    rdomonth_1->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rdomonth_1Click);
    rdomonth_2->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rdomonth_2Click);
    rbEveryHour->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rbEveryHourClick);
    rbCycleRang_1->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rbCycleRang_1Click);
    rbCycleRang_2->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rbCycleRang_2Click);
    rbCycleRang_3->OnClick = TNotifyEvent(this, &TfrmBaseOpt::rbCycleRang_3Click);
    chkNotify->OnClick = TNotifyEvent(this, &TfrmBaseOpt::chkNotifyClick);
    btnNotify->OnClick = TNotifyEvent(this, &TfrmBaseOpt::btnNotifyClick);
    btnSpd->OnClick = TNotifyEvent(this, &TfrmBaseOpt::btnSpdClick);
    miOKExit->OnClick = TNotifyEvent(this, &TfrmBaseOpt::miOKExitClick);
    miOKNoExit->OnClick = TNotifyEvent(this, &TfrmBaseOpt::miOKNoExitClick);
    cbocondition->OnChange = TNotifyEvent(this, &TfrmBaseOpt::cboconditionChange);

    // For each side, a tick stores the entry at once, and entering any value control marks the
    // user as editing. Spins and lists store on change only after that.
    for (const RuleSide& side : {SingleSide(), BeginSide(), EndSide()}) {
        side.ticked->OnClick = TNotifyEvent(this, &TfrmBaseOpt::DynamicCheckClick);
        for (TWinControl* control : std::initializer_list<TWinControl*>{side.n, side.unit, side.mode, side.d})
            control->OnEnter = TNotifyEvent(this, &TfrmBaseOpt::DynamicControlEnter);
        for (TSpinEdit* spin : {side.n, side.d}) {
            spin->OnChange = TNotifyEvent(this, &TfrmBaseOpt::DynamicControlChange);
            spin->OnExit = TNotifyEvent(this, &TfrmBaseOpt::SpinZeroExit);
        }
        for (TComboBox* list : {side.unit, side.mode}) list->OnChange = TNotifyEvent(this, &TfrmBaseOpt::DynamicControlChange);
    }
    // Cycle counts and the repeat count fall back to 1 when left blank or not positive.
    for (TSpinEdit* spin : {meDay, meWeek, meMonth_M1, meMonth_M2, meCycleRang_2})
        spin->OnExit = TNotifyEvent(this, &TfrmBaseOpt::CycleCountExit);
    meMonth_D->OnExit = TNotifyEvent(this, &TfrmBaseOpt::meMonth_DExit);
    for (TSpinEdit* spin : {sePeriodHour, sePeriodMin}) spin->OnExit = TNotifyEvent(this, &TfrmBaseOpt::SpinZeroExit);
    edEveryHour->OnExit = TNotifyEvent(this, &TfrmBaseOpt::edEveryHourExit);
    edEveryHour->OnKeyPress = TKeyPressEvent(this, &TfrmBaseOpt::edEveryHourKeyPress);
    meEndDate->OnExit = TNotifyEvent(this, &TfrmBaseOpt::meEndDateExit);
    meCycleRang_2->OnChange = TNotifyEvent(this, &TfrmBaseOpt::meCycleRang_2Change);
    meEndDate->OnChange = TNotifyEvent(this, &TfrmBaseOpt::meEndDateChange);
}

// ---- start-up ----------------------------------------------------------------------------------

void TfrmBaseOpt::FormCreate(TObject* sender) {
    TfrmBaseGene::FormCreate(sender);
    edDate->SetText("");
    // By default the form closes after a successful submission and offers the split-button menu.
    CloseAfterSubmit = true;
    ShowSubmitMenu = true;
}

void TfrmBaseOpt::InitProgramSettings() {
    TfrmBaseGene::InitProgramSettings();
    EnvironmentCount = 12;
    ServiceFlags = 4;
    // The run date and the cycle range are date fields of every options form, after the job's own.
    SetDateFields("edDate,meStartDate,meEndDate");
    // PrepareDynamicFields treats the last four items of DateFields as the framework's and offers
    // rules only for the items before them.
    FrameworkDateFieldCount = 4;
}

void TfrmBaseOpt::ConfigureConnection(TSocketConnection& connection) {
    TfrmBaseGene::ConfigureConnection(connection);
    connection.ServerName = kAppServerName;
}

bool TfrmBaseOpt::Initialize(const Variant& params) {
    const bool started = TfrmBaseGene::Initialize(params);
    if (started) {
        edDate->SetText("");
        try {
            // A failed SQL-type query is reported, and start-up goes on.
            SqlType = TAppServerCall::SQLType(AppServer);
        } catch (const std::exception& error) {
            ReportError(ExceptionText(error));
        }
        LoadUserRights();
        // The form is shown here only when it runs as a stand-alone program.
        if (!IsLibraryBuild()) Show();
        tsPeriodOption->SetTabVisible(btnPeriod->Down());
        // The period page's fields are prepared on the first press of the period button, not now.
        PeriodPagePending = true;
    }
    // Cleared whether or not start-up succeeded, so no receivers from an earlier call remain.
    NotifyReceivers.clear();
    return started;
}

void TfrmBaseOpt::LoadUserRights() {
    Variant rights;
    try {
        rights = TAppServerCall::GetPower(AppServer, DatabaseName, UserId, ProgramCode);
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        // Without rights, both flags are off and the data scope is empty. AfterRightsLoaded still
        // runs so that the scheme field list is built.
        RightsFlagA = false;
        RightsFlagB = false;
        DataScope.clear();
        AfterRightsLoaded();
        return;
    }
    ApplyUserRights(rights);
}

void TfrmBaseOpt::AfterRightsLoaded() {
    TfrmBaseGene::AfterRightsLoaded();
    BuildSchemeFieldList();
    // When no job control can be stored in a scheme, the condition panel is hidden.
    if (Trim(SchemeFieldList).empty()) pnlCondition->SetVisible(false);
}

namespace {

// The property a scheme stores for a control of a job page; "" for a kind that is not stored.
std::string SchemeProperty(const TControl* control) {
    // Memos are tested first, so they are never stored, even if they are also an edit kind.
    if (dynamic_cast<const TCustomMemo*>(control)) return "";
    if (dynamic_cast<const TSelectPanel*>(control)) return ".style";
    if (dynamic_cast<const TCustomEdit*>(control)) return ".text";
    if (dynamic_cast<const TCustomComboBox*>(control) || dynamic_cast<const TKrRadioGroup*>(control))
        return ".itemindex";
    if (dynamic_cast<const TCustomCheckBox*>(control) || dynamic_cast<const TRadioButton*>(control) ||
        dynamic_cast<const TKrRadioButton*>(control))
        return ".checked";
    return "";
}

// A selection panel and a radio group are one value; other containers are walked in tab order.
bool IsLeaf(const TControl* control) {
    // Any control with a stored property is a leaf even if it has children. A windowed control
    // without one is walked as a container.
    return dynamic_cast<const TSelectPanel*>(control) || dynamic_cast<const TKrRadioGroup*>(control) ||
           !dynamic_cast<const TWinControl*>(control) || SchemeProperty(control) != "";
}

}  // namespace

void TfrmBaseOpt::BuildSchemeFieldList() {
    std::string names;
    // A std::function is used so that the lambda can call itself for nested containers.
    const std::function<void(const TWinControl&)> walk = [&](const TWinControl& container) {
        std::vector<TWinControl*> children;
        for (int i = 0; i < container.ControlCount(); ++i)
            if (auto* child = dynamic_cast<TWinControl*>(container.Controls(i))) children.push_back(child);
        // stable_sort keeps Controls order among equal tab orders, so the list follows tab order
        // first and then Controls order.
        std::stable_sort(children.begin(), children.end(),
                         [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
        for (TWinControl* child : children) {
            // Only controls the form owns count; a child owned by another component is skipped
            // together with everything inside it.
            if (child->Owner() != this) continue;
            if (!IsLeaf(child)) {
                walk(*child);
                continue;
            }
            const std::string property = SchemeProperty(child);
            // Example: an edit named ed04 adds "ed04.text;". Unnamed controls and kinds without a
            // property add nothing.
            if (!child->Name().empty() && !property.empty()) names += child->Name() + property + ";";
        }
    };
    for (int i = 0; i < pgOption->PageCount(); ++i) {
        TTabSheet* page = pgOption->Pages(i);
        // The framework's system and period pages are not part of a scheme.
        if (page != tsPeriodOption && page != tsOption2) walk(*page);
    }
    SchemeFieldList = names;
}

void TfrmBaseOpt::FormShow(TObject* sender) {
    TfrmBaseGene::FormShow(sender);
    btnSpd->SetVisible(ShowSubmitMenu);
    // The arrow is placed flush against btnOk's right edge, with the same top and height.
    btnSpd->SetBounds(btnOk->Left() + btnOk->Width(), btnOk->Top(), btnSpd->Width(), btnOk->Height());
}

void TfrmBaseOpt::FormDestroy(TObject* sender) {
    TfrmBaseGene::FormDestroy(sender);
    DynamicFieldEntries.clear();
}

void TfrmBaseOpt::LayoutSystemPage() {
    TfrmBaseGene::LayoutSystemPage();
    if (Width() < 340) SetWidth(340);
    if (Height() < 275) SetHeight(275);
    // These positions and tab orders match the ones BuildScreen gave the system page.
    edPrintDate->SetTabOrder(0);
    grpGenTime->SetBounds(8, 41, 220, 115);
    grpGenTime->SetTabOrder(1);
    struct Place {
        TWinControl* control;
        int left, top, tabOrder;
    };
    const Place places[] = {{rdoRealTime, 5, 12, 0}, {rdoQueue, 5, 28, 1}, {rdoExceptTime, 5, 43, 2}, {pnlTime, 15, 60, 3}};
    for (const Place& p : places) {
        p.control->SetLeft(p.left);
        p.control->SetTop(p.top);
        p.control->SetTabOrder(p.tabOrder);
    }
    pnlTime->SetWidth(200);
    pnlTime->SetHeight(50);
    edDate->SetLeft(1);
    edDate->SetTop(1);
    const std::pair<TSpinEdit*, TLabel*> times[] = {{edHour, lblHour}, {edMin, lblMin}, {edSec, lblSec}};
    const int spinLefts[] = {1, 64, 130}, labelLefts[] = {36, 100, 165};
    for (int i = 0; i < 3; ++i) {
        times[i].first->SetLeft(spinLefts[i]);
        times[i].first->SetTop(27);
        times[i].second->SetLeft(labelLefts[i]);
        times[i].second->SetTop(32);
    }
    chkNotify->SetLeft(10);
    chkNotify->SetTop(162);
    chkNotify->SetTabOrder(2);
    btnNotify->SetTop(156);
    btnNotify->SetLeft(GetUICodePage() == "437" ? 160 : 108);
}

void TfrmBaseOpt::tsPeriodOptionShow(TObject*) {
    // The form is grown, never shrunk, to fit the period page's 500-wide groups.
    if (Width() < 538) SetWidth(538);
    if (Height() < 424) SetHeight(424);
}

// ---- required fields ---------------------------------------------------------------------------

void TfrmBaseOpt::SetRequiredFields(const std::string& list) {
    std::string added;
    for (const std::string& item : ListItems(RequiredFields)) {
        const std::string name = Trim(item.substr(0, item.find(';')));
        // A name already kept, or one present in the new list, is not added twice. Items whose
        // name finds no windowed control are dropped.
        if (ListHasItem(ItemNames(added), name) || ListHasItem(ItemNames(list), name)) continue;
        if (!dynamic_cast<TWinControl*>(FindComponent(name))) continue;
        const bool framework = IsFrameworkField(name);
        // Rebuilding keeps the job's own fields; the job form's own call keeps the framework's.
        if (RequiredListRebuilding && !framework) added = JoinLists({added, item});
        if (!RequiredListRebuilding && framework) added = JoinLists({added, name});
    }
    // Example: RequiredFields is "ed01;N,meDay". Rebuilding with "meStartDate" keeps ed01 with its
    // flag and drops meDay, giving "meStartDate,ed01;N". A job call with "ed02" keeps only the
    // framework name instead, giving "ed02,meDay".
    TfrmBaseGene::SetRequiredFields(JoinLists({list, added}));
}

// The job's own items of the required list: a run date asked for before the period button went
// down belongs to the run mode, which the period page sets again.
std::string TfrmBaseOpt::OwnRequiredFields() {
    std::string own;
    for (const std::string& item : ListItems(RequiredFields))
        if (!IsFrameworkField(Trim(item.substr(0, item.find(';'))))) own = JoinLists({own, item});
    return own;
}

bool TfrmBaseOpt::IsFrameworkField(const std::string& name) {
    auto* control = dynamic_cast<TControl*>(FindComponent(name));
    // A name counts if its control is on the system or period page, at any depth. A name that
    // finds no control does not count.
    return control && (IsOnPage(control, tsOption2) || IsOnPage(control, tsPeriodOption));
}

// The names of a required list whose items may carry ";flag;part".
std::string TfrmBaseOpt::ItemNames(const std::string& list) {
    std::string names;
    // Example: "ed01;N;2,ed02" gives "ed01,ed02".
    for (const std::string& item : ListItems(list)) names = JoinLists({names, item.substr(0, item.find(';'))});
    return names;
}

void TfrmBaseOpt::RebuildRequiredFields(const std::string& list) {
    // The flag is set for this one call and restored afterwards, even if SetRequiredFields throws.
    const TFlagScope rebuilding(RequiredListRebuilding);
    SetRequiredFields(list);
}

std::string TfrmBaseOpt::MergedRequiredFields() const {
    // The order is job fields, cycle, range, then run mode. Empty parts leave no stray commas.
    return JoinLists({JobRequiredFields, CycleRequiredFields, RangeRequiredFields, RunModeRequiredFields});
}

// ---- run mode ----------------------------------------------------------------------------------

bool TfrmBaseOpt::IsPeriodic() const { return btnPeriod->Down(); }

void TfrmBaseOpt::rdoQueueClick(TObject*) {
    pnlTime->SetEnabled(false);
    RunModeRequiredFields.clear();
    // A periodic run keeps the cycle and range fields. A one-off queued run keeps only the job's
    // own fields, which rebuilding always keeps.
    RebuildRequiredFields(IsPeriodic() ? JoinLists({CycleRequiredFields, RangeRequiredFields}) : "");
}

void TfrmBaseOpt::rdoExceptTimeClick(TObject*) {
    pnlTime->SetEnabled(true);
    // edDate becomes required only for a run at a set time.
    RunModeRequiredFields = "edDate";
    RebuildRequiredFields(IsPeriodic() ? JoinLists({CycleRequiredFields, RangeRequiredFields, RunModeRequiredFields})
                                       : RunModeRequiredFields);
}

// ---- the period page ---------------------------------------------------------------------------

void TfrmBaseOpt::btnPeriodClick(TObject*) {
    try {
        // The single-date panel is hidden; cboconditionChange later shows the panel that matches
        // the selected entry.
        pnEdit->SetVisible(false);
        if (Panel1->CanFocus()) Panel1->SetFocus();
        const bool down = IsPeriodic();
        tsPeriodOption->SetTabVisible(down);
        if (down) {
            if (PeriodPagePending) {
                // Captured on the first press only, before any framework fields are merged in.
                JobRequiredFields = OwnRequiredFields();
                for (TPanel* panel : {pnDay, pnWeek, pnMonth}) {
                    panel->SetLeft(110);
                    panel->SetTop(13);
                }
            }
            PreparePeriodPage();
            pgOption->SetActivePage(tsPeriodOption);
            // A periodic run is always a timed run. The run-mode group is locked on the timed
            // choice, and edDate shows the start date.
            grpGenTime->SetEnabled(false);
            rdoExceptTime->SetChecked(true);
            edDate->SetEditMask(GetDateMask());
            edDate->SetText(meStartDate->Text());
            RebuildRequiredFields(MergedRequiredFields());
        } else {
            // When the button is released, the form goes back to the first page with a queued run.
            // rdoQueueClick is called directly so that its panel state and required list apply.
            pgOption->SetActivePage(pgOption->Pages(0));
            grpGenTime->SetEnabled(true);
            rdoQueue->SetChecked(true);
            rdoQueueClick(rdoQueue);
            RebuildRequiredFields(RunModeRequiredFields);
        }
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
    }
}

void TfrmBaseOpt::PreparePeriodPage() {
    const bool first = PeriodPagePending;
    if (first) PrepareDynamicFields();
    meStartDate->SetEditMask(GetDateMask());
    // The start date is reset to today on every press.
    meStartDate->SetText(FormatDateStyle(GetDateStyle(), GetDateSeparator(), Date()));
    // This matches the every-day cycle that BuildScreen checks by default.
    CycleRequiredFields = "meDay,meStartDate";
    // On the first press, PrepareDynamicFields has just loaded the first condition. Later presses
    // reload the selected condition and rerun the checked cycle's handler to restore its required
    // fields.
    if (first) return;
    cboconditionChange(cbocondition);
    if (rdoEveryday->Checked()) rdoEverydayClick(rdoEveryday);
    else if (rdoEveryWeek->Checked()) rdoEveryWeekClick(rdoEveryWeek);
    else if (rdoEveryMonth->Checked()) rdoEveryMonthClick(rdoEveryMonth);
    else if (rbEveryHour->Checked()) rbEveryHourClick(rbEveryHour);
}

void TfrmBaseOpt::PrepareDynamicFields() {
    try {
        for (TSpinEdit* spin : {meDay, meWeek, meMonth_M1, meMonth_D, meMonth_M2, meCycleRang_2}) spin->SetText("1");
        for (TComboBox* list : {cboDayofWeek, cbo1Month_M2, cbo2Month_M2, cboDay1, cboDay2, cboDay_B1, cboDay_B2,
                                cboDay_E1, cboDay_E2})
            list->SetItemIndex(0);
        DynamicFieldEntries.clear();
        cbocondition->Items()->Clear();
        const Variant texts = JobOptionTexts();
        const std::vector<std::string> dates = ListItems(DateFields);
        // Example: with six date fields the first two are offered; with four or fewer, none are.
        const size_t own = dates.size() > 4 ? dates.size() - 4 : 0;
        for (size_t i = 0; i < own; ++i) AddDynamicField(dates[i], texts, "D");
        for (const std::string& name : ListItems(YearMonthFields)) {
            // For each year-month field, the unit lists of the single and begin sides are set to
            // their second item, months, before the field is added.
            cboDay_B1->SetItemIndex(1);
            cboDay1->SetItemIndex(1);
            AddDynamicField(name, texts, "M");
        }
        const bool any = cbocondition->Items()->Count() > 0;
        // With no condition to choose, the whole dynamic-field group is disabled.
        gbDynamicFields->SetEnabled(any);
        if (any) {
            cbocondition->SetItemIndex(0);
            cboconditionChange(cbocondition);
        }
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        // After a failure, any conditions added so far stay selectable.
        if (cbocondition->Items()->Count() > 0) cbocondition->SetItemIndex(0);
    }
    // Cleared even after a failure, so the preparation is not repeated.
    PeriodPagePending = false;
}

// The option texts of the job's own options, as the package carries them.
Variant TfrmBaseOpt::JobOptionTexts() {
    // The array has at least one element even when OptionCount is 0. The count passed on excludes
    // the framework's options.
    Variant texts = VarArrayCreate(1, std::max(OptionCount, 1));
    GetOptionTexts(texts, OptionCount - FrameworkOptionCount);
    return texts;
}

namespace {

// The caption of the option whose text pair names the control; false when none does.
bool OptionCaption(const Variant& texts, const std::string& name, std::string& caption) {
    if (!VarIsArray(texts)) return false;
    for (int i = texts.LowBound(); i <= texts.HighBound(); ++i) {
        const Variant& pair = texts[i];
        // Each element is a pair: [0] the caption and [1] the control's name. The name is compared
        // trimmed and without regard to case.
        if (VarIsArray(pair) && SameText(Trim(VarToStr(ElementOr(pair, 1))), name)) {
            caption = VarToStr(ElementOr(pair, 0));
            return true;
        }
    }
    return false;
}

}  // namespace

void TfrmBaseOpt::AddDynamicField(const std::string& name, const Variant& texts, const std::string& kind) {
    TComponent* component = FindComponent(Trim(name));
    std::string caption;
    // A selection panel supplies its own caption and gets a range entry with begin and end sides.
    if (auto* panel = dynamic_cast<TSelectPanel*>(component)) {
        caption = panel->Caption();
        DynamicFieldEntries.push_back(NewRuleEntry(true, panel->Name(), kind, {BeginSide(), EndSide()}));
    } else if (dynamic_cast<TCustomEdit*>(component) && OptionCaption(texts, component->Name(), caption)) {
        DynamicFieldEntries.push_back(NewRuleEntry(false, component->Name(), kind, {SingleSide()}));
    } else {
        // Anything else adds neither an entry nor a list item. This keeps the items of
        // cbocondition and DynamicFieldEntries at the same indexes.
        return;
    }
    cbocondition->Items()->Add(caption);
}

// ---- dynamic-field entries ---------------------------------------------------------------------

std::vector<TfrmBaseOpt::RuleSide> TfrmBaseOpt::SidesOf(const std::string& entry) const {
    if (IsRangeRuleEntry(entry)) return {BeginSide(), EndSide()};
    return {SingleSide()};
}

bool TfrmBaseOpt::SelectedEntry(std::string& entry) const {
    const int index = cbocondition->ItemIndex();
    // The index must fall inside the entries; -1, meaning nothing is selected, gives false.
    if (index < 0 || size_t(index) >= DynamicFieldEntries.size()) return false;
    entry = DynamicFieldEntries[size_t(index)];
    return true;
}

void TfrmBaseOpt::cboconditionChange(TObject*) {
    // Reset so that change events caused by loading do not count as the user's edits.
    DynamicEditing = false;
    std::string entry;
    if (!SelectedEntry(entry)) return;
    {
        // The controls' own events would otherwise store into the entry while it loads.
        const TFlagScope loading(loadingEntry_);
        try {
            LoadRuleEntry(entry, SidesOf(entry));
            pnEdit->SetVisible(!IsRangeRuleEntry(entry));
            pnSp->SetVisible(IsRangeRuleEntry(entry));
        } catch (const std::exception&) {
            // A malformed entry leaves the controls as they were.
        }
    }
    // Enabling and storing run after the scope ends. Storing writes the entry back as the loaded
    // controls now show it.
    ApplyRuleEnabling(entry, SidesOf(entry));
    StoreDynamicFieldEntry();
}

void TfrmBaseOpt::StoreDynamicFieldEntry() {
    std::string entry;
    if (!SelectedEntry(entry)) return;
    DynamicFieldEntries[size_t(cbocondition->ItemIndex())] = RuleEntryFromSides(entry, SidesOf(entry));
}

void TfrmBaseOpt::ApplyDynamicEnabling() {
    std::string entry;
    if (SelectedEntry(entry)) ApplyRuleEnabling(entry, SidesOf(entry));
}

void TfrmBaseOpt::DynamicCheckClick(TObject*) {
    if (loadingEntry_) return;
    ApplyDynamicEnabling();
    StoreDynamicFieldEntry();
}

void TfrmBaseOpt::DynamicControlChange(TObject*) {
    // A change counts only after the user has entered one of the side's value controls; see
    // DynamicControlEnter.
    if (loadingEntry_ || !DynamicEditing) return;
    ApplyDynamicEnabling();
    StoreDynamicFieldEntry();
}

void TfrmBaseOpt::DynamicControlEnter(TObject*) { DynamicEditing = true; }

// ---- cycle and range ---------------------------------------------------------------------------

void TfrmBaseOpt::ShowCyclePanel(TPanel* shown, int left, int top) {
    // Exactly one of the four cycle panels is visible.
    for (TPanel* panel : {pnDay, pnWeek, pnMonth, pnEveryHour}) panel->SetVisible(panel == shown);
    shown->SetLeft(left);
    shown->SetTop(top);
}

void TfrmBaseOpt::SetCycleRequired(const std::string& list) {
    CycleRequiredFields = list;
    RebuildRequiredFields(MergedRequiredFields());
}

void TfrmBaseOpt::SetRangeRequired(const std::string& list) {
    RangeRequiredFields = list;
    RebuildRequiredFields(MergedRequiredFields());
}

void TfrmBaseOpt::rdoEverydayClick(TObject*) {
    ShowCyclePanel(pnDay, 110, 13);
    SetCycleRequired("meDay,meStartDate");
}

void TfrmBaseOpt::rdoEveryWeekClick(TObject*) {
    ShowCyclePanel(pnWeek, 110, 13);
    SetCycleRequired("meWeek,meStartDate");
}

// Only the fields of the chosen month option are required: a blank field of the other is unused.
void TfrmBaseOpt::rdoEveryMonthClick(TObject*) {
    ShowCyclePanel(pnMonth, 110, 13);
    // Each month option has its own required fields, and the option already checked decides which
    // ones apply.
    if (rdomonth_2->Checked()) rdomonth_2Click(rdomonth_2);
    else rdomonth_1Click(rdomonth_1);
}

void TfrmBaseOpt::rdomonth_1Click(TObject*) { SetCycleRequired("meMonth_M1,meMonth_D,meStartDate"); }

void TfrmBaseOpt::rdomonth_2Click(TObject*) { SetCycleRequired("meMonth_M2,meStartDate"); }

void TfrmBaseOpt::rbEveryHourClick(TObject*) {
    ShowCyclePanel(pnEveryHour, 103, 70);
    SetCycleRequired("edEveryHour,meStartDate");
}

void TfrmBaseOpt::rbCycleRang_1Click(TObject*) { SetRangeRequired(""); }

void TfrmBaseOpt::rbCycleRang_2Click(TObject*) { SetRangeRequired("meCycleRang_2"); }

void TfrmBaseOpt::rbCycleRang_3Click(TObject*) { SetRangeRequired("meEndDate"); }

// Only the user's own edits choose the range end, not a text the form writes.
void TfrmBaseOpt::meCycleRang_2Change(TObject*) {
    if (meCycleRang_2->Focused()) rbCycleRang_2->SetChecked(true);
}

void TfrmBaseOpt::meEndDateChange(TObject*) {
    if (meEndDate->Focused()) rbCycleRang_3->SetChecked(true);
}

int TfrmBaseOpt::CycleKind() const {
    if (rdoEveryWeek->Checked()) return 1;
    if (rdoEveryMonth->Checked()) return 2;
    if (rbEveryHour->Checked()) return kHourlyKind;
    return 0;
}

void TfrmBaseOpt::BuildCycleDefinition() {
    // Two slots: [0] holds the kind and [1] the details. If writing throws, [1] stays empty.
    CycleDefinition = VarArrayCreate(0, 1);
    try {
        const int kind = CycleKind();
        CycleDefinition[0] = kind;
        switch (kind) {
            // Examples: every 2 days gives [0, "2"]. Weekly on Monday gives [1, ["1", 1]]. The
            // second Friday of every month gives [2, [1, "1", 1, 5]]. Every 1.5 hours gives [3,
            // 1.5].
            case 0: CycleDefinition[1] = meDay->Text(); break;
            case 1: CycleDefinition[1] = VarArrayOf({meWeek->Text(), cboDayofWeek->ItemIndex()}); break;
            case 2:
                CycleDefinition[1] = rdomonth_2->Checked()
                                         ? VarArrayOf({1, meMonth_M2->Text(), cbo1Month_M2->ItemIndex(),
                                                       cbo2Month_M2->ItemIndex()})
                                         : VarArrayOf({0, meMonth_M1->Text(), meMonth_D->Text()});
                break;
            default: {
                double hours = 0;
                // A text that is not a plain decimal throws here, and the catch below leaves the
                // details empty.
                if (!ParseHours(edEveryHour->Text(), hours)) throw EConvertError("'" + edEveryHour->Text() + "' is not a number");
                CycleDefinition[1] = hours;
            }
        }
    } catch (const std::exception&) {
        // Left as far as it was written; the submission refuses an incomplete cycle.
    }
}

// A cycle whose details were all written, and an hourly interval above zero.
bool TfrmBaseOpt::CycleDefinitionComplete() const {
    if (!VarIsArray(CycleDefinition)) return false;
    const Variant& details = CycleDefinition[1];
    if (details.IsEmpty()) return false;
    // Hourly details must be above 0; the other kinds only need to be present.
    return CycleDefinition[0].AsInteger() != kHourlyKind || details.AsFloat() > 0;
}

Variant TfrmBaseOpt::CycleRange() {
    const std::string start = NormalizeDate(meStartDate->Text());
    // Range shapes: [start, 0] has no end, [start, 1, count] ends after a number of repeats, and
    // [start, 2, end] ends on an end date.
    if (rbCycleRang_2->Checked()) return VarArrayOf({start, 1, meCycleRang_2->Text()});
    if (rbCycleRang_3->Checked()) return VarArrayOf({start, 2, NormalizeDate(meEndDate->Text())});
    return VarArrayOf({start, 0});
}

Variant TfrmBaseOpt::ScheduleRecord() {
    // Example: hour 8 and minute 5 give "08:05". A non-number in either spin throws to the caller.
    const std::string timeOfDay =
        Format("%.2d:%.2d", {StrToInt(Trim(sePeriodHour->Text())), StrToInt(Trim(sePeriodMin->Text()))});
    return VarArrayOf({"Y", timeOfDay, CycleDefinition, CycleRange()});
}

// ---- normalising on exit -----------------------------------------------------------------------

void TfrmBaseOpt::CycleCountExit(TObject* sender) {
    auto* spin = dynamic_cast<TSpinEdit*>(sender);
    int64_t value = 0;
    // Example: "0", "-3" or "" becomes "1", while "4" stays.
    if (spin && !IsPositiveInteger(spin->Text(), value)) spin->SetText("1");
}

void TfrmBaseOpt::meMonth_DExit(TObject*) {
    int64_t value = 0;
    // Days run from 1 to 31: "45" becomes "31" and "0" becomes "1".
    if (!IsPositiveInteger(meMonth_D->Text(), value)) meMonth_D->SetText("1");
    else if (value >= 32) meMonth_D->SetText("31");
}

void TfrmBaseOpt::SpinZeroExit(TObject* sender) {
    auto* spin = dynamic_cast<TSpinEdit*>(sender);
    int64_t value = 0;
    // A non-number becomes "0", and a zero written as "00" also becomes "0". Other values,
    // negative ones included, stay as they are.
    if (spin && (!TryStrToInt64(Trim(spin->Text()), value) || value == 0)) spin->SetText("0");
}

void TfrmBaseOpt::edEveryHourExit(TObject*) {
    double hours = 0;
    if (!ParseHours(edEveryHour->Text(), hours) || hours == 0) edEveryHour->SetText("1");
}

void TfrmBaseOpt::edEveryHourKeyPress(TObject*, char& key) {
    if (key == '\b' || (key >= '0' && key <= '9')) return;
    const std::string text = edEveryHour->Text();
    // Only one dot is allowed, and not as the first character: "1." can be typed, but "." into an
    // empty box cannot. Any other key is swallowed by setting it to 0.
    if (key == '.' && !text.empty() && text.find('.') == std::string::npos) return;
    key = 0;
}

// The end is checked as a date, not as shown text: display styles that do not begin with the year
// would otherwise compare wrongly.
void TfrmBaseOpt::meEndDateExit(TObject*) {
    if (!rbCycleRang_3->Checked()) return;
    const std::string start = NormalizeDate(meStartDate->Text()), end = NormalizeDate(meEndDate->Text());
    const bool comparable = !start.empty() && !end.empty() && IsValidYmd(start) && IsValidYmd(end);
    // Both are "yyyymmdd" strings of equal length, so string order is date order.
    if (comparable && end < start) {
        CheckFailed = true;
        ReportMessage("E;100082", VarArrayOf({rbCycleRang_3->Caption(), lblPeriod11->Caption()}));
        if (meEndDate->CanFocus()) meEndDate->SetFocus();
        return;
    }
    // Any other outcome, including dates that cannot be compared, clears the failure.
    CheckFailed = false;
}

// ---- environment and package -------------------------------------------------------------------

bool TfrmBaseOpt::GetEnvironment(Variant& environment, int count) {
    if (!TfrmBaseGene::GetEnvironment(environment, count)) return false;
    if (IsPeriodic()) environment[9] = LowerCase(ProgramType);
    environment[11] = Variant::FromDate(Now());
    // Slot 10 holds 0 for queued, 1 for real time and 2 for a set time. A periodic run is always
    // 2, because the period button checks the timed choice.
    const int mode = rdoQueue->Checked() ? 0 : rdoRealTime->Checked() ? 1 : 2;
    environment[10] = mode;
    if (mode == 2 && !SetRunTime(environment)) {
        // Without a run time, slot 10 falls back to 0 and the submission stops with a message.
        environment[10] = 0;
        ReportMessage("E;000005", VarArrayOf({GetMessageText("I", "000009") + GetMessageText("I", "000010")}));
        return false;
    }
    // Receivers are sent only while notification is ticked; the stored list survives unticking.
    environment[12] = chkNotify->Checked() ? NotifyReceivers : std::string();
    return true;
}

// Slot 11 for a timed or periodic run; false when no run time can be formed.
bool TfrmBaseOpt::SetRunTime(Variant& environment) {
    try {
        double runDate = 0;
        if (IsPeriodic()) BuildCycleDefinition();
        const bool hourly = IsPeriodic() && CycleKind() == kHourlyKind;
        if (IsPeriodic()) {
            // An incomplete cycle, such as blank hours, means no run time.
            if (!CycleDefinitionComplete()) return false;
            // An hourly cycle runs first at submission: its day is today.
            FirstRunDate = hourly ? FormatDateTime("yyyymmdd", Date())
                                  : GetCycleStartDate(NormalizeDate(meStartDate->Text()), CycleDefinition);
            if (FirstRunDate.empty() || !IsValidYmd(FirstRunDate)) return false;
            runDate = YmdToDate(FirstRunDate);
            // The run time comes from the period page, and the seconds are always zero.
            edHour->SetText(sePeriodHour->Text());
            edMin->SetText(sePeriodMin->Text());
            edSec->SetText("00");
        } else {
            // A day past the month's end would roll over silently: such a text is no date.
            const std::string ymd = NormalizeDate(edDate->Text());
            if (ymd.empty() || !IsValidYmd(ymd)) return false;
            runDate = ParseDateStyle(edDate->Text(), GetDateStyle(), GetDateSeparator());
            // A ParseDateStyle result of 0 is taken as no date.
            if (runDate == 0) return false;
        }
        // An hourly run keeps the submission time that GetEnvironment has already written into
        // slot 11.
        if (!hourly)
            environment[11] = Variant::FromDate(
                runDate + EncodeTime(StrToInt(Trim(edHour->Text())), StrToInt(Trim(edMin->Text())),
                                     StrToInt(Trim(edSec->Text())), 0));
        return true;
    } catch (const std::exception&) {
        // Any throw, such as from EncodeTime or from StrToInt on a bad spin text, means no run
        // time.
        return false;
    }
}

bool TfrmBaseOpt::CollectOptions() {
    const bool collected = TfrmBaseGene::CollectOptions();
    if (!collected || !IsPeriodic()) return collected;
    try {
        const Variant schedule = ScheduleRecord();
        const Variant& texts = OptionPackage[1];
        const Variant& values = OptionPackage[2];
        const Variant dynamicList = DynamicFieldList(texts, values);
        // ResolveDynamicDates receives an empty first slot, the values, the schedule and the rule
        // list, along with the first run date as SetRunTime last formed it.
        Variant moved = ResolveDynamicDates(VarArrayOf({Variant(), values, schedule, dynamicList}), FirstRunDate);
        // A result that is not an array means the dates could not be moved. The package is emptied
        // and the submission stops.
        if (!VarIsArray(moved)) {
            ReportMessage("E;000030", VarArrayOf({GetMessageText("I", "000011")}));
            OptionPackage.Clear();
            return false;
        }
        // The package grows to five slots: [0] as it was, the texts, the moved values, the
        // schedule and the rule list.
        OptionPackage = VarArrayOf({OptionPackage[0], texts, std::move(moved), schedule, dynamicList});
        return true;
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        OptionPackage.Clear();
        return false;
    }
}

// An entry goes with the position of its control's option. Entries of controls that are no option,
// and ranges whose value is a list of rows rather than a range, cannot be moved and stay out.
Variant TfrmBaseOpt::DynamicFieldList(const Variant& optionTexts, const Variant& optionValues) const {
    // Slot 0 holds the count, which is filled in once all entries are known.
    std::vector<Variant> list{Variant(0)};
    for (const std::string& entry : DynamicFieldEntries) {
        const std::vector<std::string> fields = SplitRuleEntry(entry);
        if (fields.size() < 2) continue;
        for (int p = optionTexts.LowBound(); p <= optionTexts.HighBound(); ++p) {
            // Field 1 of the entry is the control name, matched against each option's name; only
            // the first match is used.
            if (!SameText(Trim(VarToStr(ElementOr(optionTexts[p], 1))), Trim(fields[1]))) continue;
            const Variant& value = ElementOr(optionValues, p);
            const bool listValue = fields[0] == "0" && !(VarIsArray(value) && VarToStr(ElementOr(value, 0)) == "\x04");
            // Example: an entry matched at option 3 is added as the entry, the field separator and
            // "3".
            if (!listValue) list.push_back(entry + kFieldSep + IntToStr(p));
            break;
        }
    }
    // Example: with two entries kept, the list is [2, first, second].
    list[0] = int(list.size() - 1);
    return VarArrayOf(std::move(list));
}

// ---- page change and lookups -------------------------------------------------------------------

void TfrmBaseOpt::pgOptionChange(TObject* sender) {
    TfrmBaseGene::pgOptionChange(sender);
    if (!IsPeriodic()) return;
    BuildCycleDefinition();
    const std::string first = GetCycleStartDate(NormalizeDate(meStartDate->Text()), CycleDefinition);
    edDate->SetEditMask(GetDateMask());
    // edDate mirrors the first run. For a day-based cycle it shows the computed first date and the
    // period time.
    if (CycleKind() != kHourlyKind) {
        edDate->SetText(FormatDateStyle(GetDateStyle(), GetDateSeparator(), YmdToDate(first)));
        edHour->SetText(sePeriodHour->Text());
        edMin->SetText(sePeriodMin->Text());
    } else {
        // An hourly cycle starts at submission, so today's date and the current hour and minute
        // are shown.
        const double now = Now();
        edDate->SetText(FormatDateStyle(GetDateStyle(), GetDateSeparator(), Date()));
        edHour->SetText(FormatDateTime("hh", now));
        edMin->SetText(FormatDateTime("nn", now));
    }
}

void TfrmBaseOpt::HandleLookupKey(Word& key, TWinControl* control) {
    TfrmBaseGene::HandleLookupKey(key, control);
    auto* edit = dynamic_cast<TMaskEdit*>(control);
    // Only the three date edits open the date picker.
    if (!edit || (edit != edDate && edit != meStartDate && edit != meEndDate)) return;
    const std::string date = PickDate(edit->Text());
    // An empty pick leaves the text as it was.
    if (!date.empty()) edit->SetText(date);
}

// ---- notification ------------------------------------------------------------------------------

void TfrmBaseOpt::chkNotifyClick(TObject*) {
    const bool ticked = chkNotify->Checked();
    btnNotify->SetEnabled(ticked);
    // The user alone, told by message.
    if (ticked && NotifyReceivers.empty())
        NotifyReceivers = "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"" + EscapeXmlAttribute(UserId) +
                          "\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>";
}

void TfrmBaseOpt::btnNotifyClick(TObject*) {
    // Each query reads column MA003 of one settings row and takes the first column of the first
    // row. An answer that is not an array leaves the setting as it was.
    const auto readSetting = [this](const char* statement, std::string& setting) {
        Variant args = VarArrayOf({statement, "MA003"}), answer;
        CallCounter("SimpleSQL", args, answer);
        if (VarIsArray(answer)) setting = VarToStr(ElementOr(ElementOr(answer, 0), 0));
    };
    readSetting("SELECT MA003 FROM KRVINTMA WHERE MA001='StartupPortal' ", PortalStartup);
    readSetting("SELECT MA003 FROM KRVINTMA WHERE MA001='Portal WS' ", PortalServiceAddress);
    NotifyReceivers = EditReceivers(this, NotifyReceivers, PortalStartup, PortalServiceAddress);
}

// ---- submission --------------------------------------------------------------------------------

void TfrmBaseOpt::btnOkClick(TObject*) {
    if (!CollectOptions()) return;
    std::string number, failure;
    try {
        // The package is sent as wide text in the server's code page, and the reply is the job
        // number.
        number = TAppServerCall::Request(AppServer, VarToWideCP(OptionPackage, kServerPackageCodePage));
    } catch (const std::exception& error) {
        failure = ExceptionText(error);
    }
    // The submission is accepted only with no exception and a non-blank number that is not "ERROR"
    // in any case.
    if (failure.empty() && !Trim(number).empty() && !SameText(Trim(number), "ERROR")) {
        // ParseMessageId marks a signed number as not shown, so "I;-000004" logs the job number
        // instead of showing it.
        ReportMessage(ShowSubmitMessage ? "I;000004" : "I;-000004", VarArrayOf({number}));
        ResultState = 1;
        ResultText = number;
        if (CloseAfterSubmit) Close();
        return;
    }
    ReportJobRefused(failure);
}

void TfrmBaseOpt::ReportJobRefused(std::string failure) {
    // Without an exception text, the server is asked for its own error description.
    if (failure.empty()) {
        try {
            failure = TAppServerCall::ErrorDescript(AppServer);
        } catch (const std::exception& error) {
            failure = ExceptionText(error);
        }
    }
    ReportMessage("E;000013", VarArrayOf({ToDisplay(failure)}));
}

void TfrmBaseOpt::btnSpdClick(TObject*) {
    // The menu pops up at btnOk's bottom-left corner, in screen coordinates.
    const TPoint corner = btnOk->ClientToScreen(TPoint{0, btnOk->Height()});
    pmOKExit->Popup(corner.X, corner.Y);
}

void TfrmBaseOpt::miOKExitClick(TObject*) {
    // The choice stays set for later plain OK clicks as well.
    CloseAfterSubmit = true;
    btnOk->Click();
}

void TfrmBaseOpt::miOKNoExitClick(TObject*) {
    CloseAfterSubmit = false;
    btnOk->Click();
}

void TfrmBaseOpt::btnCancelClick(TObject* sender) {
    TfrmBaseGene::btnCancelClick(sender);
    // 2 marks a cancel, but a form that has already submitted keeps 1.
    if (ResultState != 1) ResultState = 2;
}

}  // namespace krv
