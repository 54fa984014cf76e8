#pragma once

// The UDS service catalogue: groups of requests, the negative answers recorded under the request
// that caused them (newest first), walk mode, and the catalogue file. Texts are UTF-8 here; the
// file is ISO 8859-1. UI thread only.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenox::diag {

inline constexpr std::string_view kCatalogueFileName = "UDS_services.json";
inline constexpr std::string_view kRequestPrefix = "- UDS Service DID : ";

// One node of the three-level tree (group, request, response).
struct NewItem {
    std::size_t groupIndex = 0;
    bool expanded = false;
    bool isSwitch = false;
    bool switchValue = false;
    std::string text;
    bool isResponse = false;
    std::vector<NewItem> children;
};

// A request (response unset) or a response of the tree.
struct NodeRef {
    std::size_t group = 0;
    std::size_t request = 0;
    std::optional<std::size_t> response;
    bool operator==(const NodeRef&) const = default;
};

// The request bytes of a request text: what follows the first ":", blanks dropped, upper case.
std::string requestBytesOf(std::string_view requestText);

// "<date>T<time>   :  \n<answer>": how a recorded answer reads.
std::string responseText(std::string_view isoLocalTime, std::string_view answer);

class ItemStateFull {
public:
    // Groups in order, each with its request texts; the last group's requests are switches.
    static ItemStateFull fromGroups(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& groups);
    // The database model's lists in the catalogue's group order.
    static ItemStateFull fromServices(
        const std::map<std::string, std::vector<std::string>>& services);

    std::vector<NewItem> groups;
    std::optional<NodeRef> selected;
    std::optional<NodeRef> next;
    bool walkMode = false;

    // What tapping `node` sends: the request bytes (with "01"/"00" for a switch), or none when
    // the request has no bytes. Selects the request that will collect the answers and, in walk
    // mode, the one sent after the next answer.
    struct Call {
        std::string bytes;  // empty: "add service after - UDS Service DID :"
    };
    Call callStream(const NodeRef& node);

    // An answer on the negative-response channel; returns the request to send next (walk mode).
    // Dropped when no request is selected.
    std::optional<NodeRef> recordResponse(std::string_view isoLocalTime, std::string_view answer);

    // Replaces the text of the request that was opened for editing (not the first request whose
    // text contains it: "… 2E FF F0" is part of "… 2E FF F0 "); false when it is gone.
    bool editRequest(const NodeRef& request, std::string_view replacement);
    // Removes every response of the request holding `response`.
    void deleteResponses(const NodeRef& response);

    // Request texts per group, by position: what "DIAG_LIST<i>" stores.
    std::vector<std::vector<std::string>> requestLists() const;

    const NewItem* node(const NodeRef& ref) const;
    NewItem* node(const NodeRef& ref);

private:
    std::optional<NodeRef> selectedFor(const NodeRef& node) const;
};

// The catalogue file text (ISO 8859-1 bytes, two-blank indent): group -> request -> answers.
std::string catalogueFileText(const ItemStateFull& state);
// Reads a catalogue file; the last group becomes the switch group. None when the text is not
// a JSON object of that shape (`error` says why).
std::optional<ItemStateFull> parseCatalogueFile(std::string_view latin1Text, std::string& error);

// UTF-8 to ISO 8859-1: characters outside it become "?".
std::string utf8ToLatin1(std::string_view utf8);

}  // namespace brenox::diag
