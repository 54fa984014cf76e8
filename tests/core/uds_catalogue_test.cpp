/*
 * Checks the catalogue of diagnostic requests, a tree of groups, requests and recorded answers
 * built from a settings store. A node is addressed by group, request and optional answer index.
 * callStream turns a node into request bytes and selects its request; recordResponse then files an
 * answer under that selection, so the order of these two calls matters. The other tests cover
 * editing by position and the JSON text form, which has to survive reading and writing unchanged.
 */
#include "brenox/diag/uds_catalogue.h"

#include <gtest/gtest.h>

#include "brenox/db/view_model.h"
#include "protocol_test_util.h"

using namespace brenox::diag;

namespace {

ItemStateFull defaults() {
    brenox::test::ScratchStore s;
    return ItemStateFull::fromServices(brenox::db::fnGetListDataDiagnostic(s.store));
}

}  // namespace

TEST(UdsCatalogue, DefaultGroupsInOrderWithTheLastAsSwitches) {
    ItemStateFull s = defaults();
    ASSERT_EQ(s.groups.size(), 4u);
    EXPECT_EQ(s.groups[0].text, "DiagnosticSessionControl");
    EXPECT_EQ(s.groups[3].text, "WriteDataByIdentifier_switch");
    EXPECT_FALSE(s.groups[2].children[0].isSwitch);
    EXPECT_TRUE(s.groups[3].children[0].isSwitch);
}

TEST(UdsCatalogue, RequestBytesOfTexts) {
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"- UDS Service DID : 22 FF F0 ", "22FFF0"},
        {"- UDS Service DID : 2e ff\tf1", "2EFFF1"},
        {"- UDS Service DID :", ""},
        {"no colon", ""},
        {"a : 10 : 01", "10:01"},
    };
    // The bytes are what follows the first colon, with blanks and tabs removed and letters in
    // upper case. Later colons stay, so "a : 10 : 01" gives "10:01", and a text without a colon
    // gives nothing.
    for (const auto& c : cases) EXPECT_EQ(requestBytesOf(c.text), c.bytes) << c.text;
}

TEST(UdsCatalogue, SwitchRequestCarriesItsState) {
    ItemStateFull s = defaults();
    NodeRef sw{3, 0, std::nullopt};
    s.node(sw)->switchValue = true;
    // The state is appended as a last byte, 01 or 00, to the 2EFFF0 of the request text.
    EXPECT_EQ(s.callStream(sw).bytes, "2EFFF001");
    s.node(sw)->switchValue = false;
    EXPECT_EQ(s.callStream(sw).bytes, "2EFFF000");
    // Nothing to record the answers of a switch under.
    EXPECT_FALSE(s.selected);
}

TEST(UdsCatalogue, WalkModeSendsTheGroupOneRequestPerNegativeAnswer) {
    ItemStateFull s = defaults();
    s.walkMode = true;
    EXPECT_EQ(s.callStream({0, 0, std::nullopt}).bytes, "1001");
    std::vector<std::string> sent;
    // Each returned node has to go through callStream before the next answer, or that answer would
    // be filed under the previous request. After the fourth request the result is empty and the
    // loop ends.
    while (auto next = s.recordResponse("2026-01-01T10:00:00.000", "10 12"))
        sent.push_back(s.callStream(*next).bytes);
    EXPECT_EQ(sent, (std::vector<std::string>{"1002", "1003", "1040"}));
    for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(s.groups[0].children[r].children.size(), 1u);
    // Newest first.
    s.recordResponse("2026-01-01T10:00:01.000", "10 22");
    // The selection stays on the last request, 1040, when the walk ends, so this answer lands
    // there at index 0.
    EXPECT_EQ(s.groups[0].children[3].children[0].text, "2026-01-01T10:00:01.000   :  \n10 22");
}

TEST(UdsCatalogue, TappingAResponseResendsItsRequestAndRecordsUnderIt) {
    ItemStateFull s = defaults();
    s.callStream({1, 1, std::nullopt});
    s.recordResponse("t1", "22 31");
    EXPECT_EQ(s.callStream({1, 1, 0}).bytes, "22FFF1");
    s.recordResponse("t2", "22 33");
    ASSERT_EQ(s.groups[1].children[1].children.size(), 2u);
    // Naming one answer, here index 1, empties the whole answer list of its request.
    s.deleteResponses({1, 1, 1});
    EXPECT_TRUE(s.groups[1].children[1].children.empty());
}

TEST(UdsCatalogue, AnswerWithoutSelectionIsDropped) {
    ItemStateFull s = defaults();
    EXPECT_FALSE(s.recordResponse("t", "10 12"));
    for (const auto& g : s.groups)
        for (const auto& r : g.children) EXPECT_TRUE(r.children.empty());
}

TEST(UdsCatalogue, EditingTheSwitchRequestLeavesTheRequestThatContainsItsText) {
    ItemStateFull s = defaults();
    // "- UDS Service DID : 2E FF F0" is also the start of the first write request's text.
    EXPECT_TRUE(s.editRequest({3, 0, std::nullopt}, "- UDS Service DID : 2E FF F2"));
    auto lists = s.requestLists();
    EXPECT_EQ(lists[2][0], "- UDS Service DID : 2E FF F0 ");
    EXPECT_EQ(lists[3][0], "- UDS Service DID : 2E FF F2");
    // There is no group 9, so the edit reports false.
    EXPECT_FALSE(s.editRequest({9, 0, std::nullopt}, "x"));
}

TEST(UdsCatalogue, FileRoundTripKeepsOrderAnswersAndLatin1) {
    ItemStateFull s = defaults();
    s.callStream({0, 1, std::nullopt});
    s.recordResponse("2026-12-15T13:00:00.123", "10 12");
    s.groups[1].children[0].text = "- UDS Service DID : 22 FF F0 \xC3\xA9";  // é
    std::string text = catalogueFileText(s);
    // In memory the text is UTF-8 (C3 A9); in the file the same letter is the single Latin-1 byte
    // E9.
    EXPECT_NE(text.find("\"- UDS Service DID : 22 FF F0 \xE9\""), std::string::npos);
    EXPECT_EQ(text.substr(0, 32), "{\n  \"DiagnosticSessionControl\": ");
    EXPECT_NE(text.find("\"- UDS Service DID : 10 01 \": [],"), std::string::npos);
    std::string error;
    auto back = parseCatalogueFile(text, error);
    ASSERT_TRUE(back) << error;
    // Comparing the rewritten text also shows that E9 was turned back into C3 A9 on reading.
    EXPECT_EQ(catalogueFileText(*back), text);
    EXPECT_EQ(back->groups[0].children[1].children[0].text, "2026-12-15T13:00:00.123   :  \n10 12");
}

TEST(UdsCatalogue, ReadFileMakesTheLastGroupTheSwitchGroup) {
    std::string error;
    auto s = parseCatalogueFile(
        R"({"a":{"- x : 01":[]},"b":{},"c":{},"d":{},"e":{"- y : 02":["r"]}})", error);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->groups.size(), 5u);
    // Five groups show that the switch group is found by its last position, not by a fixed index
    // 3.
    EXPECT_FALSE(s->groups[0].children[0].isSwitch);
    EXPECT_TRUE(s->groups[4].children[0].isSwitch);
    EXPECT_EQ(s->groups[4].children[0].children[0].text, "r");
    EXPECT_FALSE(parseCatalogueFile("[1,2]", error));
    EXPECT_FALSE(parseCatalogueFile("{\"a\": 3}", error));
    EXPECT_FALSE(parseCatalogueFile("{", error));
}
