// The batch form: the options form of a batch job, which can also run the job at once on the
// application server or in this process and then writes the completion notices.
#pragma once

#include "forms/BaseOpt.h"

namespace krv {

class TfrmBaseBatch : public TfrmBaseOpt {
    KRV_CLASS(TfrmBaseBatch)
    explicit TfrmBaseBatch(TComponent* owner);
};

}  // namespace krv
