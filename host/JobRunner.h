// Runs the depreciation job without a person: the host opens a saved scheme or enters the
// conditions given on its command line into the job form as a user at the keyboard would (so the
// form's own checks run), then hands the form a preset that runs the job at once (direct
// processing) or submits it to the server's job queue, and reports what the run left behind.
//
// Nobody is there to answer boxes: the host answers each with its default button, except that a
// box offering Retry is answered with Abort (or Cancel), because retrying what failed would come
// back to the same box for ever.
#pragma once

#include <ostream>
#include <set>
#include <string>

#include "host/HostServices.h"
#include "libs/interfaces/DLLBaseCtrller.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/UserDriver.h"

namespace krv {

// What the command line asks of the run. Empty texts leave a condition as the form has it.
struct TJobRequest {
    enum class Run { None, Direct, Submit };

    std::string scheme;        // a saved scheme of the user's, opened first
    std::string yearMonth;     // typed into the year-month field, in the company's date style
    std::string categories;    // "FROM..TO" (a range) or "A,B,..." (picked in the lookup window)
    std::string assets;        // as categories
    std::string documentType;  // depreciation document type
    int dateRule = 0;          // 1 month end of the year-month, 2 end of the accounting period
    std::string writeOff;      // "Y" or "N": assets left at a zero residual are written off
    Run run = Run::None;
    bool runNow = false;       // a submission runs at once in the background instead of queueing

    bool Wanted() const { return run != Run::None || !scheme.empty() || HasConditions(); }
    bool HasConditions() const;
};

// Takes a job option of the command line ("--ym", "--scheme" …) with its value. False with the
// reason when the value is missing (empty) or not one the option takes; unknown names are not
// taken (false, no reason).
bool TakeJobOption(const std::string& name, const std::string& value, TJobRequest& request, std::string& error);
// The job options and what they take, for the usage text.
const char* JobOptionsUsage();

// Answers boxes as described above and prints each with its answer.
class TConsoleDialogDriver : public TDialogDriver {
public:
    explicit TConsoleDialogDriver(std::ostream& out) : out_(out) {}
    int ShowDialog(TMessageForm& dialog) override;
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    // Error boxes shown so far: a run that showed one did not do what was asked.
    int ErrorsShown() const { return errors_; }

private:
    void PrintLast();
    std::ostream& out_;
    int errors_ = 0;
};

class TJobRunner {
public:
    TJobRunner(TDLLBaseController& controller, THostServices& services, std::ostream& out);

    // Enters the request into the shown form; false (the reason printed) when the form refused a
    // condition or a named scheme, control or code is missing. Nothing is run then.
    bool Apply(const TJobRequest& request);
    // Hands the form the preset that runs or submits the job; false when the form refused it.
    bool Run(const TJobRequest& request);

private:
    TComponent* Find(const std::string& name);
    bool OpenScheme(const std::string& name);
    bool TypeField(const std::string& name, const std::string& text);
    bool SetPanel(const std::string& name, const std::string& condition);
    bool SetPanelRange(TWinControl& panel, const std::string& begin, const std::string& end);
    bool SetPanelList(TWinControl& panel, const std::set<std::string>& codes);
    bool ChooseItem(const std::string& name, int index);
    bool SetChecked(TControl& control, bool checked);
    bool ChooseRunMode(bool now);
    // A condition the form did not take.
    bool Refused(const std::string& what);

    TDLLBaseController& controller_;
    THostServices& services_;
    std::ostream& out_;
    TUserDriver user_;
    TCustomForm* form_ = nullptr;
};

// What the run left in the company database: the job's record on the server and the completion
// notices written since `noticesBefore` (the notice numbers there were before the run).
std::set<std::string> NoticeNumbers(const std::string& connectionString);
void PrintJobOutcome(const std::string& connectionString, const std::string& jobNumber,
                     const std::set<std::string>& noticesBefore, std::ostream& out);

}  // namespace krv
