/*
 * Holds a catalogue of groups, requests and recorded answers as a tree, and converts it to and
 * from JSON text in Latin-1. Calling a node yields the request bytes to send and remembers the
 * selected request, plus the following one in walk mode. Recording an answer relies on that
 * selection, so a call has to come first. Group order carries meaning, because the last group is
 * the one whose requests become switches, and each way of building the tree ends in that marking.
 */
#include "brenox/diag/uds_catalogue.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "brenox/util/ordered_json.h"
#include "brenox/util/text.h"

namespace brenox::diag {

namespace {

using Json = nlohmann::ordered_json;

// The catalogue's own group order (the model's map is sorted by name).
constexpr std::string_view kGroupOrder[] = {"DiagnosticSessionControl", "ReadDataByIdentifier",
                                            "WriteDataByIdentifier",
                                            "WriteDataByIdentifier_switch"};

// Needs the complete list of groups, since the position alone decides: with four groups only g = 3
// satisfies g + 1 == 4. Run on a partial list, it would mark the wrong group.
void markSwitchGroup(std::vector<NewItem>& groups) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g].groupIndex = g;
        for (NewItem& r : groups[g].children) {
            r.groupIndex = g;
            r.isSwitch = g + 1 == groups.size();
            for (NewItem& a : r.children) a.groupIndex = g;
        }
    }
}

NewItem requestItem(std::string text) {
    NewItem r;
    r.text = std::move(text);
    return r;
}

}  // namespace

// Takes what follows the first colon, so "Read: 22 f1 90" gives "22F190". Text without a colon
// gives an empty string, which callStream treats as nothing to send. Characters are not checked
// for being hex digits.
std::string requestBytesOf(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return {};
    std::string out;
    for (char c : text.substr(colon + 1)) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string responseText(std::string_view isoLocalTime, std::string_view answer) {
    std::string s(isoLocalTime);
    s += "   :  \n";
    s += answer;
    return s;
}

ItemStateFull ItemStateFull::fromGroups(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& groups) {
    ItemStateFull s;
    for (const auto& [title, requests] : groups) {
        NewItem g;
        g.text = title;
        for (const std::string& r : requests) g.children.push_back(requestItem(r));
        s.groups.push_back(std::move(g));
    }
    markSwitchGroup(s.groups);
    return s;
}

// Groups with a known name come first in the fixed order, whatever the map's sorting. Names
// without an entry in services are skipped.
ItemStateFull ItemStateFull::fromServices(
    const std::map<std::string, std::vector<std::string>>& services) {
    std::vector<std::pair<std::string, std::vector<std::string>>> ordered;
    for (std::string_view name : kGroupOrder)
        if (auto it = services.find(std::string(name)); it != services.end())
            ordered.emplace_back(it->first, it->second);
    for (const auto& [name, list] : services) {
        bool known = false;
        for (std::string_view k : kGroupOrder) known = known || k == name;
        // Goes in before the last group, so that with WriteDataByIdentifier_switch present that
        // group stays last and keeps its switch role. An extra group "X" beside it gives X, then
        // the switch group.
        if (!known) ordered.insert(ordered.end() - (ordered.empty() ? 0 : 1), {name, list});
    }
    return fromGroups(ordered);
}

// Each index is checked before use, so a stale reference gives nullptr instead of reading past a
// vector. A reference without a response means the request itself.
const NewItem* ItemStateFull::node(const NodeRef& ref) const {
    if (ref.group >= groups.size()) return nullptr;
    const NewItem& g = groups[ref.group];
    if (ref.request >= g.children.size()) return nullptr;
    const NewItem& r = g.children[ref.request];
    if (!ref.response) return &r;
    return *ref.response < r.children.size() ? &r.children[*ref.response] : nullptr;
}

NewItem* ItemStateFull::node(const NodeRef& ref) {
    // as_const selects the const overload; without it this function would call itself forever.
    // Casting const away is allowed because this object is not const here.
    return const_cast<NewItem*>(std::as_const(*this).node(ref));
}

// A plain request stands for itself. Otherwise texts are compared and the first match wins, so if
// two requests hold an equal answer text the earlier one is returned, whatever ref.request says.
std::optional<NodeRef> ItemStateFull::selectedFor(const NodeRef& ref) const {
    const NewItem* n = node(ref);
    if (!n) return std::nullopt;
    if (!ref.response && !n->isSwitch) return ref;
    // A response (or a switch) belongs to the request of its group whose answers hold its text.
    const NewItem& g = groups[ref.group];
    for (std::size_t r = 0; r < g.children.size(); ++r)
        for (const NewItem& a : g.children[r].children)
            if (a.text == n->text) return NodeRef{ref.group, r, std::nullopt};
    return std::nullopt;
}

ItemStateFull::Call ItemStateFull::callStream(const NodeRef& ref) {
    Call call;
    const NewItem* n = node(ref);
    // An unknown node leaves selected and next as they were.
    if (!n) return call;
    selected = selectedFor(ref);
    // Walking stays inside one group. Of three requests, calling 0 opens 1 and makes it next;
    // calling 2 finds no follower, so it opens itself and next is cleared, which ends the walk.
    if (walkMode && selected) {
        NewItem& g = groups[selected->group];
        if (selected->request + 1 < g.children.size()) {
            g.children[selected->request + 1].expanded = true;
            next = NodeRef{selected->group, selected->request + 1, std::nullopt};
        } else {
            g.children[selected->request].expanded = true;
            next.reset();
        }
    } else {
        next.reset();
    }
    // An answer's text is not a request, so calling an answer repeats the request it belongs to.
    // The source cannot be null: n was found, so its group and request exist.
    const NewItem* source = ref.response
                                ? (selected ? node(*selected) : node({ref.group, ref.request, {}}))
                                : node(ref);
    call.bytes = requestBytesOf(source->text);
    if (call.bytes.empty()) return call;
    // A switch gets its value as a last byte: "Lamp: 2E 01 02" switched on sends "2E010201". This
    // follows the empty check, so a switch without bytes never sends a bare value.
    if (!ref.response && source->isSwitch) call.bytes += source->switchValue ? "01" : "00";
    return call;
}

std::optional<NodeRef> ItemStateFull::recordResponse(std::string_view isoLocalTime,
                                                     std::string_view answer) {
    if (!selected) return std::nullopt;
    NewItem* request = node(*selected);
    if (!request) return std::nullopt;
    NewItem a;
    a.groupIndex = selected->group;
    a.isResponse = true;
    a.text = responseText(isoLocalTime, answer);
    // The newest answer goes first, which shifts the index of each older one by one. Response
    // references and pointers taken before this call no longer name the same answer.
    request->children.insert(request->children.begin(), std::move(a));
    // In walk mode the result is the node to call next. It is empty at the end of a walk, outside
    // walk mode and when nothing was recorded.
    if (walkMode && next) return next;
    return std::nullopt;
}

// A response index in the reference is ignored. The new text needs its own colon for callStream to
// find bytes in it, and answers already recorded stay under the request.
bool ItemStateFull::editRequest(const NodeRef& request, std::string_view replacement) {
    NewItem* r = node({request.group, request.request, std::nullopt});
    if (!r) return false;
    r->text = std::string(replacement);
    return true;
}

// Clears all answers of the request, even when the reference names a single one.
void ItemStateFull::deleteResponses(const NodeRef& ref) {
    if (NewItem* r = node({ref.group, ref.request, std::nullopt})) r->children.clear();
}

std::vector<std::vector<std::string>> ItemStateFull::requestLists() const {
    std::vector<std::vector<std::string>> out;
    for (const NewItem& g : groups) {
        auto& list = out.emplace_back();
        for (const NewItem& r : g.children) list.push_back(r.text);
    }
    return out;
}

std::string utf8ToLatin1(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // The lead byte gives the sequence length, so a character outside Latin-1 becomes one '?'
        // and not one per byte. C2 and C3 cover U+0080 to U+00FF: C3 BC gives (3 << 6) | 3C = FC.
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size())
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (s[i + 1] & 0x3F)));
        else
            out.push_back('?');
        i += len;
    }
    return out;
}

std::string catalogueFileText(const ItemStateFull& state) {
    Json root = Json::object();
    util::OrderedMembers groups(root);
    for (const NewItem& g : state.groups) {
        Json group = Json::object();
        util::OrderedMembers requests(group);
        for (const NewItem& r : g.children) {
            Json answers = Json::array();
            for (const NewItem& a : r.children) answers.push_back(a.text);
            requests[r.text] = std::move(answers);
        }
        groups[g.text] = std::move(group);
    }
    // Non-ASCII characters are left unescaped so that they can become single Latin-1 bytes. The
    // replace handler keeps dump from throwing on text that is not valid UTF-8.
    return utf8ToLatin1(root.dump(2, ' ', false, Json::error_handler_t::replace));
}

std::optional<ItemStateFull> parseCatalogueFile(std::string_view latin1Text, std::string& error) {
    Json root;
    if (!util::parseOrderedJson(util::latin1ToUtf8(latin1Text), root) || !root.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    std::vector<std::vector<std::vector<std::string>>> answers;
    for (auto& [title, group] : root.items()) {
        if (!group.is_object()) {
            error = "group \"" + title + "\" is not an object";
            return std::nullopt;
        }
        auto& g = groups.emplace_back(title, std::vector<std::string>{});
        auto& ga = answers.emplace_back();
        for (auto& [request, list] : group.items()) {
            g.second.push_back(request);
            // Added before the array check, so that answers[g][r] still lines up with the request
            // when its value is not an array. Such a request is kept without answers.
            auto& ra = ga.emplace_back();
            if (!list.is_array()) continue;
            for (const Json& a : list)
                if (a.is_string()) ra.push_back(a.get<std::string>());
        }
    }
    ItemStateFull s = ItemStateFull::fromGroups(groups);
    for (std::size_t g = 0; g < s.groups.size(); ++g)
        for (std::size_t r = 0; r < s.groups[g].children.size(); ++r)
            for (const std::string& text : answers[g][r]) {
                NewItem a;
                a.groupIndex = g;
                a.isResponse = true;
                a.text = text;
                // Appended, not inserted in front, so the order in the file is kept.
                s.groups[g].children[r].children.push_back(std::move(a));
            }
    return s;
}

}  // namespace brenox::diag
