#pragma once

// Reading a message's header and sender: shared by the cards page and the card editor.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brenox/db/view_model.h"
#include "brenox/live/cards_texts.h"

namespace brenox::live::cardheader {

inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

inline bool inside(int m, std::size_t count) {
    return m >= 0 && static_cast<std::size_t>(m) < count;
}

inline const std::string& headerOf(const db::ParameterCanObj& model, std::size_t m) {
    static const std::string empty;
    return m < model.headers.size() ? model.headers[m] : empty;
}

// The part of the header after the word "Message" (the whole header without that word).
inline std::string_view afterMessageWord(std::string_view header) {
    const std::size_t at = header.find(texts::kHeaderWord);
    return at == std::string_view::npos ? header : header.substr(at + texts::kHeaderWord.size());
}

// node_sender is keyed by the identifier in decimal.
inline const std::string* knownSender(const db::ParameterCanObj& model, std::size_t m) {
    if (m >= model.hexIds.size()) return nullptr;
    std::string_view hex = model.hexIds[m];
    const bool negative = !hex.empty() && hex.front() == '-';
    if (negative) hex.remove_prefix(1);
    std::int64_t id = 0;
    auto r = std::from_chars(hex.data(), hex.data() + hex.size(), id, 16);
    if (r.ec != std::errc() || r.ptr != hex.data() + hex.size()) return nullptr;
    auto it = model.senderById.find(std::to_string(negative ? -id : id));
    return it == model.senderById.end() ? nullptr : &it->second;
}

}  // namespace brenox::live::cardheader
