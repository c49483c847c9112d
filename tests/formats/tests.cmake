# The formats' own pieces (the mesh prepared for export, the render's framing) are tested
# directly; the module itself through fernwick-cli. PNG files are read back with libpng.
find_package(PNG REQUIRED)
target_link_libraries(${FW_TEST_TARGET} PRIVATE fw_formats PNG::PNG)
if(TARGET fw_offscreen)
  target_link_libraries(${FW_TEST_TARGET} PRIVATE fw_offscreen)
  target_compile_definitions(${FW_TEST_TARGET} PRIVATE FW_OFFSCREEN)
endif()
