# Shared build settings: ccache, linker, warnings, sanitizers, precompiled
# headers, and small helpers for collecting sources and tests by folder.

find_program(KORVEL_CCACHE ccache)
if(KORVEL_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KORVEL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KORVEL_CCACHE})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# lld links the application library and the many test and benchmark programs
# in a fraction of the time GNU ld takes (Debian's "lld"; mold and gold work
# too). An empty value, or a linker the compiler cannot use, keeps the default.
set(KORVEL_LINKER "lld" CACHE STRING "Linker given to the compiler as -fuse-ld=<name>; empty for the default")
if(KORVEL_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${KORVEL_LINKER}" KORVEL_LINKER_WORKS_${KORVEL_LINKER})
  if(KORVEL_LINKER_WORKS_${KORVEL_LINKER})
    add_link_options("-fuse-ld=${KORVEL_LINKER}")
  else()
    message(STATUS "Linker ${KORVEL_LINKER} not usable; linking with the compiler's default")
  endif()
endif()

# Unity builds: each target's sources compile in batches of a few files, so
# the headers and templates they share are parsed and instantiated once per
# batch instead of once per file. A file that cannot share a batch (a helper
# of the same name as another file's) is listed in cmake/unity_exclusions.cmake.
# Switch it off (-DKORVEL_UNITY_BUILD=OFF) to compile one file at a time, as
# when hunting a compile error or working on one file all day.
option(KORVEL_UNITY_BUILD "Compile each target's sources in batches" ON)
set(KORVEL_UNITY_BATCH_SIZE 16 CACHE STRING "Files per batch of a unity build")
if(KORVEL_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KORVEL_UNITY_BATCH_SIZE})
endif()

# Files that compile on their own even in a unity build (paths from the
# source root). Source properties belong to a directory, so each folder that
# adds targets calls korvel_apply_unity_exclusions() after its add_* calls.
include(${CMAKE_CURRENT_LIST_DIR}/unity_exclusions.cmake)
function(korvel_apply_unity_exclusions)
  foreach(rel IN LISTS KORVEL_UNITY_EXCLUSIONS)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${rel} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# Warnings for the project's own targets (each links korvel_warnings).
# Third-party headers come in as system includes, so their warnings do not
# count. CI (scripts/test) turns KORVEL_WARNINGS_AS_ERRORS on so the tree stays
# clean; it is off by default so a newer compiler's new warning does not stop
# someone else's build.
option(KORVEL_WARNINGS_AS_ERRORS "Fail the build on any warning in the project's own code" OFF)
add_library(korvel_warnings INTERFACE)
target_compile_options(korvel_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)
if(KORVEL_WARNINGS_AS_ERRORS)
  target_compile_options(korvel_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()

if(KORVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# korvel_collect_sources(<out-var> <dir> [EXCLUDE <regex>...])
# Every .cpp below <dir>, so adding a file needs no CMake edit.
function(korvel_collect_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.hpp")
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${rx}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Precompiled headers: the headers most files include, compiled once per
# target (or once for a family of targets with REUSE_FROM): Qt's, the standard
# library's and nlohmann's headers are most of each file's compile time.
# ccache keeps working with them: scripts/build sets the pch_defines sloppiness,
# and clang leaves the headers' times out of the precompiled file.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
endif()

# The engine's set (no Qt).
set(KORVEL_ENGINE_PRECOMPILED_HEADERS
  <algorithm> <atomic> <chrono> <cstdint> <cstring> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <stdexcept> <string> <string_view> <unordered_map> <utility> <vector> <nlohmann/json.hpp>)

# The application's set. nlohmann's header is parsed by more than half of the
# files (the table layer includes it); in the others it costs less than it
# saves in those.
set(KORVEL_QT_PRECOMPILED_HEADERS
  <algorithm> <any> <chrono> <functional> <map> <memory> <optional> <set> <stdexcept> <string> <utility>
  <variant> <vector> <nlohmann/json.hpp>
  <QByteArray> <QColor> <QCoreApplication> <QDateTime> <QEvent> <QFileInfo> <QFont> <QFuture> <QFutureWatcher>
  <QHBoxLayout> <QHash> <QIcon> <QImage> <QLabel> <QList> <QMutex> <QObject> <QPainter> <QPalette> <QPointer>
  <QPromise> <QPushButton> <QRegularExpression> <QSet> <QString> <QStringList> <QThread> <QTimer> <QUrl>
  <QVariant> <QVBoxLayout> <QVariantAnimation> <QWidget>)
