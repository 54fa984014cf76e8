/*
 * Reads a JSON version document into a brenoxUpdater and derives the installer's file name and
 * download link for a host platform. Platforms without a case of their own fall to the .deb name
 * and the Linux link.
 */
#include "brenox/maint/app_update.h"

#include <nlohmann/json.hpp>

namespace brenox::maint {

std::optional<brenoxUpdater> parseVersionDocument(std::string_view json) {
    // Exceptions are switched off, so broken JSON gives a discarded value, which fails the object
    // test and returns nullopt just as a top-level array does.
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    // A missing or non-string member becomes an empty string and does not reject the document, so
    // callers must expect empty fields.
    auto text = [&](const char* name) {
        auto it = j.find(name);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    brenoxUpdater u;
    u.version = text("version");
    if (auto it = j.find("description"); it != j.end() && it->is_array())
        for (const auto& line : *it)
            if (line.is_string()) u.description.push_back(line.get<std::string>());
    u.brenoxLink = text("brenoxLink");
    u.brenoxLinkLinux = text("BrenoxLinkLinux");
    u.brenoxLinkMacOS = text("brenoxLinkMacOS");
    u.brenoxLinkAndoid = text("brenoxLinkAndoid");
    return u;
}

bool isNewerVersion(std::string_view running, std::string_view offered) {
    return running < offered;
}

// Dots in the version become underscores: "1.2.3" on Windows gives "brenox_1_2_3.exe".
std::string installerFileName(std::string_view version, util::HostPlatform platform) {
    std::string name = "brenox_";
    for (char c : version) name.push_back(c == '.' ? '_' : c);
    switch (platform) {
        case util::HostPlatform::Windows: return name + ".exe";
        case util::HostPlatform::MacOS: return name + ".dmg";
        case util::HostPlatform::Android: return name + ".apk";
        default: return name + ".deb";
    }
}

// Returns a reference into u, so u must outlive its use.
const std::string& installerLink(const brenoxUpdater& u, util::HostPlatform platform) {
    switch (platform) {
        case util::HostPlatform::Windows: return u.brenoxLink;
        case util::HostPlatform::MacOS: return u.brenoxLinkMacOS;
        case util::HostPlatform::Android: return u.brenoxLinkAndoid;
        default: return u.brenoxLinkLinux;
    }
}

}  // namespace brenox::maint
