# The code previews' tokeniser: highlight.js from the Debian package
# libjs-highlight.js, copied next to the App library (bin/highlight/) with its
# licence. Nothing is fetched at run time; without the script code shows plain.

set(_korvel_hljs_dir ${CMAKE_BINARY_DIR}/bin/highlight)
set(_korvel_hljs_outputs)
foreach(pair
    "/usr/share/javascript/highlight.js/highlight.min.js;highlight.min.js"
    "/usr/share/doc/libjs-highlight.js/copyright;LICENSE.txt")
  list(GET pair 0 src)
  list(GET pair 1 dest)
  if(EXISTS ${src})
    list(APPEND _korvel_hljs_outputs ${_korvel_hljs_dir}/${dest})
    add_custom_command(OUTPUT ${_korvel_hljs_dir}/${dest}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_korvel_hljs_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${_korvel_hljs_dir}/${dest}
      DEPENDS ${src} VERBATIM)
  else()
    message(WARNING "Code highlighter missing: ${src} (run scripts/setup)")
  endif()
endforeach()
# The syntax words of its languages, which the analysis keeps out of a code
# clip's keywords, read from the same script by node (code_syntax_words.js).
find_program(KORVEL_NODE NAMES node nodejs)
set(_korvel_hljs_script /usr/share/javascript/highlight.js/highlight.min.js)
if(KORVEL_NODE AND EXISTS ${_korvel_hljs_script})
  set(_korvel_syntax_words ${_korvel_hljs_dir}/code_syntax_words.json)
  add_custom_command(OUTPUT ${_korvel_syntax_words}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_korvel_hljs_dir}
    COMMAND ${KORVEL_NODE} ${CMAKE_CURRENT_LIST_DIR}/code_syntax_words.js ${_korvel_hljs_script} ${_korvel_syntax_words}
    DEPENDS ${_korvel_hljs_script} ${CMAKE_CURRENT_LIST_DIR}/code_syntax_words.js VERBATIM)
  list(APPEND _korvel_hljs_outputs ${_korvel_syntax_words})
else()
  message(WARNING "Code syntax words not generated: node or ${_korvel_hljs_script} missing (run scripts/setup)")
endif()
add_custom_target(korvel_highlighter DEPENDS ${_korvel_hljs_outputs})
add_dependencies(App korvel_highlighter)
