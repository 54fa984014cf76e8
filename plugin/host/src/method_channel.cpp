/*
 * Carries a host message to a method handler and its answer back. The host calls onMessage with
 * the Handler pointer it was given at registration; the lambda from setMethodCallHandler decodes
 * the bytes and hands the call on with a MethodResult, whose first answer is encoded and sent
 * through the reply closure. The host holds raw pointers to the entries of handlers_, so its
 * registration and the map must change together.
 */
#include "hidlink/method_channel.h"

#include <cstdio>

namespace hidlink {

bool MethodResult::claim() {
    if (answered_) {
        std::fputs("Only one of success, error or not-implemented may be called, once.\n", stderr);
        return false;
    }
    // Set before reply_ runs, so an answer made from within the reply is refused too.
    answered_ = true;
    return true;
}

void MethodResult::success(const EncodableValue& value) {
    if (claim()) reply_(StandardCodec::encodeSuccess(value));
}

void MethodResult::error(const std::string& code, const std::string& message,
                         const EncodableValue& details) {
    // An empty message is sent as null, not as empty text.
    if (claim())
        reply_(StandardCodec::encodeError(
            code, message.empty() ? EncodableValue() : EncodableValue(message), details));
}

void MethodResult::notImplemented() {
    if (claim()) reply_({});
}

BinaryMessenger::~BinaryMessenger() {
    for (const auto& [channel, entry] : handlers_)
        host_->api->messengerSetCallback(host_, channel.c_str(), nullptr, nullptr);
}

void BinaryMessenger::setMessageHandler(const std::string& channel, Handler handler) {
    if (!handler) {
        host_->api->messengerSetCallback(host_, channel.c_str(), nullptr, nullptr);
        handlers_.erase(channel);
        return;
    }
    auto entry = std::make_unique<Handler>(std::move(handler));
    // The host gets the new entry first; only then does the assignment below free the channel's
    // previous one, to which the host would otherwise still point.
    host_->api->messengerSetCallback(host_, channel.c_str(), &BinaryMessenger::onMessage,
                                     entry.get());
    handlers_[channel] = std::move(entry);
}

void BinaryMessenger::onMessage(HidlinkMessenger* messenger, const HidlinkMessage* message,
                                void* user) {
    const auto& handler = *static_cast<Handler*>(user);
    const HidlinkReplyHandle* handle = message->reply;
    // The closure copies both pointers, so it does not depend on this stack frame.
    handler({message->data, message->size}, [messenger,
                                             handle](const std::vector<std::uint8_t>& bytes) {
        messenger->api->messengerSendResponse(messenger, handle, bytes.data(), bytes.size());
    });
}

void MethodChannel::setMethodCallHandler(Handler handler) {
    if (!handler) {
        messenger_.setMessageHandler(name_, {});
        return;
    }
    // The name is copied in because the lambda can outlive the channel object.
    messenger_.setMessageHandler(
        name_, [name = name_, handler = std::move(handler)](std::span<const std::uint8_t> bytes,
                                                            BinaryMessenger::Reply reply) {
            auto call = StandardCodec::decodeMethodCall(bytes);
            if (!call) {
                std::fprintf(stderr, "Unable to construct method call from message on channel %s\n",
                             name.c_str());
                reply({});
                return;
            }
            handler(*call, std::make_unique<MethodResult>(std::move(reply)));
        });
}

}  // namespace hidlink
