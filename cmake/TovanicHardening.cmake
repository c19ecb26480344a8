# Hardening for every target of the project, as Debian builds its packages:
# position-independent executables, stack protection, fortified C library
# calls where the compiler optimises, and relocations read-only and bound at
# load.
include(CheckPIESupported)
include(CheckCXXCompilerFlag)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong
    # Fortification needs optimisation; without it GCC only warns.
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
check_cxx_compiler_flag(-fstack-clash-protection TOVANIC_HAS_STACK_CLASH_PROTECTION)
if(TOVANIC_HAS_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
endif()
add_link_options(LINKER:-z,relro,-z,now)
