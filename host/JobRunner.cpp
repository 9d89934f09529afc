/*
 * Drives a job form from the command line as a person would. TakeJobOption fills a TJobRequest
 * from the options. TJobRunner::Apply then opens a saved scheme and types, ticks and picks each
 * requested condition through user_, in a fixed order, stopping at the first refusal. Run starts
 * the job through a preset passed to the controller. While this happens, TConsoleDialogDriver
 * answers and prints every box. Afterwards, NoticeNumbers, taken before the run, and
 * PrintJobOutcome, called after it, read the job's record and the notices the run added from the
 * company database.
 */
#include "host/JobRunner.h"

#include <vector>

#include "platform/CodePage.h"
#include "platform/ComCtrls.h"
#include "platform/KrADO.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "platform/Variant.h"

namespace krv {

namespace {

// Console text of a GB text of the module.
std::string Console(const std::string& text) { return AnsiToUtf8(text); }

// The job form's own conditions, by control, as a preset names them.
constexpr const char* kConditionControls[] = {"me01", "sp02", "sp03", "ed04", "chk05", "rg06"};
// A direct run, a submission without the form's own message.
constexpr int kPresetDirect = 5;
constexpr int kPresetSubmitQuietly = 2;

// Splits on commas, trims each item and drops empty ones, so "A, B,,C," gives {"A","B","C"} and ""
// gives nothing.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    // Each pass takes the text up to the next comma and moves start just past it; the text after
    // the last comma is added below.
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        items.push_back(Trim(text.substr(start, comma - start)));
    items.push_back(Trim(text.substr(start)));
    // Removes the empties left by doubled, leading or trailing commas and by blank items.
    std::erase(items, std::string());
    return items;
}

// Windowed descendants of a control of one class, in creation order.
void CollectByClass(TWinControl& parent, const std::string& className, std::vector<TControl*>& found) {
    // Depth-first: a matching child is listed before anything inside it, so the first match of a
    // class is the one nearest the top of the creation order.
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* child = parent.Controls(i);
        if (child->ClassName() == className) found.push_back(child);
        if (auto* container = dynamic_cast<TWinControl*>(child)) CollectByClass(*container, className, found);
    }
}

std::vector<TControl*> ByClass(TWinControl& parent, const std::string& className) {
    std::vector<TControl*> found;
    CollectByClass(parent, className, found);
    return found;
}

}  // namespace

// ---- the command line --------------------------------------------------------------------------

bool TJobRequest::HasConditions() const {
    // Only the form's own conditions count here; the scheme and the run mode do not.
    return !yearMonth.empty() || !categories.empty() || !assets.empty() || !documentType.empty() || dateRule != 0 ||
           !writeOff.empty();
}

// Returns false with error untouched for a name that is not a job option, so the caller can try
// its own options. For a known option it returns whether error is still empty, after storing the
// value even when the value is refused.
bool TakeJobOption(const std::string& name, const std::string& value, TJobRequest& request, std::string& error) {
    // Converts the typed text from UTF-8 to the ANSI code page the module's texts use, the reverse
    // of Console, so the form compares like with like.
    const std::string text = Utf8ToAnsi(value);
    if (name == "--scheme") {
        request.scheme = text;
    } else if (name == "--ym") {
        request.yearMonth = text;
    } else if (name == "--categories") {
        request.categories = text;
    } else if (name == "--assets") {
        request.assets = text;
    } else if (name == "--doctype") {
        request.documentType = text;
    } else if (name == "--date-rule") {
        if (text != "1" && text != "2") error = "--date-rule takes 1 (month end) or 2 (end of the accounting period)";
        // Any other text still sets dateRule (for example "3" gives 3 and "x" gives 0), but the
        // error makes the call fail.
        request.dateRule = StrToIntDef(text, 0);
    } else if (name == "--write-off") {
        if (text != "Y" && text != "N") error = "--write-off takes Y or N";
        request.writeOff = text;
    } else if (name == "--submit") {
        if (text != "queue" && text != "now") error = "--submit takes queue or now";
        request.run = TJobRequest::Run::Submit;
        request.runNow = text == "now";
    } else {
        return false;
    }
    // An empty text would leave the condition as the form has it, which is not what was typed.
    if (value.empty()) error = name + " needs a value";
    // The empty-value check above runs last, so its message replaces a per-option one:
    // `--write-off ""` reports "needs a value".
    return error.empty();
}

const char* JobOptionsUsage() {
    return "  --scheme NAME          open the user's saved scheme NAME first\n"
           "  --ym YEARMONTH         the year-month, typed as the company's date style shows it (202501)\n"
           "  --categories FROM..TO  asset categories: a range, or CODE,CODE,... picked in the lookup window\n"
           "  --assets FROM..TO      asset numbers, as --categories\n"
           "  --doctype CODE         the depreciation document type\n"
           "  --date-rule 1|2        date the document at the month's end (1) or the accounting period's (2)\n"
           "  --write-off Y|N        write off assets whose residual value is zero\n"
           "  --direct               run the job at once (direct processing); the form closes after it\n"
           "  --submit queue|now     hand the job to the server's queue, or to run at once in the background\n";
}

// ---- boxes -------------------------------------------------------------------------------------

int TConsoleDialogDriver::ShowDialog(TMessageForm& dialog) {
    // A Retry button could make the form try again without end, so the box is pre-answered with
    // Abort when it offers one and with Cancel otherwise.
    if (dialog.Buttons().Contains(mbRetry))
        HeadlessDialogDriver().QueueAnswer(dialog.Buttons().Contains(mbAbort) ? mrAbort : mrCancel);
    const int result = HeadlessDialogDriver().ShowDialog(dialog);
    PrintLast();
    return result;
}

int TConsoleDialogDriver::ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    // The low four bits of the flags hold the box's button set. A Retry/Cancel box gets Cancel and
    // an Abort/Retry/Ignore box gets Abort, for the same reason as in ShowDialog.
    if ((flags & 0xF) == MB_RETRYCANCEL) HeadlessDialogDriver().QueueAnswer(IDCANCEL);
    if ((flags & 0xF) == MB_ABORTRETRYIGNORE) HeadlessDialogDriver().QueueAnswer(IDABORT);
    const int result = HeadlessDialogDriver().ShowMessageBox(text, caption, flags);
    PrintLast();
    return result;
}

// Reads the record of the box just shown, which must exist, so it is called only after the
// headless driver has shown one. errors_ counts error dialogs and message boxes carrying the error
// icon.
void TConsoleDialogDriver::PrintLast() {
    const TDialogRecord& shown = HeadlessDialogDriver().Records().back();
    if (shown.type == mtError || (shown.messageBox && (shown.flags & MB_ICONERROR))) ++errors_;
    std::string text = Console(shown.text);
    // Turns carriage returns into newlines, so "a\r\nb" prints as "a", a blank line, then "b".
    for (char& c : text)
        if (c == '\r') c = '\n';
    out_ << "dialog [" << Console(shown.caption) << "]: " << text << " -> " << shown.result << "\n";
}

// ---- entering the conditions -------------------------------------------------------------------

TJobRunner::TJobRunner(TDLLBaseController& controller, THostServices& services, std::ostream& out)
    : controller_(controller), services_(services), out_(out) {
    // form_ stays null when the handle's control is not a form. Apply then refuses everything and
    // Find reports every name as missing.
    form_ = dynamic_cast<TCustomForm*>(FindControl(controller_.GetFormHandle()));
    // Nobody sits at the lookup windows: they choose nothing unless the runner picks.
    services_.SetChooser([](const Variant&, const Variant&) { return Variant(); });
}

TComponent* TJobRunner::Find(const std::string& name) {
    TComponent* component = form_ ? form_->FindComponent(name) : nullptr;
    if (!component) out_ << "the form has no " << name << "\n";
    return component;
}

// Always answers false, so each step can end with `return Refused(...)` once the reason is
// printed.
bool TJobRunner::Refused(const std::string& what) {
    out_ << "the form did not take " << Console(what) << "\n";
    return false;
}

// Steps run only while the previous one succeeded. The scheme goes first so the conditions typed
// after it replace what the scheme filled in, and the run mode goes last.
bool TJobRunner::Apply(const TJobRequest& request) {
    if (!form_) return Refused("the conditions: it is not shown");
    bool applied = request.scheme.empty() || OpenScheme(request.scheme);
    if (applied && !request.yearMonth.empty()) applied = TypeField("me01", request.yearMonth);
    if (applied && !request.categories.empty()) applied = SetPanel("sp02", request.categories);
    if (applied && !request.assets.empty()) applied = SetPanel("sp03", request.assets);
    if (applied && !request.documentType.empty()) applied = TypeField("ed04", request.documentType);
    // Date rule 1 picks the group's first button (index 0) and rule 2 the second.
    if (applied && request.dateRule != 0) applied = ChooseItem("rg06", request.dateRule - 1);
    if (applied && !request.writeOff.empty()) {
        auto* box = dynamic_cast<TControl*>(Find("chk05"));
        applied = box && SetChecked(*box, request.writeOff == "Y");
    }
    if (applied && request.run == TJobRequest::Run::Submit) applied = ChooseRunMode(request.runNow);
    return applied;
}

// As a user does: selects the scheme in the list and clicks Open.
bool TJobRunner::OpenScheme(const std::string& name) {
    // The first item whose caption equals the name exactly is selected. ProcessMessages then lets
    // the form finish loading the scheme before the next step reads or types.
    auto* list = dynamic_cast<TListView*>(Find("lstCondition"));
    auto* open = dynamic_cast<TControl*>(Find("btnOpen"));
    if (!list || !open) return false;
    for (int i = 0; i < list->Items()->Count(); ++i) {
        TListItem* item = list->Items()->Item(i);
        if (item->Caption() != name) continue;
        list->SetSelected(item);
        if (!user_.Click(open)) return Refused("the scheme " + name + ": Open cannot be clicked");
        user_.ProcessMessages();
        out_ << "scheme " << Console(name) << " opened\n";
        return true;
    }
    out_ << "no scheme " << Console(name) << " among the user's schemes of the job\n";
    return false;
}

// Types the text into an emptied field and tabs away, so the field's exit check runs; a field
// that keeps the focus refused the text (its box has been printed).
bool TJobRunner::TypeField(const std::string& name, const std::string& text) {
    auto* field = dynamic_cast<TWinControl*>(Find(name));
    if (!field) return false;
    if (!user_.Focus(field)) return Refused(name + ": it cannot take the focus");
    // Empties the text directly, so the typed text replaces the old value instead of being added
    // to it.
    SetStrProp(field, "Text", "");
    user_.Type(text + "\t");
    // The trailing tab should move the focus on; focus still on the field means its exit check
    // kept it there.
    if (user_.FocusedControl() == field) return Refused(text + " in " + name);
    return true;
}

// "01 .. 09" becomes the range "01" to "09". Any text without ".." is a comma list, and repeated
// codes collapse in the set.
bool TJobRunner::SetPanel(const std::string& name, const std::string& condition) {
    auto* panel = dynamic_cast<TWinControl*>(Find(name));
    if (!panel) return false;
    const size_t dots = condition.find("..");
    if (dots != std::string::npos)
        return SetPanelRange(*panel, Trim(condition.substr(0, dots)), Trim(condition.substr(dots + 2)));
    const std::vector<std::string> codes = SplitList(condition);
    return SetPanelList(*panel, std::set<std::string>(codes.begin(), codes.end()));
}

// The panel needs a tick box and exactly two mask edits. Ticking the first box selects the range
// form, the first edit gets begin and the second end, each emptied first. The final tab is not
// checked, so this returns true once both edits took the focus.
bool TJobRunner::SetPanelRange(TWinControl& panel, const std::string& begin, const std::string& end) {
    const std::vector<TControl*> choice = ByClass(panel, "TOruCheckBox");
    const std::vector<TControl*> edits = ByClass(panel, "TOruMaskEdit");
    if (choice.empty() || edits.size() != 2) return Refused("a range in " + panel.Name());
    if (!SetChecked(*choice[0], true)) return false;
    for (size_t side = 0; side < 2; ++side) {
        auto* edit = static_cast<TWinControl*>(edits[side]);
        if (!user_.Focus(edit)) return Refused("a range in " + panel.Name() + ": it cannot take the focus");
        SetStrProp(edit, "Text", "");
        user_.Type(side == 0 ? begin : end);
    }
    // Leaving the panel puts the range in order.
    user_.Type("\t");
    return true;
}

// Picks the codes in the panel's lookup window, as a person ticks them there.
bool TJobRunner::SetPanelList(TWinControl& panel, const std::set<std::string>& codes) {
    // Unticking the first box selects the list form. The F2 key then opens the lookup window, and
    // the chooser installed here answers it with the offered rows whose first cell is a wanted
    // code. If none matches, it chooses nothing.
    const std::vector<TControl*> choice = ByClass(panel, "TOruCheckBox");
    const std::vector<TControl*> lists = ByClass(panel, "TOruListView");
    if (choice.empty() || lists.empty() || !SetChecked(*choice[0], false)) return Refused("a list in " + panel.Name());
    std::set<std::string> missing = codes;
    services_.SetChooser([&codes, &missing](const Variant&, const Variant& rows) {
        std::vector<Variant> chosen;
        if (VarIsArray(rows))
            for (const Variant& row : rows.Elements()) {
                // A row that is not an array counts as code "", which matches no entry of a set
                // built by SplitList.
                const std::string code = VarIsArray(row) ? VarToStr(row[row.LowBound()]) : "";
                if (!codes.contains(code)) continue;
                chosen.push_back(row);
                missing.erase(code);
            }
        return chosen.empty() ? Variant() : VarArrayOf(chosen);
    });
    auto* list = static_cast<TWinControl*>(lists[0]);
    const bool focused = user_.Focus(list);
    if (focused) user_.PressKey(VK_F2);
    // The chooser holds references to codes and missing. It is replaced by the chooser that picks
    // nothing before this function returns, so no later lookup can reach them.
    services_.SetChooser([](const Variant&, const Variant&) { return Variant(); });
    if (!focused) return Refused("a list in " + panel.Name() + ": it cannot take the focus");
    for (const std::string& code : missing)
        out_ << "the lookup window of " << panel.Name() << " offers no " << Console(code) << "\n";
    return missing.empty();
}

// Clicks the item's button of a radio group, as a user does; a disabled group keeps its choice.
bool TJobRunner::ChooseItem(const std::string& name, int index) {
    // Buttons are the group's direct children with a published Checked property, in control order.
    // ItemIndex is read back after the click, so a click that changed nothing is reported.
    auto* group = dynamic_cast<TWinControl*>(Find(name));
    if (!group) return false;
    std::vector<TControl*> buttons;
    for (int i = 0; i < group->ControlCount(); ++i)
        if (IsPublishedProp(group->Controls(i), "Checked")) buttons.push_back(group->Controls(i));
    if (index < 0 || index >= int(buttons.size())) return Refused("item " + IntToStr(index + 1) + " in " + name);
    user_.Click(buttons[size_t(index)]);
    if (GetOrdProp(group, "ItemIndex") != index)
        return Refused("item " + IntToStr(index + 1) + " in " + name + ": it cannot be changed");
    return true;
}

// Clicks only when the state differs, so a box already right is left alone. Reading it back
// catches a box that ignores the click.
bool TJobRunner::SetChecked(TControl& control, bool checked) {
    if ((GetOrdProp(&control, "Checked") != 0) != checked) user_.Click(&control);
    if ((GetOrdProp(&control, "Checked") != 0) != checked)
        return Refused(std::string(checked ? "a tick" : "no tick") + " in " + control.Name());
    return true;
}

// The run-mode buttons sit on the system page; they are set by name, as a preset would.
bool TJobRunner::ChooseRunMode(bool now) {
    // With no such button, Find has already printed the reason and this returns false. A disabled
    // button is refused by name. Otherwise Checked is set directly, without a click.
    auto* button = dynamic_cast<TControl*>(Find(now ? "rdoRealTime" : "rdoQueue"));
    if (!button || !button->Enabled()) return button && Refused("the run mode " + button->Name());
    SetOrdProp(button, "Checked", 1);
    return true;
}

// ---- running -----------------------------------------------------------------------------------

bool TJobRunner::Run(const TJobRequest& request) {
    // Only the run kind of the request is used here: Direct gives preset mode 5, anything else
    // mode 2.
    const int mode = request.run == TJobRequest::Run::Direct ? kPresetDirect : kPresetSubmitQuietly;
    std::vector<Variant> texts;
    // Each condition control is listed as ["", name]; the package is [mode, [true, [those entries,
    // an empty array]]].
    for (const char* name : kConditionControls) texts.push_back(VarArrayOf({"", name}));
    const Variant package =
        VarArrayOf({mode, VarArrayOf({true, VarArrayOf({VarArrayOf(texts), VarArrayOf({})})})});
    out_ << (mode == kPresetDirect ? "running the job at once\n" : "submitting the job\n");
    const int32_t status = controller_.SetPresetValues(VarArrayOf({Variant(), package}));
    // Messages are processed before the status is judged, so work the preset posted to the form
    // runs even when the status is refused.
    user_.ProcessMessages();
    if (status != DLLStatusOk) return Refused("the preset that runs the job");
    return true;
}

// ---- what the run left -------------------------------------------------------------------------

namespace {

// The query keeps a pointer to the connection, so it must be destroyed first. In the callers it is
// declared after the connection, so it is.
std::unique_ptr<TKrADOQuery> OpenQuery(TKrADOConnection& database, const std::string& sql,
                                       const std::vector<std::pair<std::string, std::string>>& params) {
    auto query = std::make_unique<TKrADOQuery>(nullptr);
    query->SetConnection(&database);
    query->SetSQL(sql);
    for (const auto& [name, value] : params) query->Parameters().ParamByName(name).SetValue(value);
    query->Open();
    return query;
}

}  // namespace

// Each call opens a connection of its own and answers every notice number in ADMTC, to be taken
// before the run and passed to PrintJobOutcome.
std::set<std::string> NoticeNumbers(const std::string& connectionString) {
    std::set<std::string> numbers;
    TKrADOConnection database(nullptr);
    database.SetConnectionString(connectionString);
    database.Open();
    for (auto query = OpenQuery(database, "SELECT TC001 FROM ADMTC", {}); !query->Eof(); query->Next())
        numbers.insert(query->FieldByName("TC001").AsString());
    return numbers;
}

// Prints the job's record when a number was given, then the notices whose numbers were not in
// noticesBefore, in number order, and their count.
void PrintJobOutcome(const std::string& connectionString, const std::string& jobNumber,
                     const std::set<std::string>& noticesBefore, std::ostream& out) {
    TKrADOConnection database(nullptr);
    database.SetConnectionString(connectionString);
    database.Open();
    out << "job number: " << (jobNumber.empty() ? std::string("(none)") : Console(jobNumber)) << "\n";
    if (!jobNumber.empty()) {
        auto job = OpenQuery(database, "SELECT JB003, JB006, JB007, JB008 FROM KRVJOB WHERE JB001 = :JB",
                             {{"JB", jobNumber}});
        // An empty result means no KRVJOB row carries this number.
        if (job->Eof()) {
            out << "job " << Console(jobNumber) << ": the server has no record of it\n";
        } else {
            out << "job " << Console(jobNumber) << ": " << Console(job->FieldByName("JB003").AsString()) << ", runs "
                << job->FieldByName("JB006").AsString() << "\n"
                << "job message: " << Console(job->FieldByName("JB007").AsString()) << "\n"
                << "job message log: " << Console(job->FieldByName("JB008").AsString()) << "\n";
        }
    }
    int written = 0;
    for (auto notice = OpenQuery(database, "SELECT TC001, TC002, TC006, TC008 FROM ADMTC ORDER BY TC001", {});
         !notice->Eof(); notice->Next()) {
        const std::string number = notice->FieldByName("TC001").AsString();
        // With {N1,N2} before and N1 to N3 now, only N3 is printed and the count is 1.
        if (noticesBefore.contains(number)) continue;
        ++written;
        out << "notice " << number << " for " << Console(notice->FieldByName("TC002").AsString()) << ": "
            << Console(notice->FieldByName("TC006").AsString()) << " - "
            << Console(notice->FieldByName("TC008").AsString()) << "\n";
    }
    out << "notices written: " << written << "\n";
}

}  // namespace krv
