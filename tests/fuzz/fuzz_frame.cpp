// Frames as they arrive on a connection: the input is a byte stream cut into frames by their
// length headers, each payload read both as a request and as a reply. Whatever decodes must
// encode again to a form that decodes to the same thing; a server's answer to it must encode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/WireFrame.h"

namespace {

// A small limit, so that the fuzzer explores the refusal of long frames without allocating them.
constexpr uint32_t kFuzzMaxFrameBytes = 1 << 20;

std::string_view Payload(const std::string& frame) { return std::string_view(frame).substr(krv::kFrameHeaderBytes); }

void CheckRequest(std::string_view payload) {
    krv::WireRequest request = krv::DecodeRequest(payload);
    std::string again;
    krv::EncodeRequest(again, request.op, request.name, request.args);
    std::string third;
    const krv::WireRequest decoded = krv::DecodeRequest(Payload(again));
    krv::EncodeRequest(third, decoded.op, decoded.name, decoded.args);
    if (again != third) abort();
    // The server answers with whatever the callee left in the arguments.
    if (!request.args.empty()) request.args.front() = krv::Variant(int64_t(payload.size()));
    std::string reply;
    krv::EncodeReply(reply, request, request.args.empty() ? krv::Variant() : request.args.back());
    if (krv::DecodeReply(Payload(reply)).failed) abort();
}

void CheckReply(std::string_view payload) {
    const krv::WireReply reply = krv::DecodeReply(payload);
    for (const auto& [index, value] : reply.changedArgs) {
        const std::string bytes = krv::EncodeVariant(value);
        if (krv::EncodeVariant(krv::DecodeVariant(bytes)) != bytes) abort();
    }
}

template <class Check>
void Attempt(Check check, std::string_view payload) {
    try {
        check(payload);
    } catch (const krv::EWireFormatError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view stream(reinterpret_cast<const char*>(data), size);
    while (stream.size() >= krv::kFrameHeaderBytes) {
        uint32_t length;
        try {
            length = krv::FrameLength(stream.substr(0, krv::kFrameHeaderBytes), kFuzzMaxFrameBytes);
        } catch (const krv::EWireFormatError&) {
            break;
        }
        stream.remove_prefix(krv::kFrameHeaderBytes);
        if (length > stream.size()) break;  // truncated: the connection would wait or close
        const std::string_view payload = stream.substr(0, length);
        Attempt(CheckRequest, payload);
        Attempt(CheckReply, payload);
        stream.remove_prefix(length);
    }
    return 0;
}
