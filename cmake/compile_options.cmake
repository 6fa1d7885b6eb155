# Options for the project's own targets (never for third-party code).
add_library(clothsim_options INTERFACE)
target_compile_options(clothsim_options INTERFACE
  -Wall -Wextra -Wpedantic -Werror
  # The same numbers on every machine: no fused multiply-add, no fast-math reordering.
  -ffp-contract=off)
if(EMSCRIPTEN)
  # emscripten leaves C++ exceptions uncatchable unless asked: the studio's session catches some.
  target_compile_options(clothsim_options INTERFACE -fexceptions)
  target_link_options(clothsim_options INTERFACE -fexceptions)
endif()
