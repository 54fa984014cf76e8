target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/app_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_theme.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home_app_bar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home_state.cpp
)
