// The batch form: the options form of a batch job, which can also run the job at once on the
// application server or in this process and then writes the completion notices.
#pragma once

#include <string>

#include "forms/BaseOpt.h"
#include "platform/Variant.h"

namespace krv {

class TBitBtn;
class TCheckBox;
class TKrADOConnection;
class TKrADOQuery;

// One completion notice row, as the notice definition (its MD007 text) gives it.
struct TCompletionNotice {
    std::string receivers;  // the receivers document (TC003)
    std::string title;      // TC006
    std::string subject;    // TC007, field 3 as it stands
    std::string body;       // TC008, field 2 without the markers, trimmed
};

// The notice of a definition's MD007 text ("XML||text||subject"); false with the reason when
// its XML does not load or lacks the Receiver element or the Title's Value attribute, or when the
// Receiver element, written in the system code page, would no longer load.
bool ParseNoticeDefinition(const std::string& md007, TCompletionNotice& notice, std::string& reason);

// The statement that numbers the next notice of the day ("YYYYMMDD"): the day's highest number in
// ADMTC or ADMTD plus one, or the day followed by 000001.
std::string NoticeNumberSql(const std::string& day);

class TfrmBaseBatch : public TfrmBaseOpt {
    KRV_CLASS(TfrmBaseBatch)
    explicit TfrmBaseBatch(TComponent* owner);
    ~TfrmBaseBatch() override;

    // ---- overrides of the job form's operations -----------------------------------------------
    void InitProgramSettings() override;
    // The inherited slots, then the log option.
    bool GetOptionTexts(Variant& texts, int count) override;
    bool GetOptionValues(Variant& values, int count) override;
    bool Initialize(const Variant& params) override;
    // Mode 5 runs the job at once; the form closes in every case.
    bool RunPreset(int mode) override;

    // ---- direct processing --------------------------------------------------------------------
    // Offered only with the server on this machine, not for a periodic job, and not when the
    // program's master row forbids it.
    void UpdateQueryButton();
    // The job number the server gives the direct run, "ERROR" when it refuses or fails.
    std::string RequestDirectRun();
    // Runs the job in this process or on the server; false (the reason logged) when it failed.
    bool RunJob(const std::string& jobNumber);
    // One ADMTC row for each notice definition of the program.
    void WriteCompletionNotices();

    // ---- published handlers -------------------------------------------------------------------
    void btnQueryClick(TObject* sender);
    void btnPeriodClick(TObject* sender);

    // ---- state --------------------------------------------------------------------------------
    // A successful direct run ends with the completion message.
    bool ShowCompletionMessage = false;

    // ---- components ---------------------------------------------------------------------------
    TCheckBox* chkLog = nullptr;
    TBitBtn* btnQuery = nullptr;
    TKrADOConnection* ADO1 = nullptr;
    TKrADOQuery* Query2 = nullptr;
    TKrADOQuery* Query3 = nullptr;

private:
    void BuildScreen();
    // Direct processing from the options to the server's record of the run.
    void ProcessDirectly();
    void ConnectNoticeDatabase();
    // The database server's time as "YYYYMMDDHHNNSSZZZ".
    std::string DatabaseTime();
    // Numbers and inserts one notice; a number taken meanwhile by another writer is taken again.
    void InsertNotice(const TCompletionNotice& notice);
    void InsertNoticeRow(const std::string& number, const std::string& time, const TCompletionNotice& notice);
    void LogNoticeFailure(const std::string& text);
    void RecordStatus(const std::string& jobNumber);
};

}  // namespace krv
