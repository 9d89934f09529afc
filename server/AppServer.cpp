/*
 * Serves the remote methods of the application-server object on one database connection: condition
 * schemes in GENES, rights and scopes in KRVRIGHT and KRVSCOPE, and the job queue in KRVJOB with
 * its daily counter KRVJOBSEQ. RegisterMethods binds each method name to a member, wrapped so that
 * database errors become the call's error; Fail records the message for ErrorDescript, logs it and
 * raises. Statements go through Open or Exec, which reconnect when needed and reuse one query per
 * SQL text. Writes take WriteLock. LoadTable fills provided_, which AS_GetRecords returns
 * afterwards, so the two are called in that order.
 */
#include "server/AppServer.h"

#include <cstdlib>

#include "libs/interfaces/SvrController.h"
#include "platform/CodePage.h"
#include "platform/ComObj.h"
#include "platform/DynLib.h"
#include "platform/SysUtils.h"
#include "platform/VariantCodec.h"
#include "server/CompanyDatabase.h"

namespace krv {

namespace {

constexpr const char* kSchemeProvider = "pvdConSave";
constexpr const char* kAllRights = "YYYYYYYY";
constexpr const char* kSchemeExists = "方案名称已存在!";
constexpr const char* kSchemeMissing = "方案不存在!";
constexpr const char* kSchemeNameEmpty = "方案名称不可空白!";
constexpr const char* kRefused = "ERROR";
// A job number is the day and six digits.
constexpr int kMaxJobsPerDay = 999999;
// Two servers taking the first number of a day at once: the loser tries again.
constexpr int kNumberAttempts = 20;

std::string Today() { return FormatDateTime("YYYYMMDD", Now()); }

// Pads with zeros on the left up to Width: Digits(42, 6) is "000042"; a longer number is kept
// whole.
std::string Digits(int64_t value, int width) {
    std::string text = IntToStr(value);
    return std::string(text.size() < size_t(width) ? width - text.size() : 0, '0') + text;
}

// Package text for a text column: the encoded variant in hexadecimal, so that no engine sees
// bytes it might convert or refuse.
std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::string FromHex(const std::string& hex) {
    // Reads the uppercase digits that ToHex writes; halving the size drops an odd last character.
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(value(hex[2 * i]) << 4 | value(hex[2 * i + 1]));
    return bytes;
}

}  // namespace

TAppServer::TAppServer(const std::string& connectionString, Log log) : log_(std::move(log)) {
    database_ = std::make_unique<TKrADOConnection>(nullptr);
    database_->SetLoginPrompt(false);
    database_->SetConnectionString(connectionString);
    database_->Open();
    // In WAL mode a commit is durable once the log is synced at the next checkpoint; a crash of the
    // machine may lose the last jobs, never corrupt the file.
    sqlite_ = IsSQLiteConnection(connectionString);
    if (sqlite_) database_->Execute("PRAGMA synchronous = NORMAL");
    UpgradeJobQueue(*database_);
    // An empty array, so AS_GetRecords before any LoadTable returns no rows rather than an empty
    // variant.
    provided_ = VarArrayCreate(0, -1);
    RegisterMethods();
}

// Queries go before the connection they refer to.
TAppServer::~TAppServer() { queries_.clear(); }

void TAppServer::RegisterMethods() {
    // A database failure becomes the call's error, recorded for ErrorDescript like any other.
    auto guarded = [this](std::function<Variant(std::vector<Variant>&)> method) {
        // Only EDatabaseError is turned into Fail; any other exception reaches the caller as it
        // is. Fail always raises, so the lambda needs no return after the catch.
        return [this, method = std::move(method)](std::vector<Variant>& args) -> Variant {
            try {
                return method(args);
            } catch (const EDatabaseError& e) {
                Fail("database error: " + e.Message());
            }
        };
    };
    auto bind = [&](const char* name, Variant (TAppServer::*method)(std::vector<Variant>&)) {
        RegisterMethod(name, guarded([this, method](std::vector<Variant>& args) { return (this->*method)(args); }));
    };
    bind("LoadTable", &TAppServer::LoadTable);
    bind("InsertConTable", &TAppServer::InsertConTable);
    bind("DeleteConTable", &TAppServer::DeleteConTable);
    bind("ChangeConName", &TAppServer::ChangeConName);
    bind("AS_GetRecords", &TAppServer::GetProviderRecords);
    bind("GetPower", &TAppServer::GetPower);
    bind("ExecSvrDLL", &TAppServer::ExecSvrDLL);
    bind("UpdateStatus1", &TAppServer::UpdateStatus1);
    bind("ListJobs", &TAppServer::ListJobs);
    RegisterMethod("Request", guarded([this](std::vector<Variant>& args) { return Submit(args, true); }));
    RegisterMethod("Request1", guarded([this](std::vector<Variant>& args) { return Submit(args, false); }));
    // SQLType and ErrorDescript touch no database and are not wrapped; ErrorDescript returns the
    // last message stored in lastError_.
    RegisterMethod("SQLType", [](std::vector<Variant>&) { return Variant(1); });
    RegisterMethod("ErrorDescript", [this](std::vector<Variant>&) { return Variant(lastError_); });
}

// Records the message, logs it when a log was given, then raises EOleException. It never returns,
// so the line after a call to Fail is reached only when no failure occurred.
void TAppServer::Fail(const std::string& message) {
    lastError_ = message;
    if (log_) log_(message);
    throw EOleException(message);
}

Variant& TAppServer::Arg(std::vector<Variant>& args, size_t index, const char* method) {
    if (index >= args.size())
        Fail(std::string(method) + ": argument " + IntToStr(int64_t(index) + 1) + " is missing");
    return args[index];
}

std::vector<std::string> TAppServer::Texts(const Variant& array, int count, const char* method) {
    // Elements are read from LowBound on, and those past Count are ignored. A nested array or
    // object among the first Count elements fails the call.
    if (!array.IsArray() || array.DimCount() != 1 || array.ElementCount() < count)
        Fail(std::string(method) + ": an array of " + IntToStr(count) + " elements is expected");
    std::vector<std::string> texts;
    texts.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Variant& element = array[array.LowBound() + i];
        if (element.IsArray() || element.IsDispatch())
            Fail(std::string(method) + ": element " + IntToStr(i) + " is not a value");
        texts.push_back(VarToStr(element));
    }
    return texts;
}

// ---- database access -------------------------------------------------------------------------

TKrADOConnection& TAppServer::Database() {
    // A server that went away (a restarted PostgreSQL) is tried again once per call.
    if (!database_->Connected()) {
        // Closing first resets the lost connection before Open tries again; an Open that fails
        // again raises to the caller.
        database_->Close();
        database_->Open();
    }
    return *database_;
}

std::unique_lock<std::mutex> TAppServer::WriteLock() {
    static std::mutex sqliteWriters;
    // The mutex is static, so every server object of the process shares it, and SQLite writers
    // take turns. For other engines, the returned lock owns nothing.
    return sqlite_ ? std::unique_lock<std::mutex>(sqliteWriters) : std::unique_lock<std::mutex>();
}

TKrADOQuery& TAppServer::Query(const char* sql) {
    // There is one query object per SQL text, made on first use with its text set once and reused
    // by every later call with the same text.
    auto& query = queries_[sql];
    if (!query) {
        query = std::make_unique<TKrADOQuery>(nullptr);
        query->SetConnection(database_.get());
        query->SetSQL(sql);
    }
    return *query;
}

TKrADOQuery& TAppServer::Open(const char* sql, const std::vector<Variant>& params) {
    Database();
    TKrADOQuery& query = Query(sql);
    // The previous result is closed before the new parameters are set. Parameters are bound by
    // position, in the order of the list.
    query.Close();
    for (size_t i = 0; i < params.size(); ++i) query.Parameters().Items(int(i)).SetValue(params[i]);
    query.Open();
    return query;
}

int64_t TAppServer::Exec(const char* sql, const std::vector<Variant>& params) {
    Database();
    TKrADOQuery& query = Query(sql);
    for (size_t i = 0; i < params.size(); ++i) query.Parameters().Items(int(i)).SetValue(params[i]);
    return query.ExecSQL();
}

// ---- condition schemes -----------------------------------------------------------------------

// Schemes are found by name and creator as stored and by the program code without regard to case.
bool TAppServer::SchemeExists(const std::string& name, const std::string& creator, const std::string& program) {
    return !Open("SELECT 1 X FROM GENES WHERE NCONDITION = :N AND CREATOR = :C AND UPPER(PROGRAMME) = :P",
                 {name, creator, UpperCase(program)})
                .Eof();
}

Variant TAppServer::LoadTable(std::vector<Variant>& args) {
    const auto key = Texts(Arg(args, 0, "LoadTable"), 2, "LoadTable");
    TKrADOQuery& query = Open("SELECT NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, CREATE_DATE FROM GENES "
                              "WHERE CREATOR = :C AND UPPER(PROGRAMME) = :P ORDER BY NCONDITION",
                              {key[0], UpperCase(key[1])});
    // A RecordCount of 0 makes the bounds 0..-1, an empty array. Each row holds the six columns as
    // texts, in the order of the SELECT.
    Variant rows = VarArrayCreate(0, query.RecordCount() - 1);
    int i = 0;
    for (query.First(); !query.Eof(); query.Next(), ++i) {
        Variant row = VarArrayCreate(0, 5);
        for (int field = 0; field < 6; ++field) row[field] = query.Fields(field).AsString();
        rows[i] = std::move(row);
    }
    query.Close();
    provided_ = std::move(rows);
    return {};
}

Variant TAppServer::InsertConTable(std::vector<Variant>& args) {
    const Variant& record = Arg(args, 0, "InsertConTable");
    // Record layout: name, creator, creation date, program, SCONDITION, VCONDITION, and in the
    // seventh slot the replace flag.
    const auto fields = Texts(record, 6, "InsertConTable");
    if (record.ElementCount() < 7) Fail("InsertConTable: an array of 7 elements is expected");
    const bool replace = record[record.LowBound() + 6].AsBoolean();
    const std::string& name = fields[0];
    const std::string& creator = fields[1];
    const std::string& program = fields[3];
    // A blank name is refused before any lock or transaction is taken.
    if (Trim(name).empty()) return Variant(kSchemeNameEmpty);
    std::string answer;
    const auto lock = WriteLock();
    // The existence check and the write run in one transaction under the write lock, so two
    // callers cannot both insert the same scheme. The program is stored as given, while lookups
    // compare it uppercased.
    Database().RunInTransaction([&] {
        if (!SchemeExists(name, creator, program)) {
            Exec("INSERT INTO GENES (NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, CREATE_DATE) "
                 "VALUES (:N, :C, :P, :S, :V, :D)",
                 {name, creator, program, fields[4], fields[5], fields[2]});
        } else if (replace) {
            Exec("UPDATE GENES SET SCONDITION = :S, VCONDITION = :V, CREATE_DATE = :D "
                 "WHERE NCONDITION = :N AND CREATOR = :C AND UPPER(PROGRAMME) = :P",
                 {fields[4], fields[5], fields[2], name, creator, UpperCase(program)});
        } else {
            answer = kSchemeExists;
        }
    });
    return Variant(answer);
}

Variant TAppServer::DeleteConTable(std::vector<Variant>& args) {
    const auto key = Texts(Arg(args, 0, "DeleteConTable"), 3, "DeleteConTable");
    const auto lock = WriteLock();
    const int64_t deleted = Exec("DELETE FROM GENES WHERE NCONDITION = :N AND CREATOR = :C AND UPPER(PROGRAMME) = :P",
                                 {key[0], key[1], UpperCase(key[2])});
    // An empty text means success; when no row matched, the answer is the missing-scheme message.
    return Variant(deleted == 0 ? kSchemeMissing : "");
}

Variant TAppServer::ChangeConName(std::vector<Variant>& args) {
    const auto from = Texts(Arg(args, 0, "ChangeConName"), 3, "ChangeConName");
    const auto to = Texts(Arg(args, 1, "ChangeConName"), 3, "ChangeConName");
    std::string answer;
    const auto lock = WriteLock();
    Database().RunInTransaction([&] {
        // Both arrays are [name, creator, program], but only the new name is taken from To, so the
        // scheme keeps its creator and program. The checks run in the order missing, blank, taken;
        // an unchanged name answers "" and writes nothing.
        if (!SchemeExists(from[0], from[1], from[2]))
            answer = kSchemeMissing;
        else if (Trim(to[0]).empty())
            answer = kSchemeNameEmpty;
        else if (to[0] != from[0] && SchemeExists(to[0], from[1], from[2]))
            answer = kSchemeExists;
        else if (to[0] != from[0])
            Exec("UPDATE GENES SET NCONDITION = :T WHERE NCONDITION = :N AND CREATOR = :C AND UPPER(PROGRAMME) = :P",
                 {to[0], from[0], from[1], UpperCase(from[2])});
    });
    return Variant(answer);
}

Variant TAppServer::GetProviderRecords(std::vector<Variant>& args) {
    const std::string provider = VarToStr(Arg(args, 0, "AS_GetRecords"));
    if (!SameText(provider, kSchemeProvider)) Fail("AS_GetRecords: unknown provider \"" + provider + "\"");
    // Answers [column names, rows] with the rows of the last LoadTable; the provider name is
    // compared without regard to case.
    return VarArrayOf({VarArrayOf({"NCONDITION", "CREATOR", "PROGRAMME", "SCONDITION", "VCONDITION",
                                   "CREATE_DATE"}),
                       provided_});
}

// ---- rights ----------------------------------------------------------------------------------

// [user, "program,user,database,rights", "", "", scope prefix, [n, item 1 .. item n]]
// A user without a row for the program holds every right.
Variant TAppServer::GetPower(std::vector<Variant>& args) {
    // The request is [database, user, program]; user and program are matched uppercased in both
    // tables.
    const auto request = Texts(Arg(args, 0, "GetPower"), 3, "GetPower");
    const std::string& database = request[0];
    const std::string& user = request[1];
    const std::string& program = request[2];
    const Variant key[] = {UpperCase(user), UpperCase(program)};
    TKrADOQuery& rights = Open("SELECT RT003, RT004 FROM KRVRIGHT WHERE UPPER(RT001) = :U AND UPPER(RT002) = :P",
                               {key[0], key[1]});
    // A user without a row gets kAllRights and an empty scope prefix.
    const std::string text = rights.Eof() ? kAllRights : rights.Fields(0).AsString();
    const std::string prefix = rights.Eof() ? "" : rights.Fields(1).AsString();
    TKrADOQuery& items = Open("SELECT SC004 FROM KRVSCOPE WHERE UPPER(SC001) = :U AND UPPER(SC002) = :P ORDER BY SC003",
                              {key[0], key[1]});
    // The array has one slot more than there are rows: slot 0 holds the count, so two scope rows
    // give [2, first, second] in SC003 order.
    Variant scope = VarArrayCreate(0, items.RecordCount());
    scope[0] = items.RecordCount();
    int i = 1;
    for (items.First(); !items.Eof(); items.Next()) scope[i++] = items.Fields(0).AsString();
    return VarArrayOf({user, program + "," + user + "," + database + "," + text, "", "", prefix, std::move(scope)});
}

// ---- jobs ------------------------------------------------------------------------------------

namespace {

constexpr const char* kJobColumns = "JB001, JB002, JB003, JB004, JB005, JB006, JB007, JB008, JB009, JB010, "
                                    "JB011, JB012, JB013, JB014, JB015";

std::string EncodedOrEmpty(const Variant& value) { return value.IsEmpty() ? "" : ToHex(EncodeVariant(value)); }

Variant DecodedOrEmpty(const std::string& hex) { return hex.empty() ? Variant() : DecodeVariant(FromHex(hex)); }

// Columns by position in kJobColumns: JB001 number, JB002 kind (Q scheduled, D direct), JB003
// status, JB004 computer, JB005 package, JB006 runs, JB007 module message, JB008 message log,
// JB009 end time, JB011 run mode, JB012 run time, JB013 schedule, JB014 dynamic dates, JB015
// receivers. JB010, the submission time, is read only by ListJobs.
TAppServer::Job JobOfRow(TKrADOQuery& query) {
    TAppServer::Job job;
    job.number = query.Fields(0).AsString();
    job.scheduled = query.Fields(1).AsString() == "Q";
    job.status = query.Fields(2).AsString();
    job.computerName = query.Fields(3).AsString();
    // AddJob always writes the package encoded, so it is decoded without the empty check that the
    // schedule and dynamic dates get.
    job.package = DecodeVariant(FromHex(query.Fields(4).AsString()));
    job.runs = query.Fields(5).AsInteger();
    job.moduleMessage = query.Fields(6).AsString();
    job.messageLog = query.Fields(7).AsString();
    job.endedAt = query.Fields(8).AsFloat();
    job.runMode = query.Fields(10).AsInteger();
    job.runTime = query.Fields(11).AsFloat();
    job.schedule = DecodedOrEmpty(query.Fields(12).AsString());
    job.dynamicDates = DecodedOrEmpty(query.Fields(13).AsString());
    job.receivers = query.Fields(14).AsString();
    return job;
}

// A package's slot, or nothing when the array is shorter.
const Variant& SlotOr(const Variant& array, int index) {
    static const Variant none;
    // Index is checked against the array's own bounds, not taken as an offset from LowBound. A
    // scalar or a two-dimensional value gives the shared empty variant.
    return array.IsArray() && array.DimCount() == 1 && index >= array.LowBound() && index <= array.HighBound()
               ? array[index]
               : none;
}

bool IsUnset(const Variant& value) { return value.IsEmpty() || value.IsNull(); }

}  // namespace

std::optional<TAppServer::Job> TAppServer::FindJob(const std::string& number) {
    // Statements are kept by their text's address: the text must live as long as the server.
    static const std::string sql = "SELECT " + std::string(kJobColumns) + " FROM KRVJOB WHERE JB001 = :J";
    TKrADOQuery& query = Open(sql.c_str(), {number});
    if (query.Eof()) return std::nullopt;
    return JobOfRow(query);
}

Variant TAppServer::ListJobs(std::vector<Variant>&) {
    static const std::string sql = "SELECT " + std::string(kJobColumns) + " FROM KRVJOB ORDER BY JB001";
    TKrADOQuery& query = Open(sql.c_str(), {});
    std::vector<Variant> rows;
    for (; !query.Eof(); query.Next()) {
        const Job job = JobOfRow(query);
        // Each row repeats the stored columns, with the kind as Q or D, the run time as a date and
        // JB010 as text.
        rows.push_back(VarArrayOf({job.number, job.scheduled ? "Q" : "D", job.status, job.runMode,
                                   Variant::FromDate(job.runTime), job.schedule, job.dynamicDates, job.receivers,
                                   query.Fields(9).AsString()}));
    }
    const Variant names = VarArrayOf({"JobNumber", "Kind", "Status", "RunMode", "RunTime", "Schedule", "DynamicDates",
                                      "Receivers", "SubmittedAt"});
    return VarArrayOf({names, VarArrayOf(std::move(rows))});
}

// Slots left empty take the defaults of a job for the queue: run mode 0, run at submission.
bool TAppServer::ReadSchedule(const Variant& package, Job& job, const char* method) {
    const Variant& environment = SlotOr(package, 0);
    // A conversion failure of AsInteger or AsDate is caught together with the checks below; it
    // answers false with lastError_ set instead of raising.
    try {
        const Variant& mode = SlotOr(environment, 10);
        job.runMode = IsUnset(mode) ? 0 : mode.AsInteger();
        if (job.runMode < 0 || job.runMode > 2) throw EConvertError("run mode " + IntToStr(job.runMode));
        const Variant& time = SlotOr(environment, 11);
        job.runTime = IsUnset(time) ? Now() : time.AsDate();
        const Variant& receivers = SlotOr(environment, 12);
        if (!IsUnset(receivers) && !receivers.IsText()) throw EConvertError("the receivers are no text");
        job.receivers = VarToStr(receivers);
    } catch (const std::exception& e) {
        lastError_ = std::string(method) + ": environment slots 10-12 must hold the run mode, run time and receivers: " +
                     e.what();
        return false;
    }
    // A package of fewer than five slots is a one-off job, and its schedule and dynamic dates stay
    // empty. With five or more slots, slots 3 and 4 must both be arrays.
    if (package.ElementCount() < 5) return true;
    job.schedule = SlotOr(package, 3);
    job.dynamicDates = SlotOr(package, 4);
    if (!job.schedule.IsArray() || !job.dynamicDates.IsArray()) {
        lastError_ = std::string(method) + ": a periodic job needs its schedule record and dynamic date list";
        return false;
    }
    return true;
}

// The day's next number, inside the caller's transaction. The counter row's update holds its lock
// until the transaction ends, so no two servers on the database ever get the same number.
std::string TAppServer::TakeJobNumber() {
    const std::string day = Today();
    // The update both increments and reads the counter. When no row comes back, this is the day's
    // first job: it takes 1 and creates the row, and a clash on that insert is what the retries in
    // AddJob cover.
    TKrADOQuery& taken = Open("UPDATE KRVJOBSEQ SET QS002 = QS002 + 1 WHERE QS001 = :D RETURNING QS002", {day});
    const bool firstOfDay = taken.Eof();
    const int64_t sequence = firstOfDay ? 1 : taken.Fields(0).AsLargeInt();
    taken.Close();
    if (firstOfDay) Exec("INSERT INTO KRVJOBSEQ (QS001, QS002) VALUES (:D, 1)", {day});
    if (sequence > kMaxJobsPerDay) throw EDatabaseError("the job numbers of " + day + " are used up");
    // The number has fourteen characters: the eight-digit day and six digits, so the day's third
    // job ends in "000003". Once a day has used 999999 numbers, further jobs that day are refused.
    return day + Digits(sequence, 6);
}

std::string TAppServer::AddJob(const Job& job) {
    const std::string package = ToHex(EncodeVariant(job.package));
    for (int attempt = 1;; ++attempt) {
        try {
            std::string number;
            // The lock lives inside the try, so it is released before a retry; a key violation on
            // the last attempt is raised.
            const auto lock = WriteLock();
            Database().RunInTransaction([&] {
                number = TakeJobNumber();
                // A new job starts with zero runs, an empty module message and message log, and an
                // end time of 0; JB010 is the submission time as text.
                Exec("INSERT INTO KRVJOB (JB001, JB002, JB003, JB004, JB005, JB006, JB007, JB008, JB009, JB010, "
                     "JB011, JB012, JB013, JB014, JB015) "
                     "VALUES (:J, :K, :S, :C, :P, 0, '', '', 0, :T, :M, :R, :Y, :D, :N)",
                     {number, job.scheduled ? "Q" : "D", job.status, job.computerName, package,
                      FormatDateTime("YYYYMMDDHHNNSS", Now()), job.runMode, job.runTime,
                      EncodedOrEmpty(job.schedule), EncodedOrEmpty(job.dynamicDates), job.receivers});
            });
            return number;
        } catch (const EKeyViolation&) {
            if (attempt == kNumberAttempts) throw;
        }
    }
}

// Request (to the scheduler) and Request1 (a direct run) answer "ERROR" for a package that is no
// option package or that could not be queued; ErrorDescript then tells why.
Variant TAppServer::Submit(std::vector<Variant>& args, bool scheduled) {
    const char* method = scheduled ? "Request" : "Request1";
    const Variant& package = Arg(args, 0, method);
    // A malformed package answers kRefused with the reason in lastError_ instead of raising, as a
    // bad schedule does below.
    if (!package.IsArray() || package.DimCount() != 1 || package.ElementCount() < 3) {
        lastError_ = std::string(method) + ": the option package must be an array of at least 3 elements";
        return Variant(kRefused);
    }
    Job job;
    job.package = package;
    job.scheduled = scheduled;
    job.status = scheduled ? "queued" : "running";
    // Only a direct run reads the second argument, the computer name; when it is missing, Arg
    // fails the call.
    if (!scheduled) job.computerName = VarToStr(Arg(args, 1, method));
    if (!ReadSchedule(package, job, method)) return Variant(kRefused);
    try {
        const std::string number = AddJob(job);
        lastError_.clear();
        return Variant(number);
    } catch (const EDatabaseError& e) {
        // A database error here is answered with kRefused and logged, instead of being raised as
        // the guarded wrapper would do.
        lastError_ = std::string(method) + ": the job could not be queued: " + e.Message();
        if (log_) log_(lastError_);
        return Variant(kRefused);
    }
}

namespace {

// A server module opens the company database the server that runs it works on: the module takes
// its connection string from the environment, which it shares with the server's process. Set only
// when it changes, so that modules running on other threads read a stable value.
void NameDatabaseForModules(const std::string& connectionString) {
    const char* named = std::getenv("KRV_COMPANY_DB");
    if (!named || connectionString != named) ::setenv("KRV_COMPANY_DB", connectionString.c_str(), 1);
}

// The argument array a server module receives: batch jobs get the short layout.
Variant ModuleArguments(const std::vector<Variant>& a, const std::string& programType) {
    // Indices follow the arguments of ExecSvrDLL. Batch ("B"): job number, company, user, option
    // values, database, step and product. Other types: job number, "", company, user, database,
    // option values, slot 9, the uppercased type, step, product, 1 and the system code page as
    // text.
    if (UpperCase(programType) == "B") return VarArrayOf({a[0], a[3], a[4], a[8], a[7], a[10], a[11]});
    return VarArrayOf({a[0], "", a[3], a[4], a[7], a[8], a[9], UpperCase(programType), a[10], a[11],
                       1, IntToStr(GetSystemCodePage())});
}

}  // namespace

void TAppServer::RecordRun(const std::string& number, const std::string& status, const std::u16string& message) {
    const auto lock = WriteLock();
    // Each run adds one to JB006; the module's wide message is stored after WideToAnsi.
    Exec("UPDATE KRVJOB SET JB003 = :S, JB006 = JB006 + 1, JB007 = :M WHERE JB001 = :J",
         {status, WideToAnsi(message), number});
}

// ExecSvrDLL(var job number, program code, "", company, user, server class, program type,
// database, var option values, 1, step number, product number)
Variant TAppServer::ExecSvrDLL(std::vector<Variant>& args) {
    // Checks that all twelve arguments are present, so the direct indexing below stays inside
    // Args.
    Arg(args, 11, "ExecSvrDLL");
    const std::string number = VarToStr(args[0]);
    if (!FindJob(number)) Fail("ExecSvrDLL: unknown job number \"" + number + "\"");
    const std::string moduleName = VarToStr(args[1]) + "S.dll";
    TDynLib library(moduleName);
    if (!library.Loaded()) Fail("Load Library " + moduleName + " Error! " + library.Error());
    std::string failure;
    std::u16string message;
    // Set before the module is made, so its code reads this server's connection string.
    NameDatabaseForModules(Database().ConnectionString());
    try {
        // When Run fails, the module's message is still read. When the module cannot be built at
        // all, the outer handler catches the failure and there is no message.
        TServerModuleJob module(library);
        try {
            module.Run(ModuleArguments(args, VarToStr(args[6])));
        } catch (const std::exception& e) {
            failure = e.what();
        }
        message = module.Message();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // The run is recorded before Fail raises, so the job's status, run count and message are
    // stored whichever way the module ended.
    RecordRun(number, failure.empty() ? "ran" : "failed", message);
    if (!failure.empty()) Fail(failure);
    lastError_.clear();
    return {};
}

// UpdateStatus1(var job number, message log, ended at); unknown numbers ("ERROR") change nothing.
Variant TAppServer::UpdateStatus1(std::vector<Variant>& args) {
    const std::string number = VarToStr(Arg(args, 0, "UpdateStatus1"));
    const std::string messageLog = VarToStr(Arg(args, 1, "UpdateStatus1"));
    const Variant& endedAt = Arg(args, 2, "UpdateStatus1");
    const double ended = endedAt.IsEmpty() || endedAt.IsNull() ? 0 : endedAt.AsDate();
    const auto lock = WriteLock();
    // An update that matches no row is not an error, so the call answers empty either way.
    Exec("UPDATE KRVJOB SET JB003 = 'done', JB008 = :L, JB009 = :E WHERE JB001 = :J", {messageLog, ended, number});
    return {};
}

void RegisterAppServer(const std::string& connectionString) {
    // Each object the factory makes opens its own connection from the captured connection string.
    RegisterComObjectFactory(kAppServerClassName,
                             [connectionString] { return std::make_shared<TAppServer>(connectionString); });
}

}  // namespace krv
