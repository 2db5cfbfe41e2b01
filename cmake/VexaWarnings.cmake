# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings and sanitizers for every target of the project, in one place.
add_library(vexa_build_flags INTERFACE)
target_compile_options(vexa_build_flags INTERFACE -Wall -Wextra -Wpedantic
  # Aggregates here give every member a default; naming the rest adds nothing.
  -Wno-missing-field-initializers
  # Pixel sizes are floor(x + 0.4999) evaluated exactly as written: a fused
  # multiply-add would round differently and move a size by a pixel.
  -ffp-contract=off)
if(VEXA_SANITIZE)
  target_compile_options(vexa_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vexa_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# vexa_library(NAME folder-target SOURCES ...): a static engine library whose
# headers are included as "folder/header.h" from the source root.
function(vexa_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE vexa_build_flags)
endfunction()
