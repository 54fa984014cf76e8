target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/net_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/secret_file.cpp
)
