# Run by `cmake --install` (cmake/DaxelInstall.cmake): the installed files whose text depends on
# the prefix they are installed into, written then and installed like every other file (into
# DESTDIR where one is set, and named in the install manifest).
#   the desktop entry   Exec names the installed program's path, so the menu starts it whatever
#                       the session's PATH holds; under /usr and /usr/local the plain name
#   textnorm.pc         Libs write the library's folder into the programs built from it (-rpath),
#                       as an absolute path, so they run from any folder without LD_LIBRARY_PATH;
#                       under /usr and /usr/local the loader finds lib/ through its cache, which
#                       scripts/install brings up to date (ldconfig)
#   corvan-daxel.1      FILES names the resource folder under the prefix
# Given: daxel_source_dir, daxel_binary_dir.

cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE daxel_prefix)
string(REGEX REPLACE "(.)/+$" "\\1" daxel_prefix "${daxel_prefix}")
if(daxel_prefix STREQUAL "/usr" OR daxel_prefix STREQUAL "/usr/local")
  set(daxel_system_prefix TRUE)
else()
  set(daxel_system_prefix FALSE)
endif()
# What these files cannot write of a prefix (scripts/install refuses it before installing anything):
# a line break; a $ or a comma in textnorm.pc's run path (pkg-config prints a $ unquoted, the
# compiler splits -Wl, at commas); a % with a = in the entry's Exec (env would take the path for a
# variable to set).
if(NOT daxel_system_prefix AND (daxel_prefix MATCHES "[\n$,]" OR (daxel_prefix MATCHES "%" AND daxel_prefix MATCHES "=")))
  message(FATAL_ERROR "the prefix ${daxel_prefix} holds a line break, a \"$\", a \",\" or both \"%\" and \"=\", "
                      "which textnorm.pc or the desktop entry cannot carry; choose another prefix")
endif()
set(daxel_written "${daxel_binary_dir}/install-time")
file(MAKE_DIRECTORY "${daxel_written}")

# The desktop entry. An Exec argument holding a reserved character is quoted, and inside the
# quotes ", `, $ and \ take a backslash; then, as in every value of the file, a backslash is
# written twice, and in Exec alone a % stays a field code unless doubled. A launcher looks for
# the program named first before it expands the field codes (GLib's, behind `gio launch` and
# GNOME's menus, finds no "…%%…" file and refuses the entry), so a program whose path holds a %
# is started through env, named first in its place.
file(READ "${daxel_source_dir}/Resources/corvan-daxel.desktop" daxel_entry)
if(NOT daxel_system_prefix)
  set(daxel_program "${daxel_prefix}/bin/corvan-daxel")
  set(daxel_through_env FALSE)
  if(daxel_program MATCHES "%")
    set(daxel_through_env TRUE)
    string(REPLACE "%" "%%" daxel_program "${daxel_program}")
  endif()
  if(daxel_program MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" daxel_program "${daxel_program}")
    set(daxel_program "\"${daxel_program}\"")
  endif()
  string(REPLACE "\\" "\\\\" daxel_program "${daxel_program}")
  if(daxel_through_env)
    set(daxel_program "env ${daxel_program}")
  endif()
  string(REPLACE "\nExec=corvan-daxel " "\nExec=${daxel_program} " daxel_entry "${daxel_entry}")
endif()
file(WRITE "${daxel_written}/corvan-daxel.desktop" "${daxel_entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${daxel_written}/corvan-daxel.desktop")

# textnorm.pc: the build's, with the run path added to Libs.
file(READ "${daxel_binary_dir}/text-processing/textnorm.pc" daxel_pc)
if(NOT daxel_system_prefix)
  # pkg-config splits Libs as a shell does: a space, quote, backslash or # of the prefix takes a
  # backslash, and what it prints is then read back as one argument.
  string(REGEX REPLACE "([ \t\"'\\\\#])" "\\\\\\1" daxel_pc_lib "${daxel_prefix}/lib")
  string(REPLACE "\nLibs: -L\${libdir} " "\nLibs: -L\${libdir} -Wl,-rpath,${daxel_pc_lib} " daxel_pc "${daxel_pc}")
  if(NOT daxel_pc MATCHES "-Wl,-rpath,")
    message(FATAL_ERROR "textnorm.pc: no Libs line to add the run path to")
  endif()
endif()
file(WRITE "${daxel_written}/textnorm.pc" "${daxel_pc}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/pkgconfig" TYPE FILE FILES "${daxel_written}/textnorm.pc")

# The manual page of corvan-daxel, whose FILES name the resources under this prefix; compressed
# as the other pages are at build time.
file(READ "${daxel_source_dir}/Resources/man/corvan-daxel.1" daxel_page)
# A roff argument in double quotes: a backslash is written \e, a quote twice.
string(REPLACE "\\" "\\e" daxel_page_folder "${daxel_prefix}/share/corvan-daxel/")
string(REPLACE "\"" "\"\"" daxel_page_folder "${daxel_page_folder}")
string(REPLACE "\n.I /usr/share/corvan-daxel/\n" "\n.I \"${daxel_page_folder}\"\n" daxel_page "${daxel_page}")
if(NOT daxel_page MATCHES "share/corvan-daxel/\"\n")
  message(FATAL_ERROR "corvan-daxel.1: no resource folder under FILES to name")
endif()
file(WRITE "${daxel_written}/corvan-daxel.1" "${daxel_page}")
execute_process(COMMAND gzip -9nf "${daxel_written}/corvan-daxel.1" RESULT_VARIABLE daxel_gzipped)
if(NOT daxel_gzipped EQUAL 0)
  message(FATAL_ERROR "could not compress ${daxel_written}/corvan-daxel.1")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/man/man1" TYPE FILE FILES "${daxel_written}/corvan-daxel.1.gz")
