# One warnings target linked by every library, program and test.
add_library(quib_warnings INTERFACE)
target_compile_options(quib_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  $<$<BOOL:${QUIB_WERROR}>:-Werror>)
