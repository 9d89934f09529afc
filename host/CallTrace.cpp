/*
 * Wraps a dispatch object so that each method call, property read and property write through it is
 * reported to a sink as one text line. The line carries the arguments and either the result or the
 * exception text. Objects handed back by a traced call are wrapped as well, so a service obtained
 * from the host is traced under the member that gave it. DescribeValue renders the values for
 * these lines, shortening long arrays.
 */
#include "host/CallTrace.h"

#include <memory>
#include <utility>
#include <vector>

namespace krv {

namespace {

// Arrays of master rows run long: a line shows this many elements of each dimension.
constexpr int kShownElements = 6;

std::string DescribeList(const std::vector<Variant>& elements) {
    std::string text = "[";
    for (size_t i = 0; i < elements.size() && i < size_t(kShownElements); ++i)
        text += (i ? "," : "") + DescribeValue(elements[i]);
    // Eight elements give "[a,b,c,d,e,f,…8 in all]".
    if (elements.size() > size_t(kShownElements)) text += ",…" + std::to_string(elements.size()) + " in all";
    return text + "]";
}

std::string DescribeArray(const Variant& array) {
    // A 2x3 array gives "[[a,b,c],[d,e,f]]"; both the rows and the cells within each row are cut
    // at six.
    if (array.DimCount() != 2) return DescribeList(array.Elements());
    // One row per first index, as the settings arrays are read.
    std::vector<Variant> rows;
    for (int i = array.LowBound(1); i <= array.HighBound(1); ++i) {
        std::vector<Variant> cells;
        for (int j = array.LowBound(2); j <= array.HighBound(2); ++j) cells.push_back(array.At(i, j));
        rows.push_back(VarArrayOf(cells));
    }
    return DescribeList(rows);
}

std::string DescribeArguments(const std::vector<Variant>& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + DescribeValue(args[i]);
    return text;
}

class TTracedObject : public IDispatch {
public:
    TTracedObject(DispatchPtr target, std::string label, TCallSink sink)
        : target_(std::move(target)), label_(std::move(label)), sink_(std::move(sink)) {}

    Variant Invoke(const std::string& name, std::vector<Variant>& args) override {
        const std::string call = label_ + "." + name + "(" + DescribeArguments(args) + ")";
        // Arguments are described before the call, so by-reference arguments appear as passed in,
        // not as returned.
        return Reported(call, name, [&] { return target_->Invoke(name, args); });
    }
    Variant GetProperty(const std::string& name) override {
        return Reported(label_ + "." + name, name, [&] { return target_->GetProperty(name); });
    }
    void SetProperty(const std::string& name, const Variant& value) override {
        Reported(label_ + "." + name + " := " + DescribeValue(value), name, [&] {
            target_->SetProperty(name, value);
            return Variant();
        });
    }
    // Member checks are not reported; they go straight to the target.
    bool HasMember(const std::string& name) const override { return target_->HasMember(name); }

private:
    template <class Call>
    Variant Reported(const std::string& call, const std::string& member, Call&& run) {
        Variant answer;
        try {
            answer = run();
        } catch (const std::exception& e) {
            sink_(call + " raised: " + e.what());
            throw;
        }
        sink_(call + " -> " + DescribeValue(answer));
        if (!answer.IsDispatch() || !answer.AsDispatch()) return answer;
        // Services handed out are traced too, under the name of the member that gave them.
        const std::string label = member.rfind("Com_", 0) == 0 ? member.substr(4) : member;
        return Variant(TraceCalls(answer.AsDispatch(), label, sink_));
    }

    DispatchPtr target_;
    std::string label_;
    TCallSink sink_;
};

}  // namespace

DispatchPtr TraceCalls(DispatchPtr target, std::string label, TCallSink sink) {
    return std::make_shared<TTracedObject>(std::move(target), std::move(label), std::move(sink));
}

std::string DescribeValue(const Variant& value) {
    if (value.IsEmpty()) return "<empty>";
    if (value.IsNull()) return "<null>";
    if (value.IsDispatch()) return "<object>";
    if (value.IsArray()) return DescribeArray(value);
    return value.AsString();
}

}  // namespace krv
