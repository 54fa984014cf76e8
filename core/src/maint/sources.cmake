target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/app_update.cpp
    ${CMAKE_CURRENT_LIST_DIR}/firmware_signature.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flash_sequence.cpp
)
