target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ldf_scanner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ldf_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ldf_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ldf_frames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ldf_nodes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ldf_schedule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lin_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ldf_summary.cpp
)
