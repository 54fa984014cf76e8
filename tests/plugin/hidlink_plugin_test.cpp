/*
 * Tests the plugin from its byte format up to its registration with a host. The codec tests
 * compare values with hand-written bytes in both directions and feed in damaged ones. The channel
 * tests then send encoded calls through an in-process host and decode what comes back, with a
 * fixed system version behind the plugin. The registration test goes through the manager shared by
 * the whole process, so it uses two hosts to show that tearing one down leaves the other working.
 */
#include "hidlink/hidlink_plugin.h"

#include <gtest/gtest.h>

#include <tuple>

#include "hidlink/standard_codec.h"
#include "in_process_host.h"

using namespace hidlink;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Spaces only group the digits: "07 fe fe00" gives the four bytes 07 fe fe 00. A last digit
// without a partner is dropped silently, so a literal needs an even number of digits.
Bytes hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// A value is a tag byte and its content, numbers little-endian. An int32 follows its tag directly,
// but a real is padded: tag 06 at offset 0, seven zero bytes, then the eight bytes of 1.0 from
// offset 8. A typed list has its count at offset 1, then padding to its item size, which is
// written even when the list is empty. Inside a list the tag 06 stands at offset 2, so five zero
// bytes are enough.
TEST(StandardCodec, ValuesEncodeToTheirBytesAndBack) {
    const double one = 1.0;
    struct Case {
        const char* name;
        EncodableValue value;
        const char* bytes;
    } cases[] = {
        {"null", EncodableValue(), "00"},
        {"true", true, "01"},
        {"false", false, "02"},
        {"int32", std::int32_t{-2}, "03 feffffff"},
        {"int64", std::int64_t{0x0102030405060708}, "04 0807060504030201"},
        {"real aligned to 8", one, "06 00000000000000 000000000000f03f"},
        {"text", "hidlink", "07 07 686964 6c696e6b"},
        {"empty text", "", "07 00"},
        {"bytes", Bytes{1, 2}, "08 02 0102"},
        {"int32 list aligned to 4", std::vector<std::int32_t>{1}, "09 01 0000 01000000"},
        {"int64 list", std::vector<std::int64_t>{-1}, "0a 01 000000000000 ffffffffffffffff"},
        {"float32 list", std::vector<float>{1.0f}, "0e 01 0000 0000803f"},
        {"empty real list", std::vector<double>{}, "0b 00 000000000000"},
        {"list", EncodableList{EncodableValue(), "a"}, "0c 02 00 07 01 61"},
        {"map", EncodableMap{{"k", std::int32_t{1}}}, "0d 01 07 01 6b 03 01000000"},
        // Alignment counts from the start of the message, not of the inner value.
        {"real inside a list", EncodableList{one}, "0c 01 06 0000000000 000000000000f03f"},
    };
    // The same bytes serve as expected output and as input, so a change made alike to encoder and
    // decoder still fails here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StandardCodec::encodeValue(c.value), hex(c.bytes));
        auto back = StandardCodec::decodeValue(hex(c.bytes));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.value);
    }
}

// Up to 253 the length is one byte. From 254 the byte fe announces two length bytes, and from
// 65536 the byte ff announces four, so 65536 becomes ff 00 00 01 00. Each boundary is tried from
// both sides.
TEST(StandardCodec, LengthsChangeFormAt254And65536) {
    struct Case {
        std::size_t length;
        const char* head;
    } cases[] = {
        {253, "07 fd"}, {254, "07 fe fe00"}, {65535, "07 fe ffff"}, {65536, "07 ff 00000100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'a');
        const Bytes head = hex(c.head);
        Bytes bytes = StandardCodec::encodeValue(text);
        // An assertion, because the next line takes the first head.size() bytes and needs them to
        // exist.
        ASSERT_EQ(bytes.size(), head.size() + c.length);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);
        EXPECT_EQ(StandardCodec::decodeValue(bytes), EncodableValue(text));
    }
}

TEST(StandardCodec, MalformedBytesAreNoValue) {
    std::string deep, deepest;
    // Each "0c01" opens a list of one item and the final "00" is the null in the innermost. Sixty
    // levels must decode and seventy must not; where between them the limit lies is left open.
    for (int i = 0; i < 60; ++i) deep += "0c01";
    for (int i = 0; i < 70; ++i) deepest += "0c01";
    ASSERT_TRUE(StandardCodec::decodeValue(hex(deep + "00")));  // real nesting still reads

    // Several rows promise more than they hold: "0c ff ffffff7f" claims 2147483647 items and has
    // none, and "0d 02 00 00" claims two pairs and has one. "00 00" is a complete null with a byte
    // left over, so a decode must use up its whole input.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"unknown tag", "05"},
        {"tag past the last", "0f"},
        {"short int32", "03 010203"},
        {"text shorter than its length", "07 05 6869"},
        {"cut two-byte length", "07 fe 01"},
        {"cut four-byte length", "07 ff 0100"},
        {"list count beyond the bytes", "0c ff ffffff7f"},
        {"map with a pair missing", "0d 02 00 00"},
        {"map key without its value", "0d 01 00"},
        {"int32 list with an item missing", "09 02 0000 01000000"},
        {"real cut in its padding", "06 0000"},
        {"trailing byte", "00 00"},
        {"nesting too deep", deepest + "00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(StandardCodec::decodeValue(hex(c.bytes)));
    }
}

TEST(StandardCodec, MethodCallsAndAnswers) {
    // A call is two values back to back, the name as text and then the arguments. Hex 12 is 18,
    // the length of the name, and the last 00 is the null argument.
    const Bytes call =
        concat(concat(hex("07 12"), Bytes{'g', 'e', 't', 'P', 'l', 'a', 't', 'f', 'o', 'r', 'm',
                                          'V', 'e', 'r', 's', 'i', 'o', 'n'}),
               hex("00"));
    EXPECT_EQ(StandardCodec::encodeMethodCall({"getPlatformVersion", {}}), call);
    auto decoded = StandardCodec::decodeMethodCall(call);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->method, "getPlatformVersion");
    EXPECT_TRUE(decoded->arguments.isNull());

    // In order: nothing, a number as the name, a name without arguments, a byte after the
    // arguments, and null as the name.
    for (const char* bad : {"", "03 01000000 00", "07 01 61", "07 01 61 00 00", "00 00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(StandardCodec::decodeMethodCall(hex(bad)));
    }

    // The first byte of an answer tells its kind: 00 is followed by one value, 01 by code, message
    // and details. A message or details left out are still written, as null.
    EXPECT_EQ(StandardCodec::encodeSuccess("W"), hex("00 07 01 57"));
    EXPECT_EQ(StandardCodec::encodeError("E", {}, {}), hex("01 07 01 45 00 00"));
    auto ok = StandardCodec::decodeAnswer(hex("00 07 01 57"));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->success);
    EXPECT_EQ(ok->value, EncodableValue("W"));
    auto err = StandardCodec::decodeAnswer(hex("01 07 01 45 07 01 6d 03 07000000"));
    ASSERT_TRUE(err);
    EXPECT_FALSE(err->success);
    EXPECT_EQ(err->errorCode, "E");
    EXPECT_EQ(err->errorMessage, EncodableValue("m"));
    EXPECT_EQ(err->errorDetails, EncodableValue(std::int32_t{7}));
    // The code must be text, and a message that is a number is refused too, although null is
    // accepted there. "02 00" has an unknown kind, and "00" is a success without its value.
    for (const char* bad :
         {"", "02 00", "00", "01 03 01000000 00 00", "01 07 01 45 03 01000000 00", "00 00 00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(StandardCodec::decodeAnswer(hex(bad)));
    }
}

// The callback is asked whether the system is at least a given version. For 6.3.0 the answer to
// 10.0.0 is no and to 6.2.0 yes, which gives "Windows 8" after two questions. When all three fail,
// the text is "Windows " with its trailing space.
TEST(HidlinkPlugin, VersionTextFromTheFirstComparisonThatHolds) {
    using Version = std::tuple<unsigned, unsigned, unsigned>;
    struct Case {
        Version system;
        const char* text;
        std::size_t comparisons;
    } cases[] = {
        {{10, 0, 0}, "Windows 10+", 1}, {{6, 3, 0}, "Windows 8", 2}, {{6, 2, 0}, "Windows 8", 2},
        {{6, 1, 1}, "Windows 7", 3},    {{6, 1, 0}, "Windows 7", 3}, {{6, 0, 2}, "Windows ", 3},
        {{5, 1, 3}, "Windows ", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Version> asked;
        auto text = platformVersionText([&](unsigned major, unsigned minor, unsigned pack) {
            asked.emplace_back(major, minor, pack);
            // Tuples compare major first, then minor, then pack, so 6.1.1 counts as at least
            // 6.1.0.
            return c.system >= Version{major, minor, pack};
        });
        EXPECT_EQ(text, c.text);
        const std::vector<Version> order{{10, 0, 0}, {6, 2, 0}, {6, 1, 0}};
        // The questions must be exactly the first c.comparisons entries of the order, which
        // catches a wrong order as well as a question asked after a yes.
        EXPECT_EQ(asked, std::vector<Version>(order.begin(), order.begin() + c.comparisons));
    }
}

namespace {

// The host is declared before the registrar because members are built in that order, and the
// registrar takes its handle from the host.
struct ChannelFixture : ::testing::Test {
    InProcessHost host;
    PluginRegistrar registrar{host.registrar()};
    void SetUp() override {
        // Looks at the major number alone: 10.0.0 is denied and 6.2.0, asked next, is confirmed.
        HidlinkPlugin::registerWith(registrar, [](unsigned major, unsigned, unsigned) {
            return major <= 6;  // a Windows 8 system
        });
    }
    HidlinkReplyHandle send(const Bytes& bytes) {
        auto reply = host.send(kChannelName, bytes);
        // An ASSERT would not compile in a function that returns a value, so a missing reply is
        // recorded as a failure and an empty handle stands in for it.
        EXPECT_TRUE(reply);
        return reply ? *reply : HidlinkReplyHandle{};
    }
};

}  // namespace

// The arguments have no influence: null and a map bring the same answer.
TEST_F(ChannelFixture, PlatformVersionAnswersSuccessWithItsText) {
    for (const EncodableValue& args :
         {EncodableValue(), EncodableValue(EncodableMap{{"a", true}})}) {
        auto reply = send(StandardCodec::encodeMethodCall({"getPlatformVersion", args}));
        EXPECT_EQ(reply.answers, 1);
        auto answer = StandardCodec::decodeAnswer(reply.bytes);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->success);
        EXPECT_EQ(answer->value, EncodableValue("Windows 8"));
    }
}

// "Not implemented" is an answer of no bytes, distinct from success and error, which start with 00
// or 01. The name with the NUL is given its length of 19, since a plain literal would end at the
// NUL and match.
TEST_F(ChannelFixture, OtherNamesAnswerNotImplemented) {
    // Only the exact 18 bytes match: shorter, longer, other case, a trailing NUL, nothing.
    const std::vector<std::string> names{"getPlatformVersio", "getPlatformVersionX",
                                         "GetPlatformVersion",
                                         std::string("getPlatformVersion\0", 19), ""};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto reply = send(StandardCodec::encodeMethodCall({name, {}}));
        EXPECT_EQ(reply.answers, 1);
        EXPECT_TRUE(reply.bytes.empty());
    }
}

TEST_F(ChannelFixture, UndecodableMessageIsLoggedAndGetsTheEmptyAnswer) {
    ::testing::internal::CaptureStderr();
    // The text promises 18 bytes and brings two. The sender gets the same empty answer as for an
    // unknown method, so only the log line tells the cases apart.
    auto reply = send(hex("07 12 67 65"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply.answers, 1);
    EXPECT_TRUE(reply.bytes.empty());
    EXPECT_EQ(log, "Unable to construct method call from message on channel hidlink\n");
}

TEST(MethodResult, AnswersOnceAndRefusesTheRest) {
    int replies = 0;
    Bytes last;
    MethodResult result([&](const Bytes& b) {
        ++replies;
        last = b;
    });
    result.success("first");
    ::testing::internal::CaptureStderr();
    // Both late calls must leave the count and the bytes of the first answer as they were; they
    // show only in the log.
    result.notImplemented();
    result.error("E");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(last, StandardCodec::encodeSuccess("first"));
    EXPECT_NE(log.find("Only one of success, error or not-implemented may be called"),
              std::string::npos);
}

TEST(HidlinkRegistration, OneWrapperPerHandleUntilTheHostTearsItDown) {
    auto& manager = PluginRegistrarManager::instance();
    InProcessHost first, second;
    HidlinkPluginRegisterWithRegistrar(first.registrar());
    // The second call with the same handle adds a plugin to the existing wrapper: two plugins, but
    // one destruction handler set on the host.
    HidlinkPluginRegisterWithRegistrar(first.registrar());
    HidlinkPluginRegisterWithRegistrar(second.registrar());

    PluginRegistrar* wrapper = manager.find(first.registrar());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->pluginCount(), 2u);
    EXPECT_EQ(wrapper->view(), first.view());
    EXPECT_EQ(first.destructionHandlersSet(), 1);
    EXPECT_TRUE(first.hasHandler(kChannelName));

    // The wrapper pointer found above is not used after this, as the manager no longer knows the
    // handle.
    first.tearDown();
    EXPECT_EQ(manager.find(first.registrar()), nullptr);
    EXPECT_FALSE(first.hasHandler(kChannelName));
    // The other handle's plugin still answers.
    ASSERT_NE(manager.find(second.registrar()), nullptr);
    auto reply =
        second.send(kChannelName, StandardCodec::encodeMethodCall({"getPlatformVersion", {}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->answers, 1);
    EXPECT_TRUE(StandardCodec::decodeAnswer(reply->bytes));
}
