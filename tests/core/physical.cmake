# Physical values, checked against canmatrix (Debian's python3-canmatrix, seen by /usr/bin/python3).
brenox_add_core_test(test_physical ${CMAKE_CURRENT_LIST_DIR}/physical_values_test.cpp)
target_compile_definitions(test_physical PRIVATE
    BRENOX_DEMO_DBC="${PROJECT_SOURCE_DIR}/sim/assets/demo_can.dbc"
    BRENOX_CANMATRIX_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/physical_canmatrix.py")
