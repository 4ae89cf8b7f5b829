# What `cmake --install` lays out under a prefix (`make install`: ~/.local by default), and the
# Debian package made of the same (`make package`):
#   bin/                         the programs
#   lib/libtextnorm.so.*         the normalisation library, with lib/pkgconfig/textnorm.pc
#   lib/corvan-daxel/            the speech models' libtorch backend, which corvan-daxel opens
#   lib/TegloAudio/              the speech toolkit's static libraries, with lib/cmake/TegloAudio/
#   include/                     textnorm.h and the toolkit's public headers
#   share/corvan-daxel/          the resources the programs read, found beside the installed program
#   share/applications/, share/icons/hicolor/   the desktop entry and the icon
install(TARGETS corvan-daxel daxel-mcp dictation-demo streaming-asr-demo tts-demo textnorm-demo
        RUNTIME DESTINATION bin)
install(TARGETS teglo-torchscript LIBRARY DESTINATION lib/corvan-daxel)

# What the install writes by the prefix it installs into, known only then (cmake --install
# --prefix, or /usr for the package, whose files are laid out under DESTDIR): under /usr and
# /usr/local, whose bin/ is on every session's PATH and whose lib/ the loader searches, the plain
# names; under any other prefix the programs' and the library's absolute paths there.
install(CODE "
  set(daxel_source_dir \"${PROJECT_SOURCE_DIR}\")
  set(daxel_binary_dir \"${PROJECT_BINARY_DIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/DaxelInstallPaths.cmake\")
")
# The icon of the hicolor theme.
install(FILES "${PROJECT_SOURCE_DIR}/Resources/icons/corvan-daxel.svg" DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES "${PROJECT_SOURCE_DIR}/Resources/icons/corvan-daxel-${size}.png"
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME corvan-daxel.png)
endforeach()

# The manual pages, compressed as Debian lays them out, and the package's documents: the copyright
# notice (the project's and the dictionary's the lexicon is made from), the change log and the README.
set(DAXEL_PACKAGE_MAINTAINER "corvan-daxel developers <corvan-daxel@localhost>" CACHE STRING
    "Maintainer of the Debian package (name <address>)")
set(daxel_manual_pages corvan-daxel daxel-mcp dictation-demo streaming-asr-demo tts-demo textnorm-demo)
set(daxel_compressed_documents "")
foreach(page IN LISTS daxel_manual_pages)
  set(source "${PROJECT_SOURCE_DIR}/Resources/man/${page}.1")
  set(compressed "${PROJECT_BINARY_DIR}/man/${page}.1.gz")
  add_custom_command(OUTPUT "${compressed}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/man"
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh "${source}" "${compressed}"
    DEPENDS "${source}" VERBATIM)
  list(APPEND daxel_compressed_documents "${compressed}")
  # corvan-daxel's names the installed prefix: written at install time (DaxelInstallPaths.cmake).
  if(NOT page STREQUAL "corvan-daxel")
    install(FILES "${compressed}" DESTINATION share/man/man1)
  endif()
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/Resources/debian/changelog.in" "${PROJECT_BINARY_DIR}/debian/changelog" @ONLY)
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/debian/changelog.gz"
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh "${PROJECT_BINARY_DIR}/debian/changelog"
          "${PROJECT_BINARY_DIR}/debian/changelog.gz"
  DEPENDS "${PROJECT_BINARY_DIR}/debian/changelog" VERBATIM)
list(APPEND daxel_compressed_documents "${PROJECT_BINARY_DIR}/debian/changelog.gz")
add_custom_target(daxel_documents ALL DEPENDS ${daxel_compressed_documents})
install(FILES "${PROJECT_SOURCE_DIR}/Resources/debian/copyright" "${PROJECT_BINARY_DIR}/debian/changelog.gz"
        DESTINATION share/doc/corvan-daxel)
# The README, which Help › Manual opens where no program shows manual pages.
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION share/doc/corvan-daxel)

# The normalisation library for C programs.
install(TARGETS textnorm_shared LIBRARY DESTINATION lib)
install(FILES "${PROJECT_SOURCE_DIR}/text-processing/src/textnorm.h" DESTINATION include)
# Its pkg-config file is written with the desktop entry above (cmake/DaxelInstallPaths.cmake).

# The speech toolkit for C++ programs: its libraries and what they link of ours, as the imported
# targets of find_package(TegloAudio CONFIG) (TegloAudio::TegloAudio, and TegloAudio::TorchScript
# for the libtorch backend of the model runtime).
set(DAXEL_TOOLKIT_TARGETS DaxelCore TegloPlatform TegloAudio textnorm MachTaskSelfWrapper FastClusterWrapper TegloTorchScript)
set_target_properties(TegloTorchScript PROPERTIES EXPORT_NAME TorchScript)
install(TARGETS ${DAXEL_TOOLKIT_TARGETS} EXPORT TegloAudioTargets ARCHIVE DESTINATION lib/TegloAudio)
# An install that strips (make install, the package) keeps the archives' symbols, which programs
# link against, and drops their debug information, most of their size.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB daxel_toolkit_archives \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/TegloAudio/*.a\")
    foreach(archive IN LISTS daxel_toolkit_archives)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${archive}\" RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"could not strip the debug information of \${archive}\")
      endif()
    endforeach()
  endif()
")
install(EXPORT TegloAudioTargets NAMESPACE TegloAudio:: DESTINATION lib/cmake/TegloAudio)
include(CMakePackageConfigHelpers)
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/TegloAudioConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/TegloAudioConfig.cmake" INSTALL_DESTINATION lib/cmake/TegloAudio)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/TegloAudioConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/TegloAudioConfig.cmake" "${PROJECT_BINARY_DIR}/TegloAudioConfigVersion.cmake"
        DESTINATION lib/cmake/TegloAudio)

# The public headers: every header of the toolkit's modules and each header of ours they include,
# followed include by include (the core's support headers the toolkit's interfaces use). Nothing
# else of the application installs.
function(daxel_toolkit_headers out)
  set(roots "${PROJECT_SOURCE_DIR}/TegloAudio/Sources" "${PROJECT_SOURCE_DIR}/Sources"
            "${PROJECT_SOURCE_DIR}/text-processing/src")
  set(queue "")
  foreach(module TegloAudio TegloPlatform TegloTorchScript MachTaskSelfWrapper FastClusterWrapper)
    file(GLOB_RECURSE headers "${PROJECT_SOURCE_DIR}/TegloAudio/Sources/${module}/*.hpp"
                              "${PROJECT_SOURCE_DIR}/TegloAudio/Sources/${module}/*.h")
    list(APPEND queue ${headers})
  endforeach()
  set(seen "")
  while(queue)
    list(POP_FRONT queue header)
    if(header IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${header}")
    file(STRINGS "${header}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
      foreach(root IN LISTS roots)
        if(EXISTS "${root}/${name}")
          list(APPEND queue "${root}/${name}")
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()
daxel_toolkit_headers(daxel_public_headers)
foreach(header IN LISTS daxel_public_headers)
  foreach(root "${PROJECT_SOURCE_DIR}/TegloAudio/Sources" "${PROJECT_SOURCE_DIR}/Sources" "${PROJECT_SOURCE_DIR}/text-processing/src")
    cmake_path(IS_PREFIX root "${header}" NORMALIZE under)
    if(under)
      file(RELATIVE_PATH relative "${root}" "${header}")
      cmake_path(GET relative PARENT_PATH folder)
      install(FILES "${header}" DESTINATION "include/${folder}")
      break()
    endif()
  endforeach()
endforeach()

# The Debian package: the same files under /usr, its dependencies computed from the programs'
# and libraries' own (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvan-daxel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "corvan-daxel")
set(CPACK_PACKAGE_CONTACT "${DAXEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Personal memory assistant that keeps what you read on your own machine")
set(CPACK_PACKAGE_DESCRIPTION "corvan-daxel reads the text other applications show (never passwords),
redacts secrets and keeps it as evidence in a local SQLite memory. It answers
questions about that memory, writes drafts into other applications' fields and
types dictated speech. daxel-mcp serves the memory read-only to other AI tools
over the Model Context Protocol. The package also carries the speech toolkit
and the text normalisation library for programs of your own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shared library's entry for programs built against it (DEBIAN/shlibs: this version or later),
# and dpkg's ldconfig trigger beside the ldconfig calls of the postinst and postrm CPack writes.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(WRITE "${PROJECT_BINARY_DIR}/debian/triggers" "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/debian/triggers")
# What the programs use at run time from other packages beyond the libraries they link: the one
# list scripts/install-deps installs too.
file(STRINGS "${PROJECT_SOURCE_DIR}/scripts/runtime-packages" daxel_runtime_lines)
set(daxel_runtime_packages "")
foreach(line IN LISTS daxel_runtime_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line)
    list(APPEND daxel_runtime_packages "${line}")
  endif()
endforeach()
list(JOIN daxel_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/runtime-packages")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
set(CPACK_PACKAGE_FILE_NAME "corvan-daxel_${PROJECT_VERSION}_amd64")
include(CPack)

if(DAXEL_TESTS)
  # The install and the package as a newcomer meets them; both read the whole build's output.
  add_test(NAME Install.PrefixWorksWithoutTheTrees
    COMMAND bash "${PROJECT_SOURCE_DIR}/Tests/InstallTests/install-check.sh" "${PROJECT_BINARY_DIR}"
            "${PROJECT_SOURCE_DIR}" "$<IF:$<BOOL:${DAXEL_SANITIZE}>,ON,OFF>" "${CMAKE_C_COMPILER}" "${CMAKE_CXX_COMPILER}"
            "$<CONFIG>")
  add_test(NAME Install.DebianPackage
    COMMAND bash "${PROJECT_SOURCE_DIR}/Tests/InstallTests/package-check.sh" "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  # make install and make uninstall under prefixes written with "..", a space and a "%", under
  # /usr/local (in a mount namespace of its own) and into DESTDIR.
  add_test(NAME Install.AnyPrefixRoundTrips
    COMMAND bash "${PROJECT_SOURCE_DIR}/Tests/InstallTests/prefix-check.sh" "${PROJECT_BINARY_DIR}"
            "${PROJECT_SOURCE_DIR}" "$<IF:$<BOOL:${DAXEL_SANITIZE}>,ON,OFF>" "${CMAKE_C_COMPILER}" "${CMAKE_CXX_COMPILER}")
  # Each installs the build, and each install writes the build folder's install_manifest.txt.
  # They take three minutes together, one after the other: started early (right after the
  # desktop tests, by their cost) rather than last, where nothing would run beside the last.
  set_tests_properties(Install.PrefixWorksWithoutTheTrees Install.DebianPackage Install.AnyPrefixRoundTrips
    PROPERTIES PROCESSORS 2 LABELS install RESOURCE_LOCK install-manifest COST 500)
  # The steps before a build need only the Debian archive: with the npm registry unreachable
  # install-deps does not ask it, and the test tools' fetch says so and succeeds.
  add_test(NAME Install.DependenciesWithoutTheNpmRegistry
    COMMAND bash "${PROJECT_SOURCE_DIR}/Tests/InstallTests/offline-deps-check.sh" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(Install.DependenciesWithoutTheNpmRegistry PROPERTIES LABELS install)
  # A package manager already at work: install-deps waits for it, for a bounded time, saying so.
  add_test(NAME Install.DependenciesWaitForAHeldAptLock
    COMMAND bash "${PROJECT_SOURCE_DIR}/Tests/InstallTests/apt-lock-check.sh" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(Install.DependenciesWaitForAHeldAptLock PROPERTIES LABELS install)
endif()
