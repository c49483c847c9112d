# fw_library(NAME [DEPS ...]) makes a static library fw_NAME from every .cpp in the
# calling folder. A folder without sources yet becomes an interface library so that
# dependants can already name it.
function(fw_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(fw_${name} STATIC ${srcs})
    target_include_directories(fw_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(fw_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(fw_${name} INTERFACE)
    target_include_directories(fw_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(fw_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
