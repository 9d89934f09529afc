// How the host answers boxes when nobody is at the console: as Enter would, but never Retry, so a
// failing step that offers to try again cannot hold a run for ever.
#include <gtest/gtest.h>

#include <sstream>

#include "host/JobRunner.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace krv {
namespace {

class ConsoleDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessDialogDriver().Reset();
        SetDialogDriver(&driver_);
    }
    void TearDown() override { SetDialogDriver(nullptr); }

    std::ostringstream out_;
    TConsoleDialogDriver driver_{out_};
};

TEST_F(ConsoleDialogTest, EveryBoxTakesItsDefaultButtonButRetryIsNeverChosen) {
    const struct {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        int answer;
    } dialogs[] = {
        {mtInformation, {mbOK}, mrOk},
        {mtConfirmation, {mbYes, mbNo, mbCancel}, mrYes},
        {mtError, {mbAbort, mbRetry, mbIgnore}, mrAbort},
        {mtWarning, {mbRetry, mbCancel}, mrCancel},
    };
    for (const auto& d : dialogs) EXPECT_EQ(MessageDlg("step failed", d.type, d.buttons), d.answer);

    const struct {
        unsigned flags;
        int answer;
    } boxes[] = {{MB_OK, IDOK}, {MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}};
    for (const auto& b : boxes) EXPECT_EQ(Application->MessageBox("step failed", "upgrade", b.flags), b.answer);

    EXPECT_EQ(driver_.ErrorsShown(), 2) << "the error dialog and the error box";
    EXPECT_NE(out_.str().find("dialog [upgrade]: step failed -> 2\n"), std::string::npos) << out_.str();
}

}  // namespace
}  // namespace krv
