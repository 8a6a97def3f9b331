# The protections a distribution builds its programs with: checked buffer
# functions, stack canaries, and relocations resolved at start and then made
# read-only. They cost next to nothing, and an installed program reads
# untrusted files. Sanitizer and fuzz builds instrument the same things
# their own way, so they go without.
option(QUENDA_HARDEN "Build with the toolchain's hardening flags (fortify, stack protector, RELRO)"
       ON)

# On Windows the checks come from a separate runtime (MinGW's libssp) or
# from the compiler's own switches; they are left to that build.
if(NOT QUENDA_HARDEN OR QUENDA_SANITIZE OR QUENDA_BUILD_FUZZ OR WIN32)
  return()
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # The checks need the optimiser; an unoptimised build would only warn.
  # A compiler that defines its own level already is overridden, not warned at.
  set(optimised "$<NOT:$<CONFIG:Debug>>")
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE>" "$<${optimised}:-D_FORTIFY_SOURCE=2>")
  add_compile_options(-fstack-protector-strong)
endif()

if(UNIX AND NOT APPLE)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
