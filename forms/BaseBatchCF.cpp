/*
 * Turns the options form into a batch-job form that can run the job at once as well as submit it
 * in the background. A direct run collects the option package and asks the application server for
 * a job number. It then runs the job in this process when the server is local, or through the
 * server otherwise, and writes one ADMTC completion-notice row for each notice definition of the
 * program. Last it shows the outcome and, unless the run itself failed, sends the message log back
 * to the server. Notices use a connection of their own, opened on first use, with Query2 reading
 * definitions and Query3 numbering and inserting rows.
 */
#include "forms/BaseBatchCF.h"

#include "controls/DBLabel.h"
#include "forms/BaseGeneU.h"
#include "forms/OuterServices.h"
#include "platform/Buttons.h"
#include "platform/KrADO.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "platform/XmlDom.h"
#include "runtime/LibStrs.h"
#include "runtime/WebServiceXml.h"

namespace krv {

namespace {

// The job number that means the server refused the run; it is compared with SameText, and
// RequestDirectRun also returns it when the call throws or answers nothing.
constexpr const char* kRefused = "ERROR";
// The preset mode that runs the job at once.
constexpr int kDirectRunPreset = 5;
// Another client numbering a notice of the same day at the same moment: the loser numbers again.
constexpr int kNoticeAttempts = 20;
// Removed from every notice body before the body is stored in TC008.
constexpr const char* kNoticeMarker = "[**********]";
// Put in front of the renamed Receiver element, so the stored receivers text is a complete
// document that carries its encoding label.
constexpr const char* kReceiversDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
constexpr const char* kAlertName = "TfrmBaseBatch";

// Both table names carry a "$$" prefix, which WriteCompletionNotices replaces with the database
// name and "..", so "$$TMCMD" becomes "<db>..TMCMD". Only rows whose MC005 matches the upper-cased
// program code and whose MD004 equals the bound value are read.
constexpr const char* kNoticeDefinitions =
    " SELECT MD001, MD002, MD003, MD006, ISNULL(MD007, '') MD007  FROM $$TMCMD  LEFT JOIN $$TMCMC ON MC001 = MD001 "
    "AND MC002 = MD002  WHERE UPPER(MC005) = :MC005  AND MD004 = :MD004 ";
// Asked for the server's clock rather than this machine's, so notice numbers and times from
// different clients share one clock.
constexpr const char* kDatabaseTime = " SELECT GETDATE() DATEX ";
// Thirteen named parameters, all filled by InsertNoticeRow; a name missing there leaves its
// parameter unset.
constexpr const char* kInsertNotice =
    " INSERT INTO ADMTC (TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009,  COMPANY, CREATOR, "
    "CREATE_DATE, FLAG)  VALUES (:TC001, :TC002, :TC003, :TC004, :TC005, :TC006, :TC007, :TC008, :TC009,:COMPANY, "
    ":CREATOR, :CREATE_DATE, :FLAG) ";

// The machine's short name as the server records it: at most 15 bytes, "Unknown" when unknown.
std::string ComputerName() {
    // Only the part before the first dot is kept, then at most 15 bytes: "pc01.lan" gives "pc01",
    // and a name without a dot is kept whole before the cut.
    const std::string host = GetComputerName();
    const std::string name = host.substr(0, host.find('.')).substr(0, 15);
    return name.empty() ? "Unknown" : name;
}

// The Receiver element renamed Root, children and attributes as they stand: only the outer tags
// change, so a nested element or text that happens to hold "Receiver>" stays intact.
std::string ReceiversDocument(const XmlNode& receiver) {
    // For "<Receiver a=\"1\"><To/></Receiver>" the name has 8 characters, so everything after
    // "<Receiver" is kept behind "<Root", and the trailing "</Receiver>" becomes "</Root>". A
    // self-closing "<Receiver/>" becomes "<Root/>" and has no closing tag to replace.
    const std::string xml = receiver.XmlA();
    const std::string name = receiver.NodeNameA();
    const std::string closing = "</" + name + ">";
    std::string root = "<Root" + xml.substr(1 + name.size());
    if (root.size() >= closing.size() && root.compare(root.size() - closing.size(), closing.size(), closing) == 0)
        root.replace(root.size() - closing.size(), closing.size(), "</Root>");
    return Trim(kReceiversDeclaration + root);
}

}  // namespace

// The text is split on "||": field 1 is the XML, field 2 the body and field 3 the subject. The
// notice is filled only on success, so a caller must ignore it when false is returned.
bool ParseNoticeDefinition(const std::string& md007, TCompletionNotice& notice, std::string& reason) {
    const XmlDocument document = LoadXmlDocument(GetDelimitedItem(md007, "||", 1));
    if (!document.DocumentElement()) {
        reason = "its XML does not load: " + document.ParseError().Reason;
        return false;
    }
    // Both paths are absolute, so the Receiver element and the Title attribute must sit directly
    // under an MD007 element.
    const XmlNode receiver = document.Node().SelectSingleNode("//MD007/Receiver");
    const XmlNode title = document.Node().SelectSingleNode("//MD007/Title/@Value");
    if (!receiver || !title) {
        reason = !receiver ? "it has no element MD007/Receiver" : "it has no attribute MD007/Title/@Value";
        return false;
    }
    // The receivers are checked by loading them again, because a text can be produced even when it
    // no longer loads.
    notice.receivers = ReceiversDocument(receiver);
    // A name holding a character the system code page lacks narrows to "?", which no reader of
    // the notice could load: such a definition is passed over like one without receivers.
    if (!LoadXmlDocument(notice.receivers).DocumentElement()) {
        reason = "its element MD007/Receiver does not convert to the system code page";
        return false;
    }
    notice.title = title.TextA();
    notice.subject = GetDelimitedItem(md007, "||", 3);
    // Field 2 with every marker removed; no other cleaning is done here.
    notice.body = ReplaceAllOf(GetDelimitedItem(md007, "||", 2), kNoticeMarker, "", true);
    return true;
}

// The day's first number is the 8-character day followed by "000001", which makes 14 characters
// and matches the CHAR(14) conversion. When the highest number of the day in either ADMTC or ADMTD
// ends in 000041, the next one ends in 000042. Taking MAX over the union keeps the two tables from
// handing out the same number.
std::string NoticeNumberSql(const std::string& day) {
    return " SELECT (SELECT CASE WHEN MAX(TC001) IS NULL THEN '" + day + "000001" + "' " +
           " ELSE CONVERT(CHAR(14), CAST(MAX(TC001) AS BIGINT) + 1) END " + " FROM " +
           " (SELECT MAX(TC001) TC001 FROM ADMTC WHERE TC004 LIKE '" + day + "%' " + " UNION " +
           " SELECT MAX(TD001) TD001 FROM ADMTD WHERE TD004 LIKE '" + day + "%') B) SEQX ";
}

// ---- the form ----------------------------------------------------------------------------------

const TClassInfo& TfrmBaseBatch::StaticClassInfo() {
    // Registers the published click handlers by name, on top of the options form's class
    // information, so they can be found by name as well as wired directly.
    static const TClassInfo info =
        TClassBuilder<TfrmBaseBatch>("TfrmBaseBatch", TfrmBaseOpt::StaticClassInfo())
            .Creatable()
            .Method("btnQueryClick", &TfrmBaseBatch::btnQueryClick)
            .Method("btnPeriodClick", &TfrmBaseBatch::btnPeriodClick)
            .Build();
    return info;
}

TfrmBaseBatch::TfrmBaseBatch(TComponent* owner) : TfrmBaseOpt(owner) { BuildScreen(); }

TfrmBaseBatch::~TfrmBaseBatch() = default;

// The inherited buttons are moved and relabelled only after the new button is placed on Panel1, so
// the four buttons sit side by side; btnOk becomes the background-run button.
void TfrmBaseBatch::BuildScreen() {
    BeginLoading();
    chkLog = new TCheckBox(this);
    chkLog->SetName("chkLog");
    chkLog->SetParent(tsOption2);
    chkLog->SetBounds(8, 210, 193, chkLog->Height());
    chkLog->SetCaption("生成Log文档");
    chkLog->SetTabOrder(2);

    btnQuery = new TBitBtn(this);
    btnQuery->SetName("btnQuery");
    btnQuery->SetParent(Panel1);
    btnQuery->SetBounds(24, 7, 81, 28);
    btnQuery->SetCaption("直接处理");
    btnQuery->SetHint("直接处理");
    btnQuery->SetShowHint(true);
    btnQuery->SetTabOrder(2);
    btnQuery->OnClick = TNotifyEvent(this, &TfrmBaseBatch::btnQueryClick);

    ADO1 = new TKrADOConnection(this);
    ADO1->SetName("ADO1");
    Query2 = new TKrADOQuery(this);
    Query2->SetName("Query2");
    Query2->SetConnection(ADO1);
    Query3 = new TKrADOQuery(this);
    Query3->SetName("Query3");
    Query3->SetConnection(ADO1);

    btnOk->SetBounds(144, btnOk->Top(), 81, 29);
    btnOk->SetCaption("后台处理");
    btnOk->SetHint("后台处理");
    btnCancel->SetLeft(263);
    btnPeriod->SetBounds(383, btnPeriod->Top(), 81, 29);
    btnPeriod->OnClick = TNotifyEvent(this, &TfrmBaseBatch::btnPeriodClick);
    lblToday->SetCaption("作业日期");
    grpGenTime->SetCaption("运行方式");
    chkNotify->SetTabOrder(4);
    if (auto* okButton = dynamic_cast<TWinControl*>(FindComponent("btnOK01"))) okButton->SetTabOrder(4);
    EndLoading();
}

void TfrmBaseBatch::InitProgramSettings() {
    TfrmBaseOpt::InitProgramSettings();
    // "B" also selects the batch argument layout when the job runs in process.
    ProgramType = "B";
    // Two framework slots follow the form's own options: the log check box and the print date.
    FrameworkOptionCount = 2;
    // The slots for the framework's options, also in a form that adds none of its own.
    SetOwnOptionCount(0);
    ShowCompletionMessage = true;
}

bool TfrmBaseBatch::GetOptionTexts(Variant& texts, int count) {
    const bool result = TfrmBaseOpt::GetOptionTexts(texts, count);
    // Slot count+1 holds the log option; the base form writes the print date to
    // count+FrameworkOptionCount, which is count+2 here. With three own options, OptionCount is 5:
    // slots 1 to 3 are the form's own, 4 is the log and 5 is the print date.
    texts[count + 1] = VarArrayOf({chkLog->Caption(), "chkLog"});
    return result;
}

bool TfrmBaseBatch::GetOptionValues(Variant& values, int count) {
    const bool result = TfrmBaseOpt::GetOptionValues(values, count);
    // Same slot as the log caption in GetOptionTexts.
    values[count + 1] = chkLog->Checked() ? "Y" : "N";
    return result;
}

bool TfrmBaseBatch::Initialize(const Variant& params) {
    const bool result = TfrmBaseOpt::Initialize(params);
    // Initialization sets LocalServer and the program code that the button's state depends on.
    UpdateQueryButton();
    return result;
}

void TfrmBaseBatch::btnPeriodClick(TObject* sender) {
    TfrmBaseOpt::btnPeriodClick(sender);
    UpdateQueryButton();
}

bool TfrmBaseBatch::RunPreset(int mode) {
    const bool result = TfrmBaseOpt::RunPreset(mode);
    // Mode 5 starts a direct run through the button's click, as the user would.
    if (mode == kDirectRunPreset) btnQuery->Click();
    Close();
    return result;
}

void TfrmBaseBatch::UpdateQueryButton() {
    // In-process running needs the server on this machine; a periodic job is left to the
    // background path.
    bool enabled = LocalServer && !IsPeriodic();
    Variant row;
    if (QueryValidator("ADMMB", "11", VarArrayOf({UpperCase(ProgramCode)}), row, false)) {
        const Variant& forbidden = ElementOr(row, 3);
        if (!forbidden.IsArray() && Trim(VarToStr(forbidden)) == "Y") enabled = false;
    }
    btnQuery->SetEnabled(enabled);
}

// ---- direct processing -------------------------------------------------------------------------

void TfrmBaseBatch::btnQueryClick(TObject*) {
    // Disabled while the run lasts, so that no second run starts inside this one.
    btnQuery->SetEnabled(false);
    // UpdateQueryButton runs on both paths, so an exception from the run still leaves the button
    // in its proper state before it propagates.
    try {
        ProcessDirectly();
    } catch (...) {
        UpdateQueryButton();
        throw;
    }
    UpdateQueryButton();
}

void TfrmBaseBatch::ProcessDirectly() {
    // A refused request skips the run and the notices, but still reaches RecordStatus with "ERROR"
    // as its number. A run that fails after it was granted returns before RecordStatus, so the
    // server gets no status for it.
    if (!CollectOptions()) return;
    const std::string jobNumber = RequestDirectRun();
    if (!SameText(jobNumber, kRefused)) {
        ResultState = 1;
        ResultText = jobNumber;
        if (!RunJob(jobNumber)) {
            // The request stands, but the run has nothing to report to the server or the receivers.
            ShowDialog(GetLangText("TfrmBaseBatch", "sReason", "有问题! 原因: ", true) + "\r" + MessageDisplayLog,
                       mtError, TMsgDlgButtons{mbOK});
            return;
        }
        WriteCompletionNotices();
        if (ShowCompletionMessage)
            ShowDialog(GetLangText("TfrmBaseBatch", "sOver", "处理完毕! ", true) + MessageDisplayLog,
                       mtInformation, TMsgDlgButtons{mbOK});
    }
    RecordStatus(jobNumber);
}

std::string TfrmBaseBatch::RequestDirectRun() {
    std::string jobNumber;
    std::string failure;
    try {
        // The option package is sent as wide text in the server's code page, together with this
        // machine's short name.
        jobNumber = Trim(TAppServerCall::Request1(AppServer, VarToWideCP(OptionPackage, kServerPackageCodePage), ComputerName()));
    } catch (const std::exception& error) {
        failure = ExceptionText(error);
    }
    // No number at all is a refusal too.
    if (!failure.empty() || jobNumber.empty()) jobNumber = kRefused;
    if (!SameText(jobNumber, kRefused)) return jobNumber;
    // failure is empty when the server itself answered with the refusal, or with nothing.
    ReportJobRefused(failure);
    return jobNumber;
}

bool TfrmBaseBatch::RunJob(const std::string& jobNumber) {
    // The option values as the server received them, back in narrow text.
    Variant values = VarToAnsiCP(VarToWideCP(ElementOr(OptionPackage, 2), kServerPackageCodePage), kServerPackageCodePage);
    Variant number = jobNumber;
    // The step number is the first eight characters of the job number followed by "0001".
    const std::string step = Copy(jobNumber, 1, 8) + "0001";
    try {
        // LocalServer was set when the form connected; in that case the module is loaded in this
        // process instead of being run by the server.
        if (LocalServer)
            return PrepareServerModule(number, ProgramCode, "", CompanyId, UserId, ServerClassName, ProgramType,
                                       DatabaseName, values, 1, step);
        TAppServerCall::ExecSvrDLL(AppServer, number, ProgramCode, "", CompanyId, UserId, ServerClassName,
                                   ProgramType, DatabaseName, values, 1, step, ProductNumber);
        return true;
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return false;
    }
}

void TfrmBaseBatch::RecordStatus(const std::string& jobNumber) {
    Variant number = jobNumber;
    try {
        // The log sent is MessageTextLog, which holds every message and error this run reported.
        TAppServerCall::UpdateStatus1(AppServer, number, MessageTextLog, Now());
    } catch (const std::exception&) {
        // The run is over either way; the server's record is only a report.
    }
}

// ---- completion notices ------------------------------------------------------------------------

void TfrmBaseBatch::WriteCompletionNotices() {
    // The name is spliced into the statement: anything but a plain name could end it.
    if (!IsPlainDatabaseName(DatabaseName)) {
        LogNoticeFailure("Completion notices not written: \"" + DatabaseName + "\" is no database name");
        return;
    }
    try {
        ConnectNoticeDatabase();
        // The name was checked above because it is pasted into the statement; the program code and
        // the type are bound as parameters.
        Query2->SetSQL(ReplaceAllOf(kNoticeDefinitions, "$$", DatabaseName + "..", true));
        Query2->Parameters().ParamByName("MC005").SetValue(UpperCase(ProgramCode));
        Query2->Parameters().ParamByName("MD004").SetValue("6");
        Query2->Open();
        for (Query2->First(); !Query2->Eof(); Query2->Next()) {
            const std::string md007 = Query2->FieldByName("MD007").AsString();
            // Definitions whose MD007 is blank are passed over without an alert.
            if (Trim(md007).empty()) continue;
            TCompletionNotice notice;
            std::string reason;
            if (ParseNoticeDefinition(md007, notice, reason))
                InsertNotice(notice);
            else
                WriteAlertLog(kAlertName,
                              "Completion notice " + Query2->FieldByName("MD001").AsString() + "/" +
                                  Query2->FieldByName("MD002").AsString() + " skipped: " + reason,
                              "D");
        }
        // An exception skips the Close, and the next use of Query2 starts with SetSQL.
        Query2->Close();
    } catch (const std::exception& error) {
        LogNoticeFailure("Completion notices not written: " + ExceptionText(error));
    }
}

void TfrmBaseBatch::ConnectNoticeDatabase() {
    // Later calls reuse the open connection.
    if (ADO1->Connected()) return;
    Variant args = VarArrayOf({""});
    Variant connectionString;
    // The connection string comes from the counter service; when that service is missing, the
    // string is empty and Open fails into the caller's catch.
    CallCounter("ResultConnectString", args, connectionString);
    ADO1->SetLoginPrompt(false);
    ADO1->SetConnectionString(VarToStr(connectionString));
    ADO1->Open();
}

std::string TfrmBaseBatch::DatabaseTime() {
    Query3->SetSQL(kDatabaseTime);
    Query3->Open();
    // A 17-character stamp; its first eight characters are the day used to number the notice.
    const std::string time = FormatDateTime("YYYYMMDDHHNNSSZZZ", Query3->FieldByName("DATEX").AsDateTime());
    Query3->Close();
    return time;
}

// The number is read and used inside one transaction. On SQLite the transaction holds the write
// lock from its start, so no other writer numbers meanwhile; elsewhere a writer that took the same
// number first makes the insert fail on the key, and the notice is numbered again.
void TfrmBaseBatch::InsertNotice(const TCompletionNotice& notice) {
    // Only a key violation leads to another attempt, with a fresh time and number; after 20 such
    // failures the notice is logged and dropped.
    for (int attempt = 1;; ++attempt) {
        try {
            ADO1->RunInTransaction([&] {
                const std::string time = DatabaseTime();
                Query3->SetSQL(NoticeNumberSql(time.substr(0, 8)));
                Query3->Open();
                const std::string number = Trim(Query3->FieldByName("SEQX").AsString());
                Query3->Close();
                InsertNoticeRow(number, time, notice);
            });
            return;
        } catch (const EKeyViolation& error) {
            if (attempt == kNoticeAttempts) {
                LogNoticeFailure("Completion notice not written: " + error.Message());
                return;
            }
        } catch (const EDatabaseError& error) {
            LogNoticeFailure("Completion notice not written: " + error.Message());
            return;
        }
    }
}

void TfrmBaseBatch::InsertNoticeRow(const std::string& number, const std::string& time,
                                    const TCompletionNotice& notice) {
    Query3->SetSQL(kInsertNotice);
    TKrADOParameters& params = Query3->Parameters();
    const std::pair<const char*, Variant> values[] = {
        {"TC001", number},         {"TC002", UserId},        {"TC003", notice.receivers},
        {"TC004", time},           {"TC005", "N"},           {"TC006", notice.title},
        {"TC007", notice.subject}, {"TC008", notice.body},   {"TC009", "4"},
        {"COMPANY", CompanyId},    {"CREATOR", UserId},      {"CREATE_DATE", time},
        {"FLAG", 1},
    };
    // Every parameter of kInsertNotice is set before ExecSQL.
    for (const auto& [name, value] : values) params.ParamByName(name).SetValue(value);
    Query3->ExecSQL();
}

void TfrmBaseBatch::LogNoticeFailure(const std::string& text) {
    // The failure goes to both the form's message logs and the alert log.
    ReportError(text);
    WriteAlertLog(kAlertName, text, "D");
}

}  // namespace krv
