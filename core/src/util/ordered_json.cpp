#include "brenox/util/ordered_json.h"

#include <memory>
#include <vector>

namespace brenox::util {

namespace {

using Json = nlohmann::ordered_json;
using Members = std::vector<Json::object_t::value_type>;

// ordered_map is a vector of pairs underneath; appending there skips its search per key.
Members& membersOf(Json::object_t& object) { return static_cast<Members&>(object); }

// SAX events into the tree. Each open object keeps a hash index of its keys; the value place
// of the last key is held until its value (or container) arrives.
class OrderedBuilder {
public:
    explicit OrderedBuilder(Json& root) : root_(root) {}

    bool null() { return put(Json(nullptr)) != nullptr; }
    bool boolean(bool v) { return put(Json(v)) != nullptr; }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)) != nullptr; }
    bool number_float(Json::number_float_t v, const Json::string_t&) {
        return put(Json(v)) != nullptr;
    }
    bool string(Json::string_t& v) { return put(Json(std::move(v))) != nullptr; }
    bool binary(Json::binary_t&) { return false; }  // not in JSON text
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& k) {
        Open& o = open_.back();
        o.slot = &o.members->operator[](k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    struct Open {
        Json* container;
        std::unique_ptr<OrderedMembers> members;  // objects only
        Json* slot = nullptr;                     // the place of the next member's value
    };

    Json* put(Json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Open& o = open_.back();
        if (o.members) {
            *o.slot = std::move(v);
            return o.slot;
        }
        o.container->push_back(std::move(v));
        return &o.container->back();
    }

    bool open(Json::value_t kind) {
        // A container's place stays put while it is open: its parent grows only after it closed.
        Json* c = put(Json(kind));
        Open o{c, nullptr};
        if (kind == Json::value_t::object) o.members = std::make_unique<OrderedMembers>(*c);
        open_.push_back(std::move(o));
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Open> open_;
};

}  // namespace

bool parseOrderedJson(std::string_view utf8, Json& out) {
    Json parsed;
    OrderedBuilder builder(parsed);
    if (!Json::sax_parse(utf8.begin(), utf8.end(), &builder)) return false;
    out = std::move(parsed);
    return true;
}

OrderedMembers::OrderedMembers(Json& object) {
    if (!object.is_object()) object = Json::object();
    object_ = object.get_ptr<Json::object_t*>();
    const Members& m = membersOf(*object_);
    index_.reserve(m.size());
    for (std::size_t i = 0; i < m.size(); ++i) index_.emplace(m[i].first, i);
}

Json& OrderedMembers::operator[](const std::string& key) {
    Members& m = membersOf(*object_);
    auto [it, added] = index_.try_emplace(key, m.size());
    if (added) m.emplace_back(key, nullptr);
    return m[it->second].second;
}

}  // namespace brenox::util
