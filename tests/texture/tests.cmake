# PNG and JPEG files for the readers are made with the libraries themselves.
find_package(PNG REQUIRED)
find_library(TURBOJPEG_LIBRARY turbojpeg REQUIRED)
target_link_libraries(${FW_TEST_TARGET} PRIVATE PNG::PNG ${TURBOJPEG_LIBRARY})
