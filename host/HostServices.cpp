#include "host/HostServices.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/ComObj.h"
#include "platform/KrADO.h"
#include "platform/SysUtils.h"

namespace krv {

namespace {

// Statements of the validator and the lookup windows by "TABLE;query id". "$DB.." stands for the
// database name of the call; :K1, :K2 … are the key texts in order (a missing key is "").
struct CataloguedQuery {
    const char* key;
    const char* sql;
    int keyCount;
};

// Validator rows: one row per matching key, the cells in the order the job forms read them.
constexpr CataloguedQuery kValidatorQueries[] = {
    // [name, code, module, type, log wanted, server class, direct run forbidden, English name]
    {"ADMMB;01", "SELECT MB002, MB001, MB007, MB003, MB005, MB006, MB004, MB008 FROM $DB..ADMMB WHERE MB001 = :K1", 1},
    // [code, name, type, direct run forbidden]
    {"ADMMB;11", "SELECT MB001, MB002, MB003, MB004 FROM $DB..ADMMB WHERE MB001 = :K1", 1},
    {"ASTMA;01", "SELECT MA001, MA002, MA003, MA004 FROM $DB..ASTMA WHERE MA001 = :K1", 1},
    {"ASTMB;01", "SELECT MB001, MB002, MB003, MB010 FROM $DB..ASTMB WHERE MB001 = :K1", 1},
    // [parameter key, default depreciation document type, last closed month]
    {"ASTME;01", "SELECT ME001, ME002, ME003 FROM $DB..ASTME WHERE ME001 = :K1", 1},
    {"CMSMQ;01", "SELECT MQ001, MQ002, MQ003 FROM $DB..CMSMQ WHERE MQ001 = :K1", 1},
    // [name, user, program, created] of a condition scheme; the program code comes upper-cased
    {"GENES;01",
     "SELECT NCONDITION, CREATOR, PROGRAMME, CREATE_DATE FROM $DB..GENES "
     "WHERE NCONDITION = :K1 AND CREATOR = :K2 AND UPPER(PROGRAMME) = :K3",
     3},
    // [name, code] of a document type of the given kind
    {"CMSMQ;02", "SELECT MQ002, MQ001 FROM $DB..CMSMQ WHERE MQ001 = :K1 AND MQ003 = :K2", 2},
    {"KRVMA;01", "SELECT MA001, MA002, MA003, MA004 FROM $DB..KRVMA WHERE MA001 = :K1", 1},
    {"KRVUSR;01", "SELECT US001, US002, US003, US004 FROM $DB..KRVUSR WHERE US001 = :K1", 1},
};

// Lookup windows: the rows offered for a table and kind; a key, when the window takes one, narrows
// them and an empty key offers all.
constexpr CataloguedQuery kLookupQueries[] = {
    {"ASTMA;01", "SELECT MA001, MA002 FROM $DB..ASTMA ORDER BY MA001", 0},
    {"ASTMB;01", "SELECT MB001, MB002, MB003 FROM $DB..ASTMB ORDER BY MB001", 0},
    {"CMSMQ;01", "SELECT MQ001, MQ002, MQ003 FROM $DB..CMSMQ ORDER BY MQ001, MQ003", 0},
    {"CMSMQ;02", "SELECT MQ001, MQ002 FROM $DB..CMSMQ WHERE :K1 = '' OR MQ003 = :K1 ORDER BY MQ001", 1},
    {"KRVMA;04", "SELECT MA001, MA002, MA003, MA004 FROM $DB..KRVMA ORDER BY MA001", 0},
    {"KRVUSR;01", "SELECT US001, US002 FROM $DB..KRVUSR ORDER BY US001", 0},
};

template <size_t N>
const CataloguedQuery* FindQuery(const CataloguedQuery (&catalogue)[N], const std::string& table,
                                 const std::string& queryId) {
    const std::string key = UpperCase(Trim(table)) + ";" + Trim(queryId);
    for (const CataloguedQuery& query : catalogue)
        if (key == query.key) return &query;
    return nullptr;
}

[[noreturn]] void RaiseBadCall(const std::string& method, const std::string& reason) {
    throw EOleException(method + ": " + reason);
}

Variant& Arg(std::vector<Variant>& args, size_t index, const char* method) {
    if (index >= args.size()) RaiseBadCall(method, "argument " + IntToStr(int64_t(index) + 1) + " is missing");
    return args[index];
}

// An element of an array argument ([file name], [statement, field] …).
const Variant& ArrayElement(const Variant& array, int index, const char* method) {
    if (!array.IsArray() || array.ElementCount() <= index)
        RaiseBadCall(method, "an array of at least " + IntToStr(index + 1) + " elements is expected");
    return array[array.LowBound() + index];
}

// Keys as texts: a key array gives one text per element, a scalar one text.
std::vector<std::string> KeyTexts(const Variant& keys) {
    if (!keys.IsArray()) return {VarToStr(keys)};
    std::vector<std::string> texts;
    for (const Variant& key : keys.Elements()) texts.push_back(key.IsArray() ? std::string() : VarToStr(key));
    return texts;
}

// The database name is spliced before the table names, so only a plain name may pass.
std::string CheckedDatabaseName(const std::string& database, const char* method) {
    if (!IsPlainDatabaseName(database))
        RaiseBadCall(method, "the database name \"" + database + "\" is not a plain name");
    return database;
}

std::string WithDatabase(const char* sql, const std::string& database) {
    std::string text = sql;
    for (size_t at = text.find("$DB"); at != std::string::npos; at = text.find("$DB", at + database.size()))
        text.replace(at, 3, database);
    return text;
}

// A statement the "SimpleSQL" counter may run: one SELECT and nothing after it.
bool IsSingleSelect(const std::string& statement) {
    const std::string text = Trim(statement);
    const size_t semicolon = text.find(';');
    const bool onlyTrailing = semicolon == std::string::npos || semicolon == text.size() - 1;
    return onlyTrailing && text.size() > 7 && SameText(text.substr(0, 6), "SELECT") &&
           (text[6] == ' ' || text[6] == '\t' || text[6] == '\r' || text[6] == '\n');
}

Variant ChooseLikeAUser(const Variant& request, const Variant& rows) {
    if (!VarIsNonEmptyArray(rows)) return {};
    const bool multiple = request.IsArray() && request.ElementCount() > 3 && request[request.LowBound() + 3].AsBoolean();
    return multiple ? rows : VarArrayOf({rows[rows.LowBound()]});
}

std::string AcceptProposedDay(const Variant& request) {
    return request.IsArray() && request.ElementCount() > 1 ? VarToStr(request[request.LowBound() + 1]) : std::string();
}

// "YYYYMMDDhhmmss" of a file's last change, local time.
std::string ModificationStamp(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return "";
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

}  // namespace

struct THostServices::Data {
    // A plain file path is an SQLite database, written out so that settings can be added to it.
    explicit Data(const std::string& connection)
        : connectionString(connection.find('=') == std::string::npos ? "Data Source=" + connection : connection) {}

    std::string connectionString;
    std::unique_ptr<TKrADOConnection> database;
    // The "SimpleSQL" counter runs the module's statements on a read-only connection of its own.
    std::unique_ptr<TKrADOConnection> readOnlyDatabase;
    // One query per statement text, so that a statement is mapped once per session.
    // (declared after the connections, so that they go first)
    std::unordered_map<std::string, std::unique_ptr<TKrADOQuery>> queries;
    std::string packageFolder;
    Chooser chooser = ChooseLikeAUser;
    DayPicker dayPicker = AcceptProposedDay;
    int productId = 1;
    int validatorProductId = 0;
    Variant validatorBaseLimited;
    std::vector<Variant> helpCalls;

    static TKrADOConnection& Connected(std::unique_ptr<TKrADOConnection>& connection, const std::string& settings) {
        if (!connection) {
            connection = std::make_unique<TKrADOConnection>(nullptr);
            connection->SetConnectionString(settings);
        }
        // A server that went away (a restarted PostgreSQL) is tried again on the next call.
        if (!connection->Connected()) {
            connection->Close();
            connection->Open();
        }
        return *connection;
    }

    // Runs a statement with its parameters in order of their names and answers its rows as a
    // 0-based array of 0-based rows (empty array: no rows).
    Variant Rows(const std::string& sql, const std::vector<std::string>& params, bool readOnly = false) {
        TKrADOConnection& connection = readOnly ? Connected(readOnlyDatabase, connectionString + ";Mode=Read")
                                                : Connected(database, connectionString);
        auto& query = queries[readOnly ? "\x01" + sql : sql];
        if (!query) {
            query = std::make_unique<TKrADOQuery>(nullptr);
            query->SetConnection(&connection);
            query->SetSQL(sql);
        }
        query->Close();
        for (int i = 0; i < query->Parameters().Count(); ++i)
            query->Parameters().Items(i).SetValue(size_t(i) < params.size() ? params[i] : std::string());
        query->Open();
        std::vector<Variant> rows;
        for (query->First(); !query->Eof(); query->Next()) {
            Variant row = VarArrayCreate(0, query->FieldCount() - 1);
            for (int i = 0; i < query->FieldCount(); ++i) row[i] = query->ValueAt(size_t(i));
            rows.push_back(std::move(row));
        }
        query->Close();
        Variant answer = VarArrayCreate(0, int(rows.size()) - 1);
        for (size_t i = 0; i < rows.size(); ++i) answer[int(i)] = std::move(rows[i]);
        return answer;
    }

    Variant Catalogued(const CataloguedQuery& query, const std::string& database, std::vector<std::string> keys,
                       const char* method) {
        const std::string sql = WithDatabase(query.sql, CheckedDatabaseName(database, method));
        keys.resize(size_t(query.keyCount));
        return Rows(sql, keys);
    }

    std::string MessageText(const std::string& type, const std::string& id) {
        const Variant rows = Rows("SELECT MS003 FROM KRVMSG WHERE MS001 = :T AND MS002 = :I",
                                  {UpperCase(Trim(type)), Trim(id)});
        if (VarIsNonEmptyArray(rows)) return VarToStr(rows[0][0]);
        return "讯息未定义: " + Trim(type) + ";" + Trim(id);
    }

    Variant SysInfo() {
        const Variant rows = Rows("SELECT SY001, SY002 FROM KRVSYS ORDER BY SY001", {});
        Variant info = VarArrayCreate(0, 1, 0, rows.ElementCount() - 1);
        for (int i = 0; i < rows.ElementCount(); ++i) {
            info.At(0, i) = rows[i][0];
            info.At(1, i) = rows[i][1];
        }
        return info;
    }

    std::string FileDescription(const std::string& lowerCaseName) const {
        if (packageFolder.empty() || lowerCaseName.empty()) return "";
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(packageFolder, failed)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file(failed) && LowerCase(name) == lowerCaseName)
                return "<Modify>" + ModificationStamp(entry.path()) + "</Modify><Path>" + entry.path().string() +
                       "</Path>";
        }
        return "";
    }
};

namespace {

using DataPtr = std::shared_ptr<THostServices::Data>;

Variant SimpleSql(THostServices::Data& data, std::vector<Variant>& args) {
    const std::string statement = VarToStr(ArrayElement(Arg(args, 1, "GetCounter"), 0, "GetCounter"));
    if (args.size() > 2 && args[2].IsArray() && args[2].ElementCount() > 1)
        CheckedDatabaseName(VarToStr(ArrayElement(args[2], 1, "GetCounter")), "GetCounter");
    if (!IsSingleSelect(statement)) RaiseBadCall("GetCounter", "\"SimpleSQL\" runs one SELECT statement only");
    return data.Rows(statement, {}, true);
}

Variant NewCounter(const DataPtr& data) {
    auto counter = std::make_shared<DispatchObject>();
    counter->RegisterMethod("GetSysInfo", [data](std::vector<Variant>& args) {
        Arg(args, 0, "GetSysInfo");
        return data->SysInfo();
    });
    counter->RegisterMethod("GetCounter", [data](std::vector<Variant>& args) -> Variant {
        const std::string name = UpperCase(VarToStr(Arg(args, 0, "GetCounter")));
        if (name == "RESULTCONNECTSTRING") return data->connectionString;
        if (name == "SIMPLESQL") return SimpleSql(*data, args);
        RaiseBadCall("GetCounter", "no counter named \"" + name + "\"");
    });
    return Variant(DispatchPtr(counter));
}

Variant NewValidator(const DataPtr& data) {
    auto validator = std::make_shared<DispatchObject>();
    validator->RegisterProperty(
        "ProductID", [data] { return Variant(data->validatorProductId); },
        [data](const Variant& value) { data->validatorProductId = value.AsInteger(); });
    validator->RegisterProperty(
        "BaseLimited", [data] { return data->validatorBaseLimited; },
        [data](const Variant& value) { data->validatorBaseLimited = value; });
    // QueryData answers every row, CheckValue the first: (var table, var query id, var database,
    // var keys, var result).
    for (const bool allRows : {true, false}) {
        const char* method = allRows ? "QueryData" : "CheckValue";
        validator->RegisterMethod(method, [data, allRows, method](std::vector<Variant>& args) {
            Variant& result = Arg(args, 4, method);
            result = Variant();
            const CataloguedQuery* query = FindQuery(kValidatorQueries, VarToStr(args[0]), VarToStr(args[1]));
            if (!query) return Variant(false);
            const Variant rows = data->Catalogued(*query, VarToStr(args[2]), KeyTexts(args[3]), method);
            if (!VarIsNonEmptyArray(rows)) return Variant(false);
            result = allRows ? rows : rows[0];
            return Variant(true);
        });
    }
    return Variant(DispatchPtr(validator));
}

Variant NewLookup(const DataPtr& data) {
    auto lookup = std::make_shared<DispatchObject>();
    lookup->RegisterMethod("F2GetData", [data](std::vector<Variant>& args) {
        const Variant& request = Arg(args, 0, "F2GetData");
        const std::string table = VarToStr(ArrayElement(request, 0, "F2GetData"));
        const std::string kind = VarToStr(ArrayElement(request, 1, "F2GetData"));
        const CataloguedQuery* query = FindQuery(kLookupQueries, table, kind);
        if (!query) return data->chooser(request, Variant());
        const std::string database = VarToStr(ArrayElement(request, 6, "F2GetData"));
        const Variant keys = ArrayElement(request, 2, "F2GetData");
        return data->chooser(request, data->Catalogued(*query, database, KeyTexts(keys), "F2GetData"));
    });
    lookup->RegisterMethod("ShowInputDay", [data](std::vector<Variant>& args) {
        return Variant(data->dayPicker(Arg(args, 0, "ShowInputDay")));
    });
    // The user's first phrase.
    lookup->RegisterMethod("GetPhrase", [data](std::vector<Variant>& args) {
        Arg(args, 2, "GetPhrase");
        const std::string database = CheckedDatabaseName(VarToStr(args[1]), "GetPhrase");
        const Variant rows = data->Rows(
            WithDatabase("SELECT PH003 FROM $DB..KRVPHR WHERE PH001 = :U ORDER BY PH002", database), {VarToStr(args[0])});
        return Variant(VarIsNonEmptyArray(rows) ? VarToStr(rows[0][0]) : std::string());
    });
    return Variant(DispatchPtr(lookup));
}

}  // namespace

THostServices::THostServices(const std::string& connectionString)
    : data_(std::make_shared<Data>(connectionString)),
      counter_(NewCounter(data_)),
      validator_(NewValidator(data_)),
      lookup_(NewLookup(data_)) {
    RegisterMethod("GetMessage", [this](std::vector<Variant>& args) -> Variant {
        return data_->MessageText(VarToStr(Arg(args, 0, "GetMessage")), VarToStr(Arg(args, 1, "GetMessage")));
    });
    RegisterMethod("CallHelp", [this](std::vector<Variant>& args) {
        data_->helpCalls.push_back(Arg(args, 0, "CallHelp"));
        return Variant();
    });
    RegisterProperty("ProductID", [this] { return Variant(data_->productId); });
    RegisterProperty("Com_Counter", [this] { return counter_; });
    RegisterProperty("Com_Validator", [this] { return validator_; });
    RegisterProperty("Com_F2Window", [this] { return lookup_; });
    RegisterMethod("GetFileList", [this](std::vector<Variant>& args) -> Variant {
        return data_->FileDescription(VarToStr(ArrayElement(Arg(args, 0, "GetFileList"), 0, "GetFileList")));
    });
}

void THostServices::SetChooser(Chooser chooser) { data_->chooser = std::move(chooser); }
void THostServices::SetDayPicker(DayPicker picker) { data_->dayPicker = std::move(picker); }
void THostServices::SetProductID(int productId) { data_->productId = productId; }
void THostServices::SetPackageFolder(const std::string& folder) { data_->packageFolder = folder; }

const std::vector<Variant>& THostServices::HelpCalls() const { return data_->helpCalls; }
int THostServices::ValidatorProductID() const { return data_->validatorProductId; }
const Variant& THostServices::ValidatorBaseLimited() const { return data_->validatorBaseLimited; }

void RegisterHostServices(const std::string& connectionString) {
    RegisterComObjectFactory(kHostServicesClassName,
                             [connectionString] { return std::make_shared<THostServices>(connectionString); });
}

}  // namespace krv
