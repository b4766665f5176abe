# The compiler warnings of every build (native, sanitized, fuzzing, web):
# -Wall -Wextra, and with RUX_WERROR every warning is an error. CI's builds
# (scripts/test.sh) turn it on so that no warning gets in; it is off by
# default, so that a newer compiler's new warnings never stop a user's build.
option(RUX_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra)
if(RUX_WERROR)
  add_compile_options(-Werror)
endif()
