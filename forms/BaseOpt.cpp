#include "forms/BaseOpt.h"

#include "platform/TypInfo.h"

namespace krv {

const TClassInfo& TfrmBaseOpt::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TfrmBaseOpt>("TfrmBaseOpt", TfrmBaseGene::StaticClassInfo()).Creatable().Build();
    return info;
}

TfrmBaseOpt::TfrmBaseOpt(TComponent* owner) : TfrmBaseGene(owner) {}

}  // namespace krv
