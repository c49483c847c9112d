target_link_libraries(${FW_TEST_TARGET} PRIVATE fw_editor_core fw_platform)
