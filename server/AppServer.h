// The application server "ZezuzuVavorarA.dmReportCounter" as a late-bound object on the company
// database (see CompanyDatabase.h): the condition schemes (GENES), the users' rights (KRVRIGHT,
// KRVSCOPE) and the job queue (KRVJOB, numbered through KRVJOBSEQ) live in the database, so every
// object on the same database, in this process or in a daemon, sees the same data. What a
// connection's provider "pvdConSave" holds and the last error are kept per object, as per
// connection. ExecSvrDLL runs the job's server module (program code + "S", loaded by name next to
// the program) in this process.
//
// Each object holds its own database connection, so objects may be called from different threads
// at once (one thread per object). A lost database connection is opened again on the next call.
//
// Methods by name, besides those the job forms call:
//   AS_GetRecords(provider name) -> [field names, rows]: the records a provider holds now
//   (rows: a 0-based array of 0-based rows, one cell per field); unknown providers raise.
//   ListJobs() -> [field names, rows]: the job queue in number order, one row per job with its
//   number, kind ("Q" queued, "D" direct run), status, run mode, run time, schedule record,
//   dynamic date list, receivers document and submission time.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/KrADO.h"
#include "platform/Variant.h"

namespace krv {

inline constexpr const char* kAppServerClassName = "ZezuzuVavorarA.dmReportCounter";

class TAppServer : public DispatchObject {
public:
    // Receives one line per failed call (for a daemon's log).
    using Log = std::function<void(const std::string& line)>;

    // Connects to the company database; raises EDatabaseError when it cannot.
    explicit TAppServer(const std::string& connectionString, Log log = nullptr);
    ~TAppServer() override;
    // Its methods are bound to this object.
    TAppServer(const TAppServer&) = delete;
    TAppServer& operator=(const TAppServer&) = delete;

    struct Job {
        std::string number;
        Variant package;              // as submitted
        std::string computerName;     // Request1 only
        bool scheduled = false;       // Request (the scheduler's queue) or Request1 (a direct run)
        int runs = 0;                 // ExecSvrDLL runs
        std::string status;           // "queued", "running", "ran", "failed", "done"
        std::string moduleMessage;    // the server module's message after its last run
        std::string messageLog;       // from UpdateStatus1
        double endedAt = 0;
        // From the package: environment slots 10-12 and, for a periodic job, elements 3 and 4.
        int runMode = 0;              // 0 in the queue, 1 at once, 2 at the run time
        double runTime = 0;
        Variant schedule;             // empty unless periodic
        Variant dynamicDates;         // empty unless periodic
        std::string receivers;        // the receivers document, in the system code page
    };
    std::optional<Job> FindJob(const std::string& number);
    const std::string& LastError() const { return lastError_; }

private:
    void RegisterMethods();

    Variant LoadTable(std::vector<Variant>& args);
    Variant InsertConTable(std::vector<Variant>& args);
    Variant DeleteConTable(std::vector<Variant>& args);
    Variant ChangeConName(std::vector<Variant>& args);
    Variant GetProviderRecords(std::vector<Variant>& args);
    Variant GetPower(std::vector<Variant>& args);
    Variant Submit(std::vector<Variant>& args, bool scheduled);
    Variant ExecSvrDLL(std::vector<Variant>& args);
    Variant UpdateStatus1(std::vector<Variant>& args);
    Variant ListJobs(std::vector<Variant>& args);

    bool SchemeExists(const std::string& name, const std::string& creator, const std::string& program);
    // The run mode, run time, schedule and receivers the package carries; false when a slot holds
    // something else than it should (the reason in lastError_).
    bool ReadSchedule(const Variant& package, Job& job, const char* method);
    std::string AddJob(const Job& job);
    std::string TakeJobNumber();
    void RecordRun(const std::string& number, const std::string& status, const std::u16string& message);

    // Held around every write on SQLite: the file takes one writer at a time, and writers of this
    // process queue here in order instead of polling the file's lock, where one may starve past
    // the busy time-out. Other engines lock rows themselves; the lock is then not taken.
    std::unique_lock<std::mutex> WriteLock();
    // The open connection (opened again when it was lost) and the query kept for one statement
    // text, so that a statement is mapped once per session.
    TKrADOConnection& Database();
    TKrADOQuery& Query(const char* sql);
    // Runs a statement of `Query(sql)` with parameters given in order of their names.
    TKrADOQuery& Open(const char* sql, const std::vector<Variant>& params);
    int64_t Exec(const char* sql, const std::vector<Variant>& params);

    // Checked access to a call's arguments: a missing argument, a non-array or a short array
    // raises a clear error naming the method.
    Variant& Arg(std::vector<Variant>& args, size_t index, const char* method);
    std::vector<std::string> Texts(const Variant& array, int count, const char* method);
    // Records the failure for ErrorDescript, logs it and raises it.
    [[noreturn]] void Fail(const std::string& message);

    std::unique_ptr<TKrADOConnection> database_;
    bool sqlite_ = false;
    std::unordered_map<const char*, std::unique_ptr<TKrADOQuery>> queries_;
    Log log_;
    Variant provided_;  // the rows LoadTable put in the provider
    std::string lastError_;
};

// Makes CreateOleObject("ZezuzuVavorarA.dmReportCounter") create a new TAppServer in this process
// on the company database named by the connection string.
void RegisterAppServer(const std::string& connectionString);

}  // namespace krv
