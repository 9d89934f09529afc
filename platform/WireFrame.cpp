/*
 * Builds and parses the request and reply frames of the socket protocol on top of TWireWriter and
 * TWireReader. Each encoder reserves the 4-byte header, writes the payload into the same string,
 * then seals the header with the payload length. A decoded request keeps a view of each argument's
 * bytes. When the reply is encoded, AppendChangedArgs re-encodes every argument and sends back
 * only those whose bytes differ. DecodeReply reads those (index + 1, value) pairs until the
 * terminating 0.
 */
#include "platform/WireFrame.h"

namespace krv {

namespace {

enum ReplyStatus : uint8_t { kReplyOk = 0, kReplyFailed = 1 };

// The header is zero-filled so that payload writers can simply append after it.
void BeginFrame(std::string& frame) { frame.assign(kFrameHeaderBytes, '\0'); }

void SealFrame(std::string& frame) {
    const size_t length = frame.size() - kFrameHeaderBytes;
    if (length > UINT32_MAX) throw EWireFormatError("A message of " + std::to_string(length) + " bytes is too large to send");
    // Length written little-endian: a 258-byte payload gives the header bytes 02 01 00 00.
    for (size_t i = 0; i < kFrameHeaderBytes; ++i) frame[i] = char(uint8_t(length >> (8 * i)));
}

// Appends the arguments the callee changed, each as (index + 1, value), and the closing 0.
void AppendChangedArgs(std::string& frame, const WireRequest& request) {
    TWireWriter writer(frame);
    // Iterates only over indices present in both vectors, so arguments without recorded bytes are
    // never sent back.
    for (size_t i = 0; i < request.args.size() && i < request.argBytes.size(); ++i) {
        const size_t mark = frame.size();
        writer.Unsigned(i + 1);
        const size_t valueStart = frame.size();
        writer.Value(request.args[i]);
        // Unchanged arguments are removed by truncating back to before their index, so an
        // unchanged argument costs nothing in the reply.
        if (std::string_view(frame).substr(valueStart) == request.argBytes[i]) frame.resize(mark);
    }
    writer.Unsigned(0);
}

}  // namespace

uint32_t FrameLength(std::string_view header, uint32_t maxBytes) {
    uint32_t length = 0;
    // header.at raises std::out_of_range for a header shorter than four bytes, and the length is
    // checked against maxBytes before the caller allocates anything for the payload.
    for (size_t i = 0; i < kFrameHeaderBytes; ++i) length |= uint32_t(uint8_t(header.at(i))) << (8 * i);
    if (length > maxBytes)
        throw EWireFormatError("A frame of " + std::to_string(length) + " bytes exceeds the limit of " +
                               std::to_string(maxBytes) + " bytes");
    return length;
}

void EncodeRequest(std::string& frame, WireOp op, std::string_view name, const std::vector<Variant>& args) {
    BeginFrame(frame);
    TWireWriter writer(frame);
    writer.Byte(uint8_t(op));
    writer.Text(name);
    writer.Unsigned(args.size());
    for (const Variant& arg : args) writer.Value(arg);
    SealFrame(frame);
}

void EncodeReply(std::string& frame, const WireRequest& request, const Variant& result) {
    BeginFrame(frame);
    TWireWriter writer(frame);
    // The result comes first and the changed arguments follow; a dispatch result raises from
    // writer.Value.
    writer.Byte(kReplyOk);
    writer.Value(result);
    AppendChangedArgs(frame, request);
    SealFrame(frame);
}

void EncodeErrorReply(std::string& frame, const WireRequest* request, std::string_view error) {
    BeginFrame(frame);
    TWireWriter writer(frame);
    writer.Byte(kReplyFailed);
    writer.Text(error);
    // By-reference arguments come back even from a failed call; when one of them cannot travel,
    // the error itself still must.
    const size_t changesStart = frame.size();
    // The error text is already written when this runs, so only the changed-argument section can
    // fail and be dropped.
    try {
        if (request) AppendChangedArgs(frame, *request);
        else writer.Unsigned(0);
    } catch (const EWireFormatError&) {
        // Drops any partly written arguments and writes the terminator instead, so the reply still
        // parses and carries the error text.
        frame.resize(changesStart);
        writer.Unsigned(0);
    }
    SealFrame(frame);
}

WireRequest DecodeRequest(std::string_view payload) {
    TWireReader reader(payload);
    WireRequest request;
    const uint8_t op = reader.Byte();
    // Accepted ops are exactly WireOp::Open through WireOp::HasMember, that is the byte values 1
    // to 5.
    if (op < uint8_t(WireOp::Open) || op > uint8_t(WireOp::HasMember))
        throw EWireFormatError("Malformed data on the connection: unknown request " + std::to_string(op));
    request.op = WireOp(op);
    request.name = std::string(reader.Text());
    // The arguments grow as they are read, each counted by the reader: a claimed count alone
    // allocates nothing.
    const uint64_t count = reader.Unsigned();
    for (uint64_t i = 0; i < count; ++i) {
        const size_t start = reader.Offset();
        request.args.push_back(reader.Value());
        // The view spans exactly the bytes that reader.Value consumed for this argument, and it
        // stays valid only while the payload does.
        request.argBytes.push_back(payload.substr(start, reader.Offset() - start));
    }
    reader.ExpectEnd();
    return request;
}

WireReply DecodeReply(std::string_view payload) {
    TWireReader reader(payload);
    WireReply reply;
    const uint8_t status = reader.Byte();
    if (status == kReplyOk) {
        reply.result = reader.Value();
    } else if (status == kReplyFailed) {
        reply.failed = true;
        reply.error = std::string(reader.Text());
    } else {
        throw EWireFormatError("Malformed data on the connection: unknown reply status " + std::to_string(status));
    }
    // The receiver checks each index against the arguments it sent.
    while (const uint64_t index = reader.Unsigned()) reply.changedArgs.emplace_back(size_t(index - 1), reader.Value());
    reader.ExpectEnd();
    return reply;
}

}  // namespace krv
