# Shared build helpers: one static library per subsystem folder, one test
# program per test folder.
#
# The layers are kept by the build itself: a folder compiles against a view
# of the source tree that holds only itself and the folders before it in
# TALVEK_FOLDERS, so an include that points upward does not compile. A folder
# declared CORE (no windows) links Qt Core and Sql only.

set(TALVEK_QT_CORE Qt6::Core Qt6::Sql)
set(TALVEK_QT Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport)

# Build cost: no precompiled header for the libraries and tests (the umbrella
# one cost more in page faults than it saved in parsing; the benchmarks, one
# file each, share lean ones), unity batches of a folder's files, and lld
# where it is installed. scripts/build-cost measures the whole build in CPU
# seconds.
option(TALVEK_UNITY "Compile each target's files in unity batches" ON)
set(TALVEK_UNITY_BATCH 16 CACHE STRING "Files per unity batch")
if(TALVEK_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TALVEK_UNITY_BATCH})
  # A test fixture in a file's anonymous namespace is no fault once the file
  # is compiled as part of a batch.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

# Off: nothing carries line tables (CI's build, which debugs nothing: a
# failing check still names its line, a crash's back trace names functions
# only). They are a third of an optimised compile's time.
option(TALVEK_LINE_TABLES "Line tables in the RelWithDebInfo build" ON)
if(NOT TALVEK_LINE_TABLES)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g0>)
endif()

# Off: the RelWithDebInfo build compiles at -Og instead of -O2 (CI's build,
# which only runs the tests: a third less compile time for the libraries; the
# program users build stays optimised, and the sanitizer build has its own).
option(TALVEK_OPTIMISE "Optimise the RelWithDebInfo build (-O2)" ON)
if(NOT TALVEK_OPTIMISE)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-Og>)
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" TALVEK_HAVE_LLD)
if(TALVEK_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# talvek_view(<folder> <out-var>): a folder of the build tree that shows the
# source folders up to and including <folder>, in TALVEK_FOLDERS order.
function(talvek_view folder out)
  set(dir ${CMAKE_BINARY_DIR}/views/${folder})
  get_property(done GLOBAL PROPERTY TALVEK_VIEW_${folder})
  if(NOT done)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    foreach(f IN LISTS TALVEK_FOLDERS)
      if(EXISTS ${PROJECT_SOURCE_DIR}/${f})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${f} ${dir}/${f} SYMBOLIC)
      endif()
      if(f STREQUAL folder)
        break()
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY TALVEK_VIEW_${folder} TRUE)
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# talvek_library(<folder> [CORE] [deps...]): every .cpp below the folder.
function(talvek_library name)
  cmake_parse_arguments(L "CORE" "" "" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/fuzz/|/main\\.cpp$")
  add_library(${name} STATIC ${srcs})
  talvek_view(${name} view)
  target_include_directories(${name} PRIVATE ${view})
  if(L_CORE)
    set_target_properties(${name} PROPERTIES TALVEK_CORE TRUE)
    target_link_libraries(${name} PUBLIC ${TALVEK_QT_CORE} ${L_UNPARSED_ARGUMENTS})
  else()
    target_link_libraries(${name} PUBLIC ${TALVEK_QT} ${L_UNPARSED_ARGUMENTS})
  endif()
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  talvek_batch_mocs(${name})
endfunction()

# talvek_batch_mocs(<target>): the target's moc output compiles inside its last
# unity batch. On its own, mocs_compilation.cpp parsed the Qt headers and every
# moc'ed header of the folder once more (12 CPU s for a window library at -O2);
# inside a batch that has them already it costs next to nothing.
function(talvek_batch_mocs name)
  if(NOT TALVEK_UNITY)
    return()
  endif()
  set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp)
  set(wrap ${CMAKE_CURRENT_BINARY_DIR}/${name}_mocs.cpp)
  file(CONFIGURE OUTPUT ${wrap} CONTENT "#include \"${mocs}\"\n")
  set_source_files_properties(${wrap} PROPERTIES SKIP_AUTOGEN ON)
  set_source_files_properties(${mocs} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${name} PRIVATE ${wrap})
endfunction()

# talvek_test(<name> [VIEW folder] [SHARDS n] SOURCES ... LIBS ...): a
# GoogleTest program under CTest, run offscreen so that window tests need no
# display. It sees the source folders up to VIEW (all of them without one) and
# the tests. The program of a CORE folder (VIEW naming one) runs under a
# QCoreApplication and links no windows.
#
# CTest runs the program in SHARDS parts (GoogleTest's own sharding), one
# process each, by default one part for every four source files: a process
# per test case cost twenty times the CPU of the tests themselves (the
# database engine and Qt load anew each time). TALVEK_TEST_EACH gives one
# CTest entry per test case instead, for picking cases with ctest -R.
option(TALVEK_TEST_EACH "One CTest entry per test case" OFF)
function(talvek_test name)
  cmake_parse_arguments(T "" "VIEW;SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT T_VIEW)
    list(GET TALVEK_FOLDERS -1 T_VIEW)
  endif()
  add_executable(${name} ${T_SOURCES})
  # A test's own code is set-up and checks; what it tests comes optimised
  # from the libraries. Unoptimised it compiles in two thirds of -O1's time
  # and runs no slower (the whole suite: the same CPU seconds).
  target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
  talvek_view(${T_VIEW} view)
  target_include_directories(${name} PRIVATE ${view} ${PROJECT_SOURCE_DIR}/tests)
  get_target_property(core ${T_VIEW} TALVEK_CORE)
  if(core)
    target_link_libraries(${name} PRIVATE talvek_test_main_core ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE talvek_test_main ${T_LIBS})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;TALVEK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(TALVEK_TEST_EACH)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "${env}")
    return()
  endif()
  if(NOT T_SHARDS)
    list(LENGTH T_SOURCES count)
    math(EXPR T_SHARDS "(${count} + 3) / 4")
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}/${i} COMMAND ${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}/${i} PROPERTIES ENVIRONMENT
      "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# talvek_test_folder(<folder> [libs...]): every .cpp of this test folder
# (sub-folders excluded, they may hold programs of their own).
function(talvek_test_folder folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  talvek_test(test_${folder} VIEW ${folder} SOURCES ${srcs} LIBS ${folder} ${ARGN})
endfunction()

# talvek_wm_test(<program> <filter>): one more CTest entry, "<program>/wm",
# that runs the program's cases matching the GoogleTest filter on a private X
# server with a window manager (tests/run-under-wm): where a window manager
# puts a window is not seen offscreen. Skipped where Xvfb or openbox is
# missing.
function(talvek_wm_test program filter)
  add_test(NAME ${program}/wm
    COMMAND ${PROJECT_SOURCE_DIR}/tests/run-under-wm $<TARGET_FILE:${program}> --gtest_filter=${filter}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${program}/wm PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "TALVEK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# talvek_locale_test(<program> <filter>): the program's cases matching the
# GoogleTest filter once more under C.UTF-8 and under en_US.UTF-8, as
# "<program>/C.UTF-8" and "<program>/en_US.UTF-8": the whole suite runs in the
# users' ru_RU.UTF-8 (scripts/test), and what the program writes, reads,
# shows and sorts is the same under every locale. For the cases that touch
# numbers, dates, files and the order of names.
function(talvek_locale_test program filter)
  foreach(locale C.UTF-8 en_US.UTF-8)
    add_test(NAME ${program}/${locale} COMMAND ${program} --gtest_filter=${filter}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${program}/${locale} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;TALVEK_SOURCE_DIR=${PROJECT_SOURCE_DIR};LANG=${locale};LC_ALL=${locale}")
  endforeach()
endfunction()
