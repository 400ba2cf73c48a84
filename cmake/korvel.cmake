# Shared build settings: ccache, warnings, sanitizers, and small helpers for
# collecting sources and tests by folder.

find_program(KORVEL_CCACHE ccache)
if(KORVEL_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KORVEL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KORVEL_CCACHE})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

add_library(korvel_warnings INTERFACE)
target_compile_options(korvel_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)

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

# Headers most application files include, compiled once per target: Qt's and
# the standard library's headers are most of each file's compile time.
# (ccache keeps working with them: scripts/build sets the pch_defines sloppiness.)
set(KORVEL_QT_PRECOMPILED_HEADERS
  <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <string> <utility> <vector>
  <QByteArray> <QColor> <QDateTime> <QEvent> <QFileInfo> <QFuture> <QHBoxLayout> <QHash> <QLabel>
  <QList> <QObject> <QPainter> <QPointer> <QPromise> <QPushButton> <QRegularExpression> <QSet>
  <QString> <QStringList> <QTimer> <QUrl> <QVBoxLayout> <QVariantAnimation> <QWidget>)
