target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/slot_key.cpp
)
