#include "json_members.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace brenox::db {
namespace {

using nlohmann::json;

// SAX events of the whole text; values are made only inside a member that is kept, so the
// large members a reader does not want cost a scan, not a tree.
class MemberPicker {
public:
    MemberPicker(std::span<const std::string_view> members, json& out)
        : members_(members), out_(out) {}

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(json::number_integer_t v) { return value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return value(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return value(v); }
    bool string(json::string_t& v) { return value(v); }
    bool binary(json::binary_t&) { return false; }  // not in JSON text
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& k) {
        if (depth_ == 1) {
            keep_ = std::find(members_.begin(), members_.end(), k) != members_.end();
            if (keep_) member_ = k;
        } else if (!open_.empty()) {
            key_ = k;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    bool building() const { return !open_.empty() || (depth_ == 1 && keep_); }

    // The place of the next value: the member itself, an array element or an object member.
    json& place(json&& v) {
        if (open_.empty()) return out_[member_] = std::move(v);
        json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(v));
            return container.back();
        }
        return container[key_] = std::move(v);
    }

    template <typename T>
    bool value(T&& v) {
        if (depth_ == 0) return false;  // a lone value is not a database
        if (building()) place(json(std::forward<T>(v)));
        return true;
    }

    bool open(json::value_t kind) {
        if (depth_ == 0) {
            if (kind != json::value_t::object) return false;
            out_ = json::object();
        } else if (building()) {
            open_.push_back(&place(json(kind)));
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        if (!open_.empty()) open_.pop_back();
        return true;
    }

    std::span<const std::string_view> members_;
    json& out_;
    int depth_ = 0;
    bool keep_ = false;        // the current top-level member is wanted
    std::string member_;       // its name
    std::string key_;          // the name of the next value in the innermost open object
    std::vector<json*> open_;  // containers of the kept member still open, innermost last
};

}  // namespace

bool pickMembers(std::span<const std::uint8_t> text, std::span<const std::string_view> members,
                 json& out) {
    json picked;
    MemberPicker picker(members, picked);
    if (!json::sax_parse(text.begin(), text.end(), &picker)) return false;
    out = std::move(picked);
    return true;
}

}  // namespace brenox::db
