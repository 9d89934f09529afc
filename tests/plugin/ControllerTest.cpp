// The controller as a host drives it: the real ZPNR42C.so is loaded with dlopen and reached only
// through its export and the controller's operation table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "libs/interfaces/DLLBaseCtrller.h"
#include "platform/ComObj.h"
#include "platform/Dialogs.h"
#include "platform/Dispatch.h"
#include "platform/Forms.h"
#include "platform/Registry.h"
#include "tests/HostSideKit.h"

namespace krv {
namespace {

namespace fs = std::filesystem;
using testing::DialogTexts;

// The name the form asks for when it needs its application server; SetUp registers a factory under
// it, so that request is answered in this process by MakeAppServer, and TearDown removes it again.
constexpr const char* kAppServerName = "ZezuzuVavorarA.dmReportCounter";

// The library stays loaded for the whole process, as a host keeps it while forms may exist.
class PluginLibrary {
public:
    // A function-local static: the library is opened on the first call only and stays open until
    // the process ends. If the constructor throws, C++ leaves the static unconstructed, so the
    // next call tries to load again.
    static PluginLibrary& Instance() {
        static PluginLibrary library;
        return library;
    }
    // Each call asks the library's GetController export for a new controller. The caller owns it
    // and must delete it, as the tests do with delete or unique_ptr.
    TDLLBaseController* NewController() const { return getController_(); }
    // A module-wide variable of the library, by its linker name.
    void** Variable(const char* symbol) const { return static_cast<void**>(dlsym(handle_, symbol)); }

private:
    PluginLibrary() {
        // The folder comes from KRV_BIN_DIR when it is set, and otherwise from the current
        // directory.
        const char* folder = std::getenv("KRV_BIN_DIR");
        const std::string path = std::string(folder ? folder : ".") + "/ZPNR42C.so";
        // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather
        // than midway through a test. RTLD_LOCAL keeps the library's symbols private, so they are
        // reached only through handle_.
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // The dlerror text becomes the exception message, so a failed load says why it failed.
        if (!handle_) throw std::runtime_error(dlerror());
        // Without this export no controller can be made, so its absence is treated as a load
        // failure.
        getController_ = reinterpret_cast<TGetControllerFunc>(dlsym(handle_, "GetController"));
        if (!getController_) throw std::runtime_error("ZPNR42C.so has no GetController");
    }
    void* handle_ = nullptr;
    TGetControllerFunc getController_ = nullptr;
};

// The host's services: message texts that name their id, a product number, and a counter service
// that answers the company's name.
DispatchPtr MakeHostServices() {
    // GetSysInfo answers a two-by-one variant array: row 0 holds a product code and row 1 the
    // company name. The form's caption later shows that name in brackets, as "ZPNR42[演示公司]".
    auto counter = std::make_shared<DispatchObject>();
    counter->RegisterMethod("GetSysInfo", [](std::vector<Variant>&) {
        Variant settings = VarArrayCreate(0, 1, 0, 0);
        settings.At(0, 0) = "KRV002";
        settings.At(1, 0) = "演示公司";
        return settings;
    });
    auto host = std::make_shared<DispatchObject>();
    // The reply is "Message " followed by both arguments joined together. This lets tests
    // recognise message ids in dialog texts, such as "Message E000038".
    host->RegisterMethod("GetMessage", [](std::vector<Variant>& args) {
        return Variant("Message " + VarToStr(args.at(0)) + VarToStr(args.at(1)));
    });
    host->RegisterMethod("ProductID", [](std::vector<Variant>&) { return Variant(7); });
    // The counter is captured by value, so every call hands out the same shared object.
    host->RegisterMethod("Com_Counter", [counter](std::vector<Variant>&) { return Variant(DispatchPtr(counter)); });
    return host;
}

// The application server of a user without saved condition schemes.
DispatchPtr MakeAppServer() {
    auto server = std::make_shared<DispatchObject>();
    server->RegisterMethod("LoadTable", [](std::vector<Variant>&) { return Variant(); });
    // The reply holds a header row of six column names and an empty Variant in place of data rows,
    // which stands for no saved schemes.
    server->RegisterMethod("AS_GetRecords", [](std::vector<Variant>&) {
        return VarArrayOf({VarArrayOf({"NCONDITION", "CREATOR", "PROGRAMME", "SCONDITION", "VCONDITION", "CREATE_DATE"}),
                           Variant()});
    });
    return server;
}

// An installation whose client settings name this machine as the application server.
class LocalInstallation {
public:
    LocalInstallation() {
        // mkdtemp overwrites the trailing XXXXXX in place, so it needs the writable buffer that
        // std::string::data gives in C++17.
        std::string pattern = (fs::temp_directory_path() / "plugin-test-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::ofstream(folder_ / "registry.reg") << "REGEDIT4\r\n\r\n"
                                                << "[HKEY_LOCAL_MACHINE\\Software\\KRV\\Corvantis]\r\n"
                                                << "\"ClientPath\"=\"" << folder_.string() << "/\"\r\n";
        // ComputerName names this machine as the application server.
        std::ofstream(folder_ / "CorvantisC.ini") << "[Server Information]\r\nComputerName=127.0.0.1\r\n";
        // From this point the platform registry reads the file just written.
        SetRegistryFilePath((folder_ / "registry.reg").string());
    }
    ~LocalInstallation() {
        // The registry is pointed at a file that was never written, so later lookups find no
        // settings instead of a deleted file.
        SetRegistryFilePath((folder_ / "none.reg").string());
        // The error_code overload of remove_all does not throw, which keeps the destructor from
        // failing during cleanup.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

private:
    fs::path folder_;
};

// Five elements. Element 4 is required: with it missing, CreateForm fails with E000038, as the
// short-array test shows. GetJobInfo hands elements 0 and 1 back.
Variant HostParams() { return VarArrayOf({"DS", "DEMO", "DEMODB", 0, "extra"}); }

class ControllerTest : public ::testing::Test {
protected:
    // The order matters. Queued messages and dialog records from earlier tests are cleared, so
    // DialogTexts holds only this test's dialogs. The factory and HostServices are in place before
    // any test calls CreateForm.
    void SetUp() override {
        Application->ClearMessages();
        HeadlessDialogDriver().Reset();
        HeadlessModalDriver().Reset();
        RegisterComObjectFactory(kAppServerName, [] { return MakeAppServer(); });
        controller_ = PluginLibrary::Instance().NewController();
        controller_->HostServices = Variant(MakeHostServices());
        // Each notification must come from this fixture's controller. Its code goes into
        // notifications_ and, as text, into log_.
        controller_->OnNotify = [this](int32_t code, TDLLBaseController* sender) {
            EXPECT_EQ(sender, controller_);
            notifications_.push_back(code);
            log_.push_back(std::to_string(code));
        };
    }
    // The controller is deleted first, which frees any live form and reports 304. ProcessMessages
    // then carries out deferred form releases before the factory is removed. Deleting a null
    // pointer does nothing, which covers tests that free the controller themselves.
    void TearDown() override {
        delete controller_;
        Application->ProcessMessages();
        UnregisterComObjectFactory(kAppServerName);
    }

    // Resolves the window handle the controller reports back to its form object. The dynamic_cast
    // gives null if that control is not a form.
    TCustomForm* Form() { return dynamic_cast<TCustomForm*>(FindControl(controller_->GetFormHandle())); }

    // Declared first, so each test gets its own registry file before SetUp runs.
    LocalInstallation installation_;
    TDLLBaseController* controller_ = nullptr;
    std::vector<int32_t> notifications_;
    std::vector<std::string> log_;
};

// Clears the library's controller-class variable, found by its linker name, and expects
// GetController to raise. The variable is restored before any further controller is made, because
// the library stays loaded for every other test.
TEST(PluginExport, GetControllerRaisesWithoutControllerClassAndGivesFreshControllersWithIt) {
    PluginLibrary& library = PluginLibrary::Instance();
    void** controllerClass = library.Variable("_ZN3krv18DLLControllerClassE");
    ASSERT_NE(controllerClass, nullptr);
    void* registered = *controllerClass;
    ASSERT_NE(registered, nullptr) << "the library registers its controller class when loaded";

    *controllerClass = nullptr;
    try {
        // Wrapped in delete so that a controller wrongly returned here is not leaked.
        delete library.NewController();
        ADD_FAILURE() << "GetController did not raise";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "KRV DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
    }
    *controllerClass = registered;

    // Two calls give two distinct controllers, and a new controller has no form.
    std::unique_ptr<TDLLBaseController> first(library.NewController()), second(library.NewController());
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first->FormIsNil());
}

// With no form, each query answers a default. ShowFormModal gives mrCancel, and failed getters
// leave their output untouched. Showing, hiding, freeing and Reserved send no notification; only
// NotifyReserved does.
TEST_F(ControllerTest, WithoutFormEveryOperationAnswersItsDefault) {
    EXPECT_TRUE(controller_->FormIsNil());
    EXPECT_EQ(controller_->GetFormHandle(), 0);
    EXPECT_EQ(controller_->IsFormVisible(), DLLFalse);
    Variant modal;
    controller_->ShowFormModal(modal);
    EXPECT_EQ(modal, Variant(mrCancel));
    Variant info("untouched");
    EXPECT_EQ(controller_->GetJobInfo(info), DLLStatusFailed);
    EXPECT_EQ(info, Variant("untouched"));
    std::u16string revision = u"untouched";
    controller_->GetRevision(revision);
    EXPECT_EQ(revision, u"untouched");
    // SetPresetValues takes an array of a flag and the package, while SendCommand takes the
    // package directly.
    EXPECT_EQ(controller_->SetPresetValues(VarArrayOf({false, VarArrayOf({0})})), DLLStatusFailed);
    EXPECT_EQ(controller_->SendCommand(5, VarArrayOf({0})), DLLStatusFailed);
    controller_->SetFormVisible(-1);
    controller_->FreeForm();
    controller_->Reserved();
    EXPECT_TRUE(notifications_.empty());
    controller_->NotifyReserved();
    EXPECT_EQ(notifications_, (std::vector<int32_t>{DLLNotifyReserved}));
}

// With the form-class variable cleared, CreateForm raises before making a form, so no 256 is sent.
// The variable is put back before the checks so that later tests still create forms.
TEST_F(ControllerTest, CreateFormWithoutFormClassRaisesAndCreatesNothing) {
    void** formClass = PluginLibrary::Instance().Variable("_ZN3krv17frmBaseBatchClassE");
    ASSERT_NE(formClass, nullptr);
    void* registered = *formClass;
    ASSERT_NE(registered, nullptr);
    *formClass = nullptr;
    try {
        controller_->CreateForm(HostParams());
        ADD_FAILURE() << "CreateForm did not raise";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "KRV DLL Internal Error :\rNot Assign \"frmBaseBatchClass\" varible");
    }
    *formClass = registered;
    EXPECT_TRUE(controller_->FormIsNil());
    EXPECT_TRUE(notifications_.empty());
}

TEST_F(ControllerTest, FormLifeCycleReachesTheHostInOrder) {
    // Stale values are set here so that the checks at the end show both fields cleared once the
    // form is gone.
    controller_->ResultCode = 99;
    controller_->ResultValue = "stale";
    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    EXPECT_EQ(notifications_, (std::vector<int32_t>{DLLNotifyFormCreated}));
    EXPECT_TRUE(DialogTexts().empty());
    // A newly created form starts hidden.
    EXPECT_EQ(controller_->IsFormVisible(), DLLFalse);

    Variant info;
    ASSERT_EQ(controller_->GetJobInfo(info), DLLStatusOk);
    // The first two elements are HostParams' elements 0 and 1.
    EXPECT_EQ(info, VarArrayOf({"DS", "DEMO", "ZPNR42", "ZPNR42"}));
    std::u16string revision;
    controller_->GetRevision(revision);
    EXPECT_EQ(revision, u"891031-1.4.2");

    // -1 shows the form and 0 hides it. Both 272 and 288 go to the host.
    controller_->SetFormVisible(-1);
    EXPECT_EQ(controller_->IsFormVisible(), DLLTrue);
    EXPECT_NE(controller_->GetFormHandle(), 0);
    controller_->SetFormVisible(0);
    EXPECT_EQ(controller_->IsFormVisible(), DLLFalse);
    EXPECT_FALSE(controller_->FormIsNil()) << "hiding does not free";

    controller_->FreeForm();
    // A second FreeForm on a form already being freed adds nothing, so 304 arrives only once.
    // ProcessMessages completes the deferred release.
    controller_->FreeForm();
    Application->ProcessMessages();
    EXPECT_EQ(notifications_, (std::vector<int32_t>{DLLNotifyFormCreated, DLLNotifyFormShown, DLLNotifyFormHidden,
                                                    DLLNotifyFormDestroyed}));
    EXPECT_TRUE(controller_->FormIsNil());
    EXPECT_EQ(controller_->ResultCode, 0);
    EXPECT_TRUE(controller_->ResultValue.IsEmpty());
}

// Without element 4 the form says so, the address step repeats it and then reports that no
// server could be reached; the form closes itself.
TEST_F(ControllerTest, ShortOrMissingParameterArrayFailsAndTheFormClosesItself) {
    // The four cases are: four elements (element 4 missing), one element, no elements, and no
    // array at all. Every case gives the same three error dialogs.
    const Variant cases[] = {VarArrayOf({"DS", "DEMO", "DEMODB", 0}), VarArrayOf({"DS"}), VarArrayOf({}), Variant(42)};
    for (const Variant& params : cases) {
        SCOPED_TRACE(params.IsArray() ? "elements: " + std::to_string(params.ElementCount()) : "no array");
        notifications_.clear();
        HeadlessDialogDriver().Reset();
        // ResultCode is set to 99 here so the check at 249 shows that the form's end resets it to
        // 0.
        controller_->ResultCode = 99;
        EXPECT_EQ(controller_->CreateForm(params), DLLStatusFailed);
        const std::vector<std::string> expected{"Message E000038", "Message E000038", "Message E000006"};
        EXPECT_EQ(DialogTexts(), expected);
        for (const TDialogRecord& shown : HeadlessDialogDriver().Records()) EXPECT_EQ(shown.type, mtError);
        EXPECT_FALSE(controller_->FormIsNil()) << "the form goes at the next message processing";

        Application->ProcessMessages();
        EXPECT_TRUE(controller_->FormIsNil());
        // Only 256 and 304 arrive, because the form is never shown.
        EXPECT_EQ(notifications_, (std::vector<int32_t>{DLLNotifyFormCreated, DLLNotifyFormDestroyed}));
        EXPECT_EQ(controller_->ResultCode, 0);
    }
}

TEST_F(ControllerTest, WithoutReachableServerCreateFormFailsWithConnectionMessage) {
    // With no registry file no installation settings are found. Since the parameters are complete,
    // only E000006 appears and E000038 does not.
    SetRegistryFilePath("/nonexistent/registry.reg");
    EXPECT_EQ(controller_->CreateForm(HostParams()), DLLStatusFailed);
    EXPECT_EQ(DialogTexts(), (std::vector<std::string>{"Message E000006"}));
    Application->ProcessMessages();
    EXPECT_TRUE(controller_->FormIsNil());
}

TEST_F(ControllerTest, SecondCreateFormOnLiveFormFailsSilentlyAndKeepsFirstParameters) {
    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    // A second CreateForm on a live form returns failed. It shows no dialog and sends no second
    // 256, and job info still reports the first call's elements 0 and 1.
    EXPECT_EQ(controller_->CreateForm(VarArrayOf({"OTHER", "CO2", "DB2", 0, 0})), DLLStatusFailed);
    EXPECT_TRUE(DialogTexts().empty());
    Variant info;
    controller_->GetJobInfo(info);
    EXPECT_EQ(info[0], Variant("DS"));
    EXPECT_EQ(info[1], Variant("DEMO"));
    EXPECT_EQ(notifications_, (std::vector<int32_t>{DLLNotifyFormCreated}));
    Application->ProcessMessages();
    // The failed second call does not schedule the first form's release.
    EXPECT_FALSE(controller_->FormIsNil());
}

TEST_F(ControllerTest, PresetCommandHandsOverExactlyAsSetPresetValues) {
    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    struct Case {
        const char* name;
        Variant package;
        int32_t status;
    };
    const Case cases[] = {
        {"mode only", VarArrayOf({0}), DLLStatusOk},
        {"empty package is ignored", Variant::Null(), DLLStatusOk},
        {"mode that is no number raises inside the form", VarArrayOf({"x"}), DLLStatusFailed},
    };
    // Each package goes through both entry points, and both must give the same status. A mode only
    // is accepted, a null package is ignored, and a mode that is not a number fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(controller_->SetPresetValues(VarArrayOf({false, c.package})), c.status);
        EXPECT_EQ(controller_->SendCommand(5, c.package), c.status);
    }

    // Names of controls the form does not have: the form warns once per handed-over package.
    const Variant unknownNames = VarArrayOf({1, VarArrayOf({true, VarArrayOf({VarArrayOf({VarArrayOf({"cap", "edNone"})}),
                                                                               VarArrayOf({"v"})})})});
    // The package shape is [mode, [true, [[[caption, control name]], [values]]]], here naming the
    // control edNone. Command 4 is refused without touching the form; command 5 hands the package
    // over, and the form warns with W000014.
    EXPECT_EQ(controller_->SendCommand(4, unknownNames), DLLStatusFailed);
    EXPECT_TRUE(DialogTexts().empty()) << "an unknown command changes nothing";
    EXPECT_EQ(controller_->SendCommand(5, unknownNames), DLLStatusOk);
    EXPECT_EQ(DialogTexts(), (std::vector<std::string>{"Message W000014"}));
}

TEST_F(ControllerTest, SetPresetValuesRefusesWhatIsNoPresetArray) {
    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    // Refused inputs are: null, empty, an integer, an array without a package, and a
    // two-dimensional array. TypeName identifies which one failed.
    for (const Variant& values : {Variant::Null(), Variant(), Variant(42), VarArrayOf({false}), VarArrayCreate(0, 1, 0, 1)})
        EXPECT_EQ(controller_->SetPresetValues(values), DLLStatusFailed) << values.TypeName();
}

// Handlers the form had before the controller hooked it still run, each before its notification.
TEST_F(ControllerTest, FormsOwnHandlersRunBeforeTheNotification) {
    std::string captionAtShow;
    // This handler replaces SetUp's. When 256 arrives, it wraps whatever OnShow, OnHide and
    // OnDestroy the form holds at that moment.
    controller_->OnNotify = [&](int32_t code, TDLLBaseController*) {
        log_.push_back(std::to_string(code));
        if (code == DLLNotifyFormShown) captionAtShow = Form()->Caption();
        if (code != DLLNotifyFormCreated) return;
        TCustomForm* form = Form();
        ASSERT_NE(form, nullptr);
        const TNotifyEvent show = form->OnShow, hide = form->OnHide, destroy = form->OnDestroy;
        // The saved handler is captured by value because the local variable dies when the callback
        // returns. Each wrapper calls the saved handler first and then logs its line.
        form->OnShow = [&, show](TObject* sender) { show(sender); log_.push_back("own show"); };
        form->OnHide = [&, hide](TObject* sender) { hide(sender); log_.push_back("own hide"); };
        form->OnDestroy = [&, destroy](TObject* sender) { destroy(sender); log_.push_back("own destroy"); };
    };
    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    controller_->SetFormVisible(-1);
    controller_->SetFormVisible(0);
    controller_->FreeForm();
    // The codes in order are 256 created, 272 shown, 288 hidden and 304 destroyed. Each logged
    // "own" line comes before the matching notification.
    EXPECT_EQ(log_, (std::vector<std::string>{"256", "own show", "272", "own hide", "288", "own destroy", "304"}));
    EXPECT_EQ(captionAtShow, "ZPNR42[演示公司]") << "the form's own show handler ran before 272";
}

// A server that refuses the scheme list makes the form's own show handler fail: the form is on the
// screen all the same, so the host hears of it, and the failure is shown in an error box.
TEST_F(ControllerTest, AFormWhoseShowHandlerFailsIsStillReportedShown) {
    // This test replaces SetUp's factory with a server that has no methods, so the scheme query
    // made on show fails.
    RegisterComObjectFactory(kAppServerName, [] { return std::make_shared<DispatchObject>(); });
    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    controller_->SetFormVisible(-1);
    // 272 is still sent, and the last dialog shown is an error box.
    EXPECT_EQ(notifications_, (std::vector<int32_t>{DLLNotifyFormCreated, DLLNotifyFormShown}));
    ASSERT_FALSE(HeadlessDialogDriver().Records().empty());
    EXPECT_EQ(HeadlessDialogDriver().Records().back().type, mtError);
}

TEST_F(ControllerTest, DestroyingTheControllerFreesTheLiveFormAndReportsFirst) {
    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    bool formForgotten = false;
    // The handler records whether the controller has already forgotten its form at the moment it
    // reports 304.
    controller_->OnNotify = [&](int32_t code, TDLLBaseController* sender) {
        if (code == DLLNotifyFormDestroyed) formForgotten = sender->FormIsNil();
        notifications_.push_back(code);
    };
    delete controller_;
    // Set to null so TearDown's delete does nothing.
    controller_ = nullptr;
    EXPECT_EQ(notifications_, (std::vector<int32_t>{DLLNotifyFormCreated, DLLNotifyFormDestroyed}));
    EXPECT_TRUE(formForgotten);
}

// A host may free the controller from inside its 304 callback.
TEST_F(ControllerTest, HostMayFreeTheControllerInItsDestroyNotification) {
    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    controller_->SetFormVisible(-1);
    controller_->OnNotify = [&](int32_t code, TDLLBaseController* sender) {
        notifications_.push_back(code);
        if (code == DLLNotifyFormDestroyed) {
            delete sender;
            controller_ = nullptr;
        }
    };
    // Closing a shown job form frees it at the next message processing. The callback then deletes
    // the controller from inside its own 304.
    Form()->Close();
    Application->ProcessMessages();
    EXPECT_EQ(notifications_.back(), DLLNotifyFormDestroyed);
    EXPECT_EQ(controller_, nullptr);
}

// The form's own code is still running below a notification, so freeing from the callback lets
// the form go at the next message processing.
TEST_F(ControllerTest, HostMayFreeTheFormFromANotification) {
    // For each trigger, the callback frees the form twice. The same controller is reused across
    // rounds, because each round ends with the form gone, and exactly one 304 must arrive.
    for (const int32_t trigger : {DLLNotifyFormCreated, DLLNotifyFormShown, DLLNotifyFormHidden}) {
        SCOPED_TRACE(trigger);
        notifications_.clear();
        controller_->OnNotify = [&](int32_t code, TDLLBaseController* sender) {
            notifications_.push_back(code);
            if (code == trigger) {
                sender->FreeForm();
                sender->FreeForm();
            }
        };
        controller_->CreateForm(HostParams());
        controller_->SetFormVisible(-1);
        controller_->SetFormVisible(0);
        Application->ProcessMessages();
        EXPECT_TRUE(controller_->FormIsNil());
        EXPECT_EQ(notifications_.back(), DLLNotifyFormDestroyed);
        EXPECT_EQ(std::count(notifications_.begin(), notifications_.end(), DLLNotifyFormDestroyed), 1);
    }
}

TEST_F(ControllerTest, HostMayFreeTheControllerFromANotification) {
    // SetUp's controller is deleted because each round creates and frees its own.
    delete controller_;
    for (const int32_t trigger : {DLLNotifyFormCreated, DLLNotifyFormShown}) {
        SCOPED_TRACE(trigger);
        notifications_.clear();
        controller_ = PluginLibrary::Instance().NewController();
        controller_->OnNotify = [&](int32_t code, TDLLBaseController* sender) {
            notifications_.push_back(code);
            if (code == trigger) {
                delete sender;
                controller_ = nullptr;
            }
        };
        // A local copy is kept because the callback may null controller_ while CreateForm is still
        // running.
        TDLLBaseController* controller = controller_;
        const int32_t status = controller->CreateForm(HostParams());
        if (controller_) {
            EXPECT_EQ(status, DLLStatusOk);
            controller_->SetFormVisible(-1);
        } else {
            // When the controller is freed during 256, CreateForm reports failure.
            EXPECT_EQ(status, DLLStatusFailed);
        }
        EXPECT_EQ(controller_, nullptr);
        Application->ProcessMessages();
        // After the trigger, no further notification reaches the freed controller. FormCount 0
        // shows that no form remains.
        EXPECT_EQ(notifications_.back(), trigger) << "nothing reaches a freed controller";
        EXPECT_EQ(Screen->FormCount(), 0) << "the form went with it";
    }
}

// A callback that throws is the host's failure; the controller must still free its form at once
// afterwards and hear of its end.
TEST_F(ControllerTest, AHostCallbackThatThrowsLeavesTheControllerWorking) {
    // The throw at 256 leaves CreateForm. The throw at 272 is not caught here: SetFormVisible sits
    // outside any try, so the test relies on it not passing the exception on.
    for (const int32_t trigger : {DLLNotifyFormCreated, DLLNotifyFormShown}) {
        SCOPED_TRACE(trigger);
        notifications_.clear();
        controller_->OnNotify = [&](int32_t code, TDLLBaseController*) {
            notifications_.push_back(code);
            if (code == trigger) throw std::runtime_error("host callback failed");
        };
        bool threw = false;
        try {
            controller_->CreateForm(HostParams());
        } catch (const std::exception&) {
            threw = true;
        }
        EXPECT_EQ(threw, trigger == DLLNotifyFormCreated);
        if (!threw) controller_->SetFormVisible(-1);
        controller_->FreeForm();
        // This is checked without ProcessMessages: after a host failure the form must be freed
        // immediately.
        EXPECT_TRUE(controller_->FormIsNil()) << "freed at once, not left for a later message processing";
        EXPECT_EQ(notifications_.back(), DLLNotifyFormDestroyed);
    }
}

TEST_F(ControllerTest, ShowingRestoresAMinimizedFormAndBringsItToTheFront) {
    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    controller_->SetFormVisible(-1);
    // Showing an already visible, minimized form restores it to normal and makes it the active
    // form. Hiding leaves the window state as it is.
    Form()->SetWindowState(wsMinimized);
    controller_->SetFormVisible(-1);
    EXPECT_EQ(Form()->WindowState(), wsNormal);
    EXPECT_EQ(Screen->ActiveForm(), Form());

    Form()->SetWindowState(wsMinimized);
    controller_->SetFormVisible(0);
    EXPECT_EQ(Form()->WindowState(), wsMinimized) << "hiding only hides";
}

TEST_F(ControllerTest, ModalShowAnswersTheModalResultAndCancelClosesTheForm) {
    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    // The headless modal loop ends with the queued result, which ShowFormModal writes into its
    // Variant.
    HeadlessModalDriver().QueueResult(mrOk);
    Variant result;
    controller_->ShowFormModal(result);
    EXPECT_EQ(result, Variant(mrOk));

    // The queued action clicks btnCancel inside the modal loop. This gives mrCancel, and the form
    // frees itself at the next message processing.
    HeadlessModalDriver().QueueAction([](TCustomForm& form) {
        dynamic_cast<TControl*>(form.FindComponent("btnCancel"))->Click();
    });
    controller_->ShowFormModal(result);
    EXPECT_EQ(result, Variant(mrCancel));
    Application->ProcessMessages();
    EXPECT_TRUE(controller_->FormIsNil()) << "a job form frees itself when it closes";
    EXPECT_EQ(notifications_.back(), DLLNotifyFormDestroyed);
}


// The loaded library registers the data-set library's field classes with the class registry that
// host and module share, in their hierarchy, so a form carrying persistent fields can be read.
TEST(FieldClassesTest, LoadingTheLibraryRegistersEveryFieldClass) {
    // Loading the library is what registers the classes, so it is done before any lookup. Each
    // pair gives a class and its direct parent.
    PluginLibrary::Instance();
    const std::vector<std::pair<std::string, std::string>> classesAndParents = {
        {"TADTField", "TObjectField"},       {"TAggregateField", "TField"},
        {"TArrayField", "TObjectField"},     {"TAutoIncField", "TIntegerField"},
        {"TBCDField", "TNumericField"},      {"TBinaryField", "TField"},
        {"TBlobField", "TField"},            {"TBooleanField", "TField"},
        {"TBytesField", "TBinaryField"},     {"TCurrencyField", "TFloatField"},
        {"TDateField", "TDateTimeField"},    {"TDataSetField", "TObjectField"},
        {"TDateTimeField", "TField"},        {"TFloatField", "TNumericField"},
        {"TGraphicField", "TBlobField"},     {"TIntegerField", "TNumericField"},
        {"TLargeintField", "TNumericField"}, {"TMemoField", "TBlobField"},
        {"TNumericField", "TField"},         {"TObjectField", "TField"},
        {"TReferenceField", "TDataSetField"}, {"TSmallintField", "TIntegerField"},
        {"TStringField", "TField"},          {"TTimeField", "TDateTimeField"},
        {"TVarBytesField", "TBytesField"},   {"TWordField", "TIntegerField"},
    };
    for (const auto& [name, parent] : classesAndParents) {
        SCOPED_TRACE(name);
        const TClassInfo* cls = GetClass(name);
        ASSERT_NE(cls, nullptr);
        ASSERT_NE(cls->parent, nullptr);
        EXPECT_EQ(cls->parent->name, parent);
        // Created with no owner and freed straight away, since nothing else would free it.
        TComponent* field = cls->CreateInstance(nullptr);
        EXPECT_TRUE(field->InheritsFrom("TField"));
        field->Free();
    }
}

}  // namespace
}  // namespace krv
