#pragma once

// The application's own update: the version document, the comparison with the running version,
// and where the installer goes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/util/host_platform.h"

namespace brenox::maint {

// The document "Version" of the document store. Empty when the document is missing.
struct brenoxUpdater {
    std::string version;
    std::vector<std::string> description;
    std::string brenoxLink;         // Windows installer
    std::string brenoxLinkLinux;    // Debian package
    std::string brenoxLinkMacOS;
    std::string brenoxLinkAndoid;   // Android package

    bool empty() const { return version.empty(); }
};

// Members of other kinds are left empty; nullopt when the text is not a JSON object.
std::optional<brenoxUpdater> parseVersionDocument(std::string_view json);

// Text comparison, as the published versions have always been compared: "1.10" is not newer
// than "1.4.1".
bool isNewerVersion(std::string_view running, std::string_view offered);

// "brenox_1_5_0.deb" and so on; the extension by platform.
std::string installerFileName(std::string_view version, util::HostPlatform platform);
const std::string& installerLink(const brenoxUpdater& u, util::HostPlatform platform);

}  // namespace brenox::maint
