# Bundled typefaces: copied at build time next to the App library (bin/fonts),
# where the application loads them at start-up. Nothing is fetched at run time:
# the npm families come from build/deps (scripts/setup), Inter and JetBrains
# Mono from their Debian packages. Each family's licence travels with it.

set(KORVEL_FONT_DIR ${CMAKE_BINARY_DIR}/bin/fonts)
set(_npm ${PROJECT_SOURCE_DIR}/build/deps/node_modules/@expo-google-fonts)
set(_font_sources)
set(_font_outputs)

macro(_korvel_font src dest)
  if(EXISTS ${src})
    list(APPEND _font_sources ${src})
    list(APPEND _font_outputs ${KORVEL_FONT_DIR}/${dest})
    add_custom_command(OUTPUT ${KORVEL_FONT_DIR}/${dest}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVEL_FONT_DIR}
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${KORVEL_FONT_DIR}/${dest}
      DEPENDS ${src} VERBATIM)
  else()
    message(WARNING "Bundled font missing: ${src} (run scripts/setup)")
  endif()
endmacro()

# npm package, file prefix, weights
foreach(spec
    "space-grotesk;SpaceGrotesk;400Regular,600SemiBold,700Bold"
    "playfair-display;PlayfairDisplay;400Regular,600SemiBold,700Bold"
    "lora;Lora;400Regular,600SemiBold,700Bold"
    "vt323;VT323;400Regular"
    "share-tech-mono;ShareTechMono;400Regular"
    "space-mono;SpaceMono;400Regular,700Bold"
    "rajdhani;Rajdhani;400Regular,600SemiBold,700Bold")
  list(GET spec 0 package)
  list(GET spec 1 prefix)
  list(GET spec 2 weights)
  string(REPLACE "," ";" weights "${weights}")
  foreach(weight IN LISTS weights)
    _korvel_font(${_npm}/${package}/${weight}/${prefix}_${weight}.ttf ${prefix}_${weight}.ttf)
  endforeach()
  _korvel_font(${_npm}/${package}/LICENSE_FONT ${prefix}-LICENSE.txt)
endforeach()

foreach(weight Regular SemiBold Bold)
  _korvel_font(/usr/share/fonts/opentype/inter/Inter-${weight}.otf Inter-${weight}.otf)
endforeach()
_korvel_font(/usr/share/doc/fonts-inter/copyright Inter-LICENSE.txt)
foreach(weight Regular Bold)
  _korvel_font(/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-${weight}.ttf JetBrainsMono-${weight}.ttf)
endforeach()
_korvel_font(/usr/share/doc/fonts-jetbrains-mono/copyright JetBrainsMono-LICENSE.txt)
_korvel_font(/usr/share/fonts/truetype/inconsolata/Inconsolata.otf Inconsolata-Regular.otf)
_korvel_font(/usr/share/doc/fonts-inconsolata/copyright Inconsolata-LICENSE.txt)

add_custom_target(korvel_fonts DEPENDS ${_font_outputs})
add_dependencies(App korvel_fonts)
