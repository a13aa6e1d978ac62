# One set of compile settings shared by every target of the project.
add_library(quinvara_opcoes INTERFACE)
target_compile_options(quinvara_opcoes INTERFACE -Wall -Wextra -Wpedantic)
if(QUINVARA_WERROR)
  target_compile_options(quinvara_opcoes INTERFACE -Werror)
endif()
target_compile_definitions(quinvara_opcoes INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)
if(QUINVARA_SANITIZE)
  target_compile_options(quinvara_opcoes INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(quinvara_opcoes INTERFACE -fsanitize=address,undefined)
endif()

# Release and package builds get Debian's hardening flags, as its network
# daemons are built (stack protector, fortify, RELRO, bind-now; PIE is the
# compiler's default), asked of dpkg-buildflags with only the hardening area
# on: the build type keeps its own optimisation and debug flags, and the
# debug paths stay absolute. Not under the sanitizers or the fuzzer, whose
# own checks fortify would hide; not at -O0, where fortify does nothing.
set(tipos_endurecidos Release RelWithDebInfo MinSizeRel)
if(CMAKE_BUILD_TYPE IN_LIST tipos_endurecidos AND NOT QUINVARA_SANITIZE AND NOT QUINVARA_FUZZ)
  find_program(QUINVARA_DPKG_BUILDFLAGS dpkg-buildflags)
  if(QUINVARA_DPKG_BUILDFLAGS)
    foreach(variavel CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
          "DEB_${variavel}_MAINT_STRIP=-g -O2" ${QUINVARA_DPKG_BUILDFLAGS} --get ${variavel}
        OUTPUT_VARIABLE bandeiras OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE r)
      if(NOT r EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${variavel} failed")
      endif()
      separate_arguments(bandeiras UNIX_COMMAND "${bandeiras}")
      if(variavel STREQUAL LDFLAGS)
        add_link_options(${bandeiras})
      else()
        add_compile_options(${bandeiras})
      endif()
    endforeach()
  else()
    message(WARNING "dpkg-buildflags (dpkg-dev) not found: building without Debian's hardening flags")
  endif()
endif()
