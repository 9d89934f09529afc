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
