/*
 * Defines the test job form and the fixture that opens it against an in-process application
 * server. The form's constructor places a year-month edit, a date edit and a range panel on the
 * first option page. InitProgramSettings then tells the base form which of these are date,
 * year-month and required fields, and the GetOption overrides fill slots 1 to 3 before the base
 * class runs. SetUp builds the company database, writes client settings naming the in-process
 * server and registers that server, all before any OpenForm. TearDown frees a form that is still
 * alive and undoes the registration and settings.
 */
#include "tests/opt/OptFormFixture.h"

#include "platform/Dispatch.h"
#include "platform/TypInfo.h"
#include "tests/forms/ScriptedPeers.h"
#include "tests/server/CompanyDb.h"

namespace krv::opttest {

const TClassInfo& TfrmZpnr41::StaticClassInfo() {
    // The class is registered under its own name with TfrmBaseOpt as parent; the function-local
    // static builds it on the first call only.
    static const TClassInfo info = TClassBuilder<TfrmZpnr41>("TfrmZpnr41", TfrmBaseOpt::StaticClassInfo()).Build();
    return info;
}

TfrmZpnr41::TfrmZpnr41(TComponent* owner) : TfrmBaseOpt(owner) {
    // Tab orders 0, 1 and 2 follow the same order as the option slots 1, 2 and 3 used by
    // GetOptionTexts and GetOptionValues.
    me01 = new TMaskEdit(this);
    me01->SetName("me01");
    me01->SetParent(tsOption1);
    me01->SetBounds(80, 8, 70, 21);
    me01->SetTabOrder(0);
    ed02 = new TMaskEdit(this);
    ed02->SetName("ed02");
    ed02->SetParent(tsOption1);
    ed02->SetBounds(80, 36, 85, 21);
    ed02->SetTabOrder(1);
    sp03 = new TSelectPanel(this);
    sp03->SetName("sp03");
    sp03->SetParent(tsOption1);
    sp03->SetBounds(8, 64, 300, 80);
    sp03->SetCaption("期间");
    sp03->SetStyle(sp_Range);
    sp03->SetTabOrder(2);
}

void TfrmZpnr41::InitProgramSettings() {
    TfrmBaseOpt::InitProgramSettings();
    // Three options of its own, matching slots 1 to 3; the submission test expects the base
    // class's edPrintDate as a fourth text after them.
    SetOwnOptionCount(3);
    SetDateFields("ed02,sp03");
    SetYearMonthFields("me01");
    SetRequiredFields("me01");
}

// Each slot is a [caption, control name] pair; the base call runs after slots 1 to 3 are set, and
// its result is returned.
bool TfrmZpnr41::GetOptionTexts(Variant& texts, int count) {
    texts[1] = VarArrayOf({"年月", "me01"});
    texts[2] = VarArrayOf({"截止日期", "ed02"});
    texts[3] = VarArrayOf({"期间", "sp03"});
    return TfrmBaseOpt::GetOptionTexts(texts, count);
}

bool TfrmZpnr41::GetOptionValues(Variant& values, int count) {
    // With "202405" and "20240513" typed, the submission test expects 202405 and 20240513 here;
    // PutPanelValue writes sp03's range into slot 3 as a nested array.
    values[1] = NormalizeYearMonth(me01->Text());
    values[2] = NormalizeDate(ed02->Text());
    PutPanelValue(sp03, values, 3);
    return TfrmBaseOpt::GetOptionValues(values, count);
}

void OptFormTest::SetUp() {
    // Leftover messages, recorded dialogs and the user driver's state are cleared so each test
    // starts with an empty dialog log.
    Application->ClearMessages();
    HeadlessDialogDriver().Reset();
    user.Reset();
    // The database must exist before the server is registered on it; CreateOleObject then yields
    // the server that Jobs and StoredPackage query.
    apptest::NewCompanyDatabase(database_);
    PointAt("127.0.0.1", 211);
    RegisterAppServer(database_);
    server_ = CreateOleObject(kAppServerClassName);
    host_ = std::make_shared<THostServices>(database_);
}

void OptFormTest::PointAt(const std::string& address, int port) {
    SetRegistryFilePath(testing::WriteClientSettings(folder_.Path(), address, port));
}

void OptFormTest::TearDown() {
    // Pending messages run first so a close already posted can destroy the form and set
    // destroyed_; only a form still alive is then freed.
    Application->ProcessMessages();
    if (form_ && !destroyed_) form_->Free();
    Application->ClearMessages();
    server_.Clear();
    UnregisterComObjectFactory(kAppServerClassName);
    // The empty path undoes PointAt.
    SetRegistryFilePath("");
}

TfrmZpnr41* OptFormTest::OpenForm() {
    // A previous form still alive is freed first; destroyed_ is reset and its address given to the
    // form, whose destructor sets it, so tests can tell when a submit or cancel closed the form.
    if (form_ && !destroyed_) form_->Free();
    destroyed_ = false;
    form_ = Create<TfrmZpnr41>(nullptr);
    form_->destroyed = &destroyed_;
    form_->SetModuleFileName("/opt/krv/ZPNR41C.so");
    form_->HostServices = Variant(DispatchPtr(host_));
    // Initialize gets the start-up arguments as the host passes them; on failure the form's
    // message log is printed with the failed expectation.
    EXPECT_TRUE(form_->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""}))) << form_->MessageTextLog;
    form_->Show();
    return form_;
}

Variant OptFormTest::Jobs() const { return DispatchCall(server_, "ListJobs", {}); }

Variant OptFormTest::StoredPackage(const std::string& number) const {
    // The cast reaches past the dispatch interface to the server object itself; a number not in
    // the queue yields an empty Variant.
    const auto job = static_cast<TAppServer&>(*server_.AsDispatch()).FindJob(number);
    return job ? job->package : Variant();
}

std::vector<std::string> OptFormTest::Shown() const {
    std::vector<std::string> shown;
    // Records are kept in the order shown, so tests compare the whole sequence.
    for (const TDialogRecord& record : HeadlessDialogDriver().Records())
        shown.push_back(std::to_string(int(record.type)) + "|" + record.text);
    return shown;
}

}  // namespace krv::opttest
