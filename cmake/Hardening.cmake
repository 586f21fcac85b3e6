# The protections a distribution builds its programs with: a stack protector, checked string
# and memory functions, and a read-only relocation table bound at start-up. A distribution that
# passes its own flags turns them off (-DONIRKA_HARDENING=OFF) so that only its own reach the
# compiler; sanitizer and fuzzing builds have their own checks and skip these.
if(NOT ONIRKA_HARDENING OR ONIRKA_SANITIZE OR ONIRKA_FUZZ)
  return()
endif()
add_compile_options(-fstack-protector-strong)
# The checked functions need optimisation; without it the C library refuses the macro.
add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro LINKER:-z,now)
