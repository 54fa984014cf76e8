brenox_add_core_test(test_tx
    ${CMAKE_CURRENT_LIST_DIR}/transmit_editor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lin_control_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/node_selection_test.cpp
)
