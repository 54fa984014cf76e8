#pragma once

// Texts of the network services and the credential store, in one place.

#include <QString>

namespace brenox::app::texts {

inline const QString kSecretInMemoryOnly =
    QStringLiteral("No protected password store is running on this system: the password is kept "
                   "only while Brenox runs and must be entered again after a restart.");

}  // namespace brenox::app::texts
