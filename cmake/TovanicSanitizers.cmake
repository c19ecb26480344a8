# TOVANIC_SANITIZE: builds every target of the tree with sanitizers, so that
# the tests run under them:
#   address  AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
#   thread   ThreadSanitizer, for the code that runs threads
# Empty (the default) builds without.
set(TOVANIC_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address or thread")
set_property(CACHE TOVANIC_SANITIZE PROPERTY STRINGS "" address thread)

if(TOVANIC_SANITIZE STREQUAL "address")
    set(TOVANIC_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
elseif(TOVANIC_SANITIZE STREQUAL "thread")
    set(TOVANIC_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT TOVANIC_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TOVANIC_SANITIZE is '${TOVANIC_SANITIZE}': empty, address or thread")
endif()

if(TOVANIC_SANITIZER_FLAGS)
    add_compile_options(${TOVANIC_SANITIZER_FLAGS})
    add_link_options(${TOVANIC_SANITIZER_FLAGS})
endif()
