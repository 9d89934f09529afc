/*
 * Tests TClientDataSet as it is filled from a provider through a TSocketConnection. ServerProvider
 * puts a real application server on a company database and inserts four schemes in SetUp. Each of
 * its tests then either hands the in-process object to the connection or serves it over loopback,
 * and loads the provider before opening. ScriptedProvider gives the connection a dispatch object
 * whose AS_GetRecords returns whatever [field names, rows] answer the test stored, and counts the
 * fetches. The tests cover index order, FindKey, refresh, local editing, field event handlers,
 * malformed answers and setup mistakes.
 */
#include "platform/ClientDataSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "forms/OuterServices.h"
#include "platform/ComObj.h"
#include "platform/Dispatch.h"
#include "platform/SocketConnection.h"
#include "platform/SocketServer.h"
#include "server/AppServer.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

// Field names in the order the real provider answers them; Answer below names only the first
// three, so scripted rows have three cells.
const std::vector<std::string> kSchemeFields = {"NCONDITION", "CREATOR", "PROGRAMME",
                                                "SCONDITION", "VCONDITION", "CREATE_DATE"};

// Every record, field by field, in the data set's order.
std::vector<std::vector<std::string>> Rows(TClientDataSet& data) {
    // Walks from First to Eof, so it leaves the cursor past the last record; tests that check the
    // current record afterwards reposition with FindKey or First.
    std::vector<std::vector<std::string>> rows;
    for (data.First(); !data.Eof(); data.Next()) {
        auto& row = rows.emplace_back();
        for (int i = 0; i < data.FieldCount(); ++i) row.push_back(data.Fields(i)->AsString());
    }
    return rows;
}

// Same walk as Rows for one field; FieldByName raises when the data set is closed, so call this
// only on an open one.
std::vector<std::string> Column(TClientDataSet& data, const std::string& field) {
    std::vector<std::string> values;
    for (data.First(); !data.Eof(); data.Next()) values.push_back(data.FieldByName(field)->AsString());
    return values;
}

// Adds an index on the first three fields and selects it. On a closed data set an index name is
// checked only at Open; on an open one an unknown name raises at once and the old index stays.
void UseSchemeIndex(TClientDataSet& data) {
    data.IndexDefs().Add("Index1", "NCONDITION;CREATOR;PROGRAMME");
    data.SetIndexName("Index1");
}

// ---- filled by the application server ---------------------------------------------------------

class ServerProvider : public apptest::CompanyDb<dbtest::SQLiteBackend> {
protected:
    // The database must be set up and the server registered before CreateOleObject can build the
    // application server. Three schemes belong to user DS and one to XY, all with programme
    // ZPNR42. InsertConTable answers an empty text on success, and a failed ASSERT here ends SetUp
    // early.
    void SetUp() override {
        CompanyDb::SetUp();
        RegisterAppServer(ConnectionString());
        server_ = CreateOleObject(kAppServerClassName);
        const std::string longValues(600, 'v');  // more than a string field holds
        for (const auto& [name, user, values] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"月结", "DS", "v1"}, {"年底", "DS", longValues}, {"Quarter", "DS", "v3"}, {"他人", "XY", "v4"}}) {
            // The 600-character values of the second scheme come back whole in VCONDITION, which
            // the first test finds typed ftMemo.
            Variant scheme = VarArrayOf({name, user, "20240513", "ZPNR42", "me01,sp02", values, false});
            ASSERT_EQ(TAppServerCall::InsertConTable(server_, scheme), "");
        }
        // The data set is bound to the connection and provider here, but the connection has no
        // application server yet: each test first hands it the in-process object or calls
        // ServeOnLoopback.
        data_ = std::make_unique<TClientDataSet>(nullptr);
        data_->SetRemoteServer(&connection_);
        data_->SetProviderName("pvdConSave");
    }
    // Loads the records of user DS for programme ZPNR42 into that server object, three of the four
    // schemes. Taking a Variant lets it load the in-process object or the connection's remote one;
    // an object no test has loaded answers no records.
    static void LoadSchemes(const Variant& server) {
        Variant key = VarArrayOf({"DS", "ZPNR42"});
        TAppServerCall::LoadTable(server, key);
    }
    // A server on loopback serving application server objects on the same database.
    void ServeOnLoopback() {
        // Copied so the factory lambda owns its text; the socket server calls the factory to build
        // a TAppServer on the same database when it needs an object. Port can only be read once
        // the server has started.
        const std::string connectionString = ConnectionString();
        socketServer_ = std::make_unique<TSocketServer>(
            [connectionString](const std::string&) -> DispatchPtr { return std::make_shared<TAppServer>(connectionString); });
        socketServer_->Start();
        connection_.Address = "127.0.0.1";
        connection_.Port = socketServer_->Port();
        connection_.ServerName = kAppServerClassName;
        connection_.ConnectTimeout = 2000;
        connection_.CallTimeout = 10000;
        connection_.Open();
    }

    Variant server_;
    std::unique_ptr<TSocketServer> socketServer_;
    TSocketConnection connection_;
    std::unique_ptr<TClientDataSet> data_;
};

// The index chosen before the first Open stays on the data set after Close, so both reads come in
// the same order. The loopback server's object is a new one, so LoadSchemes is called on it again
// before the second Open.
TEST_F(ServerProvider, InProcessAndOverTheSocketGiveTheSameRecords) {
    connection_.SetAppServer(server_);
    LoadSchemes(server_);
    UseSchemeIndex(*data_);
    data_->Open();
    ASSERT_EQ(data_->RecordCount(), 3);
    std::vector<std::string> names;
    for (int i = 0; i < data_->FieldCount(); ++i) names.push_back(data_->Fields(i)->FieldName());
    EXPECT_EQ(names, kSchemeFields);
    EXPECT_EQ(data_->FieldByName("VCONDITION")->DataType(), ftMemo);
    EXPECT_EQ(data_->FieldByName("NCONDITION")->DataType(), ftString);
    const auto inProcess = Rows(*data_);
    EXPECT_EQ(Column(*data_, "NCONDITION"), (std::vector<std::string>{"Quarter", "年底", "月结"}));  // GB byte order
    EXPECT_TRUE(data_->FindKey({"年底", "DS", "ZPNR42"}));
    EXPECT_EQ(data_->FieldByName("VCONDITION")->AsString(), std::string(600, 'v'));
    data_->Close();

    ServeOnLoopback();
    LoadSchemes(connection_.AppServer());
    data_->Open();
    EXPECT_EQ(Rows(*data_), inProcess);
}

// Open on an already open data set fetches nothing; only Close and Open, or Refresh, show the
// provider's latest load. After Refresh from the last record, the single remaining record is RecNo
// 1.
TEST_F(ServerProvider, ASecondOpenShowsTheRecordsOfTheLastLoad) {
    connection_.SetAppServer(server_);
    data_->Open();  // nothing loaded into the provider yet
    EXPECT_EQ(data_->RecordCount(), 0);
    EXPECT_TRUE(data_->Eof() && data_->Bof());
    EXPECT_EQ(data_->FieldByName("NCONDITION")->AsString(), "");
    LoadSchemes(server_);
    data_->Open();  // already open: keeps what it holds
    EXPECT_EQ(data_->RecordCount(), 0);
    data_->Close();
    data_->Open();
    EXPECT_EQ(data_->RecordCount(), 3);
    Variant other = VarArrayOf({"XY", "ZPNR42"});
    TAppServerCall::LoadTable(server_, other);
    data_->Last();
    data_->Refresh();
    EXPECT_EQ(data_->RecordCount(), 1);
    EXPECT_EQ(data_->RecNo(), 1);
    EXPECT_EQ(data_->FieldByName("NCONDITION")->AsString(), "他人");
}

// An unknown provider raises with the server's text in process and as EOleException over the
// socket. Either way the data set stays inactive, and it opens normally once the provider name is
// corrected.
TEST_F(ServerProvider, ServerErrorsArriveWithTheServersText) {
    connection_.SetAppServer(server_);
    data_->SetProviderName("pvdOther");
    try {
        data_->Open();
        FAIL() << "opened an unknown provider";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("unknown provider \"pvdOther\""), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(data_->Active());

    ServeOnLoopback();
    EXPECT_THROW(data_->Open(), EOleException);
    EXPECT_FALSE(data_->Active());
    data_->SetProviderName("pvdConSave");
    data_->Open();
    EXPECT_TRUE(data_->Active());
}

// ---- filled by a scripted provider --------------------------------------------------------------

// Answers AS_GetRecords with whatever the test put in `answer`, and counts the calls.
class ScriptedProvider : public ::testing::Test {
protected:
    // The lambda captures this, so each fetch returns whatever answer holds at that moment and is
    // counted in calls. The connection is never opened: SetAppServer hands it the object directly,
    // and no socket is used.
    void SetUp() override {
        auto provider = std::make_shared<DispatchObject>();
        provider->RegisterMethod("AS_GetRecords", [this](std::vector<Variant>& args) {
            ++calls;
            EXPECT_EQ(VarToStr(args.at(0)), "pvdConSave");
            return answer;
        });
        connection_.SetAppServer(Variant(DispatchPtr(provider)));
        data.SetRemoteServer(&connection_);
        data.SetProviderName("pvdConSave");
    }
    // VarArrayCreate's bounds are inclusive, so an empty list is (0, -1). For example
    // Answer({{"a", "DS", "P"}}) stores [[NCONDITION, CREATOR, PROGRAMME], [[a, DS, P]]]; a row
    // shorter than three cells is rejected at Open.
    void Answer(const std::vector<std::vector<std::string>>& rows) {
        Variant list = VarArrayCreate(0, int(rows.size()) - 1);
        for (size_t i = 0; i < rows.size(); ++i) {
            Variant row = VarArrayCreate(0, int(rows[i].size()) - 1);
            for (size_t j = 0; j < rows[i].size(); ++j) row[int(j)] = rows[i][j];
            list[int(i)] = std::move(row);
        }
        Variant names = VarArrayCreate(0, 2);
        for (int j = 0; j < 3; ++j) names[j] = kSchemeFields[size_t(j)];
        answer = VarArrayOf({names, list});
    }

    TSocketConnection connection_;
    Variant answer;
    int calls = 0;
    TClientDataSet data{nullptr};
};

// Without an index FindKey raises, and records keep the provider's order. Under Index1 texts
// compare by bytes: uppercase ASCII before lowercase, multibyte texts after both. The two B rows
// fall back to CREATOR, DS before XY, which puts B/XY at RecNo 2.
TEST_F(ScriptedProvider, IndexOrdersByBytesAndFindKeyMovesToTheRecord) {
    Answer({{"年底", "DS", "ZPNR42"}, {"b", "DS", "ZPNR42"}, {"B", "XY", "ZPNR42"}, {"B", "DS", "ZPNR42"},
            {"月结", "DS", "ZPNR42"}, {"a年", "DS", "ZPNR41"}});
    data.Open();
    EXPECT_EQ(Column(data, "NCONDITION"), (std::vector<std::string>{"年底", "b", "B", "B", "月结", "a年"}));
    EXPECT_THROW(data.FindKey({"b"}), EDatabaseError);  // no index yet

    UseSchemeIndex(data);
    EXPECT_EQ(Column(data, "NCONDITION"), (std::vector<std::string>{"B", "B", "a年", "b", "年底", "月结"}));
    EXPECT_EQ(Column(data, "CREATOR")[0], "DS");

    EXPECT_TRUE(data.FindKey({"B", "XY", "ZPNR42"}));
    EXPECT_EQ(data.RecNo(), 2);
    EXPECT_TRUE(data.FindKey({"月结"}));  // leading fields only
    EXPECT_EQ(data.FieldByName("CREATOR")->AsString(), "DS");
    EXPECT_EQ(data.RecNo(), 6);
    // The misses are a wrong second field, a programme differing only in case, a prefix of a name
    // and a trailing space: whole values must match exactly. A failed FindKey leaves the cursor
    // where it was.
    for (const std::vector<Variant>& miss : std::vector<std::vector<Variant>>{
             {"b", "XY", "ZPNR42"}, {"月结", "DS", "zpnr42"}, {"月"}, {"年底 "}}) {
        EXPECT_FALSE(data.FindKey(miss)) << VarToStr(miss[0]);
        EXPECT_EQ(data.RecNo(), 6);
    }
    // A key with more values than the index has fields raises.
    EXPECT_THROW(data.FindKey({"B", "DS", "ZPNR42", "x"}), EDatabaseError);
    EXPECT_THROW(data.SetIndexName("Nope"), EDatabaseError);
    EXPECT_EQ(data.IndexName(), "Index1");
    data.SetIndexName("");  // back to the provider's order, on the same record
    EXPECT_EQ(data.FieldByName("NCONDITION")->AsString(), "月结");
    EXPECT_EQ(data.RecNo(), 5);
}

// The case-insensitive index lets ABC find abc, yet the key \x81\x41 does not find the stored
// \x81\x61, because the trail byte is not folded.
TEST_F(ScriptedProvider, CaseInsensitiveIndexNeverFoldsTrailBytes) {
    // 0x81 0x61 and 0x81 0x41 are two characters whose trail bytes look like "a" and "A".
    Answer({{"\x81\x61", "DS", "P"}, {"abc", "DS", "P"}});
    data.IndexDefs().Add("ByName", "NCONDITION", ixCaseInsensitive);
    data.SetIndexName("ByName");
    data.Open();
    EXPECT_TRUE(data.FindKey({"ABC"}));
    EXPECT_EQ(data.FieldByName("NCONDITION")->AsString(), "abc");
    EXPECT_FALSE(data.FindKey({"\x81\x41"}));
    EXPECT_TRUE(data.FindKey({"\x81\x61"}));
}

// Both NaN rows sort after every number. FindKey with NaN finds the first of them at record 4, so
// NaN keys match each other under this index, while a number absent from the rows is not found.
TEST_F(ScriptedProvider, NotANumberSortsAfterEveryNumberAndKeysStayFindable) {
    const double nan = std::nan("");
    Variant rows = VarArrayOf({VarArrayOf({3}), VarArrayOf({nan}), VarArrayOf({1}), VarArrayOf({2.5}), VarArrayOf({nan})});
    answer = VarArrayOf({VarArrayOf({"N"}), rows});
    data.IndexDefs().Add("ByN", "N");
    data.SetIndexName("ByN");
    data.Open();
    for (const auto& [key, recNo] : std::vector<std::pair<Variant, int>>{{1, 1}, {2.5, 2}, {3, 3}, {nan, 4}}) {
        EXPECT_TRUE(data.FindKey({key})) << VarToStr(key);
        EXPECT_EQ(data.RecNo(), recNo) << VarToStr(key);
    }
    EXPECT_FALSE(data.FindKey({2}));
    data.Last();
    EXPECT_TRUE(std::isnan(data.FieldByName("N")->Value().AsFloat()));
}

// An answer the index cannot order makes Refresh raise, and the two records of the previous fetch
// stay, still in index order with "a" first.
TEST_F(ScriptedProvider, AnAnswerThatCannotBeOrderedLeavesTheRecordsAsTheyWere) {
    data.IndexDefs().Add("ByN", "N");
    data.SetIndexName("ByN");
    answer = VarArrayOf({VarArrayOf({"N"}), VarArrayOf({VarArrayOf({"b"}), VarArrayOf({"a"})})});
    data.Open();
    // A date without a text form cannot be compared with a text: ordering this answer raises.
    const Variant noDate = Variant::FromDate(std::nan(""));
    answer = VarArrayOf({VarArrayOf({"N"}), VarArrayOf({VarArrayOf({"c"}), VarArrayOf({noDate}), VarArrayOf({"d"})})});
    EXPECT_ANY_THROW(data.Refresh());
    EXPECT_EQ(data.RecordCount(), 2);
    data.First();
    EXPECT_EQ(data.FieldByName("N")->AsString(), "a");
}

// Edits stay in the data set. Cancel restores the fetched value, and Post moves the record to its
// place in the index with the cursor still on it. The provider is fetched once in the whole test,
// and Post outside edit mode raises.
TEST_F(ScriptedProvider, PostKeepsTheEditLocallyAndInIndexOrder) {
    Answer({{"甲", "DS", "P"}, {"乙", "DS", "P"}, {"丙", "DS", "P"}});
    UseSchemeIndex(data);
    data.Open();
    ASSERT_TRUE(data.FindKey({"丙", "DS", "P"}));
    EXPECT_THROW(data.FieldByName("NCONDITION")->SetAsString("x"), EDatabaseError);  // not editing

    data.Edit();
    data.FieldByName("NCONDITION")->SetAsString("丁");
    EXPECT_EQ(data.FieldByName("NCONDITION")->AsString(), "丁");
    data.Cancel();
    EXPECT_EQ(data.FieldByName("NCONDITION")->AsString(), "丙");

    EXPECT_EQ(data.RecNo(), 1);
    data.Edit();
    data.FieldByName("NCONDITION")->SetAsString("乙二");
    data.Post();
    EXPECT_EQ(data.RecNo(), 3);  // still on the record, at its new place
    EXPECT_EQ(data.FieldByName("NCONDITION")->AsString(), "乙二");
    EXPECT_EQ(Column(data, "NCONDITION"), (std::vector<std::string>{"甲", "乙", "乙二"}));
    EXPECT_FALSE(data.FindKey({"丙", "DS", "P"}));
    EXPECT_TRUE(data.FindKey({"乙二", "DS", "P"}));

    data.Edit();  // moving posts the edit in progress
    data.FieldByName("CREATOR")->SetAsString("ZZ");
    data.Next();
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_TRUE(data.FindKey({"乙二", "ZZ", "P"}));
    EXPECT_EQ(data.RecordCount(), 3);
    EXPECT_EQ(calls, 1);  // never written back to the server
    EXPECT_THROW(data.Post(), EDatabaseError);
}

// Fields survive Close and Open as the same objects, keeping their label and handlers. Text calls
// OnGetText with displayText false, DisplayText calls it with true, and SetText goes through
// OnSetText. AsString reads the stored value past both handlers, and a null OnGetText gives the
// plain value.
TEST_F(ScriptedProvider, TextHandlersAndLabelsOutliveAReopen) {
    Answer({{"方案", "DS", "P"}});
    data.Open();
    TField* name = data.FieldByName("NCONDITION");
    EXPECT_FALSE(name->OnGetText.Assigned());
    EXPECT_FALSE(name->OnSetText.Assigned());
    EXPECT_EQ(name->DisplayLabel(), "NCONDITION");
    EXPECT_EQ(name->Text(), "方案");

    name->SetDisplayLabel("方案名称");
    std::vector<bool> displayFlags;
    name->OnGetText = [&](TField* sender, std::string& text, bool displayText) {
        displayFlags.push_back(displayText);
        text = "<" + sender->AsString() + ">";
    };
    name->OnSetText = [](TField* sender, const std::string& text) { sender->SetAsString(text + "!"); };
    data.Close();
    data.Open();
    ASSERT_EQ(data.FieldByName("NCONDITION"), name);
    EXPECT_EQ(name->DisplayLabel(), "方案名称");
    EXPECT_EQ(name->Text(), "<方案>");
    EXPECT_EQ(name->DisplayText(), "<方案>");
    EXPECT_EQ(displayFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(name->AsString(), "方案");

    data.Edit();
    name->SetText("新");
    data.Post();
    EXPECT_EQ(name->AsString(), "新!");
    data.FieldByName("CREATOR")->OnGetText = nullptr;
    EXPECT_EQ(data.FieldByName("CREATOR")->Text(), "DS");
}

// The same data set is opened for every case, so each failed Open must leave it inactive with no
// fields for the next case. Messages are matched by part; rows are numbered from 1, and names
// differing only in case count as repeated.
TEST_F(ScriptedProvider, MalformedAnswersRaiseAndLeaveItClosed) {
    auto row = [](std::initializer_list<VarArrayItem> cells) { return VarArrayOf(cells); };
    const Variant names = VarArrayOf({"NCONDITION", "CREATOR", "PROGRAMME"});
    const struct {
        const char* name;
        Variant answer;
        const char* message;
    } cases[] = {
        {"ErrorText", Variant("数据库忙"), "answered: 数据库忙"},
        {"Number", Variant(5), "no [field names, rows]"},
        {"OneElement", VarArrayOf({names}), "no [field names, rows]"},
        {"NamesNoList", VarArrayOf({"NCONDITION", VarArrayCreate(0, -1)}), "no field names"},
        {"NoNames", VarArrayOf({VarArrayCreate(0, -1), VarArrayCreate(0, -1)}), "no field names"},
        {"RepeatedName", VarArrayOf({VarArrayOf({"A", "a"}), VarArrayCreate(0, -1)}), "repeated"},
        {"NumberAsName", VarArrayOf({VarArrayOf({"A", 7}), VarArrayCreate(0, -1)}), "non-text"},
        {"RowsNoList", VarArrayOf({names, "rows"}), "no list"},
        {"ShortRow", VarArrayOf({names, VarArrayOf({row({"a", "DS", "P"}), row({"b", "DS"})})}), "row 2 does not"},
        {"RowNoList", VarArrayOf({names, VarArrayOf({"a"})}), "row 1 does not"},
        {"ArrayCell", VarArrayOf({names, VarArrayOf({row({"a", "DS", VarArrayOf({1})})})}), "row 1 holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        try {
            data.Open();
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(data.Active());
        EXPECT_EQ(data.FieldCount(), 0);
    }
}

// openError closes after success and after failure, so each attempt starts closed. Each mistake is
// fixed before the next one is made, so every message names a single cause, prefixed with the data
// set's name.
TEST_F(ScriptedProvider, SetupMistakesRaiseClearly) {
    Answer({{"a", "DS", "P"}});
    const auto openError = [&]() -> std::string {
        try {
            data.Open();
        } catch (const EDatabaseError& e) {
            data.Close();
            return e.Message();
        }
        data.Close();
        return "";
    };
    data.SetName("ClientDataSet1");
    data.SetIndexName("Index1");
    EXPECT_EQ(openError(), "ClientDataSet1: Index 'Index1' not found");
    data.IndexDefs().Add("Index1", "NCONDITION;CREATE_DATE");
    EXPECT_EQ(openError(), "ClientDataSet1: Field 'CREATE_DATE' not found");
    data.SetIndexName("");
    data.AddField("SCONDITION");  // a field the provider does not answer
    EXPECT_EQ(openError(), "ClientDataSet1: Field 'SCONDITION' not found");
    // Deleting the field removes it from the data set, so the open that follows succeeds.
    delete data.FieldByName("SCONDITION");
    EXPECT_EQ(openError(), "");

    data.SetProviderName("");
    EXPECT_EQ(openError(), "ClientDataSet1: Missing ProviderName");
    data.SetProviderName("pvdConSave");
    connection_.SetAppServer(Variant());
    EXPECT_EQ(openError(), "ClientDataSet1: The remote server has no application server object");
    data.SetRemoteServer(nullptr);
    EXPECT_EQ(openError(), "ClientDataSet1: Missing RemoteServer");
    EXPECT_THROW(data.FieldByName("NCONDITION")->AsString(), EDatabaseError);  // closed
}

}  // namespace
}  // namespace krv
