target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/chart_series.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chart_page_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dashboard_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/indicators.cpp
)
