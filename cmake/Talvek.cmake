# Shared build helpers: one static library per subsystem folder, one test
# program per test folder, one precompiled header for all.

set(TALVEK_QT Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport)

# The precompiled header is built once and reused by every target; every
# target links the same Qt modules, so their flags match.
add_library(talvek_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_dummy.cpp)
target_link_libraries(talvek_pch PUBLIC ${TALVEK_QT})
target_precompile_headers(talvek_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
set_target_properties(talvek_pch PROPERTIES AUTOMOC OFF)

function(talvek_use_pch target)
  target_precompile_headers(${target} REUSE_FROM talvek_pch)
endfunction()

# talvek_library(<folder> [deps...]): every .cpp below the folder.
function(talvek_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/fuzz/|/main\\.cpp$")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${TALVEK_QT} ${ARGN})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  talvek_use_pch(${name})
endfunction()

# talvek_test(<name> SOURCES ... LIBS ...): a GoogleTest program under CTest,
# run offscreen so that window tests need no display.
function(talvek_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE talvek_test_main ${T_LIBS})
  talvek_use_pch(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TALVEK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# talvek_test_folder(<folder> [libs...]): every .cpp of this test folder
# (sub-folders excluded, they may hold programs of their own).
function(talvek_test_folder folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  talvek_test(test_${folder} SOURCES ${srcs} LIBS ${folder} ${ARGN})
endfunction()
