# Libraries of the document parsers (src/binary_parser) and their fuzz targets.
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(LibLZMA REQUIRED)
pkg_check_modules(KORVEL_PARSER_LIBS REQUIRED IMPORTED_TARGET
  poppler-cpp libmobi libzstd libpcre2-8)

target_link_libraries(hub PRIVATE
  PkgConfig::KORVEL_PARSER_LIBS ZLIB::ZLIB BZip2::BZip2 LibLZMA::LibLZMA)

if(KORVEL_BUILD_FUZZERS)
  # The fuzz targets link the parsers alone, built with coverage feedback, so
  # they neither wait for nor depend on the rest of the engine.
  file(GLOB_RECURSE korvel_parser_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/binary_parser/*.cpp")
  add_library(korvel_parsers_fuzz STATIC ${korvel_parser_sources})
  target_include_directories(korvel_parsers_fuzz PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(korvel_parsers_fuzz PRIVATE -fsanitize=fuzzer-no-link)
  target_link_libraries(korvel_parsers_fuzz
    PUBLIC PkgConfig::KORVEL_PARSER_LIBS ZLIB::ZLIB BZip2::BZip2 LibLZMA::LibLZMA
    PRIVATE korvel_warnings)

  file(GLOB korvel_fuzz_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp")
  foreach(src IN LISTS korvel_fuzz_sources)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    target_compile_options(${stem} PRIVATE -fsanitize=fuzzer)
    target_link_options(${stem} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${stem} PRIVATE korvel_parsers_fuzz korvel_warnings)
    set_target_properties(${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
endif()
