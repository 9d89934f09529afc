// What the batch form tests share: an installation in a temporary folder (client and server
// settings, the server modules' folder S_PKG holding the job's module), a batch form started on
// the reference host's services, and the completion notices read back from the database.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "forms/BaseBatchCF.h"
#include "host/HostServices.h"
#include "platform/Buttons.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/KrADO.h"
#include "platform/Registry.h"
#include "platform/TypInfo.h"
#include "tests/HostSideKit.h"
#include "tests/db/DbBackends.h"

namespace krv::batchtest {

inline std::string BinDir() { return std::getenv("KRV_BIN_DIR"); }

// Client settings naming one application server (and any further settings), server settings whose server modules' folder
// is S_PKG (holding the job's module unless told otherwise), and the registry that names both.
class BatchInstallation {
public:
    explicit BatchInstallation(const std::string& address, int port, const std::string& module = "ZPNR42S.so",
                               const std::string& moreRegistry = "", const std::string& moreClientSettings = "") {
        std::filesystem::create_directories(Folder() + "/S_PKG");
        if (!module.empty())
            std::filesystem::create_symlink(BinDir() + "/" + module, Folder() + "/S_PKG/ZPNR42S.so");
        std::ofstream(Folder() + "/registry.reg")
            << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KRV\\Corvantis]\r\n"
            << "\"ClientPath\"=\"" << Folder() << "/\"\r\n\"ServerPath\"=\"" << Folder() << "/\"\r\n\r\n"
            << moreRegistry;
        std::ofstream(Folder() + "/CorvantisC.ini")
            << "[Server Information]\r\nComputerName=" << address << "\r\nServerPort=" << port << "\r\n"
            << moreClientSettings;
        std::ofstream(Folder() + "/CorvantisS.ini") << "[DBE Setting]\r\n";
        previous_ = RegistryFilePath();
        SetRegistryFilePath(Folder() + "/registry.reg");
    }
    ~BatchInstallation() { SetRegistryFilePath(previous_); }
    BatchInstallation(const BatchInstallation&) = delete;
    BatchInstallation& operator=(const BatchInstallation&) = delete;

    const std::string& Folder() const { return folder_.Path(); }

private:
    dbtest::TempFolder folder_;
    std::string previous_;
};

// The depreciation job's form as far as the server module needs it: its six options ask for the
// month after the last one run, every category and asset, the default document type, no write-off
// and vouchers dated at the month's end.
class TfrmZpnr42 : public TfrmBaseBatch {
    KRV_CLASS(TfrmZpnr42)
    using TfrmBaseBatch::TfrmBaseBatch;
    void InitProgramSettings() override {
        TfrmBaseBatch::InitProgramSettings();
        SetOwnOptionCount(kOwnOptions);
    }
    bool GetOptionTexts(Variant& texts, int count) override {
        for (int i = 1; i <= kOwnOptions; ++i) texts[i] = VarArrayOf({"option " + std::to_string(i), ""});
        return TfrmBaseBatch::GetOptionTexts(texts, count);
    }
    bool GetOptionValues(Variant& values, int count) override {
        const char* own[kOwnOptions] = {"", "", "", "", "N", "1"};
        for (int i = 1; i <= kOwnOptions; ++i) values[i] = own[i - 1];
        return TfrmBaseBatch::GetOptionValues(values, count);
    }
    static constexpr int kOwnOptions = 6;
};

inline const TClassInfo& TfrmZpnr42::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TfrmZpnr42>("TfrmZpnr42", TfrmBaseBatch::StaticClassInfo()).Build();
    return info;
}

// The depreciation job's form, initialized as the host does on its services over the company
// database and shown; the database name is the one the connection string opens.
inline TfrmBaseBatch* StartBatchForm(const std::string& connectionString, const std::string& databaseName,
                                     std::shared_ptr<THostServices> host = nullptr) {
    auto* form = Create<TfrmZpnr42>(nullptr);
    form->SetModuleFileName("/opt/krv/ZPNR42C.so");
    form->HostServices = Variant(DispatchPtr(host ? host : std::make_shared<THostServices>(connectionString)));
    EXPECT_TRUE(form->Initialize(VarArrayOf({"DS", "DEMO", databaseName, 0, ""}))) << form->MessageTextLog;
    form->Show();
    return form;
}

// The rows of a statement, each as its columns' texts.
inline std::vector<std::vector<std::string>> Rows(const std::string& connectionString, const std::string& sql) {
    TKrADOConnection connection(nullptr);
    connection.SetConnectionString(connectionString);
    connection.Open();
    TKrADOQuery query(nullptr);
    query.SetConnection(&connection);
    query.SetSQL(sql);
    query.Open();
    std::vector<std::vector<std::string>> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        std::vector<std::string> row;
        for (int i = 0; i < query.FieldCount(); ++i) row.push_back(query.Fields(i).AsString());
        rows.push_back(row);
    }
    return rows;
}

inline void Execute(const std::string& connectionString, const std::string& sql) {
    TKrADOConnection connection(nullptr);
    connection.SetConnectionString(connectionString);
    connection.Open();
    connection.Execute(sql);
}

inline std::vector<std::vector<std::string>> Notices(const std::string& connectionString) {
    return Rows(connectionString,
                "SELECT TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009, COMPANY, CREATOR, "
                "CREATE_DATE, FLAG FROM ADMTC ORDER BY TC001");
}

// Adds a notice definition of the depreciation program.
inline void AddDefinition(const std::string& connectionString, const std::string& id, const std::string& md007) {
    TKrADOConnection connection(nullptr);
    connection.SetConnectionString(connectionString);
    connection.Open();
    TKrADOQuery query(nullptr);
    query.SetConnection(&connection);
    query.SetSQL("INSERT INTO TMCMD (MD001, MD002, MD003, MD004, MD006, MD007) VALUES (:A, '0001', 'x', '6', 'Y', :M)");
    query.Parameters().ParamByName("A").SetValue(id);
    query.Parameters().ParamByName("M").SetValue(md007);
    query.ExecSQL();
    query.SetSQL("INSERT INTO TMCMC (MC001, MC002, MC005) VALUES (:A, '0001', 'zpnr42')");
    query.Parameters().ParamByName("A").SetValue(id);
    query.ExecSQL();
}

using testing::DialogTexts;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace krv::batchtest
