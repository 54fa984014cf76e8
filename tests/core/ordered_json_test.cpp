// The linear reader of ordered JSON objects against the library's own (quadratic) parse, and the
// readers built on it on inputs large enough that the quadratic form took minutes.
#include "brenox/util/ordered_json.h"

#include <gtest/gtest.h>

#include <random>

#include "brenox/diag/coding_params.h"
#include "brenox/diag/uds_catalogue.h"

using brenox::util::OrderedMembers;
using brenox::util::parseOrderedJson;
using Json = nlohmann::ordered_json;

namespace {

// What the library gives, or "invalid".
std::string reference(const std::string& text) {
    // With exceptions turned off the library marks bad text as discarded instead of throwing. The
    // dump keeps member order, so comparing two dumps also compares the order.
    Json j = Json::parse(text, nullptr, false);
    return j.is_discarded() ? "invalid" : j.dump();
}

// The target starts with a value of its own, so a failed read that touched it gives "changed",
// which matches neither "invalid" nor a dump and fails the comparison.
std::string linear(const std::string& text) {
    Json j = Json::array({"untouched"});
    if (!parseOrderedJson(text, j)) return j == Json::array({"untouched"}) ? "invalid" : "changed";
    return j.dump();
}

// A random object tree with repeated keys at every level (first place, last value must win).
std::string randomText(std::mt19937& rng, int depth) {
    std::uniform_int_distribution<int> pick(0, 9);
    // Below depth 3 the remainder keeps only kinds 0 to 4, the plain values, so the recursion ends
    // at depth 4 at the latest. Above that, 5 and 6 make arrays and 7 to 9 objects.
    const int kind = depth > 3 ? pick(rng) % 5 : pick(rng);
    switch (kind) {
        case 0:
            return "null";
        case 1:
            return "true";
        case 2:
            return std::to_string(int(rng() % 2000) - 1000);
        case 3:
            return "1.5e3";
        case 4:
            // The escape stays written out in the JSON text, so the reader has to decode it.
            return "\"t\\u00e9" + std::to_string(rng() % 5) + "\"";
        case 5:
        case 6: {
            std::string s = "[";
            for (int i = 0, n = int(rng() % 4); i < n; ++i)
                s += (i ? "," : "") + randomText(rng, depth + 1);
            return s + "]";
        }
        default: {
            std::string s = "{";
            // Up to five members share four possible keys, so an object with five has at least one
            // repeated.
            for (int i = 0, n = int(rng() % 6); i < n; ++i)
                s += (i ? "," : "") + ("\"k" + std::to_string(rng() % 4) + "\":") +
                     randomText(rng, depth + 1);
            return s + "}";
        }
    }
}

}  // namespace

TEST(OrderedJson, ReadsAsTheLibraryDoes) {
    // A repeated key keeps its first place and takes the last value: the third text reads as
    // {"b":3,"a":2}. The fourth replaces a whole object by an array, and the fifth repeats a key
    // inside an array's object.
    const std::string cases[] = {
        "{}",
        "[]",
        "{\"b\":1,\"a\":2,\"b\":3}",
        "{\"a\":{\"x\":1},\"a\":[2]}",
        "{\"a\":[{\"c\":1,\"b\":2,\"c\":{}}]}",
        "\"lone\"",
        "42",
        " {\"a\" : 1 } ",
        // Not JSON: the target stays as it was.
        "",
        "{",
        "{\"a\":1,}",
        "{\"a\":1} x",
        "[1,2",
        "{\"a\" 1}",
        "{'a':1}",
        "/* c */ {}",
    };
    for (const std::string& text : cases) EXPECT_EQ(linear(text), reference(text)) << text;
    // A new seed each run covers new texts; the trace prints it with a failure, so that the same
    // series can be made again.
    const std::uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int i = 0; i < 2000; ++i) {
        const std::string text = randomText(rng, 0);
        ASSERT_EQ(linear(text), reference(text)) << text;
    }
}

TEST(OrderedJson, MembersAreSetAsByTheIndexOperator) {
    Json expected = Json::object();
    // A member is there before OrderedMembers is built on the object, so the helper must also know
    // keys it did not add. The keys end up as pre, z, a, m, with pre overwritten in place and the
    // second z adding nothing.
    Json built = {{"pre", 0}};
    expected["pre"] = 0;
    OrderedMembers members(built);
    for (const char* key : {"z", "a", "pre", "z", "m"}) {
        expected[key] = std::string(key) + "!";
        members[key] = std::string(key) + "!";
    }
    EXPECT_EQ(built.dump(), expected.dump());
}

TEST(OrderedJson, LargeCatalogueAndCodingFileReadWhole) {
    // 100,000 requests in one group, as a user's recorded catalogue grows.
    constexpr int kRequests = 100000;
    brenox::diag::ItemStateFull state;
    state.groups.resize(2);
    state.groups[0].text = "ReadDataByIdentifier";
    state.groups[1].text = "WriteDataByIdentifier_switch";
    for (int i = 0; i < kRequests; ++i) {
        brenox::diag::NewItem r;
        r.text = "- UDS Service DID : 22 " + std::to_string(i);
        // One request in a thousand has an answer, which gives 100 children in all, among them the
        // one at 99000 checked below.
        if (i % 1000 == 0)
            r.children.push_back({0, false, false, false, "answer " + std::to_string(i), true, {}});
        state.groups[0].children.push_back(std::move(r));
    }
    const std::string text = brenox::diag::catalogueFileText(state);
    std::string error;
    auto read = brenox::diag::parseCatalogueFile(text, error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->groups.size(), 2u);
    ASSERT_EQ(read->groups[0].children.size(), std::size_t(kRequests));
    for (int i : {0, 1, 4999, kRequests - 1})
        EXPECT_EQ(read->groups[0].children[std::size_t(i)].text,
                  state.groups[0].children[std::size_t(i)].text);
    ASSERT_EQ(read->groups[0].children[99000].children.size(), 1u);
    EXPECT_EQ(read->groups[0].children[99000].children[0].text, "answer 99000");
    // Writing the read state again and comparing the texts covers all entries, where the checks
    // above only sample a few.
    EXPECT_EQ(brenox::diag::catalogueFileText(*read), text);

    // 120,000 coding parameters (a 3.4 MB file), order kept.
    brenox::diag::CodingFile file = brenox::diag::newCodingFile(true);
    // Only the parameter list is replaced; the rest stays as newCodingFile made it.
    file.data.clear();
    for (int i = 0; i < 120000; ++i)
        file.data.push_back({"P" + std::to_string(i) + "_sig8:", std::uint64_t(i % 256)});
    const std::string coding = brenox::diag::codingFileText(file);
    auto back = brenox::diag::parseCodingFile(coding, error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->data.size(), file.data.size());
    EXPECT_EQ(back->data[119999].titelParameterDiagnose, "P119999_sig8:");
    // 119999 = 468 * 256 + 191, so the value is 191. Values repeat every 256 entries; the names
    // are what tells the entries apart.
    EXPECT_EQ(back->data[119999].valueParameterDiagnose, 119999u % 256);
    EXPECT_EQ(brenox::diag::codingFileText(*back), coding);
}
