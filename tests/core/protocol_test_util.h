#pragma once

#include "brenox/settings/settings_store.h"
#include "test_util.h"

namespace brenox::test {

// A settings store in a temporary folder, initialised and empty.
struct ScratchStore {
    TempDir dir;
    settings::SettingsStore store{dir / "settings.json"};
    ScratchStore() { store.init(); }
};

}  // namespace brenox::test
