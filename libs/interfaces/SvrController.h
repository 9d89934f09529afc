// A job's server module as the programs that run it see it: the library exports GetSvrController,
// which gives the job object below. The module runs it in-process and the application server
// runs it for ExecSvrDLL; a server-module author implements ISvrController and the export.
#pragma once

#include <string>

#include "platform/SysUtils.h"
#include "platform/DynLib.h"
#include "platform/Variant.h"

namespace krv {

// The job object that a server module's export GetSvrController gives. The operations are
// declared in the order of the module's operation table: the message, then the run. Run raises
// the job's failure as an exception. The caller ends the object with Release, before it unloads
// the library.
class ISvrController {
public:
    // The job's message text after a run ("" when it has nothing to say).
    virtual std::u16string Message() = 0;
    // Runs the job with its argument array.
    virtual void Run(const Variant& args) = 0;
    virtual void Release() = 0;

protected:
    virtual ~ISvrController() = default;
};

inline constexpr const char* kSvrControllerExport = "GetSvrController";
using TGetSvrControllerProc = ISvrController*();

// The job object of a server module, obtained from its export GetSvrController and released when
// this object goes (so before the library is unloaded, when it is declared after the TDynLib).
class TServerModuleJob {
public:
    // Asks the library for its job object. Raises EOleError when the library has no
    // GetSvrController or it gives no object.
    explicit TServerModuleJob(TDynLib& library) : job_(AskForJob(library)) {}
    ~TServerModuleJob() { job_->Release(); }
    TServerModuleJob(const TServerModuleJob&) = delete;
    TServerModuleJob& operator=(const TServerModuleJob&) = delete;

    // Operation 3: runs the job with its argument array; the job's failure raises.
    void Run(const Variant& args) { job_->Run(args); }
    // Operation 2: the job's message as wide text.
    std::u16string Message() { return job_->Message(); }

private:
    static ISvrController* AskForJob(TDynLib& library) {
        auto* getController = library.FindAs<TGetSvrControllerProc>(kSvrControllerExport);
        if (!getController)
            throw EOleError("Server module " + library.Path() + " has no export " + kSvrControllerExport);
        ISvrController* job = getController();
        if (!job) throw EOleError("Server module " + library.Path() + " gave no job object");
        return job;
    }

    ISvrController* job_;
};

}  // namespace krv
