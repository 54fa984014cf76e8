#pragma once

// Named channels on the host's messenger: a C++ layer over the host's C interface.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "hidlink/host_abi.h"
#include "hidlink/standard_codec.h"

namespace hidlink {

// The answer to one method call. It answers once; a later answer is refused with a line on the
// standard error stream.
class MethodResult {
public:
    using Reply = std::function<void(const std::vector<std::uint8_t>&)>;
    explicit MethodResult(Reply reply) : reply_(std::move(reply)) {}
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;

    void success(const EncodableValue& value = {});
    void error(const std::string& code, const std::string& message = {},
               const EncodableValue& details = {});
    void notImplemented();

private:
    bool claim();
    Reply reply_;
    bool answered_ = false;
};

// One host messenger; keeps the handler of every channel it was given alive until it goes.
class BinaryMessenger {
public:
    using Reply = std::function<void(const std::vector<std::uint8_t>&)>;
    using Handler = std::function<void(std::span<const std::uint8_t>, Reply)>;

    explicit BinaryMessenger(HidlinkMessenger* host) : host_(host) {}
    ~BinaryMessenger();
    BinaryMessenger(const BinaryMessenger&) = delete;
    BinaryMessenger& operator=(const BinaryMessenger&) = delete;

    // An empty handler removes the channel's handler.
    void setMessageHandler(const std::string& channel, Handler handler);

private:
    static void onMessage(HidlinkMessenger* messenger, const HidlinkMessage* message, void* user);

    HidlinkMessenger* host_;
    std::map<std::string, std::unique_ptr<Handler>> handlers_;
};

class MethodChannel {
public:
    using Handler = std::function<void(const MethodCall&, std::unique_ptr<MethodResult>)>;

    // Only the standard codec is offered.
    MethodChannel(BinaryMessenger& messenger, std::string name)
        : messenger_(messenger), name_(std::move(name)) {}

    // The handler stays with the messenger after the channel object is gone.
    void setMethodCallHandler(Handler handler);

private:
    BinaryMessenger& messenger_;
    std::string name_;
};

}  // namespace hidlink
