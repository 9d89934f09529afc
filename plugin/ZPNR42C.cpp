// The library's main: its single export and the start-up that registers the job form class.
#include "job/Zpnr42CF.h"
#include "platform/SysUtils.h"
#include "plugin/DLLBTCtrller.h"

namespace {

// Runs when the library is loaded, after the units have registered their classes.
const bool formClassRegistered = [] {
    krv::frmBaseBatchClass = &krv::TfrmZpnr42::StaticClassInfo();
    return true;
}();

}  // namespace

// A new controller that the caller owns and frees.
extern "C" krv::TDLLBaseController* GetController() {
    if (!krv::DLLControllerClass)
        throw krv::Exception("KRV DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
    return krv::DLLControllerClass();
}
