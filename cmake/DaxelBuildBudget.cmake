# The build's memory budget under Ninja: links and the heaviest units run in job pools of their
# own, sized from the memory the build may take (scripts/build-jobs), so a machine of many cores
# and little memory never starts more of them than fit. `make` passes the sizes it planned; a
# build configured by hand gets them from the machine at configure time.

if(NOT DAXEL_HEAVY_JOBS OR NOT DAXEL_LINK_JOBS)
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/build-jobs"
    OUTPUT_VARIABLE daxel_plan OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE daxel_plan_rc)
  if(daxel_plan_rc EQUAL 0 AND daxel_plan MATCHES "^([0-9]+) ([0-9]+) ([0-9]+)$")
    set(daxel_planned_heavy ${CMAKE_MATCH_2})
    set(daxel_planned_link ${CMAKE_MATCH_3})
  else()
    set(daxel_planned_heavy 1)
    set(daxel_planned_link 1)
  endif()
  if(NOT DAXEL_HEAVY_JOBS)
    set(DAXEL_HEAVY_JOBS ${daxel_planned_heavy})
  endif()
  if(NOT DAXEL_LINK_JOBS)
    set(DAXEL_LINK_JOBS ${daxel_planned_link})
  endif()
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS daxel_heavy=${DAXEL_HEAVY_JOBS} daxel_link=${DAXEL_LINK_JOBS})

# Every target defined in the project's folder and below, into `out`.
function(daxel_project_targets out)
  set(dirs "${PROJECT_SOURCE_DIR}")
  set(targets "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(here DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(below DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${here})
    list(APPEND dirs ${below})
  endwhile()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every target (in the project's folder and below) gets its pools: executables link in the link
# pool; the targets named in DAXEL_HEAVY_TARGETS compile in the heavy pool. Runs once the
# top-level list file has defined them all.
function(daxel_assign_job_pools)
  daxel_project_targets(targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(own_pool ${t} DAXEL_OWN_LINK_POOL)
    if(type STREQUAL "EXECUTABLE" AND NOT own_pool)
      set_property(TARGET ${t} PROPERTY JOB_POOL_LINK daxel_link)
    endif()
    if(t IN_LIST DAXEL_HEAVY_TARGETS)
      set_property(TARGET ${t} PROPERTY JOB_POOL_COMPILE daxel_heavy)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL daxel_assign_job_pools)

# LLVM's linker links a test program in half the CPU time of the GNU linker and a quarter of its
# time (the programs carry the sanitizers' instrumentation and debug lines of every module).
# Only for clang's objects: g++ 12's optimised objects linked by ld.lld 14 can end the program
# in the unwinder (abort in libgcc_s) where an exception passes a clean-up on its way to a
# handler in the same function, so a g++ build links with the GNU linker.
option(DAXEL_LLD "Link with ld.lld where it is installed (clang builds)" ON)
find_program(DAXEL_LLD_PROGRAM ld.lld)
if(DAXEL_LLD AND DAXEL_LLD_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-fuse-ld=lld)
endif()

# Under the sanitizers every test starts a program of some hundred megabytes of code and data
# once per test (some two thousand times a run); as a position-dependent executable the loader
# has no relocations to apply, so a start takes half the time and a third less memory. Only
# programs: a shared library or module is position-independent whatever its link says, and clang
# warns of the unused option there.
if(DAXEL_SANITIZE)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# The sanitized test build compiles with line tables (-g1), so that the sanitizers' reports name
# the file and line of each frame; they take a fifth of a test program's compile (a batch of the
# core's tests: 46 s with them, 36 s without). The test programs' own units compile without them:
# a test's failure names its file and line through the test framework's macros, a sanitizer's
# report still names each function of a test's frames, and the libraries under test keep their
# lines. DAXEL_TEST_LINE_TABLES=ON gives the test programs theirs too (to step through a test in
# a debugger).
option(DAXEL_TEST_LINE_TABLES "Line tables in the sanitized build's test programs" OFF)
function(daxel_test_programs_line_tables)
  if(DAXEL_TEST_LINE_TABLES OR NOT DAXEL_SANITIZE)
    return()
  endif()
  daxel_project_targets(targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" AND t MATCHES "Tests?$")
      set_property(TARGET ${t} APPEND PROPERTY COMPILE_OPTIONS "$<$<CONFIG:Debug>:-g0>")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL daxel_test_programs_line_tables)
