#include "job/Zpnr42CF.h"

#include "platform/TypInfo.h"

namespace krv {

const TClassInfo& TfrmZpnr42::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TfrmZpnr42>("TfrmZpnr42", TfrmBaseBatch::StaticClassInfo()).Creatable().Build();
    return info;
}

TfrmZpnr42::TfrmZpnr42(TComponent* owner) : TfrmBaseBatch(owner) {}

}  // namespace krv
