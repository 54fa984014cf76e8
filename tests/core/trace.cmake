brenox_add_core_test(test_trace
    ${CMAKE_CURRENT_LIST_DIR}/trace_row_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_interchange_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/util_text_test.cpp
)

# Interchange with python-can (Debian's python3-can, seen by /usr/bin/python3 only).
add_test(NAME trace_python_can_interchange
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/trace_python_can.py
                 $<TARGET_FILE:brenox-tool>)

# brenox-tool trace on the files of tests/fixtures/trace.
add_test(NAME trace_tool
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/trace_tool_test.sh $<TARGET_FILE:brenox-tool>
                 ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/trace)
