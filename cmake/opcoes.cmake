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
