// The options form: the generic job form with the run mode, the schedule of a periodic job and its
// dynamic date fields, and the submission of the job to the application server's scheduler.
#pragma once

#include "forms/BaseGene.h"

namespace krv {

class TfrmBaseOpt : public TfrmBaseGene {
    KRV_CLASS(TfrmBaseOpt)
    explicit TfrmBaseOpt(TComponent* owner);
};

}  // namespace krv
