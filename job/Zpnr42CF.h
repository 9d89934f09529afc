// The automatic depreciation and amortisation job form: the job's conditions on the batch form.
#pragma once

#include "forms/BaseBatchCF.h"

namespace krv {

class TfrmZpnr42 : public TfrmBaseBatch {
    KRV_CLASS(TfrmZpnr42)
    explicit TfrmZpnr42(TComponent* owner);
};

}  // namespace krv
