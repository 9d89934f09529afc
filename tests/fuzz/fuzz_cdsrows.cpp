// A provider's answer as it reaches a client data set: the input's first byte picks the index
// options, then comes the index's field list (up to a NUL), and the rest is the answer in the wire
// form of values. An answer of the wrong shape is refused with EDatabaseError; one that opens can
// be walked, searched on its own keys, edited and fetched again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ClientDataSet.h"
#include "platform/Dispatch.h"
#include "platform/SocketConnection.h"
#include "platform/VariantCodec.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void Browse(krv::TClientDataSet& data) {
    int visited = 0;
    for (data.First(); !data.Eof(); data.Next()) {
        ++visited;
        for (int i = 0; i < data.FieldCount(); ++i) {
            try {
                data.Fields(i)->DisplayText();
            } catch (const krv::EVariantError&) {
                // a value that has no text (a date out of range) raises its conversion error
            }
        }
    }
    if (visited != data.RecordCount()) abort();
}

bool IsNumber(const krv::Variant& v) {
    const krv::VarKind kind = v.Kind();
    return kind == krv::VarKind::Integer || kind == krv::VarKind::Float || kind == krv::VarKind::Boolean ||
           kind == krv::VarKind::Date;
}

// Whether each key column holds numbers only or texts only (nulls aside): the keys whose order is
// consistent. A mix of numbers and texts in one column is ordered inconsistently (numbers by value
// with each other, as text against texts), which FindKey cannot search.
bool OrderIsConsistent(const std::vector<std::vector<krv::Variant>>& keys) {
    for (size_t column = 0; !keys.empty() && column < keys[0].size(); ++column) {
        bool numbers = false, texts = false;
        for (const auto& key : keys) {
            const krv::Variant& v = key[column];
            if (v.IsNull() || v.IsEmpty()) continue;
            (IsNumber(v) ? numbers : texts) = true;
        }
        if (numbers && texts) return false;
    }
    return true;
}

// Every record is found again by its own index values, at its place or at an earlier record with
// the same values.
void FindEachKey(krv::TClientDataSet& data, const std::vector<std::string>& keyFields) {
    if (keyFields.empty()) return;
    std::vector<std::vector<krv::Variant>> keys;
    for (data.First(); !data.Eof(); data.Next()) {
        std::vector<krv::Variant>& key = keys.emplace_back();
        for (const std::string& name : keyFields) key.push_back(data.FieldByName(name)->Value());
    }
    const bool consistent = OrderIsConsistent(keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        const bool found = data.FindKey(keys[i]);
        if (consistent && (!found || data.RecNo() > int(i) + 1)) abort();
    }
    data.SetIndexName(data.IndexName());  // re-sorts and stays on the record
}

std::vector<std::string> FieldList(const std::string& fields) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= fields.size()) {
        const size_t end = std::min(fields.find(';', start), fields.size());
        if (const std::string name = krv::Trim(fields.substr(start, end - start)); !name.empty()) names.push_back(name);
        start = end + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krv::fuzz::InputReader in(data, size);
    const uint8_t options = in.Byte();
    const std::string indexFields = in.Text();
    krv::Variant answer;
    try {
        answer = krv::DecodeVariant(in.Rest());
    } catch (const krv::EWireFormatError&) {
        return 0;
    }
    auto provider = std::make_shared<krv::DispatchObject>();
    provider->RegisterMethod("AS_GetRecords", [answer](std::vector<krv::Variant>&) { return answer; });
    krv::TSocketConnection connection;
    connection.SetAppServer(krv::Variant(krv::DispatchPtr(provider)));
    krv::TClientDataSet cds(nullptr);
    cds.SetRemoteServer(&connection);
    cds.SetProviderName("pvdFuzz");
    if (options & 4) {
        cds.IndexDefs().Add("Index1", indexFields, options & 3);
        cds.SetIndexName("Index1");
    }
    try {
        cds.Open();
    } catch (const krv::EDatabaseError&) {
        if (cds.Active()) abort();  // a refused answer leaves the data set closed
        return 0;
    } catch (const krv::EVariantError&) {
        // an index on a column that mixes texts with dates that have no text: the sort's conversion
        // error
        if (cds.Active()) abort();
        return 0;
    }
    Browse(cds);
    try {
        FindEachKey(cds, cds.IndexName().empty() ? std::vector<std::string>() : FieldList(indexFields));
        if (cds.RecordCount() > 0) {
            cds.Last();
            cds.Edit();
            cds.Fields(0)->SetValue(krv::Variant::Null());
            cds.Post();
        }
        cds.Refresh();
        Browse(cds);
    } catch (const krv::EDatabaseError&) {
        abort();  // the answer was taken once; the same answer must be taken again
    }
    return 0;
}
