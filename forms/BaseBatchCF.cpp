#include "forms/BaseBatchCF.h"

#include "platform/TypInfo.h"

namespace krv {

const TClassInfo& TfrmBaseBatch::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TfrmBaseBatch>("TfrmBaseBatch", TfrmBaseOpt::StaticClassInfo()).Creatable().Build();
    return info;
}

TfrmBaseBatch::TfrmBaseBatch(TComponent* owner) : TfrmBaseOpt(owner) {}

}  // namespace krv
