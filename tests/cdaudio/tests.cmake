target_link_libraries(${FW_TEST_TARGET} PRIVATE fw_foundation)
