/*
 * Checks what happens when the box asks for its configuration, and how pauses are planned after a
 * lost link. A request carries the port state and an optional database. When it can be answered,
 * the handler returns the stored block with its channel byte patched and refreshes the settings
 * that depend on the database. The handler remembers that it has answered, so its lifetime and the
 * call to onBoxGreetedAgain decide whether a further request gets the block. ReconnectPlan keeps
 * an attempt count that a successful connection resets.
 */
#include "brenox/link/config_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenox/link/reconnect.h"
#include "brenox/settings/keys.h"
#include "protocol_test_util.h"

using namespace brenox::link;
namespace keys = brenox::settings::keys;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

namespace {

// The first 25 bytes of a CAN block stored for channel1.
Bytes storedBlock() {
    std::string head = "CONFIG_CAN_IDchannel1";
    // The length 4 is needed: built from the literal alone, the string would end at the first zero
    // byte and the block would be too short.
    head += std::string("\x19\0\0\0", 4);
    return Bytes(head.begin(), head.end());
}

// The count of 3 comes back in the settings as the text "3" and as three filter entries.
ConfigRequestInput canInput() {
    DatabaseConfig db;
    db.block = storedBlock();
    db.messageCount = 3;
    return {.portExists = true, .database = db};
}

}  // namespace

TEST(ConfigRequest, CanBlockIsPatchedAndSettingsRefreshed) {
    // The stored block names channel1, so the channel0 row proves that the byte is really
    // replaced. A null channel leaves the setting unset, which must also give 0.
    for (auto [channel, expected] :
         {std::pair<const char*, char>{"channel0", '0'}, {"channel1", '1'}, {nullptr, '0'}}) {
        brenox::test::ScratchStore s;
        if (channel) s.store.setString(keys::kCanChannel, channel);
        ConfigRequestHandler handler;
        auto d = handler.onConfigRequest(canInput(), s.store);
        ASSERT_TRUE(d.send);
        ASSERT_EQ(d.block.size(), storedBlock().size());
        EXPECT_EQ(d.block[kConfigBlockChannelOffset], expected);
        Bytes rest = d.block;
        // Putting the old byte back lets one comparison cover all the others.
        rest[kConfigBlockChannelOffset] = storedBlock()[kConfigBlockChannelOffset];
        EXPECT_EQ(rest, storedBlock()) << "only the channel byte changes";
        EXPECT_TRUE(d.saveSettingsFile);
        EXPECT_EQ(s.store.getString(keys::kPrefCanNumber), "3");
        EXPECT_EQ(s.store.getStringList(keys::kFilterPref), (Strings{"1", "1", "1"}));
        EXPECT_EQ(s.store.getBool(keys::kConfigChanger), true);
        // Node addresses belong to the LIN variant, so a CAN request must not create the list.
        EXPECT_FALSE(s.store.getStringList(keys::kNadList));
    }
}

TEST(ConfigRequest, LinTakesNodeAddressesAndSchedules) {
    brenox::test::ScratchStore s;
    s.store.setString(keys::kCanLin, "LIN Variant");
    DatabaseConfig db;
    db.block = storedBlock();
    db.nadList = {"Motor: 0x05", "Door: 0x0A"};
    db.nadSelected = 1;
    db.schedulerList = {"Normal", "Diag"};
    ConfigRequestHandler handler;
    auto d = handler.onConfigRequest({.portExists = true, .database = db}, s.store);
    ASSERT_TRUE(d.send);
    // No channel is set here, so the 1 of the stored block becomes 0 for LIN as well.
    EXPECT_EQ(d.block[kConfigBlockChannelOffset], '0');
    EXPECT_EQ(s.store.getStringList(keys::kNadList), db.nadList);
    EXPECT_EQ(s.store.getInt(keys::kNadSelected), 1);
    EXPECT_EQ(s.store.getStringList(keys::kSchedulerList), db.schedulerList);
    // Two entries match the length of the lists above; messageCount is not set in this test.
    EXPECT_EQ(s.store.getStringList(keys::kFilterPref), (Strings{"1", "1"}));
    EXPECT_FALSE(s.store.getString(keys::kPrefCanNumber));
    EXPECT_EQ(selectedDatabaseKey(s.store), "LIN_DATABASES_SELECTED ");
}

// The answered state sits in the handler and not in the store: a second handler on the same store
// answers again. A new greeting allows exactly one more answer.
TEST(ConfigRequest, AnsweredOnlyOncePerReceivePath) {
    brenox::test::ScratchStore s;
    ConfigRequestHandler handler;
    EXPECT_TRUE(handler.onConfigRequest(canInput(), s.store).send);
    EXPECT_FALSE(handler.onConfigRequest(canInput(), s.store).send);
    ConfigRequestHandler nextPage;
    EXPECT_TRUE(nextPage.onConfigRequest(canInput(), s.store).send);
    // The box restarted (it greeted again): its next request gets the block, once.
    handler.onBoxGreetedAgain();
    EXPECT_TRUE(handler.onConfigRequest(canInput(), s.store).send);
    EXPECT_FALSE(handler.onConfigRequest(canInput(), s.store).send);
}

TEST(ConfigRequest, NothingSentWithoutFilePortOrWholeBlock) {
    ConfigRequestInput noFile = canInput();
    noFile.database.reset();
    ConfigRequestInput noPort = canInput();
    noPort.portExists = false;
    // Regression: a block too short for its channel byte was written past its end.
    ConfigRequestInput shortBlock = canInput();
    // Resizing to the offset makes the last valid index offset minus 1, so the block is one byte
    // short of holding its channel.
    shortBlock.database->block.resize(kConfigBlockChannelOffset);
    for (const auto* input : {&noFile, &noPort, &shortBlock}) {
        brenox::test::ScratchStore s;
        ConfigRequestHandler handler;
        auto d = handler.onConfigRequest(*input, s.store);
        EXPECT_FALSE(d.send);
        EXPECT_FALSE(d.saveSettingsFile);
        // The refusal has to come before any setting is written, otherwise the store would
        // describe a database the box never received.
        EXPECT_TRUE(s.store.getKeys().empty());
    }
    brenox::test::ScratchStore s;
    EXPECT_EQ(selectedDatabaseKey(s.store), "CAN_DATABASES_SELECTED ");
}

// A lost link is tried again after 1, 2, 4, 8 and 16 s, then every 30 s; a link that came back
// and was lost again starts over at 1 s.
TEST(ReconnectPlan, PausesDoubleUpToThirtySeconds) {
    ReconnectPlan plan;
    plan.onLost();
    std::vector<long long> pauses;
    // Each call to next both returns a pause and counts an attempt, so eight calls leave attempt
    // at 8. Doubling 16 s would give 32 s, which the limit cuts to 30 s.
    for (int i = 0; i < 8; ++i) pauses.push_back(plan.next().count());
    EXPECT_EQ(pauses, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    EXPECT_EQ(plan.attempt(), 8);
    EXPECT_EQ(plan.attemptText("127.0.0.1"), "reconnecting to ZurazaZur 127.0.0.1 (attempt 8)");
    EXPECT_EQ(plan.waitingText(std::chrono::milliseconds(30000)),
              "connection to ZurazaZur lost: attempt 8 in 30 s");
    // The reset needs this call. Afterwards both the pause and the attempt number start again from
    // the beginning.
    plan.onConnected();
    plan.onLost();
    EXPECT_EQ(plan.next().count(), 1000);
    EXPECT_EQ(plan.attempt(), 1);
}
