# Debian's hardening of the Linux program (what dpkg-buildflags gives with
# hardening=+all, and GCC's defaults made explicit): fortified libc calls,
# stack protector, stack clash protection, control-flow protection, a
# position-independent executable with read-only relocations bound at start.
option(ZORVA_HARDENING "Build with Debian's hardening flags" ON)
if(NOT ZORVA_HARDENING)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_library(zorva_hardening INTERFACE)
target_compile_options(zorva_hardening INTERFACE
  -fstack-protector-strong -fstack-clash-protection -fcf-protection=full
  -Wformat -Werror=format-security)
# Fortified calls need optimisation, and the sanitizers check those calls
# themselves.
if(NOT ZORVA_SANITIZERS)
  target_compile_definitions(zorva_hardening INTERFACE
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
target_link_options(zorva_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
