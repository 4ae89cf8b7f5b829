# Runs textnorm-make-grammars through a cache keyed by the grammars' sources: the generator's
# C++ sources, the language tables and the OpenFst library. When the cache holds the outputs of
# the same sources they are copied from it instead of built again, so a fresh build tree beside
# a warm cache skips the generation the way ccache skips a compile. CCACHE_DISABLE=1 (a cold
# build on purpose) turns this cache off as well.
#
#   cmake -DGENERATOR=… -DOUTDIR=… -DTABLES=… -DSOURCES="…;…" -DOPENFST=… -P MakeGrammarsCached.cmake

set(key "")
foreach(source IN LISTS SOURCES)
  file(SHA256 "${source}" digest)
  file(RELATIVE_PATH name "${TABLES}" "${source}")
  string(APPEND key "${name} ${digest}\n")
endforeach()
get_filename_component(openfst "${OPENFST}" REALPATH)
file(SHA256 "${openfst}" digest)
string(APPEND key "openfst ${digest}\n")
string(SHA256 key "${key}")

if(DEFINED ENV{TEXTNORM_GRAMMAR_CACHE} AND NOT "$ENV{TEXTNORM_GRAMMAR_CACHE}" STREQUAL "")
  set(cache_root "$ENV{TEXTNORM_GRAMMAR_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(cache_root "$ENV{XDG_CACHE_HOME}/corvan-daxel/grammars")
else()
  set(cache_root "$ENV{HOME}/.cache/corvan-daxel/grammars")
endif()
set(use_cache ON)
if("$ENV{CCACHE_DISABLE}" STREQUAL "1" OR "$ENV{CCACHE_DISABLE}" STREQUAL "true")
  set(use_cache OFF)
endif()
set(entry "${cache_root}/${key}")

file(MAKE_DIRECTORY "${OUTDIR}")
if(use_cache AND EXISTS "${entry}/complete")
  file(GLOB cached "${entry}/*.gz" "${entry}/EmbeddedGrammars.cpp")
  file(COPY ${cached} DESTINATION "${OUTDIR}")
  message(STATUS "Spoken-form grammars taken from the cache (${key})")
  return()
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 "${GENERATOR}" "${OUTDIR}" "${TABLES}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "textnorm-make-grammars failed (${result})")
endif()
if(use_cache)
  # Written beside the entry, then renamed: a build beside this one never sees half an entry.
  string(RANDOM LENGTH 8 suffix)
  set(partial "${entry}.partial-${suffix}")
  file(MAKE_DIRECTORY "${partial}")
  file(GLOB built "${OUTDIR}/*.gz" "${OUTDIR}/EmbeddedGrammars.cpp")
  file(COPY ${built} DESTINATION "${partial}")
  file(TOUCH "${partial}/complete")
  file(RENAME "${partial}" "${entry}" RESULT renamed)
  if(NOT renamed EQUAL 0)
    file(REMOVE_RECURSE "${partial}")
  endif()
endif()
