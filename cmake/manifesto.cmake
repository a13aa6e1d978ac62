# Writes each install's manifest as the install goes, where CMake writes it
# only at the end of a whole install: one that stops half-way (a file missing
# from the build, a full disk, a folder it may not write) still leaves a
# manifest naming every file it put in place, so the uninstall target
# (cmake/desinstalar.cmake) removes them. The files of an earlier install of
# the same component from this build stay listed too, so a second install
# into another prefix, failed or not, strands nothing of the first.
# A staged install (DESTDIR, as CPack makes the packages) is nobody's to
# remove and merges nothing earlier in.
# Included before the first add_subdirectory(): with policy CMP0082 install
# rules run in the order they are given, so this one runs before any file is
# installed.

set(codigo [[
if(CMAKE_INSTALL_COMPONENT)
  set(CMAKE_INSTALL_MANIFEST "install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(CMAKE_INSTALL_MANIFEST "install_manifest.txt")
endif()
set(QUINVARA_MANIFESTO "@PROJECT_BINARY_DIR@/${CMAKE_INSTALL_MANIFEST}")
function(quinvaraGravarManifesto variavel acesso valor)
  if(acesso STREQUAL "MODIFIED_ACCESS")
    set(lista "${valor}")
    list(REMOVE_DUPLICATES lista)
    list(JOIN lista "\n" texto)
    file(WRITE "${QUINVARA_MANIFESTO}" "${texto}\n")
  endif()
endfunction()
variable_watch(CMAKE_INSTALL_MANIFEST_FILES quinvaraGravarManifesto)
if("$ENV{DESTDIR}" STREQUAL "" AND EXISTS "${QUINVARA_MANIFESTO}")
  file(STRINGS "${QUINVARA_MANIFESTO}" quinvara_anteriores)
  if(quinvara_anteriores)
    list(PREPEND CMAKE_INSTALL_MANIFEST_FILES ${quinvara_anteriores})
  endif()
endif()
]])
string(CONFIGURE "${codigo}" codigo @ONLY)
install(CODE "${codigo}" ALL_COMPONENTS)

# The last rule: CMake's own manifest, written after it, names each file once.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL
  install CODE "list(REMOVE_DUPLICATES CMAKE_INSTALL_MANIFEST_FILES)" ALL_COMPONENTS)
