target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/trace_row.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bus_statistics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/value_statistics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/decoding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/assignments.cpp
    ${CMAKE_CURRENT_LIST_DIR}/slot_selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dispatch_events.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_dispatcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_feed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_filter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_grid_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_sheet_io.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cards_state.cpp
)
