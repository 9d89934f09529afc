#include "forms/BaseOpt.h"

#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "platform/TypInfo.h"

namespace krv {

namespace {

template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name) {
    T* control = new T(owner);
    control->SetName(name);
    control->SetParent(parent);
    return control;
}

template <class T>
T* MakeAt(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width, int height) {
    T* control = Make<T>(owner, parent, name);
    control->SetBounds(left, top, width, height);
    return control;
}

TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left, int top) {
    TLabel* label = Make<TLabel>(owner, parent, name);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
    return label;
}

TSpinEdit* MakeSpin(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
                    int minValue, int maxValue, int value) {
    auto* spin = MakeAt<TSpinEdit>(owner, parent, name, left, top, width, 21);
    spin->SetMinValue(minValue);
    spin->SetMaxValue(maxValue);
    spin->SetValue(value);
    return spin;
}

TComboBox* MakeList(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
                    std::initializer_list<const char*> items) {
    auto* list = MakeAt<TComboBox>(owner, parent, name, left, top, width, 21);
    list->SetStyle(csDropDownList);
    for (const char* item : items) list->Items()->Add(item);
    list->SetItemIndex(0);
    return list;
}

TRadioButton* MakeRadio(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left,
                        int top, int width) {
    auto* radio = MakeAt<TRadioButton>(owner, parent, name, left, top, width, 17);
    radio->SetCaption(caption);
    return radio;
}

const std::initializer_list<const char*> kWeekdays = {"星期日", "星期一", "星期二", "星期三",
                                                      "星期四", "星期五", "星期六"};

}  // namespace

const TClassInfo& TfrmBaseOpt::StaticClassInfo() {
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
    grpGenTime = MakeAt<TGroupBox>(this, tsOption2, "grpGenTime", 8, 41, 220, 115);
    grpGenTime->SetCaption("生成时间");
    rdoRealTime = MakeRadio(this, grpGenTime, "rdoRealTime", "实时生成信息", 5, 12, 200);
    rdoRealTime->SetHint("信息需要立即生成");
    rdoQueue = MakeRadio(this, grpGenTime, "rdoQueue", "放入工作队列", 5, 28, 200);
    rdoQueue->SetHint("排入工作队列等候运行");
    rdoExceptTime = MakeRadio(this, grpGenTime, "rdoExceptTime", "在下列时间生成信息", 5, 43, 200);
    rdoExceptTime->SetHint("按设置时间生成报表");
    pnlTime = MakeAt<TPanel>(this, grpGenTime, "pnlTime", 15, 60, 200, 50);
    pnlTime->SetCaption("");
    pnlTime->SetBevelOuter(bvNone);
    edDate = MakeAt<TMaskEdit>(this, pnlTime, "edDate", 1, 1, 85, 21);
    edDate->SetHint("[F2]日期快手");
    btnDate = Make<TF2Button>(this, pnlTime, "btnDate");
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
    rdoQueue->SetChecked(true);
    pnlTime->SetEnabled(false);

    chkNotify = MakeAt<TCheckBox>(this, tsOption2, "chkNotify", 10, 162, 90, 17);
    chkNotify->SetCaption("完成后通知");
    btnNotify = Make<TF2Button>(this, tsOption2, "btnNotify");
    btnNotify->SetAutoAlign(false);
    btnNotify->SetBounds(108, 156, 23, 22);
    btnNotify->SetHint("选择需要通知的用户");
    btnNotify->SetGlyphIndex(39);
    btnNotify->SetEnabled(false);
    grpAlarm = MakeAt<TGroupBox>(this, tsOption2, "grpAlarm", 240, 41, 120, 60);
    grpAlarm->SetCaption("通知方式");
    grpAlarm->SetVisible(false);
    chkBBCall = MakeAt<TCheckBox>(this, grpAlarm, "chkBBCall", 8, 16, 100, 17);
    chkBBCall->SetCaption("B.B.CALL");
    chkBBCall->SetVisible(false);
    chkShowMessage = MakeAt<TCheckBox>(this, grpAlarm, "chkShowMessage", 8, 36, 100, 17);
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

    gbCycleStyle = MakeAt<TGroupBox>(this, tsPeriodOption, "gbCycleStyle", 8, 36, 500, 100);
    gbCycleStyle->SetCaption("循环模式");
    rdoEveryday = MakeRadio(this, gbCycleStyle, "rdoEveryday", "每天", 10, 16, 80);
    rdoEveryWeek = MakeRadio(this, gbCycleStyle, "rdoEveryWeek", "每周", 10, 36, 80);
    rdoEveryMonth = MakeRadio(this, gbCycleStyle, "rdoEveryMonth", "每月", 10, 56, 80);
    rbEveryHour = MakeRadio(this, gbCycleStyle, "rbEveryHour", "每小时", 10, 76, 80);

    pnDay = MakeAt<TPanel>(this, gbCycleStyle, "pnDay", 110, 13, 380, 80);
    pnDay->SetBevelOuter(bvNone);
    pnDay->SetCaption("");
    MakeLabel(this, pnDay, "lblDay1", "每", 4, 6);
    meDay = MakeSpin(this, pnDay, "meDay", 24, 2, 50, 1, 999, 1);
    MakeLabel(this, pnDay, "lblDay2", "天", 78, 6);

    pnWeek = MakeAt<TPanel>(this, gbCycleStyle, "pnWeek", 110, 13, 380, 80);
    pnWeek->SetBevelOuter(bvNone);
    pnWeek->SetCaption("");
    MakeLabel(this, pnWeek, "lblWeek1", " 重复于每", 4, 6);
    meWeek = MakeSpin(this, pnWeek, "meWeek", 64, 2, 45, 1, 99, 1);
    MakeLabel(this, pnWeek, "lblWeek2", "周的", 113, 6);
    cboDayofWeek = MakeList(this, pnWeek, "cboDayofWeek", 143, 2, 80, kWeekdays);

    pnMonth = MakeAt<TPanel>(this, gbCycleStyle, "pnMonth", 110, 13, 380, 80);
    pnMonth->SetBevelOuter(bvNone);
    pnMonth->SetCaption("");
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

    pnEveryHour = MakeAt<TPanel>(this, gbCycleStyle, "pnEveryHour", 103, 70, 380, 25);
    pnEveryHour->SetBevelOuter(bvNone);
    pnEveryHour->SetCaption("");
    MakeLabel(this, pnEveryHour, "lblEveryHour1", "每隔", 4, 6);
    edEveryHour = MakeAt<TEdit>(this, pnEveryHour, "edEveryHour", 36, 2, 50, 21);
    edEveryHour->SetMaxLength(6);
    edEveryHour->SetText("1");
    MakeLabel(this, pnEveryHour, "lblEveryHour2", "小时处理一次数据", 90, 6);
    rdoEveryday->SetChecked(true);
    rdomonth_1->SetChecked(true);
    pnWeek->SetVisible(false);
    pnMonth->SetVisible(false);
    pnEveryHour->SetVisible(false);

    gbCycleRang = MakeAt<TGroupBox>(this, tsPeriodOption, "gbCycleRang", 8, 140, 500, 75);
    gbCycleRang->SetCaption("循环范围");
    lblPeriod11 = MakeLabel(this, gbCycleRang, "lblPeriod11", "开始日期", 10, 20);
    meStartDate = MakeAt<TMaskEdit>(this, gbCycleRang, "meStartDate", 66, 16, 85, 21);
    btnStartDate = Make<TF2Button>(this, gbCycleRang, "btnStartDate");
    btnStartDate->SetGlyphIndex(9);
    btnStartDate->SetF2Control(meStartDate);
    rbCycleRang_1 = MakeRadio(this, gbCycleRang, "rbCycleRang_1", "没有退出日期", 200, 12, 120);
    rbCycleRang_2 = MakeRadio(this, gbCycleRang, "rbCycleRang_2", "在反复", 200, 32, 60);
    meCycleRang_2 = MakeSpin(this, gbCycleRang, "meCycleRang_2", 262, 30, 50, 1, 999, 1);
    MakeLabel(this, gbCycleRang, "lblCycleRang_2", "次后退出", 316, 34);
    rbCycleRang_3 = MakeRadio(this, gbCycleRang, "rbCycleRang_3", "退出日期", 200, 52, 80);
    meEndDate = MakeAt<TMaskEdit>(this, gbCycleRang, "meEndDate", 282, 50, 85, 21);
    btnEndDate = Make<TF2Button>(this, gbCycleRang, "btnEndDate");
    btnEndDate->SetGlyphIndex(9);
    btnEndDate->SetF2Control(meEndDate);
    rbCycleRang_1->SetChecked(true);

    gbDynamicFields = MakeAt<TGroupBox>(this, tsPeriodOption, "gbDynamicFields", 8, 219, 500, 110);
    gbDynamicFields->SetCaption("变动字段");
    lblCondition2 = MakeLabel(this, gbDynamicFields, "lblCondition2", "   条件:", 4, 20);
    cbocondition = MakeList(this, gbDynamicFields, "cbocondition", 56, 16, 200, {});
    BuildDynamicPanels();

    // Bottom panel: the period button left, the arrow of the split submit button beside OK.
    btnPeriod = MakeAt<TSpeedButton>(this, Panel1, "btnPeriod", 8, 9, 75, 25);
    btnPeriod->SetCaption("周期性");
    btnPeriod->SetHint("周期性工作设置");
    btnPeriod->SetGroupIndex(1);
    btnPeriod->SetAllowAllUp(true);
    btnSpd = MakeAt<TSpeedButton>(this, Panel1, "btnSpd", 405, 9, 12, 25);
    btnOK02 = MakeAt<TBitBtn>(this, Panel1, "btnOK02", 330, 9, 75, 25);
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

    BindHandlers();
    EndLoading();
}

void TfrmBaseOpt::BuildDynamicPanels() {}

void TfrmBaseOpt::BindHandlers() {}

// ---- stubs filled in below -----------------------------------------------------------------------

bool TfrmBaseOpt::Initialize(const Variant& params) { return TfrmBaseGene::Initialize(params); }
void TfrmBaseOpt::ConfigureConnection(TSocketConnection& connection) { TfrmBaseGene::ConfigureConnection(connection); }
void TfrmBaseOpt::LayoutSystemPage() { TfrmBaseGene::LayoutSystemPage(); }
void TfrmBaseOpt::AfterRightsLoaded() { TfrmBaseGene::AfterRightsLoaded(); }
void TfrmBaseOpt::SetRequiredFields(const std::string& list) { TfrmBaseGene::SetRequiredFields(list); }
void TfrmBaseOpt::HandleLookupKey(Word& key, TWinControl* control) { TfrmBaseGene::HandleLookupKey(key, control); }
bool TfrmBaseOpt::GetEnvironment(Variant& environment, int count) {
    return TfrmBaseGene::GetEnvironment(environment, count);
}
bool TfrmBaseOpt::CollectOptions() { return TfrmBaseGene::CollectOptions(); }
void TfrmBaseOpt::LoadUserRights() {}
void TfrmBaseOpt::BuildSchemeFieldList() {}
void TfrmBaseOpt::BuildCycleDefinition() {}
void TfrmBaseOpt::PreparePeriodPage() {}
void TfrmBaseOpt::StoreDynamicFieldEntry() {}
bool TfrmBaseOpt::IsPeriodic() const { return btnPeriod->Down(); }
Variant TfrmBaseOpt::ScheduleRecord() { return Variant(); }
Variant TfrmBaseOpt::DynamicFieldList(const Variant&) const { return Variant(); }
void TfrmBaseOpt::FormCreate(TObject* sender) { TfrmBaseGene::FormCreate(sender); }
void TfrmBaseOpt::FormShow(TObject* sender) { TfrmBaseGene::FormShow(sender); }
void TfrmBaseOpt::FormDestroy(TObject* sender) { TfrmBaseGene::FormDestroy(sender); }
void TfrmBaseOpt::btnOkClick(TObject*) {}
void TfrmBaseOpt::btnCancelClick(TObject* sender) { TfrmBaseGene::btnCancelClick(sender); }
void TfrmBaseOpt::btnPeriodClick(TObject*) {}
void TfrmBaseOpt::pgOptionChange(TObject* sender) { TfrmBaseGene::pgOptionChange(sender); }
void TfrmBaseOpt::tsPeriodOptionShow(TObject*) {}
void TfrmBaseOpt::rdoQueueClick(TObject*) {}
void TfrmBaseOpt::rdoExceptTimeClick(TObject*) {}
void TfrmBaseOpt::rdoEverydayClick(TObject*) {}
void TfrmBaseOpt::rdoEveryWeekClick(TObject*) {}
void TfrmBaseOpt::rdoEveryMonthClick(TObject*) {}
void TfrmBaseOpt::rdomonth_1Click(TObject*) {}
void TfrmBaseOpt::rdomonth_2Click(TObject*) {}
void TfrmBaseOpt::rbEveryHourClick(TObject*) {}
void TfrmBaseOpt::rbCycleRang_1Click(TObject*) {}
void TfrmBaseOpt::rbCycleRang_2Click(TObject*) {}
void TfrmBaseOpt::rbCycleRang_3Click(TObject*) {}
void TfrmBaseOpt::chkNotifyClick(TObject*) {}
void TfrmBaseOpt::btnNotifyClick(TObject*) {}
void TfrmBaseOpt::btnSpdClick(TObject*) {}
void TfrmBaseOpt::miOKExitClick(TObject*) {}
void TfrmBaseOpt::miOKNoExitClick(TObject*) {}
void TfrmBaseOpt::cboconditionChange(TObject*) {}
void TfrmBaseOpt::DynamicCheckClick(TObject*) {}
void TfrmBaseOpt::DynamicControlChange(TObject*) {}
void TfrmBaseOpt::DynamicControlEnter(TObject*) {}
void TfrmBaseOpt::CycleCountExit(TObject*) {}
void TfrmBaseOpt::meMonth_DExit(TObject*) {}
void TfrmBaseOpt::SpinZeroExit(TObject*) {}
void TfrmBaseOpt::edEveryHourExit(TObject*) {}
void TfrmBaseOpt::edEveryHourKeyPress(TObject*, char&) {}
void TfrmBaseOpt::meEndDateExit(TObject*) {}
void TfrmBaseOpt::meCycleRang_2Change(TObject*) {}
void TfrmBaseOpt::meEndDateChange(TObject*) {}

}  // namespace krv
