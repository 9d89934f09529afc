// Reports the calls a job form makes on an object it calls by name: each method call, property
// read and property write, with its arguments and its answer or failure. Objects that the traced
// object's properties or methods hand out are traced as well, named by the member that gave them.
#pragma once

#include <functional>
#include <string>

#include "platform/Dispatch.h"
#include "platform/Variant.h"

namespace krv {

// Receives one line per call, for example `Validator.CheckValue(ADMMB,01,DEMO,[ZPNR42],<empty>) -> true`.
using TCallSink = std::function<void(const std::string& line)>;

// `target` seen through an object that reports every call to the sink under the name `label`.
DispatchPtr TraceCalls(DispatchPtr target, std::string label, TCallSink sink);

// A short text of a value: texts as they are, arrays as [a,b,…] (the first few elements of each
// dimension), <empty>, <null>, <object>.
std::string DescribeValue(const Variant& value);

}  // namespace krv
