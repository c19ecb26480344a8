# tovanic_warnings: the warning flags every target of the project is built with.
if(NOT TARGET tovanic_warnings)
    add_library(tovanic_warnings INTERFACE)
    target_compile_options(tovanic_warnings INTERFACE -Wall -Wextra)
endif()
