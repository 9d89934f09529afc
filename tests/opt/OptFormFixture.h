// An options form of a small job, driven as a user drives it, on the reference host's services and
// the application server in this process, both on one fresh company database. The job has a
// year-month field (me01), a date field (ed02) and a date range (sp03) among its options, so that
// each kind of dynamic date field is present.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "controls/SelectPnl.h"
#include "controls/ExtPage.h"
#include "forms/BaseOpt.h"
#include "host/HostServices.h"
#include "platform/ComCtrls.h"
#include "platform/ComObj.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Mask.h"
#include "platform/Registry.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "platform/UserDriver.h"
#include "server/AppServer.h"
#include "server/CompanyDatabase.h"
#include "tests/db/DbBackends.h"

namespace krv::opttest {

// The asset acquisition job's form: a program the company database knows, and never the
// depreciation job that the module's own form serves.
class TfrmZpnr41 : public TfrmBaseOpt {
    KRV_CLASS(TfrmZpnr41)
    explicit TfrmZpnr41(TComponent* owner);
    ~TfrmZpnr41() override {
        if (destroyed) *destroyed = true;
    }
    void InitProgramSettings() override;
    bool GetOptionTexts(Variant& texts, int count) override;
    bool GetOptionValues(Variant& values, int count) override;

    TMaskEdit* me01 = nullptr;
    TMaskEdit* ed02 = nullptr;
    TSelectPanel* sp03 = nullptr;
    bool* destroyed = nullptr;
};

class OptFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new form, initialized as the host starts it and shown.
    TfrmZpnr41* OpenForm();
    // The client settings name the application server: 127.0.0.1 is the one in this process.
    void PointAt(const std::string& address, int port);
    // The queue as the server lists it: [names, rows].
    Variant Jobs() const;
    // The package of a queued job as the server keeps it.
    Variant StoredPackage(const std::string& number) const;
    // The dialogs shown so far, "type|text" each.
    std::vector<std::string> Shown() const;

    TUserDriver user;
    dbtest::TempFolder folder_;
    const std::string database_ = "Provider=SQLite;Data Source=" + folder_.Path() + "/DEMO.db";
    std::shared_ptr<THostServices> host_;
    TfrmZpnr41* form_ = nullptr;
    bool destroyed_ = false;
    Variant server_;
};

}  // namespace krv::opttest
