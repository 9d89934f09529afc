// The reference host's services on a seeded company database (SQLite, and PostgreSQL when the test
// run's cluster is up), called through the module's typed entry points as the job forms call them.
#include "host/HostServices.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "forms/OuterServices.h"
#include "platform/ComObj.h"
#include "tests/db/OwnQuery.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

template <class Backend>
class HostServicesTest : public apptest::CompanyDb<Backend> {
protected:
    // The base setup runs first because it seeds the database and supplies the connection string.
    // When it marks the backend skipped, no services are built and the test body does not run.
    void SetUp() override {
        apptest::CompanyDb<Backend>::SetUp();
        if (this->IsSkipped()) return;
        // services_ and host_ refer to the same object. Tests call COM-style entry points through
        // host_ and reach non-dispatch members (SetChooser, HelpCalls, ValidatorProductID) through
        // services_.
        services_ = std::make_shared<THostServices>(this->ConnectionString());
        host_ = Variant(DispatchPtr(services_));
    }

    // The name the connected database answers to before "..".
    static std::string Db() { return Backend::MainName(); }
    // Each helper asks the host for its sub-object on every call, through the matching Com_
    // accessor, instead of caching it.
    Variant Counter() { return THostServicesCall::Com_Counter(host_); }
    Variant Validator() { return THostServicesCall::Com_Validator(host_); }
    Variant Lookup() { return THostServicesCall::Com_F2Window(host_); }
    // CheckValue or QueryData on (table, query, keys) in `database`; result receives the rows.
    bool Query(bool allRows, const std::string& table, const std::string& query, Variant keys, Variant& result,
               const std::string& database = Db()) {
        // The typed calls take their arguments as Variants by reference, so the strings are first
        // copied into local Variants.
        Variant t(table), q(query), db(database);
        // QueryData fills result with an array of rows, and callers read result[0]. CheckValue
        // fills result with one row. Both return whether anything matched.
        return allRows ? TValidatorCall::QueryData(Validator(), t, q, db, keys, result)
                       : TValidatorCall::CheckValue(Validator(), t, q, db, keys, result);
    }
    static Variant LookupRequest(const std::string& table, const std::string& kind, const Variant& keys,
                                 bool multiple, const std::string& database = Db()) {
        // The request has 19 slots (0..18). Only slot 0 (table), 1 (query), 2 (keys), 3 (the
        // multiple flag) and 6 (database) are set; every other slot stays empty.
        Variant request = VarArrayCreate(0, 18);
        request[0] = table;
        request[1] = kind;
        request[2] = keys;
        request[3] = multiple;
        request[6] = database;
        return request;
    }
    // The SIMPLESQL counter gets a two-element argument array: the statement first, then "MA003",
    // with "DEMO" as the company. It returns the selected rows.
    Variant SimpleSql(const std::string& statement, const std::string& database = Db()) {
        Variant args = VarArrayOf({statement, "MA003"});
        return TCounterCall::GetCounter(Counter(), "SIMPLESQL", args, "DEMO", database);
    }
    // Runs a statement with parameters on a connection of the test's own.
    void Execute(const std::string& sql, const std::vector<std::pair<const char*, Variant>>& params) {
        // The statement runs on a separate connection, not through the services under test. Values
        // are bound as named parameters, so hostile text reaches the table unchanged.
        dbtest::OwnQuery own(this->ConnectionString(), sql);
        for (const auto& [name, value] : params) own.Query().Parameters().ParamByName(name).SetValue(value);
        own.Query().ExecSQL();
    }

    std::shared_ptr<THostServices> services_;
    Variant host_;
};

// Every TYPED_TEST below runs once for each backend in apptest::Backends, named by
// apptest::BackendNames.
TYPED_TEST_SUITE(HostServicesTest, apptest::Backends, apptest::BackendNames);

TYPED_TEST(HostServicesTest, MessagesAndSystemSettingsComeFromTheirTables) {
    EXPECT_EQ(THostServicesCall::GetMessage(this->host_, "E", "000013"), "服务器执行错误: %s");
    // The kind " e" and the id "000038 " still find the message, so both are trimmed and the kind
    // matches regardless of case.
    EXPECT_EQ(THostServicesCall::GetMessage(this->host_, " e", "000038 "), "作业参数不足!");
    // An unknown id does not raise. It returns a fixed text that names the kind and id it looked
    // for, here "E;999999".
    EXPECT_EQ(THostServicesCall::GetMessage(this->host_, "E", "999999"), "讯息未定义: E;999999");

    Variant company("DEMO");
    // The result is two-dimensional. The first dimension (bounds 0..1) holds a setting's name and
    // value, and the second runs over the settings. So info.At(0, i) is the name and info.At(1, i)
    // the value.
    const Variant info = TCounterCall::GetSysInfo(this->Counter(), company);
    ASSERT_EQ(info.DimCount(), 2);
    ASSERT_EQ(info.HighBound(1), 1);
    std::map<std::string, std::string> settings;
    for (int i = info.LowBound(2); i <= info.HighBound(2); ++i)
        settings[VarToStr(info.At(0, i))] = VarToStr(info.At(1, i));
    EXPECT_EQ(settings.size(), 6u);
    EXPECT_EQ(settings["Sys001"], "1");
    EXPECT_EQ(settings["Sys002"], "/");
    EXPECT_EQ(settings["KRV002"], "示范实业股份有限公司");
    // company goes in by reference and must come back unchanged.
    EXPECT_EQ(VarToStr(company), "DEMO");
    EXPECT_EQ(THostServicesCall::ProductID(this->host_), 1);
}

TYPED_TEST(HostServicesTest, ValidatorAnswersMasterRowsByTableQueryAndKeys) {
    // cell is the column read from the first row, and a null expected means the lookup must miss.
    // Each case runs once through CheckValue and once through QueryData.
    const struct {
        const char* table;
        const char* query;
        std::vector<std::string> keys;
        int cell;              // of the first row
        const char* expected;  // nullptr: not found
    } cases[] = {
        {"ADMMB", "01", {"ZPNR42"}, 0, "自动摊提折旧作业"},
        {"admmb", "01", {"ZPNR42"}, 4, "Y"},  // log wanted
        {"ADMMB", "01", {"ZPNR42"}, 7, "Automatic depreciation"},
        {"ADMMB", "11", {"ZPNR43"}, 3, "Y"},  // direct runs forbidden
        {"ADMMB", "01", {"ZPNR99"}, 0, nullptr},
        {"ASTME", "01", {""}, 1, "ZJ01"},
        {"CMSMQ", "02", {"ZJ01", "C6"}, 0, "折旧凭证"},
        {"CMSMQ", "02", {"QD01", "C6"}, 0, nullptr},  // a document type of another kind
        {"CMSMQ", "02", {"ZJ01"}, 0, nullptr},        // a missing key is empty, not any
        {"ASTMB", "01", {"FA01-001"}, 2, "01"},
        {"KRVMA", "01", {"FA01"}, 3, "fa01@example.com"},
        {"GENES", "01", {"月底折旧", "ADMIN", "ZPNR42"}, 3, "20241231"},
        {"GENES", "01", {"月底折旧", "DS", "ZPNR42"}, 0, nullptr},  // another user's scheme
        {"NOSUCH", "01", {"X"}, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + ";" + c.query);
        // This builds a zero-based key array of the case's length. For {""} it is one element
        // holding an empty string, which only matches an empty key column.
        Variant keys = VarArrayCreate(0, int(c.keys.size()) - 1);
        for (size_t i = 0; i < c.keys.size(); ++i) keys[int(i)] = c.keys[i];
        for (const bool allRows : {false, true}) {
            // "stale" is there to prove that a miss clears result to empty rather than leaving the
            // caller's old value.
            Variant result("stale");
            const bool found = this->Query(allRows, c.table, c.query, keys, result);
            ASSERT_EQ(found, c.expected != nullptr);
            if (!found) {
                EXPECT_TRUE(result.IsEmpty());
                continue;
            }
            const Variant& row = allRows ? result[0] : result;
            EXPECT_EQ(VarToStr(row[c.cell]), c.expected);
        }
    }
    // keys may also be a single scalar instead of an array.
    Variant scalarKey("ZPNR41"), row;
    ASSERT_TRUE(this->Query(false, "ADMMB", "11", scalarKey, row));
    EXPECT_EQ(VarToStr(row[1]), "资产取得作业");

    // Setters called on the validator sub-object change state the host itself reports afterwards.
    TValidatorCall::SetProductID(this->Validator(), 5);
    TValidatorCall::SetBaseLimited(this->Validator(), Variant(u"scope"));
    EXPECT_EQ(this->services_->ValidatorProductID(), 5);
    EXPECT_EQ(this->services_->ValidatorBaseLimited().AsWideString(), u"scope");
}

TYPED_TEST(HostServicesTest, LookupWindowsOfferTheTablesRowsAndTheUserChooses) {
    // With no keys, multiple=true returns all six seeded ASTMA rows, while multiple=false returns
    // a single row.
    const Variant all = TLookupCall::F2GetData(this->Lookup(), this->LookupRequest("ASTMA", "01", Variant(), true));
    ASSERT_EQ(all.ElementCount(), 6);
    EXPECT_EQ(VarToStr(all[5][1]), "无形资产");
    const Variant one = TLookupCall::F2GetData(this->Lookup(), this->LookupRequest("ASTMA", "01", Variant(), false));
    ASSERT_EQ(one.ElementCount(), 1);
    EXPECT_EQ(VarToStr(one[0][1]), "房屋及建筑物");

    // The key "C6" narrows the five CMSMQ document types to the three of that kind.
    const Variant vouchers =
        TLookupCall::F2GetData(this->Lookup(), this->LookupRequest("CMSMQ", "02", VarArrayOf({"C6"}), true));
    EXPECT_EQ(vouchers.ElementCount(), 3) << "only document types of the kind asked for";
    const Variant types = TLookupCall::F2GetData(this->Lookup(), this->LookupRequest("CMSMQ", "02", Variant(), true));
    EXPECT_EQ(types.ElementCount(), 5) << "no kind: every document type";
    // An unknown table gives an empty answer, not an exception.
    EXPECT_TRUE(TLookupCall::F2GetData(this->Lookup(), this->LookupRequest("NOSUCH", "01", Variant(), true)).IsEmpty());

    Variant offered;
    // The chooser receives the candidate rows, and its return value becomes the lookup's answer.
    // Returning an empty Variant acts as "nothing chosen", so F2GetData comes back empty even
    // though three KRVMA rows were offered.
    this->services_->SetChooser([&offered](const Variant&, const Variant& rows) {
        offered = rows;
        return Variant();
    });
    EXPECT_TRUE(TLookupCall::F2GetData(this->Lookup(), this->LookupRequest("KRVMA", "04", Variant(), false)).IsEmpty());
    EXPECT_EQ(offered.ElementCount(), 3);

    // With the first flag false, the given day comes back as is. With it true, the picker
    // installed below is consulted, and its empty string is returned.
    EXPECT_EQ(TLookupCall::ShowInputDay(this->Lookup(), false, "20000131", this->Db()), "20000131");
    this->services_->SetDayPicker([](const Variant&) { return std::string(); });
    EXPECT_EQ(TLookupCall::ShowInputDay(this->Lookup(), true, "20000131", this->Db()), "");

    Variant user("DS"), nobody("NOBODY"), db(this->Db());
    // GetPhrase returns the user's phrase at index 0. A user without phrases gets an empty string,
    // not an error.
    EXPECT_EQ(TLookupCall::GetPhrase(this->Lookup(), user, db, 0), "本月折旧已核对");
    EXPECT_EQ(TLookupCall::GetPhrase(this->Lookup(), nobody, db, 0), "");
}

TYPED_TEST(HostServicesTest, CountersAnswerTheConnectionAndReadOnlyStatements) {
    Variant none = VarArrayOf({""});
    // RESULTCONNECTSTRING ignores its single empty argument and answers with the host's own
    // connection string.
    EXPECT_EQ(VarToStr(TCounterCall::GetCounter(this->Counter(), "RESULTCONNECTSTRING", none, "DEMO", this->Db())),
              this->ConnectionString());
    // A trailing space here and a trailing semicolon below are both accepted. A SELECT that
    // matches nothing gives zero rows rather than an error.
    const Variant portal = this->SimpleSql("SELECT MA003 FROM KRVINTMA WHERE MA001='StartupPortal' ");
    ASSERT_EQ(portal.ElementCount(), 1);
    EXPECT_EQ(VarToStr(portal[0][0]), "N");
    EXPECT_EQ(this->SimpleSql("SELECT MA003 FROM KRVINTMA WHERE MA001='None';").ElementCount(), 0);

    // Only one SELECT runs, and on a connection that cannot write.
    for (const char* statement : {"DELETE FROM KRVMSG", "SELECT 1; DELETE FROM KRVMSG", "SELECTX FROM KRVMSG",
                                  "SELECT 1 FROM KRVMSG WHERE 1 = 0 UNION SELECT 1; DROP TABLE KRVMSG"}) {
        // Each statement is refused with EOleException: a non-SELECT, a SELECT followed by a
        // second statement, a misspelled keyword, and a UNION followed by a stacked DROP.
        SCOPED_TRACE(statement);
        EXPECT_THROW(this->SimpleSql(statement), EOleException);
    }
    // FOR UPDATE fails for a different reason on each backend, so only the common Exception base
    // is expected.
    EXPECT_THROW(this->SimpleSql("SELECT 1 FROM KRVMSG FOR UPDATE"), Exception) << "PostgreSQL: read only; SQLite: syntax";
    // After the refusals the host still answers and KRVMSG is still readable.
    EXPECT_EQ(THostServicesCall::GetMessage(this->host_, "E", "000013"), "服务器执行错误: %s");
    // An unknown counter name raises instead of returning empty.
    EXPECT_THROW(TCounterCall::GetCounter(this->Counter(), "NOSUCH", none, "DEMO", this->Db()), EOleException);
}

// Whatever the database can be reached by, a name that is not plain is refused first: the host
// here points at a database that does not exist, so any statement would fail differently.
TYPED_TEST(HostServicesTest, DatabaseNamesThatAreNoPlainNameAreRefusedBeforeAnyStatement) {
    // This host points at a database file that cannot be opened. Any refusal carrying the "is not
    // a plain name" text must therefore come from the name check, not from a failed statement.
    const Variant unreachable{DispatchPtr(std::make_shared<THostServices>("Provider=SQLite;Data Source=/nonexistent/x.db"))};
    const Variant validator = THostServicesCall::Com_Validator(unreachable);
    const Variant lookup = THostServicesCall::Com_F2Window(unreachable);
    const Variant counter = THostServicesCall::Com_Counter(unreachable);
    // The names cover empty text, statement separators, a ".." prefix, a space, quotes, a comment
    // opener and a single dot. All must be refused.
    for (const std::string name : {"", "DEMO;DROP TABLE ADMMB", "KRV..ADMMB", "a b", "x'--", "\"q\"", "db/*", "a.b"}) {
        SCOPED_TRACE(name);
        // A call passes only if it throws an Exception whose message contains "is not a plain
        // name". Returning normally is recorded as a failure.
        const auto refused = [&name](const std::function<void()>& call) {
            try {
                call();
                ADD_FAILURE() << "accepted";
            } catch (const Exception& e) {
                EXPECT_NE(e.Message().find("is not a plain name"), std::string::npos) << e.Message();
            }
        };
        refused([&] {
            Variant table("ADMMB"), query("01"), db(name), keys = VarArrayOf({"ZPNR42"}), result;
            TValidatorCall::CheckValue(validator, table, query, db, keys, result);
        });
        refused([&] { TLookupCall::F2GetData(lookup, this->LookupRequest("ASTMA", "01", Variant(), true, name)); });
        refused([&] {
            Variant user("DS"), db(name);
            TLookupCall::GetPhrase(lookup, user, db, 0);
        });
        refused([&] {
            Variant args = VarArrayOf({"SELECT 1", "X"});
            TCounterCall::GetCounter(counter, "SIMPLESQL", args, "DEMO", name);
        });
    }
    Variant row;
    // The fixture's own database still answers the seeded ADMMB key after all the refused calls.
    EXPECT_TRUE(this->Query(false, "ADMMB", "01", VarArrayOf({"ZPNR42"}), row)) << "the real database is intact";
}

// Texts that would end a literal, a comment or a code-page character if spliced come back as the
// bytes they are, as keys and as answers.
TYPED_TEST(HostServicesTest, HostileTextsInEveryParameterAreAnsweredByteForByte) {
    // Each text is stored and then used as a key, a value and an argument. Every text must come
    // back exactly as stored.
    const std::string hostile[] = {
        "A'); DROP TABLE ASTMA;--", "\x81\x5c'", "%s%n%x", "/*", "\\'\"", ":K1", "$DB..ADMMB",
    };
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        // Key columns take prefixes (10, 20 and 7 characters), and the full text goes into the
        // value column. For example, "A'); DROP TABLE ASTMA;--" is keyed as "A'); DROP ". Shorter
        // texts are used whole.
        this->Execute("INSERT INTO ASTMA (MA001, MA002, MA003, MA004) VALUES (:C, :N, 5, 0)",
                      {{"C", text.substr(0, 10)}, {"N", text}});
        const std::string userId = text.substr(0, 20);
        this->Execute("INSERT INTO KRVPHR (PH001, PH002, PH003) VALUES (:U, 1, :T)", {{"U", userId}, {"T", text}});
        this->Execute("INSERT INTO KRVMSG (MS001, MS002, MS003) VALUES ('X', :I, :T)",
                      {{"I", text.substr(0, 7)}, {"T", text}});
        // Every text adds one CMSMQ row of kind 'H1'. These rows stay across iterations, which is
        // why the H1 lookup after the loop expects exactly one row per text.
        this->Execute("INSERT INTO CMSMQ (MQ001, MQ002, MQ003) VALUES (:C, :N, 'H1')",
                      {{"C", text.substr(0, 10)}, {"N", text}});

        Variant row;
        ASSERT_TRUE(this->Query(false, "ASTMA", "01", VarArrayOf({text.substr(0, 10)}), row));
        EXPECT_EQ(VarToStr(row[1]), text);
        ASSERT_TRUE(this->Query(true, "CMSMQ", "02", VarArrayOf({text.substr(0, 10), "H1"}), row));
        EXPECT_EQ(VarToStr(row[0][0]), text);
        EXPECT_EQ(THostServicesCall::GetMessage(this->host_, "X", text.substr(0, 7)), text);
        Variant user(userId), db(this->Db());
        EXPECT_EQ(TLookupCall::GetPhrase(this->Lookup(), user, db, 0), text);
        // GetPhrase takes the user by reference and must hand it back unchanged.
        EXPECT_EQ(VarToStr(user), userId);
        // A key that matches nothing finds nothing, whatever it holds.
        Variant none;
        EXPECT_FALSE(this->Query(false, "ADMMB", "01", VarArrayOf({text}), none));
        EXPECT_TRUE(
            TLookupCall::F2GetData(this->Lookup(), this->LookupRequest("CMSMQ", "02", VarArrayOf({text}), true))
                .IsEmpty());
        // The hostile text is passed as the second argument and as the company. The statement
        // still runs, and its row count only grows as H1 rows accumulate, hence at least one.
        Variant args = VarArrayOf({"SELECT MQ002 FROM CMSMQ WHERE MQ003 = 'H1' ORDER BY MQ001", text});
        EXPECT_GE(TCounterCall::GetCounter(this->Counter(), "SIMPLESQL", args, text, this->Db()).ElementCount(), 1);
    }
    const Variant offered =
        TLookupCall::F2GetData(this->Lookup(), this->LookupRequest("CMSMQ", "02", VarArrayOf({"H1"}), true));
    // The fixture seeds no H1 rows, so the lookup offers exactly the rows inserted in the loop.
    ASSERT_EQ(offered.ElementCount(), int(std::size(hostile)));
    std::set<std::string> names;
    // The names in column 1 are compared as a set, so this check does not depend on the order of
    // the rows.
    for (const Variant& row : offered.Elements()) names.insert(VarToStr(row[1]));
    EXPECT_EQ(names, std::set<std::string>(std::begin(hostile), std::end(hostile)));
}

TYPED_TEST(HostServicesTest, FileListDescribesTheServerCopyOfALibrary) {
    dbtest::TempFolder packages;
    // The file is created in upper case but requested in lower case, so the name lookup ignores
    // case. The reported Path keeps the name as it is on disk.
    dbtest::CreateEmptyFile(packages.Path() + "/ZPNR42S.so");
    this->services_->SetPackageFolder(packages.Path());
    const std::string description = THostServicesCall::GetFileList(this->host_, "zpnr42s.so");
    EXPECT_EQ(description.rfind("<Modify>2", 0), 0u) << description;
    EXPECT_NE(description.find("</Modify><Path>" + packages.Path() + "/ZPNR42S.so</Path>"), std::string::npos)
        << description;
    // A library that is not in the folder, or an empty name, gives an empty description.
    EXPECT_EQ(THostServicesCall::GetFileList(this->host_, "other.so"), "");
    EXPECT_EQ(THostServicesCall::GetFileList(this->host_, ""), "");

    // CallHelp only records its arguments in HelpCalls. Element [1] holds the second argument.
    THostServicesCall::CallHelp(this->host_, "ZPN", "12420000");
    ASSERT_EQ(this->services_->HelpCalls().size(), 1u);
    EXPECT_EQ(VarToStr(this->services_->HelpCalls()[0][1]), "12420000");
}

TYPED_TEST(HostServicesTest, StandAloneBuildsCreateTheServicesByName) {
    // The services are registered under kHostServicesClassName with this connection string, so
    // CreateOleObject can build them by name. The test unregisters them afterwards so later tests
    // cannot find the factory.
    RegisterHostServices(this->ConnectionString());
    const Variant host = CreateOleObject(kHostServicesClassName);
    EXPECT_EQ(THostServicesCall::GetMessage(host, "E", "000006"), "无法连接应用服务器!");
    UnregisterComObjectFactory(kHostServicesClassName);
}

// The typed entry points hand by-reference arguments back, also when the callee raises.
TEST(OuterServicesTest, ByReferenceArgumentsComeBackChangedOrIntact) {
    // The stub's args vector follows the call's argument order: args[0] table, args[1] query,
    // args[4] result. Its writes must show up in the caller's Variants.
    auto validator = std::make_shared<DispatchObject>();
    validator->RegisterMethod("CheckValue", [](std::vector<Variant>& args) {
        if (VarToStr(args[0]) == "FAIL") throw EOleException("validator down");
        args[1] = "changed";
        args[4] = VarArrayOf({"row"});
        return Variant(true);
    });
    const Variant object{DispatchPtr(validator)};
    Variant table("T"), query("01"), db("DB"), keys = VarArrayOf({"k"}), result;
    EXPECT_TRUE(TValidatorCall::CheckValue(object, table, query, db, keys, result));
    EXPECT_EQ(VarToStr(query), "changed");
    EXPECT_EQ(VarToStr(result[0]), "row");
    EXPECT_EQ(VarToStr(keys[0]), "k");

    // When the handler throws, the caller's arguments are still handed back intact, including
    // keys.
    Variant failing("FAIL");
    EXPECT_THROW(TValidatorCall::CheckValue(object, failing, query, db, keys, result), EOleException);
    EXPECT_EQ(VarToStr(failing), "FAIL");
    EXPECT_EQ(VarToStr(keys[0]), "k") << "arguments moved into the call come back after a failure";
}

TEST(OuterServicesTest, CallsOnNoObjectOrAnUnknownMethodRaise) {
    // Calling on an empty Variant raises EOleError.
    EXPECT_THROW(THostServicesCall::GetMessage(Variant(), "E", "000001"), EOleError);
    const Variant plain{DispatchPtr(std::make_shared<DispatchObject>())};
    try {
        // An object that lacks the method also raises EOleError, and the message names the missing
        // method.
        TAppServerCall::ErrorDescript(plain);
        FAIL();
    } catch (const EOleError& e) {
        EXPECT_NE(e.Message().find("ErrorDescript"), std::string::npos) << e.Message();
    }
}

}  // namespace
}  // namespace krv
