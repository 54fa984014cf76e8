target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/live_session.cpp
)
