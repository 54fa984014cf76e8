# DBC parser and CAN configuration block.
target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/large_buffer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_scanner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_index.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_database_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/can_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_summary.cpp
)
# Physical values (factor, offset, sign, byte order, multiplexing, LIN encodings).
target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/physical_values.cpp
    ${CMAKE_CURRENT_LIST_DIR}/physical_dbc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/physical_ldf.cpp
)
