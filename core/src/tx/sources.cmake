target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/input_validators.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lin_control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/node_selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transmit_editor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transmit_slot.cpp
)
