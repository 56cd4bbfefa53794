# QELV_FUZZ: every library and the harnesses of tests/fuzz built for libFuzzer with the address and
# undefined-behaviour sanitizers (clang only). scripts/fuzz.sh configures such a build and runs them.
option(QELV_FUZZ "Build the libFuzzer harnesses of tests/fuzz (clang, with sanitizers)" OFF)
if(QELV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QELV_FUZZ needs clang (for example -DCMAKE_CXX_COMPILER=clang++-14); see scripts/fuzz.sh.")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
  set(QELV_SANITIZER_ENV
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
