# The terminal escapes are part of the command-line tool itself, not of a library.
target_sources(${FW_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/cli/TerminalEscape.cpp)
target_link_libraries(${FW_TEST_TARGET} PRIVATE ${UNISTRING_LIBRARY} util)
