// A generic job form for each test, started clean: no messages or dialogs left over from an earlier
// test, and a module file to take the program's identity from. Freed after the test unless the
// test has already let it go.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "forms/BaseGene.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace krv::testing {

class BaseGeneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Application->ClearMessages();
        HeadlessDialogDriver().Reset();
        form_ = Create<TfrmBaseGene>(nullptr);
        form_->SetModuleFileName("/opt/krv/ZPNR42C.so");
    }
    void TearDown() override {
        if (form_) form_->Free();
        Application->ClearMessages();
    }
    const std::vector<TDialogRecord>& Shown() const { return HeadlessDialogDriver().Records(); }

    TfrmBaseGene* form_ = nullptr;
};

}  // namespace krv::testing

// ---- a job form on the reference host's services over a seeded company database -----------------

#include <memory>
#include <string>

#include "forms/OuterServices.h"
#include "host/HostServices.h"
#include "platform/ComObj.h"
#include "platform/KrADO.h"
#include "server/AppServer.h"
#include "tests/db/DbBackends.h"
#include "tests/forms/ScriptedPeers.h"
#include "tests/server/CompanyDb.h"

namespace krv::testing {

// The demonstration company in a fresh SQLite file, the reference host's services on it and the
// application server in this process, as an installation whose client settings name 127.0.0.1.
class SeededCompany {
public:
    explicit SeededCompany(const std::string& moreClientSettings = "")
        : installation_("127.0.0.1", 211, moreClientSettings) {
        apptest::NewCompanyDatabase(database_);
        RegisterAppServer(database_);
        host = std::make_shared<THostServices>(database_);
    }
    ~SeededCompany() { UnregisterComObjectFactory(kAppServerClassName); }
    SeededCompany(const SeededCompany&) = delete;
    SeededCompany& operator=(const SeededCompany&) = delete;

    // Initializes the form as the controller does (user DS of company DEMO), then attaches the
    // lookup service as the options form does; false when the form refused.
    bool Start(TfrmBaseGene& form, const std::string& moduleFile) const {
        form.SetModuleFileName(moduleFile);
        form.HostServices = Variant(DispatchPtr(host));
        if (!form.Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""}))) return false;
        form.LookupService = THostServicesCall::Com_F2Window(form.HostServices);
        return true;
    }
    const std::string& ConnectionString() const { return database_; }

    std::shared_ptr<THostServices> host;

private:
    dbtest::TempFolder folder_;
    const std::string database_ = "Provider=SQLite;Data Source=" + folder_.Path() + "/DEMO.db";
    const Installation installation_;
};

}  // namespace krv::testing
