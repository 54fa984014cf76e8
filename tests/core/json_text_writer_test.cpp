// The streaming JSON writer gives dump(2)'s text byte for byte.
#include "brenox/util/json_text_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "brenox/util/text.h"

namespace brenox::util {
namespace {

using nlohmann::json;

// Walks a json value and makes the matching writer call for each node, recursing into containers.
// Comparing the outcome with dump(2) then tests the writer's commas, indents and escapes. The
// writer must be flushed by the caller.
void replay(const json& v, JsonTextWriter& w) {
    switch (v.type()) {
        case json::value_t::object:
            w.beginObject();
            // The json type iterates its keys in the order dump uses, so both texts list the
            // members alike.
            for (const auto& [k, x] : v.items()) {
                w.key(k);
                replay(x, w);
            }
            w.endObject();
            break;
        case json::value_t::array:
            w.beginArray();
            for (const json& x : v) replay(x, w);
            w.endArray();
            break;
        case json::value_t::string:
            w.string(v.get_ref<const std::string&>());
            break;
        case json::value_t::boolean:
            w.boolean(v.get<bool>());
            break;
        case json::value_t::number_integer:
            w.integer(v.get<std::int64_t>());
            break;
        // Kept apart from the signed case because the largest uint64 value does not fit into an
        // int64.
        case json::value_t::number_unsigned:
            w.unsignedInteger(v.get<std::uint64_t>());
            break;
        case json::value_t::number_float:
            // Infinity and NaN arrive here too. dump writes them as null, so number() has to do
            // the same.
            w.number(v.get<double>());
            break;
        // Null values end here; so would binary ones, which no case builds.
        default:
            w.null();
    }
}

std::string written(const json& v) {
    std::string text;
    // The sink appends to text by reference, so text is declared first and outlives the writer.
    JsonTextWriter w([&text](std::string_view piece) { text.append(piece); });
    replay(v, w);
    // Without this the last buffered piece could be absent from the returned text.
    w.flush();
    return text;
}

std::string allControlCharacters() {
    std::string s;
    for (int c = 0; c < 0x20; ++c) s.push_back(static_cast<char>(c));
    // Quote and backslash need escaping, while the slash and 0x7F are passed through unchanged by
    // dump; both kinds are covered.
    return s + "\"\\/\x7F";
}

json deeper(json v, int levels) {
    // Even steps wrap the value in an array, odd ones in an object. With 24 levels around an
    // array, its elements sit at 25 * 2 = 50 spaces, and both container kinds are tested at depth.
    for (int i = 0; i < levels; ++i) v = i % 2 ? json{{"k", std::move(v)}} : json::array({v, 2});
    return v;
}

TEST(JsonTextWriter, GivesTheTextOfDump) {
    const double inf = std::numeric_limits<double>::infinity();
    const json cases[] = {
        json::object(),
        json::array(),
        json{{"a", json::array()}, {"b", json::object()}, {"c", {json::array(), json::object()}}},
        json{{"deep", {{"x", {{"y", {1, {{"z", nullptr}}}}}}}}},
        json(allControlCharacters()),
        json("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF"),
        json{{allControlCharacters(), "key with escapes"}, {"\xC3\xA9", "\xC3\xA9"}},
        json{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0,
             -1, std::numeric_limits<std::uint64_t>::max(), std::uint8_t{255}},
        json{0.1, 1e300, -0.0, 1.0, 3.141592653589793, 1e-7, 5e-324, inf, std::nan("")},
        json{true, false, nullptr, "", json::array({json::array()})},
        json(42),
        json("top"),
        deeper(json{1, "x"}, 24),  // past the indent written in one go
        json(nullptr),
    };
    for (const json& c : cases) EXPECT_EQ(written(c), c.dump(2)) << c.dump();
}

TEST(JsonTextWriter, Latin1TextsAreWrittenAsTheirUtf8Form) {
    std::string all;
    // Starts at 1 and covers the other 255 byte values. Those from 0x80 up take two bytes in
    // UTF-8, so the text grows to 127 + 2 * 128 = 383 bytes before escaping.
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    std::string text;
    JsonTextWriter w([&text](std::string_view piece) { text.append(piece); });
    w.beginObject();
    w.latin1Key(all);
    w.latin1String(all);
    w.endObject();
    w.flush();
    json expected = json::object();
    expected[latin1ToUtf8(all)] = latin1ToUtf8(all);
    EXPECT_EQ(text, expected.dump(2));
}

TEST(JsonTextWriter, SpecialBytesAtEveryPlaceOfALongPlainRun) {
    // Plain runs are skipped eight bytes at a time: a special byte in any lane must still count.
    for (const std::string special : {"\x01", "\"", "\\", "\x1F", "\xC3\xA9", "\xE2\x82\xAC"}) {
        // Places 0 to 17 put the special byte in each lane of the first two steps of eight and at
        // the start of the third.
        for (std::size_t at = 0; at <= 17; ++at) {
            std::string s(24, 'a');
            s.insert(at, special);
            EXPECT_EQ(written(json(s)), json(s).dump(2)) << at;
        }
    }
    // Here 0xE9 and 0x80 stand alone, which is valid Latin-1 but would be refused as UTF-8. They
    // must be converted, not copied with the plain run.
    for (const char byte : {'\x01', '"', '\\', '\x1F', '\xE9', '\x80'}) {
        for (std::size_t at = 0; at <= 17; ++at) {
            std::string s(24, 'a');
            s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), byte);
            std::string text;
            JsonTextWriter w([&text](std::string_view piece) { text.append(piece); });
            w.latin1String(s);
            w.flush();
            EXPECT_EQ(text, json(latin1ToUtf8(s)).dump(2)) << at;
        }
    }
}

TEST(JsonTextWriter, InvalidUtf8IsRefusedAsDumpRefusesIt) {
    // Covers an impossible byte, cut-off sequences, an overlong form, a surrogate, a code point
    // above U+10FFFF and a stray continuation byte.
    for (std::string bad :
         {"\xFF", "a\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"}) {
        // Confirms first that dump refuses the text, so the two sides cannot drift apart
        // unnoticed.
        EXPECT_THROW(json(bad).dump(2), json::type_error);
        JsonTextWriter w([](std::string_view) {});
        EXPECT_THROW(w.string(bad), std::invalid_argument);
        EXPECT_THROW(w.key(bad), std::invalid_argument);
    }
}

TEST(JsonTextWriter, ByteArraysAreWrittenAsArraysOfNumbers) {
    for (const std::size_t n : {0u, 1u, 256u, 9000u}) {
        std::vector<std::uint8_t> bytes(n);
        // As 7 is odd, 256 steps hit each byte value once, which brings in numbers of one, two and
        // three digits.
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        for (int depth : {0, 2, 20}) {
            std::string text;
            std::size_t largest = 0;
            JsonTextWriter w([&](std::string_view piece) {
                largest = std::max(largest, piece.size());
                text.append(piece);
            });
            for (int d = 0; d < depth; ++d) w.beginArray();
            w.byteArray(bytes);
            // The second array checks the separator and the state the first one leaves behind.
            w.byteArray(bytes);
            for (int d = 0; d < depth; ++d) w.endArray();
            w.flush();
            json expected = json::array({json(bytes), json(bytes)});
            // Starts at 1 because the array holding the two byte arrays is already the first
            // level.
            for (int d = 1; d < depth; ++d) expected = json::array({expected});
            if (depth == 0) expected = json(bytes);
            // At depth 0 no array is open, so the two texts simply follow each other without a
            // comma.
            const std::string want = depth == 0 ? expected.dump(2) + expected.dump(2) : expected.dump(2);
            EXPECT_EQ(text, want) << n << " bytes at depth " << depth;
            EXPECT_LT(largest, 80u * 1024u);
        }
    }
}

TEST(JsonTextWriter, LargeTextsReachTheSinkInPieces) {
    json big = json::array();
    for (int i = 0; i < 20000; ++i) big.push_back("line " + std::to_string(i));
    std::string text;
    std::size_t pieces = 0, largest = 0;
    JsonTextWriter w([&](std::string_view piece) {
        ++pieces;
        largest = std::max(largest, piece.size());
        text.append(piece);
    });
    replay(big, w);
    w.flush();
    EXPECT_EQ(text, big.dump(2));
    // The text is about 309,000 bytes, so pieces below 80 KiB (81,920 bytes) mean at least four.
    EXPECT_GT(pieces, 3u);
    EXPECT_LT(largest, 80u * 1024u);
}

}  // namespace
}  // namespace brenox::util
