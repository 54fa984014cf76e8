# DBC parser and CAN configuration block.
target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/dbc_index.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_database_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/can_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_summary.cpp
)
