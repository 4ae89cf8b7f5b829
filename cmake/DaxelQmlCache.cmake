# The views' QML compiled ahead of time. Qt's qmlcachegen turns each file into byte code at build
# time; a loader linked into every program that links the library hands the engine that code
# for the file's qrc: address, so a new engine neither parses nor compiles what it loads.
# daxel_qml_resources() adds a set of views to a library's resources as qt_add_resources does,
# with their compiled units; daxel_qml_cache_loader() (called once after the library's last set)
# writes the loader and links it and the units into the library's programs.
if(TARGET Qt6::qmlcachegen)
  set(DAXEL_QMLCACHEGEN "$<TARGET_FILE:Qt6::qmlcachegen>")
else()
  find_program(DAXEL_QMLCACHEGEN qmlcachegen PATHS /usr/lib/qt6/libexec "${QT6_INSTALL_PREFIX}/libexec" REQUIRED)
endif()

function(daxel_qml_resources target name)
  cmake_parse_arguments(R "" "PREFIX;BASE" "FILES" ${ARGN})
  qt_add_resources(${target} ${name} PREFIX "${R_PREFIX}" BASE "${R_BASE}" FILES ${R_FILES})
  foreach(file IN LISTS R_FILES)
    if(NOT file MATCHES "\\.(qml|js)$")
      continue()
    endif()
    file(RELATIVE_PATH relative "${R_BASE}" "${file}")
    set(resource "${R_PREFIX}/${relative}")
    string(MAKE_C_IDENTIFIER "${resource}" unit)
    set(output "${CMAKE_BINARY_DIR}/.qmlcache/${target}/${unit}.cpp")
    # Byte code only: the views' own types are registered by the program at run time, so the
    # bindings are not compiled to C++.
    add_custom_command(OUTPUT "${output}"
      COMMAND "${DAXEL_QMLCACHEGEN}" --bare --only-bytecode --resource-path "${resource}" -o "${output}" "${file}"
      DEPENDS "${file}" "${DAXEL_QMLCACHEGEN}"
      COMMENT "Compiling ${resource}" VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY DAXEL_QML_CACHE_UNITS "${output}")
    set_property(TARGET ${target} APPEND PROPERTY DAXEL_QML_CACHE_PATHS "${resource}")
  endforeach()
endfunction()

function(daxel_qml_cache_loader target)
  get_target_property(units ${target} DAXEL_QML_CACHE_UNITS)
  get_target_property(paths ${target} DAXEL_QML_CACHE_PATHS)
  set(folder "${CMAKE_BINARY_DIR}/.qmlcache/${target}")
  list(JOIN paths "\n" listed)
  file(CONFIGURE OUTPUT "${folder}/${target}_units.rsp" CONTENT "${listed}\n" @ONLY)
  # qmlcachegen writes a loader when its output's name ends in qmlcache_loader.cpp.
  set(loader "${folder}/${target}_qmlcache_loader.cpp")
  add_custom_command(OUTPUT "${loader}"
    COMMAND "${DAXEL_QMLCACHEGEN}" --resource-name "qmlcache_${target}" -o "${loader}" "@${folder}/${target}_units.rsp"
    DEPENDS "${folder}/${target}_units.rsp" "${DAXEL_QMLCACHEGEN}"
    COMMENT "Writing the loader of ${target}'s compiled QML" VERBATIM)
  add_library(${target}QmlCache OBJECT "${loader}" ${units})
  set_target_properties(${target}QmlCache PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_link_libraries(${target}QmlCache PRIVATE Qt6::Qml)
  # The loader registers itself from a static constructor that nothing refers to, so its object
  # files go to each program's link line itself rather than into the static library.
  target_link_libraries(${target} INTERFACE "$<TARGET_OBJECTS:${target}QmlCache>")
  add_dependencies(${target} ${target}QmlCache)
endfunction()
