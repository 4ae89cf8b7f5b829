# The generator of the normalisation library's spoken-form grammars, and its run, included by the
# top-level list file before the project's modules (text-processing/CMakeLists.txt builds the
# library on what is defined here).
#
# The grammars are the build's longest single step (minutes on one core), and every unit of the
# speech toolkit and of all that links it waits for them, as units wait for any generated source
# of a library they link. Ninja starts, of the steps that are ready, those written first in its
# manifest, and a folder's steps (its custom commands last) come after the top-level folder's:
# defined in text-processing/ as a command of their own, the grammars were made only once nearly
# everything else had been compiled, and on two cores one core then stood idle for three and a
# half minutes while the toolkit's units waited. Here the generator is among the first programs
# built, and it makes the grammars as the last step of its own link, so they are made beside the
# first units.

# OpenFst runs the spoken-form grammars and zlib unpacks them; OpenFst's headers stay in the
# grammar loader, the engine and the grammar generator.
find_package(ZLIB REQUIRED)
find_library(TEXTNORM_OPENFST_LIBRARY fst REQUIRED)

# The sixteen grammars are built by a program of ours at build time, from the grammar layer,
# one source per language and role and the language tables, and embedded as byte arrays. The
# generation is cached by the content of those sources (grammars/MakeGrammarsCached.cmake), so
# neither a change elsewhere nor a fresh build tree beside a warm cache builds them again.
set(TEXTNORM_GRAMMAR_SOURCE_DIR "${PROJECT_SOURCE_DIR}/text-processing/grammars")
file(GLOB_RECURSE TEXTNORM_GRAMMAR_CODE CONFIGURE_DEPENDS
  "${TEXTNORM_GRAMMAR_SOURCE_DIR}/*.cpp" "${TEXTNORM_GRAMMAR_SOURCE_DIR}/*.hpp")
file(GLOB_RECURSE TEXTNORM_GRAMMAR_TABLES CONFIGURE_DEPENDS "${TEXTNORM_GRAMMAR_SOURCE_DIR}/*.tsv")
# The one table the grammars share with the rule classes: a source of the grammars too.
list(APPEND TEXTNORM_GRAMMAR_CODE "${PROJECT_SOURCE_DIR}/text-processing/src/tn/en/SymbolNames.hpp")
set(TEXTNORM_GRAMMAR_PROGRAM_SOURCES ${TEXTNORM_GRAMMAR_CODE})
list(FILTER TEXTNORM_GRAMMAR_PROGRAM_SOURCES INCLUDE REGEX "\\.cpp$")
add_executable(textnorm-make-grammars ${TEXTNORM_GRAMMAR_PROGRAM_SOURCES})
set_target_properties(textnorm-make-grammars PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/text-processing")
target_include_directories(textnorm-make-grammars PRIVATE "${TEXTNORM_GRAMMAR_SOURCE_DIR}"
  "${PROJECT_SOURCE_DIR}/text-processing/src")
target_compile_options(textnorm-make-grammars PRIVATE ${DAXEL_WARNINGS})
target_link_libraries(textnorm-make-grammars PRIVATE ${TEXTNORM_OPENFST_LIBRARY} ZLIB::ZLIB)
# OpenFst's algorithms are templates compiled into the generator: optimised even in the Debug
# build, where the generator would otherwise spend minutes in them.
set_source_files_properties(${TEXTNORM_GRAMMAR_PROGRAM_SOURCES} PROPERTIES COMPILE_OPTIONS
  "-std=c++17;$<$<CONFIG:Debug>:-O2>")
# The generator is a build tool whose output does not depend on how it is compiled: the sanitized
# and fuzzing builds make it without their instrumentation, which would have it run five times
# longer over the same grammars (the grammar layer stays checked in TextNormTests' own copy).
if(DAXEL_SANITIZE OR DAXEL_FUZZ)
  target_compile_options(textnorm-make-grammars PRIVATE -fno-sanitize=all)
  target_link_options(textnorm-make-grammars PRIVATE -fno-sanitize=all)
endif()
set(TEXTNORM_GRAMMAR_DIR "${PROJECT_BINARY_DIR}/text-processing/grammars")
add_custom_command(TARGET textnorm-make-grammars POST_BUILD
  COMMAND "${CMAKE_COMMAND}" "-DGENERATOR=$<TARGET_FILE:textnorm-make-grammars>"
    "-DOUTDIR=${TEXTNORM_GRAMMAR_DIR}" "-DTABLES=${TEXTNORM_GRAMMAR_SOURCE_DIR}"
    "-DSOURCES=${TEXTNORM_GRAMMAR_CODE};${TEXTNORM_GRAMMAR_TABLES}" "-DOPENFST=${TEXTNORM_OPENFST_LIBRARY}"
    -P "${TEXTNORM_GRAMMAR_SOURCE_DIR}/MakeGrammarsCached.cmake"
  BYPRODUCTS "${TEXTNORM_GRAMMAR_DIR}/EmbeddedGrammars.cpp"
  COMMENT "Building the spoken-form grammars" VERBATIM)
# The generator's code changes relink it; the tables it reads and the script that runs it relink it
# too, so that the grammars are made again whenever one of their sources changed.
set_property(TARGET textnorm-make-grammars APPEND PROPERTY LINK_DEPENDS ${TEXTNORM_GRAMMAR_TABLES}
  "${TEXTNORM_GRAMMAR_SOURCE_DIR}/MakeGrammarsCached.cmake")
# Its link (a small program, not sanitized) and the run after it take no slot of the link pool,
# which is sized for the sanitized test programs: the first of those would wait for the grammars.
set_property(TARGET textnorm-make-grammars PROPERTY DAXEL_OWN_LINK_POOL ON)

# The grammar layer as the library's tests build rules with it: sanitized, unlike the generator's
# copy. Under the sanitizers, with OpenFst's templates at -O2 (the options above), it is the
# longest compile of the build, about two minutes; defined in text-processing/ it started last,
# and the build ended on it with the other core idle. Defined here, it starts among the first.
if(DAXEL_TESTS)
  add_library(textnorm_test_grammar_layer OBJECT "${TEXTNORM_GRAMMAR_SOURCE_DIR}/Layer.cpp")
  target_include_directories(textnorm_test_grammar_layer PRIVATE "${TEXTNORM_GRAMMAR_SOURCE_DIR}"
    "${PROJECT_SOURCE_DIR}/text-processing/src")
  target_compile_options(textnorm_test_grammar_layer PRIVATE ${DAXEL_WARNINGS})
endif()
