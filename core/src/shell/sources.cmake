target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/app_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_theme.cpp
    ${CMAKE_CURRENT_LIST_DIR}/headless_status.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selected_database.cpp
    ${CMAKE_CURRENT_LIST_DIR}/work_folder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home_app_bar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home_indicators.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home_state.cpp
)
