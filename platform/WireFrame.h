// The frames that a client and the socket server exchange. On the byte stream each frame is a
// 4-byte little-endian payload length and the payload. A client sends requests (open, invoke,
// get or set a property, ask for a member); the server answers each with one reply that holds
// the result or the callee's error text, and the arguments the callee changed (by-reference
// arguments), in both cases.
//
// Requests:  op byte, name (text), argument count, arguments.
// Replies:   status byte, result (ok) or error text (failed), then (index + 1, value) for every
//            changed argument, ended by 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/VariantCodec.h"

namespace krv {

inline constexpr size_t kFrameHeaderBytes = 4;
// Larger frames are refused before anything is allocated for them.
inline constexpr uint32_t kDefaultMaxFrameBytes = 16u << 20;
// Sent with the open request; a server refuses a client that speaks another version.
inline constexpr int kWireVersion = 1;

enum class WireOp : uint8_t { Open = 1, Invoke, GetProperty, SetProperty, HasMember };

// The payload length a frame header announces; raises EWireFormatError above the limit.
uint32_t FrameLength(std::string_view header, uint32_t maxBytes);

struct WireRequest {
    WireOp op = WireOp::Invoke;
    std::string name;            // the server name for Open, the member's name otherwise
    std::vector<Variant> args;   // Open: the wire version; SetProperty: the value
    // Each argument as it arrived (views into the payload), to tell which ones the callee changed.
    std::vector<std::string_view> argBytes;
};

struct WireReply {
    bool failed = false;
    Variant result;
    std::string error;
    std::vector<std::pair<size_t, Variant>> changedArgs;
};

// Each encoder replaces `frame` with one whole frame, header included, reusing its capacity.
void EncodeRequest(std::string& frame, WireOp op, std::string_view name, const std::vector<Variant>& args);
// Arguments whose encoding differs from what arrived are sent back. Raises EWireFormatError when
// the result or a changed argument cannot travel (a dispatch object); the frame is then unusable.
void EncodeReply(std::string& frame, const WireRequest& request, const Variant& result);
void EncodeErrorReply(std::string& frame, const WireRequest* request, std::string_view error);

// Decoders of a payload (the frame without its header). They raise EWireFormatError for anything
// malformed; the payload must outlive the request's argBytes.
WireRequest DecodeRequest(std::string_view payload);
WireReply DecodeReply(std::string_view payload);

}  // namespace krv
